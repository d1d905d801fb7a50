/*
 * Wraps POSIX calls so that stored files are read whole, replaced atomically, moved aside without
 * overwriting and guarded by an advisory lock. ReplaceFile and KeepAside both finish by syncing
 * the containing folder. FolderOf maps a bare file name to "." so that folder creation and syncing
 * still have a target.
 */
#include "settings/SafeFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace SafeFiles {

namespace {

std::string FolderOf(const std::string& path) {
  const auto parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}


// Fsyncing the folder makes a rename or unlink in it durable; failures are ignored.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(fd, bytes + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;  // no progress and no reason: never loop on it
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, int* error) {
  const auto fail = [error] {
    if (error) *error = errno;
    return std::nullopt;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail();
  std::string content;
  // Reads 64 KiB at a time to end of file, so the file's size is never asked for.
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may change errno, so the read's reason is restored before fail copies it out.
      const int reason = errno;
      ::close(fd);
      errno = reason;
      return fail();
    }
    if (got == 0) break;
    content.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

bool ReplaceFile(const std::string& path, const std::string& content, unsigned mode) {
  const std::string folder = FolderOf(path);
  std::error_code error;
  std::filesystem::create_directories(folder, error);

  std::string temporary = path + ".tmp-XXXXXX";
  // mkstemp fills in the six Xs and creates the file exclusively; being in the target's folder
  // keeps the rename within one filesystem.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  const bool written = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

std::optional<std::string> KeepAside(const std::string& path, const std::string& suffix) {
  // Up to 999 names: "<path>.<suffix>", then "-2" through "-999"; after that, nullopt.
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string target = path + "." + suffix + (attempt > 1 ? "-" + std::to_string(attempt) : "");
    // link() refuses an existing name, so nothing is ever overwritten.
    if (::link(path.c_str(), target.c_str()) == 0) {
      ::unlink(path.c_str());
      SyncFolder(FolderOf(path));
      return target;
    }
    // Any failure other than an existing name, such as a missing source, ends the search.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

FileLock::FileLock(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(FolderOf(path), error);
  // If the lock file cannot be opened, Descriptor stays negative, no lock is held and the
  // destructor does nothing; the lock file itself is never removed.
  Descriptor = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (Descriptor >= 0)
    while (::flock(Descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock() {
  if (Descriptor >= 0) ::close(Descriptor);  // closing releases the lock
}

}  // namespace SafeFiles
