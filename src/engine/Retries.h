// Which failures are worth another try, and how long to wait before it:
// refused or reset connections, time-outs, and the statuses a busy server
// answers with (408, 429, 500, 502, 503, 504). Waits grow from a second,
// doubling to at most a minute, with some jitter; a server's Retry-After
// (seconds or a date) is honoured up to ten minutes.
#pragma once

#include <chrono>
#include <string>

#include "engine/HttpClient.h"

namespace Retries {

constexpr int kMostRetries = 20;

// Whether another try may bring what this one did not. A transfer broken
// off by the user (Stop, Skip) never is; nor is any other 4xx.
bool IsTransient(const HttpResponse& response);
// Why, in a word or two: "503", "time-out", "connection reset".
std::string Reason(const HttpResponse& response);
// The wait before retry number `retry` (1 for the first); `jitter` in
// [0, 1) spreads waits of many files apart. `now` reads a dated Retry-After.
std::chrono::milliseconds DelayBefore(int retry, const HttpResponse& response, double jitter,
                                      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace Retries
