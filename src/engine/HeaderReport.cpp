#include "engine/HeaderReport.h"

#include <curl/curl.h>

#include <cstdio>
#include <optional>

#include "engine/HttpClient.h"
#include "text/TextBasics.h"

namespace {

// A whole number of up to 18 digits, nothing else.
std::optional<std::int64_t> WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// An HTTP date (any of the three forms servers use) as Unix time; 0 when
// absent or unreadable.
std::time_t DateOf(const std::string& text) {
  if (text.empty()) return 0;
  const std::time_t when = curl_getdate(text.c_str(), nullptr);
  return when == -1 ? 0 : when;
}

void ShowDate(std::time_t when, const ReportContext& context, std::string& unixBox, std::string& readableBox) {
  if (when == 0) {
    unixBox = "0";
    readableBox = "Not Specified";
    return;
  }
  unixBox = std::to_string(static_cast<long long>(when));
  readableBox = ReadableLocalTime(when, context.dateSeparator, context.timeSeparator);
}

// "bytes first-last/total": first and last; both 0 without a usable header.
std::pair<std::int64_t, std::int64_t> RangeOf(const std::string& header) {
  const std::size_t space = header.find(' ');
  const std::size_t dash = header.find('-', space == std::string::npos ? 0 : space);
  const std::size_t slash = header.find('/', dash == std::string::npos ? 0 : dash);
  if (space == std::string::npos || dash == std::string::npos) return {0, 0};
  const auto first = WholeNumber(TextBasics::Trim(header.substr(space + 1, dash - space - 1)));
  const auto last = WholeNumber(TextBasics::Trim(header.substr(dash + 1, slash == std::string::npos ? std::string::npos : slash - dash - 1)));
  if (!first || !last) return {0, 0};
  return {*first, *last};
}

}  // namespace

std::string ReadableLocalTime(std::time_t when, char dateSeparator, char timeSeparator) {
  std::tm local{};
  if (!::localtime_r(&when, &local)) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%02d%c%02d%c%04d %02d%c%02d%c%02d", local.tm_mday, dateSeparator, local.tm_mon + 1,
                dateSeparator, local.tm_year + 1900, local.tm_hour, timeSeparator, local.tm_min, timeSeparator,
                local.tm_sec);
  return text;
}

HeaderReport ReportHeaders(const HttpResponse& response, const ReportContext& context, std::string& version) {
  HeaderReport report;
  report.code = std::to_string(response.statusCode);

  // The version from the status line ("HTTP/1.1 ..."), else the previous one.
  const std::string named = response.statusLine.size() >= 8 ? response.statusLine.substr(5, 3) : std::string();
  if (TextBasics::EqualsNoCase(named, "1.0")) version = "HTTP 1.0";
  if (TextBasics::EqualsNoCase(named, "1.1")) version = "HTTP 1.1";
  if (version.empty()) version = "HTTP 1.0";
  report.responseVersion = version;

  const std::string connection = response.Header("Connection");
  const std::string proxyConnection = response.Header("Proxy-Connection");
  const auto either = [&](const char* value) {
    return TextBasics::EqualsNoCase(connection, value) || TextBasics::EqualsNoCase(proxyConnection, value);
  };
  const bool keepAlive = context.connectionOpen && (context.http10 ? either("keep-alive") : !either("close"));
  report.keepAlive = keepAlive ? "True" : "False";

  const std::int64_t length = WholeNumber(response.Header("Content-Length")).value_or(-1);
  report.contentLength = std::to_string(length);
  report.hasContentLength = length >= 0 ? "True" : "False";
  report.location = response.Header("Location");
  report.proxyConnection = proxyConnection;
  report.serverSoftware = response.Header("Server");
  report.connection = connection;
  const auto [first, last] = RangeOf(response.Header("Content-Range"));
  report.rangeStart = std::to_string(first);
  report.rangeEnd = std::to_string(last);
  // An emptied record (no response at all) holds the client's default type.
  report.contentType = response.rawHeaders.empty() && response.statusCode == -1 ? "text/html" : response.contentType;
  report.contentVersion = response.Header("Content-Version");
  report.contentEncoding = response.Header("Content-Encoding");
  report.contentLanguage = response.Header("Content-Language");
  report.pragma = response.Header("Pragma");

  ShowDate(DateOf(response.Header("Date")), context, report.date, report.dateReadable);
  const std::string expires = response.Header("Expires");
  const auto seconds = WholeNumber(expires);
  ShowDate(seconds ? context.now + static_cast<std::time_t>(*seconds) : DateOf(expires), context, report.expires,
           report.expiresReadable);
  ShowDate(DateOf(response.Header("Last-Modified")), context, report.lastModified, report.lastModifiedReadable);

  report.rawHeaders = response.rawHeaders;
  report.statusLine = response.statusLine;
  return report;
}
