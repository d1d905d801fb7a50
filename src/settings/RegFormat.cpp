/*
 * Reads and writes the store file's registry export text as a Document of Sections, each a key
 * path below HKEY_CURRENT_USER holding ordered Entries. Parse checks the header and opens or
 * reuses a Section at each key line. It turns value lines into string, dword or opaque values and
 * keeps every other line verbatim as an unknown line. Serialize writes the same structure back, so
 * unknown lines survive a round trip. Key paths and value names match without regard to ASCII case
 * through SameName.
 */
#include "settings/RegFormat.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace RegFormat {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER\\";

// Folds ASCII capitals only; every other byte, non-ASCII ones included, compares exactly.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Backslash and quote are escaped as the format has them; control bytes
// (a line break above all, which would end the value's line) as \n, \r,
// \t or \xHH, so that every text comes back as it was written.
std::string Quote(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (byte < 32 || byte == 127) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at the start of `line`; advances past it.
std::optional<std::string> Unquote(std::string_view& line) {
  // `line` changes only when the closing quote is reached, so on any failure the caller's view is
  // left as it was.
  if (line.empty() || line.front() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      line.remove_prefix(i + 1);
      return text;
    }
    if (c == '\\') {
      if (i + 1 >= line.size()) return std::nullopt;
      const char escaped = line[++i];
      if (escaped == '\\' || escaped == '"') {
        text += escaped;
      } else if (escaped == 'n') {
        text += '\n';
      } else if (escaped == 'r') {
        text += '\r';
      } else if (escaped == 't') {
        text += '\t';
      } else if (escaped == 'x' && i + 2 < line.size() && HexDigit(line[i + 1]) >= 0 && HexDigit(line[i + 2]) >= 0) {
        text += static_cast<char>(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
        i += 2;
      } else {
        return std::nullopt;
      }
    } else {
      text += c;
    }
  }
  return std::nullopt;  // no closing quote
}

std::optional<std::int32_t> ParseDword(std::string_view data) {
  // Exactly eight hex digits: "0000001e" gives 30, and "ffffffff" wraps through the cast to -1,
  // which Serialize writes back unchanged.
  if (data.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : data) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return static_cast<std::int32_t>(value);
}

// "Name"=value, or nullopt when the line is not one.
std::optional<Entry> ParseValueLine(std::string_view line) {
  auto name = Unquote(line);
  if (!name || line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  Entry entry;
  entry.name = std::move(*name);
  if (!line.empty() && line.front() == '"') {
    auto text = Unquote(line);
    if (!text || !line.empty()) return std::nullopt;
    entry.value = std::move(*text);
  } else if (line.substr(0, 6) == "dword:") {
    auto number = ParseDword(line.substr(6));
    if (!number) return std::nullopt;
    entry.value = *number;
  } else if (line.find(':') != std::string_view::npos) {
    entry.value = OtherType{std::string(line)};
  } else {
    return std::nullopt;
  }
  return entry;
}

}  // namespace

std::optional<std::string> ExpandableString(const OtherType& value) {
  constexpr std::string_view kPrefix = "hex(2):";
  if (value.data.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  std::string text;
  int high = -1;
  for (std::size_t i = kPrefix.size(); i < value.data.size(); ++i) {
    const char c = value.data[i];
    // Separators and continuation backslashes are skipped, but a comma between the two digits of
    // one byte is an error. For example "hex(2):61,62,00,00" gives "ab", stopping at the first
    // zero byte; without a zero every complete pair is taken.
    if (c == ',' || c == ' ' || c == '\\') {
      if (c == ',' && high >= 0) return std::nullopt;  // one digit alone
      continue;
    }
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
      continue;
    }
    const char byte = static_cast<char>(high * 16 + digit);
    high = -1;
    if (byte == '\0') break;  // the terminating zero
    text += byte;
  }
  return text;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Fold(x) == Fold(y);
         });
}

// Entries without a value are unknown lines and never match, even when their text holds the name.
Entry* Section::Find(const std::string& name) {
  for (Entry& entry : entries)
    if (entry.value && SameName(entry.name, name)) return &entry;
  return nullptr;
}

const Entry* Section::Find(const std::string& name) const { return const_cast<Section*>(this)->Find(name); }

