#include "engine/TargetWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/HttpClient.h"
#include "engine/LocalPaths.h"
#include "engine/ResumeRules.h"
#include "engine/TemporaryFiles.h"
#include "settings/SafeFiles.h"

namespace {

constexpr const char* kValidatorAttribute = "user.quarrow.validator";
constexpr std::size_t kLongestValidator = 1024;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::int64_t SizeOf(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

// Where the validator of a partial file is kept on a filesystem without
// user extended attributes (vfat, some network mounts, ramfs): a hidden
// file beside it, of a name no URL maps to. It names the file it belongs
// to ("device:inode" on its first line), so that a sidecar left behind
// never makes somebody else's later file of that name ours.
std::string SidecarOf(const std::string& partialFile) {
  return FolderOf(partialFile) + (FolderOf(partialFile).empty() ? "." : "/.") + NameOf(partialFile) + ":quarrow";
}

std::string FileIdentity(const struct stat& info) {
  return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(info.st_ino)) + "\n";
}

std::optional<std::string> ReadSidecar(const std::string& partialFile, const struct stat& partialInfo) {
  const int fd = ::open(SidecarOf(partialFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char value[kLongestValidator + 64];
  const ssize_t length = ::read(fd, value, sizeof value);
  ::close(fd);
  if (length < 0) return std::nullopt;
  const std::string text(value, static_cast<std::size_t>(length));
  const std::string identity = FileIdentity(partialInfo);
  if (text.compare(0, identity.size(), identity) != 0) return std::nullopt;
  return text.substr(identity.size());
}

bool WriteSidecar(const std::string& partialFile, int fd, const std::string& value) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  const std::string sidecar = SidecarOf(partialFile);
  const int out = ::open(sidecar.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return false;
  const std::string text = FileIdentity(info) + value;
  const bool written = SafeFiles::WriteAll(out, text.data(), text.size());
  if (::close(out) != 0 || !written) {
    ::unlink(sidecar.c_str());
    return false;
  }
  return true;
}

// Removes a partial file of ours, and its sidecar; never one that another
// process is writing (it holds the lock).
void RemoveOurPartial(const std::string& partialFile) {
  const int fd = ::open(partialFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::unlink(partialFile.c_str());
    ::unlink(SidecarOf(partialFile).c_str());
  }
  ::close(fd);
}

// A name beside the target that no URL maps to: local names never hold ":".
// The file is locked while this process lives, which tells another
// process's sweep that it is no leftover.
int CreateTemporary(const std::string& target, std::string& path) {
  static const std::string tag = ":quarrow-" + std::to_string(::getpid()) + "-";
  static unsigned counter = 0;
  const std::string folder = FolderOf(target);
  const std::string stem = NameOf(target).substr(0, TargetWriter::kLongestTemporaryStem);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = (folder.empty() ? std::string() : folder + "/") + "." + stem + tag + std::to_string(++counter);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  path.clear();  // a name tried is somebody else's file, never ours to remove
  return -1;
}

}  // namespace

// Writes through a buffer; when resuming, the response decides whether the
// file continues (206 from the right byte) or starts over (anything else).
class TargetWriter::ResumableSink : public BodySink {
 public:
  explicit ResumableSink(TargetWriter& owner) : Owner(owner), File(owner.fd, owner.bufferSize) {}

  bool Begin(const HttpResponse& response) override {
    Begun = true;
    if (Owner.refuseBody && Owner.refuseBody(response)) {
      Owner.refusal = Refusal::NameTaken;
      return false;
    }
    // A part of a resource is only ever written where it belongs, and onto
    // the version it continues: a 206 nobody asked for, one that starts
    // elsewhere, or one whose validator is not the partial file's (a server
    // that ignores If-Range) ends the transfer, and the file starts over.
    const std::string range = response.Header("Content-Range"), tag = response.Header("ETag"),
                      modified = response.Header("Last-Modified");
    const ResumeRules::Verdict verdict =
        ResumeRules::Judge({response.statusCode, range, tag, modified}, Owner.resuming, Owner.resumeFrom, Owner.validator);
    switch (verdict) {
      case ResumeRules::Verdict::UnaskedPart: Owner.refusal = Refusal::UnaskedPart; return false;
      case ResumeRules::Verdict::RangeElsewhere: Owner.refusal = Refusal::RangeElsewhere; return false;
      case ResumeRules::Verdict::OtherVersion: Owner.refusal = Refusal::OtherVersion; return false;
      case ResumeRules::Verdict::Writes:
        // The validator goes with the bytes from the start, so that a run
        // killed midway leaves a temporary file the next run can continue.
        Owner.MarkTemporary(ValidatorOf(response));
        return true;
      case ResumeRules::Verdict::StartsOver: break;
      case ResumeRules::Verdict::Continues:
        Owner.part = ResumeRules::ParseContentRange(range);
        Owner.partContinues = true;
        break;
    }
    const off_t from = Owner.partContinues ? static_cast<off_t>(Owner.resumeFrom) : 0;
    if (::ftruncate(Owner.fd, from) != 0 || ::lseek(Owner.fd, from, SEEK_SET) != from) return false;
    // A new version starts from nothing, and only then takes its validator:
    // never old bytes under a new mark.
    if (!Owner.partContinues) Owner.Mark(ValidatorOf(response));
    return true;
  }
  bool Write(const char* data, std::size_t size) override {
    Written += static_cast<std::int64_t>(size);
    return File.Write(data, size);
  }
  bool Finish() override { return File.Finish(); }
  int WriteError() const override { return File.WriteError(); }
  std::int64_t BytesWritten() const { return Written; }
  bool BodyBegun() const { return Begun; }

 private:
  TargetWriter& Owner;
  FileSink File;
  std::int64_t Written = 0;
  bool Begun = false;
};

bool TargetWriter::Open(const std::string& target, bool targetExists, bool partialPossible, std::string& error) {
  targetPath = target;
  // A name no folder can hold is refused before anything is requested.
  if (NameOf(target).size() > NAME_MAX) {
    error = "the local name is too long";
    return false;
  }
  // One look at the attribute tells whether a partial file of ours is there,
  // and whether it can be continued (one kept without a validator cannot).
  const std::string partial = PartialName(target);
  const std::optional<std::string> stored = partialPossible ? StoredValidator(partial) : std::nullopt;
  ourPartialExists = stored.has_value();
  if (!targetExists && stored && !stored->empty()) {
    // Never through a link: a partial file is a file of its own, in its folder.
    fd = ::open(partial.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat info {};
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      // Two processes never write one partial file: the second one leaves it.
      ::close(fd);
      fd = -1;
      error = "another process is writing " + partial;
      return false;
    }
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_END) >= 0) {
      resuming = true;
      writingPath = partial;
      validator = *stored;
      resumeFrom = static_cast<std::int64_t>(info.st_size);
    } else if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
  if (!resuming) {
    fd = CreateTemporary(target, writingPath);
    // The folders are made only when the file needs them.
    if (fd < 0 && errno == ENOENT) {
      if (!LocalPaths::CreateParentFolders(target, &createdFolders)) {
        error = std::strerror(errno);
        Discard();
        return false;
      }
      fd = CreateTemporary(target, writingPath);
    }
  }
  if (fd < 0) {
    // Every temporary name tried was taken (by files that are not ours to remove).
    error = errno == EEXIST ? "no free name for a temporary file in " + (FolderOf(target).empty() ? std::string(".") : FolderOf(target))
                            : std::strerror(errno);
    Discard();
    return false;
  }
  if (!resuming) temporarySlot = TemporaryFiles::Register(writingPath);
  sink = std::make_unique<ResumableSink>(*this);
  return true;
}

bool TargetWriter::Mark(const std::string& value) {
  if (::fsetxattr(fd, kValidatorAttribute, value.data(), value.size(), 0) == 0) return true;
  // No attributes on this filesystem: the sidecar holds it, for the partial file's name.
  return errno == ENOTSUP && WriteSidecar(PartialName(targetPath), fd, value);
}

void TargetWriter::MarkTemporary(const std::string& value) {
  // Only where attributes are kept; elsewhere a leftover cannot be continued and simply goes.
  temporaryMarked = !value.empty() && ::fsetxattr(fd, kValidatorAttribute, value.data(), value.size(), 0) == 0;
}

void TargetWriter::Unmark() {
  // A new file that was never marked costs no call: the common case.
  if (!resuming && !temporaryMarked) return;
  ::fremovexattr(fd, kValidatorAttribute);
  if (resuming) ::unlink(SidecarOf(writingPath).c_str());
}

TargetWriter::TargetWriter(std::size_t writeBuffer) : bufferSize(writeBuffer) {}

BodySink& TargetWriter::Sink() { return *sink; }

TargetWriter::~TargetWriter() {
  if (!finished) Discard();
}

std::int64_t TargetWriter::BytesWritten() const { return sink ? sink->BytesWritten() : 0; }

bool TargetWriter::HoldsWhole(const HttpResponse& response) const {
  return resuming && ResumeRules::PartialIsWhole(response.Header("Content-Range"), resumeFrom);
}

bool TargetWriter::CompleteAsHeld() {
  finished = true;
  ::close(fd);
  fd = -1;
  if (::rename(writingPath.c_str(), targetPath.c_str()) != 0) return false;  // still a partial file of ours
  ::removexattr(targetPath.c_str(), kValidatorAttribute);
  ::unlink(SidecarOf(writingPath).c_str());
  return true;
}

bool TargetWriter::Whole() const {
  return !partContinues || ResumeRules::CompletesFile(resumeFrom, BytesWritten(), part);
}

bool TargetWriter::CompleteAs(const std::string& target, bool replace) {
  finished = true;
  // A resumed file whose new answer had no body at all: the resource is now empty.
  if (resuming && !sink->BodyBegun() && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    fd = -1;
    return false;
  }
  const bool renamed = (replace ? ::rename(writingPath.c_str(), target.c_str())
                                : ::renameat2(AT_FDCWD, writingPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE)) == 0;
  const int renameError = errno;
  // The mark of a partial file goes once it is whole: a whole file is
  // nobody's partial file. One that could not take its name stays ours.
  if (renamed) Unmark();
  ::close(fd);
  fd = -1;
  if (!renamed && !resuming) ::unlink(writingPath.c_str());
  TemporaryFiles::Forget(temporarySlot);
  temporarySlot = -1;
  if (!renamed) {
    errno = renameError;
    return false;
  }
  // A partial file of ours left from an earlier version is done with.
  if (!resuming && ourPartialExists) RemoveOurPartial(PartialName(targetPath));
  return true;
}

std::optional<std::int64_t> TargetWriter::KeepPartial(const HttpResponse& response) {
  finished = true;
  const std::string partial = PartialName(targetPath);
  // A file of that name that is not ours (a user's, a finished download
  // whose name ends in ".part", a link) is never replaced: what came goes.
  struct stat existing {};
  if (!resuming && ::lstat(partial.c_str(), &existing) == 0 && !StoredValidator(partial)) {
    Discard();
    foreignPartial = true;
    return std::nullopt;
  }
  const std::int64_t size = SizeOf(fd);
  // Nothing reached the disk (it was full, say): there is nothing to keep.
  if (!resuming && size == 0) {
    Discard();
    nothingHeld = true;
    return std::nullopt;
  }
  // The mark makes the file ours even without a validator (then empty);
  // a file that cannot be marked could never be continued, nor removed.
  if (!Mark(ValidatorOf(response))) {
    Discard();
    return std::nullopt;
  }
  ::close(fd);
  fd = -1;
  const bool kept = resuming || ::rename(writingPath.c_str(), partial.c_str()) == 0;
  if (!kept) {
    ::unlink(writingPath.c_str());  // no room for the longer name: nothing can be kept
    ::unlink(SidecarOf(partial).c_str());
  }
  TemporaryFiles::Forget(temporarySlot);
  temporarySlot = -1;
  if (!kept) {
    RemoveCreatedFolders();
    return std::nullopt;
  }
  return size;
}

void TargetWriter::DropPartial() {
  Discard();
  if (!resuming) return;
  ::unlink(PartialName(targetPath).c_str());
  ::unlink(SidecarOf(PartialName(targetPath)).c_str());
}

void TargetWriter::Discard() {
  finished = true;
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!resuming && !writingPath.empty()) ::unlink(writingPath.c_str());
  TemporaryFiles::Forget(temporarySlot);
  temporarySlot = -1;
  RemoveCreatedFolders();
}

