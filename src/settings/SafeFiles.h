// File operations that never lose data: whole-file reads, atomic
// replacement (temporary file, fsync, rename), keeping a damaged file aside
// under a fresh name, and an advisory lock between processes.
#pragma once

#include <optional>
#include <string>

namespace SafeFiles {

// Writes every byte to the descriptor, going on after interrupted writes;
// false when the descriptor refuses (a full disk, say).
bool WriteAll(int fd, const void* data, std::size_t size);

// The whole file; nullopt when it does not exist or cannot be read, with
// the reason (errno: ENOENT when there is no such file) in `error`.
std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr);

// Replaces the file with `content`: written to a temporary file in the same
// folder (mode `mode`), flushed with fsync, renamed over the old one. A crash
// at any point leaves either the old or the new file whole. Creates missing folders.
bool ReplaceFile(const std::string& path, const std::string& content, unsigned mode = 0600);

// Moves the file to "<path>.<suffix>", "<path>.<suffix>-2", ... whichever
// does not exist yet; never overwrites. Returns the new name, or nullopt.
std::optional<std::string> KeepAside(const std::string& path, const std::string& suffix);

// Holds an exclusive lock on "<path>.lock" while it lives.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int Descriptor = -1;
};

}  // namespace SafeFiles