// An existing entry keeps its place and only its value changes; a new one is appended, which can
// move the vector and invalidate Entry pointers from Find.
void Section::Set(const std::string& name, Value value) {
  if (Entry* entry = Find(name)) {
    entry->value = std::move(value);
    return;
  }
  entries.push_back(Entry{name, std::move(value), {}});
}

Section* Document::Find(const std::string& path) {
  for (Section& section : sections)
    if (SameName(section.path, path)) return &section;
  return nullptr;
}

const Section* Document::Find(const std::string& path) const { return const_cast<Document*>(this)->Find(path); }

Section& Document::FindOrAdd(const std::string& path) {
  if (Section* section = Find(path)) return *section;
  sections.push_back(Section{path, {}});
  return sections.back();
}

void Document::Remove(const std::string& path) {
  // The key itself and every path starting with it plus a backslash go: removing "A" drops "a\B"
  // but keeps "AB".
  const std::string below = path + "\\";
  std::erase_if(sections, [&](const Section& section) {
    return SameName(section.path, path) ||
           (section.path.size() > below.size() && SameName(section.path.substr(0, below.size()), below));
  });
}

std::optional<Document> Parse(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  Document document;
  Section* current = nullptr;
  bool headerSeen = false;
  std::size_t start = 0;
  // The <= gives one last pass for text after the final newline; when the text ends with a
  // newline, that pass sees an empty line and skips it.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Only empty lines may precede the header, which must match exactly, case included.
    if (!headerSeen) {
      if (line.empty()) continue;
      if (line != kHeader) return std::nullopt;
      headerSeen = true;
      continue;
    }
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      std::string_view path = line.substr(1, line.size() - 2);
      // A key line needs the root prefix in any case and a non-empty path after it; a bare
      // "[HKEY_CURRENT_USER\]" is handled like another root.
      if (path.size() > kRoot.size() && SameName(std::string(path.substr(0, kRoot.size())), std::string(kRoot))) {
        current = &document.FindOrAdd(std::string(path.substr(kRoot.size())));
        continue;
      }
      current = nullptr;  // another root: its values are kept as unknown lines below
    }
    Entry entry;
    // Only lines inside a key are tried as values; a value line that fails to parse is kept as an
    // unknown line too.
    if (auto value = current ? ParseValueLine(line) : std::nullopt) {
      entry = std::move(*value);
      // A long hex value goes on over lines that each end with a backslash.
      auto* other = std::get_if<OtherType>(&*entry.value);
      // Example: `"B"=hex:01,02,\` followed by `  03` yields "hex:01,02,03", because the backslash
      // is dropped and the next line is trimmed of surrounding spaces and a CR.
      while (other && !other->data.empty() && other->data.back() == '\\' && start < text.size()) {
        std::size_t next = text.find('\n', start);
        if (next == std::string::npos) next = text.size();
        std::string_view more = std::string_view(text).substr(start, next - start);
        start = next + 1;
        while (!more.empty() && (more.back() == '\r' || more.back() == ' ')) more.remove_suffix(1);
        while (!more.empty() && more.front() == ' ') more.remove_prefix(1);
        other->data.pop_back();
        other->data += more;
      }
    } else {
      entry.unknownLine = std::string(line);
    }
    // Lines before any key, and a key line of another root, go to the section with the empty path,
    // which Serialize writes without a key line; that section stays current until the next
    // HKEY_CURRENT_USER key line.
    if (!current) current = &document.FindOrAdd(std::string());  // lines outside any known key
    current->entries.push_back(std::move(entry));
  }
  if (!headerSeen) return std::nullopt;
  return document;
}

std::string Serialize(const Document& document) {
  std::string text = std::string(kHeader) + "\n";
  for (const Section& section : document.sections) {
    text += "\n";
    if (!section.path.empty()) text += "[" + std::string(kRoot) + section.path + "]\n";
    for (const Entry& entry : section.entries) {
      if (!entry.value) {
        text += entry.unknownLine + "\n";
        continue;
      }
      text += Quote(entry.name) + "=";
      if (const auto* string = std::get_if<std::string>(&*entry.value)) {
        text += Quote(*string);
      } else if (const auto* number = std::get_if<std::int32_t>(&*entry.value)) {
        char buffer[16];
        // Eight lowercase hex digits of the unsigned bit pattern, the form ParseDword accepts: -1
        // becomes dword:ffffffff.
        std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<std::uint32_t>(*number));
        text += buffer;
      } else {
        text += std::get<OtherType>(*entry.value).data;
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace RegFormat
