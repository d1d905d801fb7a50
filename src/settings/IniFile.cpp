/*
 * Keeps an INI file as its list of lines and answers reads and writes by scanning those lines, so
 * comments, blank lines and keys it never touches stay where they were. Section and key names
 * compare without regard to ASCII case, and a section runs from its header to the next header
 * line. Reads go through FindKey and ValueOf, and integers also through ParseNumber. Writes change
 * only the line list, and nothing reaches disk until Save replaces the file. When a section or key
 * appears twice, the first one found is the one read and written.
 */
#include "settings/IniFile.h"

#include <sys/stat.h>

#include <charconv>
#include <limits>
#include <unordered_map>

#include "settings/SafeFiles.h"
#include "settings/TextLines.h"

namespace {

constexpr std::size_t npos = std::string::npos;

// Only spaces and tabs are trimmed.
std::string Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// Only ASCII letters fold; every other byte compares as it is.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// "[name]" gives the name; any other line gives nothing.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string trimmed = Trim(line);
  // The line must start with '[' once trimmed; text after ']' is ignored, so "[Main] ; note" names
  // Main.
  if (trimmed.size() < 2 || trimmed.front() != '[') return std::nullopt;
  const std::size_t close = trimmed.find(']');
  if (close == npos) return std::nullopt;
  // The name between the brackets is trimmed too: "[ Main ]" gives "Main".
  return Trim(std::string_view(trimmed).substr(1, close - 1));
}

std::optional<std::string> KeyName(const std::string& line) {
  // A line without '=' is never a key, even inside a section.
  const std::size_t equals = line.find('=');
  if (equals == npos) return std::nullopt;
  const std::string trimmed = Trim(std::string_view(line).substr(0, equals));
  // Only a ';' at the start of the name marks a comment; "=x" gives an empty key name.
  if (!trimmed.empty() && trimmed.front() == ';') return std::nullopt;  // a comment
  return trimmed;
}

std::string Folded(std::string name) {
  for (char& c : name) c = FoldCase(c);
  return name;
}

