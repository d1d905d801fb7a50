#include "settings/UserStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "settings/RegFormat.h"
#include "settings/SafeFiles.h"

namespace UserStore {

namespace {

// Says once on stderr that the store cannot be read, and that it is left alone.
void ReportUnreadable(const std::string& storeFile, int error) {
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr,
               "quarrow: the settings file %s cannot be read (%s); this session runs on the first-start "
               "settings and leaves the file as it is.\n",
               storeFile.c_str(), std::strerror(error));
}

// Reads and parses the store file. A file that is not a store file is kept
// aside under a new name, said once on stderr, and reading goes on as on a
// first start. A file that exists but cannot be read (permissions, a read
// error) gives nullopt: nothing may be written over it.
std::optional<RegFormat::Document> LoadDocument(const std::string& storeFile, bool readOnly = false) {
  int error = 0;
  const auto text = SafeFiles::ReadWholeFile(storeFile, &error);
  if (!text) {
    if (error == ENOENT) return RegFormat::Document{};
    ReportUnreadable(storeFile, error);
    return std::nullopt;
  }
  if (auto document = RegFormat::Parse(*text)) return std::move(*document);
  if (readOnly) return RegFormat::Document{};  // a reader leaves even a damaged file where it is

  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "unreadable-%Y%m%d-%H%M%S", std::localtime(&now));
  const auto keptAs = SafeFiles::KeepAside(storeFile, stamp);
  static bool told = false;
  if (!told) {
    told = true;
    std::fprintf(stderr, "quarrow: the settings file %s could not be read; %s, and the settings start afresh.\n",
                 storeFile.c_str(), keptAs ? ("it was kept as " + *keptAs).c_str() : "it was left in place");
  }
  return RegFormat::Document{};
}

}  // namespace

std::string DefaultStoreFile() {
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.config";
  }
  return base + "/Mirelight/Quarrow/Quarrow.reg";
}

struct Key::State {
  std::string storeFile;
  KeyPath path;
  bool existed = false;
  bool open = true;
  bool readOnly = false;
  bool storeUnreadable = false;  // then nothing is written
  RegFormat::Section snapshot;
  std::vector<std::pair<std::string, RegFormat::Value>> changes;
};

Key::Key(std::unique_ptr<State> state) : Self(std::move(state)) {}
Key::Key(Key&&) noexcept = default;
Key& Key::operator=(Key&&) noexcept = default;

Key::~Key() {
  if (Self && Self->open) Close();
}

Key Key::Open(const KeyPath& path, const std::string& storeFile) { return OpenKey(path, storeFile, false); }

Key Key::OpenForReading(const KeyPath& path, const std::string& storeFile) { return OpenKey(path, storeFile, true); }

Key Key::OpenKey(const KeyPath& path, const std::string& storeFile, bool readOnly) {
  auto state = std::make_unique<State>();
  state->storeFile = storeFile;
  state->path = path;
  state->readOnly = readOnly;
  {
    // Files are replaced whole by a rename, so a reader needs no lock (and
    // takes none, so that it creates nothing).
    std::optional<SafeFiles::FileLock> lock;
    if (!readOnly) lock.emplace(storeFile);
    const std::optional<RegFormat::Document> document = LoadDocument(storeFile, readOnly);
    state->storeUnreadable = !document;
    if (const RegFormat::Section* section = document ? document->Find(path) : nullptr) {
      state->existed = true;
      state->snapshot = *section;
    }
  }
  return Key(std::move(state));
}

std::optional<std::string> Key::ReadString(const std::string& name) const {
  const RegFormat::Entry* entry = Self->snapshot.Find(name);
  if (!entry) return std::string();
  if (const auto* text = std::get_if<std::string>(&*entry->value)) return *text;
  if (const auto* other = std::get_if<RegFormat::OtherType>(&*entry->value)) return RegFormat::ExpandableString(*other);
  return std::nullopt;
}

std::optional<std::int32_t> Key::ReadInteger(const std::string& name) const {
  const RegFormat::Entry* entry = Self->snapshot.Find(name);
  if (!entry) return std::nullopt;
  if (const auto* number = std::get_if<std::int32_t>(&*entry->value)) return *number;
  return std::nullopt;
}

std::optional<bool> Key::ReadBool(const std::string& name) const {
  const auto number = ReadInteger(name);
  if (!number) return std::nullopt;
  return *number != 0;
}

bool Key::ValueExists(const std::string& name) const { return Self->snapshot.Find(name) != nullptr; }

void Key::WriteString(const std::string& name, const std::string& value) {
  Self->snapshot.Set(name, value);
  Self->changes.emplace_back(name, value);
}

void Key::WriteInteger(const std::string& name, std::int32_t value) {
  Self->snapshot.Set(name, value);
  Self->changes.emplace_back(name, value);
}

bool Key::Close() {
  if (!Self || !Self->open) return true;
  Self->open = false;
  if (Self->readOnly || (Self->existed && Self->changes.empty())) return true;
  if (Self->storeUnreadable) return false;
  // Apply the changes to the file as it is now, so that values written by
  // another process since the key was opened are kept.
  SafeFiles::FileLock lock(Self->storeFile);
  std::optional<RegFormat::Document> current = LoadDocument(Self->storeFile);
  if (!current) return false;
  RegFormat::Document& document = *current;
  RegFormat::Section& section = document.FindOrAdd(Self->path);
  for (auto& [name, value] : Self->changes) section.Set(name, std::move(value));
  return SafeFiles::ReplaceFile(Self->storeFile, RegFormat::Serialize(document));
}

bool DeleteKey(const KeyPath& path, const std::string& storeFile) {
  SafeFiles::FileLock lock(storeFile);
  std::optional<RegFormat::Document> document = LoadDocument(storeFile);
  if (!document) return false;
  document->Remove(path);
  return SafeFiles::ReplaceFile(storeFile, RegFormat::Serialize(*document));
}

}  // namespace UserStore
