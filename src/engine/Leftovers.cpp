#include "engine/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "engine/TargetWriter.h"

namespace Leftovers {

namespace {

constexpr std::string_view kTag = ":quarrow-";

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ProcessIsGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

bool Exists(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The partial file a sidecar name stands for (".<partial>:quarrow"), or empty.
std::string PartialOfSidecar(const std::string& name) {
  constexpr std::string_view kSuffix = ".part:quarrow";
  if (name.size() <= kSuffix.size() + 1 || name.front() != '.' ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return std::string();
  const std::string partial = name.substr(1, name.size() - 1 - (kSuffix.size() - 5));
  return TargetWriter::SidecarName(partial) == name ? partial : std::string();
}

}  // namespace

bool ParseTemporaryName(const std::string& name, std::string& target, long& pid) {
  const std::size_t tag = name.rfind(kTag);
  if (name.size() < 2 || name.front() != '.' || tag == std::string::npos || tag < 2) return false;
  const std::string_view numbers = std::string_view(name).substr(tag + kTag.size());
  const std::size_t dash = numbers.find('-');
  if (dash == std::string_view::npos || !AllDigits(numbers.substr(0, dash)) || !AllDigits(numbers.substr(dash + 1)))
    return false;
  target = name.substr(1, tag - 1);
  pid = std::stol(std::string(numbers.substr(0, dash)));
  return pid > 0;
}

Sweep SweepFolder(const std::string& folder) {
  Sweep sweep;
  const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return sweep;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(::dup(folderFd)), ::closedir);
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  const long ownPid = static_cast<long>(::getpid());
  while (listing) {
    const dirent* entry = ::readdir(listing.get());
    if (!entry) break;
    const std::string name = entry->d_name;
    // A sidecar whose partial file is gone (finished elsewhere, or removed by the user) goes too.
    if (const std::string partial = PartialOfSidecar(name); !partial.empty()) {
      if (!Exists(folderFd, partial) && ::unlinkat(folderFd, name.c_str(), 0) == 0) sweep.removed.push_back(prefix + name);
      continue;
    }
    std::string target;
    long pid = 0;
    // Of this process's own id (a pid used again, as PID 1 in a container
    // is after each kill) only the lock can tell: this process holds its own.
    if (!ParseTemporaryName(name, target, pid) || (pid != ownPid && !ProcessIsGone(pid))) continue;
    // Never through a link, never a file somebody still writes.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    const std::optional<std::string> validator = TargetWriter::StoredValidator(fd);
    const std::string partial = TargetWriter::PartialName(target);
    // A name cut to fit cannot say its target; an unmarked file cannot be continued.
    const bool adoptable = validator && !validator->empty() && info.st_size > 0 &&
                           target.size() < TargetWriter::kLongestTemporaryStem && !Exists(folderFd, target);
    if (adoptable && ::renameat2(folderFd, name.c_str(), folderFd, partial.c_str(), RENAME_NOREPLACE) == 0)
      sweep.adopted.push_back(prefix + partial);
    else if (::unlinkat(folderFd, name.c_str(), 0) == 0)
      sweep.removed.push_back(prefix + name);
    ::close(fd);
  }
  ::close(folderFd);
  return sweep;
}

}  // namespace Leftovers