// The value of a key line as the profile functions read it: trimmed, out of
// matching quotes, at most kMaxValueLength characters.
std::string ValueOf(const std::string& line, std::size_t maxLength) {
  // The value starts after the first '='. Quotes come off only when both ends hold the same quote
  // character: 'abc' gives abc, while "abc' is kept as it is.
  std::string value = Trim(std::string_view(line).substr(line.find('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  // The cut applies after the quotes are removed.
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}

// Accepts an optional sign, then decimal digits, "0x" or "0X" hexadecimal, or "$" hexadecimal.
// Blanks, a second sign, a lone "-" or trailing text make it fail; "0x" alone falls through to
// decimal and fails at the 'x'.
std::optional<std::int64_t> ParseNumber(std::string text) {
  int base = 10;
  bool negative = false;
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (!digits.empty() && digits.front() == '$') {
    base = 16;
    digits.remove_prefix(1);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Magnitudes above 4294967295 are rejected, so a result always lies within plus or minus that
  // value.
  if (value > std::uint64_t{std::numeric_limits<std::uint32_t>::max()}) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

}  // namespace

IniFile::IniFile(std::string path) : Path(std::move(path)) {
  // A missing file leaves Lines empty, so every read returns its fallback until something is
  // written.
  if (const auto text = SafeFiles::ReadWholeFile(Path)) Lines = TextLines::Split(*text);
}

std::size_t IniFile::FindSection(const std::string& section) const {
  for (std::size_t i = 0; i < Lines.size(); ++i)
    if (const auto name = SectionName(Lines[i]); name && SameName(*name, section)) return i;
  return npos;
}

std::size_t IniFile::SectionEnd(std::size_t header) const {
  std::size_t end = header + 1;
  while (end < Lines.size() && !SectionName(Lines[end])) ++end;
  return end;
}

std::optional<std::size_t> IniFile::FindKey(const std::string& section, const std::string& key) const {
  const std::size_t header = FindSection(section);
  if (header == npos) return std::nullopt;
  for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
    if (const auto name = KeyName(Lines[i]); name && SameName(*name, key)) return i;
  return std::nullopt;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const {
  const auto line = FindKey(section, key);
  if (!line) return fallback;
  // A key present with an empty value reads as "", not as the fallback.
  return ValueOf(Lines[*line], kMaxValueLength);
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t fallback) const {
  const auto number = ParseNumber(ReadString(section, key, ""));
  // Values below the 32-bit minimum give the fallback. Values above the 32-bit maximum wrap
  // through uint32: "3000000000" reads as -1294967296.
  if (!number || *number < std::numeric_limits<std::int32_t>::min()) return fallback;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*number));  // "0xFFFFFFFF" reads as -1
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
  // Any non-zero number is true, such as "2" or "-1"; text such as "yes" is not a number, so the
  // fallback decides.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::ReadSectionKeys(const std::string& section) const {
  std::vector<std::string> names;
  const std::size_t header = FindSection(section);
  if (header == npos) return names;
  // Every key, however many: a list of names cut at a buffer's end would
  // lose what the program itself wrote (a job of thousands of URLs).
  for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
    if (const auto name = KeyName(Lines[i])) names.push_back(*name);
  return names;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // An existing line is replaced whole, so spacing or quotes it had are lost. The value is written
  // unquoted, so leading or trailing blanks in it are trimmed when read back.
  const std::string line = key + "=" + value;
  if (const auto existing = FindKey(section, key)) {
    Lines[*existing] = line;
    return;
  }
  std::size_t header = FindSection(section);
  if (header == npos) {
    // A blank line separates the new section from the text above, unless the file is empty or
    // already ends with a blank line.
    if (!Lines.empty() && !Trim(Lines.back()).empty()) Lines.emplace_back();
    Lines.push_back("[" + section + "]");
    Lines.push_back(line);
    return;
  }
  // After the section's last non-blank line.
  std::size_t insertAt = SectionEnd(header);
  while (insertAt > header + 1 && Trim(Lines[insertAt - 1]).empty()) --insertAt;
  Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(const std::string& section) {
  const std::size_t header = FindSection(section);
  if (header == npos) return;
  // Removes the header and everything up to the next header, including comments and blank lines,
  // for the first section of that name only.
  Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(header),
              Lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
}

void IniFile::ReplaceSection(const std::string& section,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
  EraseSection(section);
  if (entries.empty()) return;
  // The rebuilt section always moves to the end of the file.
  if (!Lines.empty() && !Trim(Lines.back()).empty()) Lines.emplace_back();
  Lines.push_back("[" + section + "]");
  for (const auto& [key, value] : entries) Lines.push_back(key + "=" + value);
}

std::unordered_map<std::string, std::string> IniFile::ReadSectionMap(const std::string& section) const {
  std::unordered_map<std::string, std::string> values;
  const std::size_t header = FindSection(section);
  if (header == npos) return values;
  for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
    if (const auto name = KeyName(Lines[i]))
      values.emplace(Folded(*name), ValueOf(Lines[i], kMaxValueLength));  // the first one counts
  return values;
}

// Lets callers fold a name the same way before looking it up in ReadSectionMap.
std::string IniFile::FoldedName(std::string name) { return Folded(std::move(name)); }

std::vector<std::string> IniFile::ReadSectionValues(const std::string& section) const {
  const std::vector<std::string> keys = ReadSectionKeys(section);
  const std::unordered_map<std::string, std::string> firstValue = ReadSectionMap(section);
  std::vector<std::string> values;
  values.reserve(keys.size());
  for (const std::string& key : keys) {
    // A repeated key gets its first value each time: Url0=a followed by Url0=b gives a, a.
    const auto found = firstValue.find(Folded(key));
    values.push_back(found == firstValue.end() ? std::string() : found->second);
  }
  return values;
}

std::string IniFile::Text() const { return TextLines::Join(Lines); }

bool IniFile::Save(unsigned mode) const {
  // An existing file keeps its permissions.
  struct stat info {};
  // Only the permission bits are kept; if stat fails, the mode passed in is used.
  if (::stat(Path.c_str(), &info) == 0) mode = static_cast<unsigned>(info.st_mode & 0777);
  return SafeFiles::ReplaceFile(Path, Text(), mode);
}
