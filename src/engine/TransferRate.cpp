/*
 * Turns a running byte count into a transfer rate and a time left. Add stores the count with a
 * timestamp, keeping at most one sample per 100 ms and dropping old ones while keeping one at or
 * before the window's start. BytesPerSecond measures from that anchor sample up to the caller's
 * now, so time since the last sample lowers the rate. SecondsLeft and Shown build on
 * BytesPerSecond, and Restart must come between separate counts.
 */
#include "engine/TransferRate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Samples closer together than this add nothing to a rate over seconds.
constexpr auto kSampleSpacing = std::chrono::milliseconds(100);

}  // namespace

void TransferRate::Restart() {
  Samples.clear();
  Started.reset();
  Latest = 0;
}

void TransferRate::Add(std::int64_t bytesSoFar, Clock::time_point now) {
  if (!Started) Started = now;
  Latest = bytesSoFar;
  // A sample within 100 ms of the previous one is not stored, but Latest was already updated, so
  // the rate still uses the newest count.
  if (!Samples.empty() && now - Samples.back().at < kSampleSpacing) return;
  Samples.push_back({now, bytesSoFar});
  // Keep one sample at or before the window's start, to measure from.
  while (Samples.size() > 2 && Samples[1].at <= now - Window) Samples.pop_front();
}

std::optional<double> TransferRate::BytesPerSecond(Clock::time_point now) const {
  if (!Started || Samples.empty() || now - *Started < std::chrono::seconds(1)) return std::nullopt;
  // From the last sample at or before the window's start (the first one,
  // early on) to now: seconds without bytes count too.
  const Sample* from = &Samples.front();
  for (const Sample& sample : Samples)
    if (sample.at <= now - Window) from = &sample;
  const double seconds = std::chrono::duration<double>(now - from->at).count();
  // The span is zero or negative only when now is no later than the anchor sample, such as a now
  // older than the last Add.
  if (seconds <= 0) return std::nullopt;
  return static_cast<double>(Latest - from->bytes) / seconds;
}

std::optional<double> TransferRate::SecondsLeft(std::int64_t total, Clock::time_point now) const {
  const std::optional<double> rate = BytesPerSecond(now);
  if (!rate || *rate <= 0 || total <= 0) return std::nullopt;
  // For example, a total of 10,000, Latest of 4,000 and a rate of 2,000 B/s give 3 seconds; a
  // count already past the total gives 0.
  return static_cast<double>(std::max<std::int64_t>(total - Latest, 0)) / *rate;
}

std::string TransferRate::RateText(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond < 1024)
    std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
  else if (bytesPerSecond < 1024 * 1024)
    std::snprintf(text, sizeof text, "%.0f KB/s", bytesPerSecond / 1024);
  else
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024 * 1024));
  return text;
}

std::string TransferRate::TimeLeftText(double seconds) {
  // The value is capped at 359999 seconds (99:59:59) so hours stay at two digits, then rounded up:
  // 3723.2 becomes 3724, which prints "1:02:04 left".
  const auto whole = static_cast<long long>(std::ceil(std::min(seconds, 359999.0)));
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld left", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld left", whole / 60, whole % 60);
  return text;
}

std::string TransferRate::Shown(std::int64_t total, Clock::time_point now) const {
  const std::optional<double> rate = BytesPerSecond(now);
  if (!rate) return std::string();
  const std::optional<double> left = SecondsLeft(total, now);
  return RateText(*rate) + (left ? ", " + TimeLeftText(*left) : std::string());
}
