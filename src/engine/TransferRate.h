// How fast bytes come, as a moving average over the last few seconds, and
// how long the rest takes at that pace: what the window's status bar and
// quarrow-batch's progress line show. Fed the running byte count of a
// transfer (or of a run); a stall brings the rate down as time passes.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

class TransferRate {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TransferRate(Clock::duration window = std::chrono::seconds(3)) : Window(window) {}

  // A new count starts (a new file): what came before is forgotten.
  void Restart();
  void Add(std::int64_t bytesSoFar, Clock::time_point now);
  // Bytes a second over the window; nothing during the first second.
  std::optional<double> BytesPerSecond(Clock::time_point now) const;
  // Seconds until `total` at that rate; nothing while the rate or the total is unknown.
  std::optional<double> SecondsLeft(std::int64_t total, Clock::time_point now) const;

  // "850 B/s", "123 KB/s", "4.2 MB/s" (by 1,024).
  static std::string RateText(double bytesPerSecond);
  // "0:42 left", "12:05 left", "1:02:03 left".
  static std::string TimeLeftText(double seconds);
  // Both, as the status shows them: "123 KB/s, 0:42 left", or the rate alone.
  std::string Shown(std::int64_t total, Clock::time_point now) const;

 private:
  struct Sample {
    Clock::time_point at;
    std::int64_t bytes;
  };
  Clock::duration Window;
  std::deque<Sample> Samples;  // oldest first, 100 ms apart at least; one lies at or before the window's start
  std::int64_t Latest = 0;     // the last count, sampled or not
  std::optional<Clock::time_point> Started;
};