void TargetWriter::RemoveCreatedFolders() {
  // Deepest first; a folder that something else now uses stays.
  for (auto folder = createdFolders.rbegin(); folder != createdFolders.rend(); ++folder)
    if (::rmdir(folder->c_str()) != 0) break;
  createdFolders.clear();
}

std::optional<std::string> TargetWriter::StoredValidator(const std::string& partialFile) {
  char value[kLongestValidator];
  // Of the name itself: a link is nobody's partial file.
  const ssize_t length = ::lgetxattr(partialFile.c_str(), kValidatorAttribute, value, sizeof value);
  if (length >= 0) return std::string(value, static_cast<std::size_t>(length));
  // Where the filesystem keeps no attributes, its sidecar may hold it.
  if (errno != ENOTSUP) return std::nullopt;
  struct stat info {};
  if (::lstat(partialFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return ReadSidecar(partialFile, info);
}

std::optional<std::string> TargetWriter::StoredValidator(int fd) {
  char value[kLongestValidator];
  const ssize_t length = ::fgetxattr(fd, kValidatorAttribute, value, sizeof value);
  if (length < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(length));
}

std::string TargetWriter::SidecarName(const std::string& partialFile) { return SidecarOf(partialFile); }

std::string TargetWriter::ValidatorOf(const HttpResponse& response) {
  // A weak entity tag cannot guard a range request.
  const std::string tag = response.Header("ETag");
  if (!tag.empty() && tag.rfind("W/", 0) != 0 && tag.size() < kLongestValidator) return tag;
  const std::string modified = response.Header("Last-Modified");
  return modified.size() < kLongestValidator ? modified : std::string();
}
