// INI text in the Windows profile format, with the rules configuration
// files rely on: updates in place (keys and sections not written survive),
// sections erased whole, every key name listed in file order, values read
// with at most 2047 characters, integers also as "0x" hexadecimal, a
// non-number reading as the default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class IniFile {
 public:
  // Reads the file; a missing or unreadable file reads as empty.
  explicit IniFile(std::string path);

  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
  std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t fallback) const;
  bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
  // The key names of a section in file order.
  std::vector<std::string> ReadSectionKeys(const std::string& section) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, std::int64_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void EraseSection(const std::string& section);
  // Erases the section, then writes its keys anew (none: no section), in one
  // pass however long the list.
  void ReplaceSection(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries);
  // The values of every key that ReadSectionKeys lists, in that order, each
  // read as ReadString reads it; in one pass however long the section.
  std::vector<std::string> ReadSectionValues(const std::string& section) const;
  // Every key of a section with its value as ReadString reads it, for
  // lookups by name in one pass; names are folded to lower case.
  std::unordered_map<std::string, std::string> ReadSectionMap(const std::string& section) const;
  static std::string FoldedName(std::string name);

  // Writes the text back, replacing the file atomically with the given mode.
  bool Save(unsigned mode = 0644) const;
  std::string Text() const;

  static constexpr std::size_t kMaxValueLength = 2047;

 private:
  // Index of the section's header line, or npos.
  std::size_t FindSection(const std::string& section) const;
  // One past the section's last line.
  std::size_t SectionEnd(std::size_t header) const;
  std::optional<std::size_t> FindKey(const std::string& section, const std::string& key) const;

  std::string Path;
  std::vector<std::string> Lines;
};
