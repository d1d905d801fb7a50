#include "settings/CommaText.h"

namespace CommaText {

namespace {

bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= 32; }

bool NeedsQuotes(const std::string& entry) {
  for (char c : entry)
    if (static_cast<unsigned char>(c) <= 32 || c == ',' || c == '"') return true;
  return false;
}

}  // namespace

std::string Join(const std::vector<std::string>& entries) {
  // A single empty entry is written as "" so that it reads back as one entry.
  if (entries.size() == 1 && entries.front().empty()) return "\"\"";
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i) text += ',';
    const std::string& entry = entries[i];
    if (!NeedsQuotes(entry)) {
      text += entry;
      continue;
    }
    text += '"';
    for (char c : entry) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

std::vector<std::string> Split(const std::string& input) {
  const std::string text = input.substr(0, input.find('\0'));
  std::vector<std::string> entries;
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < text.size() && IsBlank(text[at])) ++at;
  };
  skipBlanks();
  while (at < text.size()) {
    std::string entry;
    if (text[at] == '"') {
      // Up to the next single quote; a doubled quote stands for one.
      for (++at; at < text.size(); ++at) {
        if (text[at] != '"') {
          entry += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == '"') {
          entry += '"';
          ++at;
        } else {
          ++at;
          break;
        }
      }
    } else {
      while (at < text.size() && !IsBlank(text[at]) && text[at] != ',') entry += text[at++];
    }
    entries.push_back(std::move(entry));
    skipBlanks();
    if (at < text.size() && text[at] == ',') {
      if (at + 1 == text.size()) entries.emplace_back();  // a trailing comma ends with an empty entry
      ++at;
      skipBlanks();
    }
  }
  return entries;
}

}  // namespace CommaText
