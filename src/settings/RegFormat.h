// The registry export format of the store's file: a "REGEDIT4" header, one
// "[HKEY_CURRENT_USER\path]" line per key, and its values as
// "Name"="text" (with \\ and \" escaped, control bytes as \n, \r, \t or \xHH)
// or "Name"=dword:0000001e.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace RegFormat {

// A value of a type the program does not use, kept as written.
struct OtherType {
  std::string data;  // everything after the "="
  bool operator==(const OtherType&) const = default;
};
using Value = std::variant<std::string, std::int32_t, OtherType>;

struct Entry {
  std::string name;             // empty for a line that is no value
  std::optional<Value> value;   // absent for such a line
  std::string unknownLine;      // kept as written, so that nothing is lost
};

struct Section {
  std::string path;  // below HKEY_CURRENT_USER
  std::vector<Entry> entries;
  Entry* Find(const std::string& name);
  const Entry* Find(const std::string& name) const;
  void Set(const std::string& name, Value value);
};

struct Document {
  std::vector<Section> sections;
  Section* Find(const std::string& path);
  const Section* Find(const std::string& path) const;
  Section& FindOrAdd(const std::string& path);
  // Removes the key and every key below it.
  void Remove(const std::string& path);
};

// nullopt when the text is not a store file at all (no header, binary data).
// Lines it does not understand inside a file are kept as unknown lines.
std::optional<Document> Parse(const std::string& text);
std::string Serialize(const Document& document);

// The text of an expandable string ("hex(2):" bytes up to their terminating
// zero); nullopt for any other type.
std::optional<std::string> ExpandableString(const OtherType& value);

// Key paths and value names compare without regard to letter case.
bool SameName(const std::string& a, const std::string& b);

}  // namespace RegFormat
