// The session's activity log: one file per program session in the program
// directory, named after the start time, one CR LF line per fetched file.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class ActivityLog {
 public:
  ActivityLog() = default;
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Local time as whole seconds since 1970 (rounded to the nearest second),
  // and the millisecond part of the time.
  struct StartTime {
    std::int64_t localSeconds = 0;
    int milliseconds = 0;
  };
  static StartTime Now();
  // "log_" + seconds + "_" + milliseconds + ".txt"
  static std::string FileNameFor(const StartTime& time);

  // Creates (or truncates) the file and keeps it open; false when it cannot.
  bool Create(const std::string& path);
  bool IsOpen() const { return Descriptor >= 0; }
  // Appends the text and CR LF at the end of the file.
  void Append(const std::string& text);
  // Deletes the file and starts an empty one under the same name; false
  // when that fails, and then no log is open.
  bool Clear();
  // Closes the log; a file of fewer than 55 bytes is deleted.
  void Close();

 private:
  std::string Path;
  int Descriptor = -1;
};
