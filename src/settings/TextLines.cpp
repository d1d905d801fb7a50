/*
 * Turns line lists to and from text, and loads and saves them as whole files through SafeFiles, so
 * that Split(Join(lines)) gives the same lines back.
 */
#include "settings/TextLines.h"

#include "settings/SafeFiles.h"

namespace TextLines {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line break starts no further entry, so "a\r\n" splits into just "a".
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR followed by LF counts as one break; a lone CR or LF counts as one too.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::optional<std::vector<std::string>> Load(const std::string& path, int* error) {
  const auto text = SafeFiles::ReadWholeFile(path, error);
  if (!text) return std::nullopt;
  return Split(*text);
}

bool Save(const std::string& path, const std::vector<std::string>& lines) {
  return SafeFiles::ReplaceFile(path, Join(lines), 0644);
}

}  // namespace TextLines
