// The per-user store of typed values that stands in for the registry: keys
// with subkeys, each holding string and 32-bit integer values. Everything
// lives in one text file in the registry export format, written atomically.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UserStore {

// The store's file: $XDG_CONFIG_HOME/Mirelight/Quarrow/Quarrow.reg
// ($HOME/.config when the variable is unset).
std::string DefaultStoreFile();

// A key path below HKEY_CURRENT_USER, with "\" between its parts,
// such as "Software\Mirelight\Quarrow".
using KeyPath = std::string;

// One key, opened for one operation: it reads the store when opened and
// writes what changed when closed. Values it did not touch, and values that
// another process wrote meanwhile, survive the write.
class Key {
 public:
  // Opens the key, creating it (in the file, at Close) when absent.
  static Key Open(const KeyPath& path, const std::string& storeFile = DefaultStoreFile());
  // Opens the key to read it only: closing it never writes the store.
  static Key OpenForReading(const KeyPath& path, const std::string& storeFile = DefaultStoreFile());
  Key(Key&&) noexcept;
  Key& operator=(Key&&) noexcept;
  ~Key();  // closes when still open

  // Absent: empty text. Stored with another type: nullopt, a failed read.
  std::optional<std::string> ReadString(const std::string& name) const;
  // Absent or stored with another type: nullopt, a failed read.
  std::optional<std::int32_t> ReadInteger(const std::string& name) const;
  // An integer 0 or 1; any non-zero number reads as true.
  std::optional<bool> ReadBool(const std::string& name) const;
  bool ValueExists(const std::string& name) const;

  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

  // Writes the changes; false when the file could not be written.
  bool Close();

 private:
  struct State;
  static Key OpenKey(const KeyPath& path, const std::string& storeFile, bool readOnly);
  explicit Key(std::unique_ptr<State> state);
  std::unique_ptr<State> Self;
};

// Deletes a key with all its subkeys; true when the store was written.
bool DeleteKey(const KeyPath& path, const std::string& storeFile = DefaultStoreFile());

}  // namespace UserStore
