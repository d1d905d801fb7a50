// The rate and time left the status bar and the progress line show: a
// moving average over the last seconds, silent for the first one, brought
// down by a stall, and the rest of a known total at that pace.
#include <gtest/gtest.h>

#include "engine/TransferRate.h"

namespace {

using namespace std::chrono_literals;

TEST(TransferRate, AMovingAverageOverTheLastSeconds) {
  const TransferRate::Clock::time_point start{};
  TransferRate rate;
  // 100 KiB a second for ten seconds, fed every 50 ms.
  for (int ms = 0; ms <= 10000; ms += 50) rate.Add(std::int64_t{100} * 1024 * ms / 1000, start + std::chrono::milliseconds(ms));
  ASSERT_TRUE(rate.BytesPerSecond(start + 10s));
  EXPECT_NEAR(*rate.BytesPerSecond(start + 10s), 100 * 1024, 100 * 1024 * 0.05);
  EXPECT_EQ(rate.Shown(std::int64_t{2000} * 1024, start + 10s), "100 KB/s, 0:10 left");
  // Then the server stalls: the rate falls as the seconds pass without bytes.
  EXPECT_LT(*rate.BytesPerSecond(start + 12s), 50 * 1024);
  EXPECT_EQ(*rate.BytesPerSecond(start + 20s), 0.0);
  EXPECT_FALSE(rate.SecondsLeft(std::int64_t{2000} * 1024, start + 20s)) << "no time left at no pace";
  // A new file starts the count over, silent for its first second.
  rate.Restart();
  rate.Add(4096, start + 21s);
  EXPECT_FALSE(rate.BytesPerSecond(start + 21s + 900ms));
  EXPECT_EQ(rate.Shown(-1, start + 21s + 900ms), "");
}

TEST(TransferRate, Texts) {
  EXPECT_EQ(TransferRate::RateText(850), "850 B/s");
  EXPECT_EQ(TransferRate::RateText(123 * 1024), "123 KB/s");
  EXPECT_EQ(TransferRate::RateText(4.25 * 1024 * 1024), "4.2 MB/s");
  EXPECT_EQ(TransferRate::TimeLeftText(41.2), "0:42 left");
  EXPECT_EQ(TransferRate::TimeLeftText(725), "12:05 left");
  EXPECT_EQ(TransferRate::TimeLeftText(3723), "1:02:03 left");
  EXPECT_EQ(TransferRate::TimeLeftText(1e12), "99:59:59 left");
}

}  // namespace
