/*
 * Writes a session's activity log to a file named from its start time. Create opens the file empty
 * for appending, and Append writes each text as a visible line. Close deletes a log shorter than
 * kSmallestKeptLog bytes.
 */
#include "engine/ActivityLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/TextBasics.h"

#include <cerrno>
#include <ctime>

#include "settings/SafeFiles.h"

namespace {
constexpr off_t kSmallestKeptLog = 55;
}

ActivityLog::~ActivityLog() { Close(); }

ActivityLog::StartTime ActivityLog::Now() {
  const auto now = std::chrono::system_clock::now();
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  StartTime time;
  time.milliseconds = static_cast<int>(sinceEpoch % 1000);
  // tm_gmtoff shifts the UTC seconds to local wall-clock seconds; at UTC+2, for example, it adds
  // 7200.
  time.localSeconds = static_cast<std::int64_t>(seconds) + local.tm_gmtoff + (time.milliseconds >= 500 ? 1 : 0);
  return time;
}

std::string ActivityLog::FileNameFor(const StartTime& time) {
  // For example, localSeconds 1000 and milliseconds 42 give "log_1000_42.txt".
  return "log_" + std::to_string(time.localSeconds) + "_" + std::to_string(time.milliseconds) + ".txt";
}

bool ActivityLog::Create(const std::string& path) {
  // Any open log is closed first, and may be deleted there if it is small.
  Close();
  Path = path;
  // O_TRUNC empties an existing file, and O_APPEND puts every write at the end.
  Descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  return Descriptor >= 0;
}

void ActivityLog::Append(const std::string& text) {
  if (Descriptor < 0) return;
  // What a page or a server sent reaches the log shown, never as controls.
  const std::string line = TextBasics::Visible(text) + "\r\n";
  SafeFiles::WriteAll(Descriptor, line.data(), line.size());  // a log line that cannot be written is lost
}

bool ActivityLog::Clear() {
  if (Descriptor >= 0) ::close(Descriptor);
  Descriptor = -1;
  // A file that is already gone is fine. Any other unlink failure leaves the log closed and
  // returns false.
  if (::unlink(Path.c_str()) != 0 && errno != ENOENT) return false;
  return Create(Path);
}

void ActivityLog::Close() {
  if (Descriptor < 0) return;
  struct stat info {};
  // If fstat fails, the file is kept.
  const bool small = ::fstat(Descriptor, &info) == 0 && info.st_size < kSmallestKeptLog;
  ::close(Descriptor);
  Descriptor = -1;
  if (small) ::unlink(Path.c_str());
}
