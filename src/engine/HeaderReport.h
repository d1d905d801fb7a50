// What the header inspector shows of one response: each field as text, by
// the client's rules (keep-alive, the version kept from the previous
// response, content length, byte range, and the three dates as Unix time
// and as readable local time).
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct HttpResponse;

struct HeaderReport {
  std::string keepAlive, code, hasContentLength, contentLength, responseVersion, location, proxyConnection,
      serverSoftware, cacheControl, connection, rangeStart, rangeEnd, contentType, contentVersion, contentEncoding,
      contentLanguage, pragma, date, dateReadable, expires, expiresReadable, lastModified, lastModifiedReadable;
  std::vector<std::string> rawHeaders;
  std::string statusLine;
};

struct ReportContext {
  bool connectionOpen = false;  // whether the client still holds the connection
  bool http10 = false;          // the client's protocol setting
  std::time_t now = 0;          // for an Expires given in seconds from now
  char dateSeparator = '/';     // the user's locale's
  char timeSeparator = ':';
};

// `version` holds the response version shown last ("HTTP 1.0" before any):
// a response whose status line names neither 1.0 nor 1.1 keeps it.
HeaderReport ReportHeaders(const HttpResponse& response, const ReportContext& context, std::string& version);

// "dd/mm/yyyy hh:nn:ss" in local time, with the given separators.
std::string ReadableLocalTime(std::time_t when, char dateSeparator, char timeSeparator);
