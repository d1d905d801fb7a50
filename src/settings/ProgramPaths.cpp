/*
 * Works out where the program's files live, from the folder of the running executable as read
 * through /proc/self/exe. That folder counts as installed when it is named bin and a sibling
 * share/quarrow folder exists; otherwise the build-tree layout applies. ProgramDirectory and
 * HelpDirectory give the override variable first say. When installed, writable files go to a
 * per-user data folder created on demand and read-only ones come from the share folder. Every
 * folder returned ends with a slash.
 */
#include "settings/ProgramPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ProgramPaths {

namespace {
// An empty string becomes "/"; a slash already present is not doubled.
std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}
}  // namespace

namespace {

std::string ExecutableFolder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, the working directory stands in; if that fails too, its empty
  // path comes back as "/".
  if (error) return WithTrailingSlash(std::filesystem::current_path(error).string());
  return WithTrailingSlash(exe.parent_path().string());
}

// PREFIX/share/quarrow/ when the program runs from PREFIX/bin of an installation.
std::string InstalledShare() {
  const std::filesystem::path folder(ExecutableFolder());
  const std::filesystem::path bin = folder.parent_path();  // the folder itself, without the trailing "/"
  if (bin.filename() != "bin") return std::string();
  const std::filesystem::path share = bin.parent_path() / "share" / "quarrow";
  std::error_code error;
  return std::filesystem::is_directory(share, error) ? WithTrailingSlash(share.string()) : std::string();
}

std::string UserDataFolder() {
  std::string base;
  // Only an absolute XDG_DATA_HOME is used; a relative or empty one falls back to HOME, and to "."
  // when HOME is unset or empty. Folder creation errors are ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  const std::string folder = base + "/Mirelight/Quarrow";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return WithTrailingSlash(folder);
}

}  // namespace

std::string ProgramDirectory() {
  if (const char* overridden = std::getenv(kProgramDirOverride); overridden && *overridden)
    return WithTrailingSlash(overridden);
  // For example, /usr/bin/quarrow with a /usr/share/quarrow folder gives the user data folder,
  // while a build tree gives the executable's own folder.
  return InstalledShare().empty() ? ExecutableFolder() : UserDataFolder();
}

std::string HelpDirectory() {
  if (const char* overridden = std::getenv(kProgramDirOverride); overridden && *overridden)
    return WithTrailingSlash(overridden) + "help/";
  const std::string share = InstalledShare();
  return (share.empty() ? ExecutableFolder() : share) + "help/";
}

std::string PackagedUserAgents() {
  const std::string share = InstalledShare();
  return share.empty() ? std::string() : share + "useragents.txt";
}

}  // namespace ProgramPaths
