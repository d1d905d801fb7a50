#include "settings/ProgramPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ProgramPaths {

namespace {
std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}
}  // namespace

std::string ProgramDirectory() {
  if (const char* overridden = std::getenv(kProgramDirOverride); overridden && *overridden)
    return WithTrailingSlash(overridden);
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return WithTrailingSlash(std::filesystem::current_path(error).string());
  return WithTrailingSlash(exe.parent_path().string());
}

}  // namespace ProgramPaths
