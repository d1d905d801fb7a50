/*
 * Sorts a failed response into worth another try or not, and works out the wait before it.
 * IsTransient judges a non-2xx status alone and looks at the transfer code or the read time-out
 * text only otherwise; DelayBefore takes a readable Retry-After, capped at ten minutes, over its
 * own doubling wait.
 */
#include "engine/Retries.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Retries {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFirstWait{1000};
constexpr milliseconds kLongestWait{60 * 1000};
constexpr milliseconds kLongestServerWait{10 * 60 * 1000};

bool IsTransientStatus(int status) {
  return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

bool IsTransientTransfer(int code) {
  switch (static_cast<CURLcode>(code)) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

// The errorText a read time-out leaves; rfind at position 0 is a prefix test.
bool TimedOut(const HttpResponse& response) { return response.errorText.rfind("read time-out", 0) == 0; }

// A Retry-After value: seconds, or an HTTP date; nothing when it is neither.
std::optional<milliseconds> ServerWait(const std::string& value, std::chrono::system_clock::time_point now) {
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Ten or more digits already pass the ten-minute cap, so the cap is returned unconverted; nine
    // digits times 1000 stays well inside int64.
    if (value.size() > 9) return kLongestServerWait;
    return milliseconds(std::stoll(value) * 1000);
  }
  const time_t when = curl_getdate(value.c_str(), nullptr);
  if (when < 0) return std::nullopt;
  const auto until = std::chrono::system_clock::from_time_t(when) - now;
  // A date already past gives a zero wait, not a negative one.
  return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(until));
}

}  // namespace

bool IsTransient(const HttpResponse& response) {
  if (response.aborted) return false;
  // A negative statusCode counts as no answer, and a 2xx that failed broke off on its way; both
  // fall through to the transfer checks.
  if (response.statusCode >= 0 && !(response.statusCode >= 200 && response.statusCode < 300))
    return IsTransientStatus(response.statusCode);
  // No answer, or an answer cut on its way.
  return TimedOut(response) || IsTransientTransfer(response.transferError);
}

std::string Reason(const HttpResponse& response) {
  if (response.statusCode >= 300) return std::to_string(response.statusCode);
  if (TimedOut(response) || response.transferError == CURLE_OPERATION_TIMEDOUT) return "time-out";
  if (response.transferError == CURLE_COULDNT_CONNECT) return "connection refused";
  if (response.transferError == CURLE_GOT_NOTHING) return "no answer";
  return "connection broken";
}

milliseconds DelayBefore(int retry, const HttpResponse& response, double jitter,
                         std::chrono::system_clock::time_point now) {
  if (const auto server = ServerWait(response.Header("Retry-After"), now)) return std::min(*server, kLongestServerWait);
  const int doublings = std::clamp(retry - 1, 0, 16);
  // Example: retry 1 waits 1 s, retry 3 waits 4 s, retry 7 would wait 64 s and is held at 60 s;
  // the clamp to 16 keeps the shift small.
  const auto wait = std::min(kFirstWait * (std::int64_t{1} << doublings), kLongestWait);
  // Up to a quarter more, so that many files that failed together do not come back together.
  return std::min(wait + milliseconds(static_cast<std::int64_t>(static_cast<double>(wait.count()) * 0.25 * jitter)),
                  kLongestWait);
}

}  // namespace Retries
