// URL splitting, validation, credentials and link resolution.
#include "text/UrlFunctions.h"

#include <algorithm>

#include "text/TextBasics.h"

namespace UrlFunctions {

using TextBasics::StartsWithNoCase;
using TextBasics::Trim;

namespace {

// The rules below assume this seven-character scheme; UserInfo and RemoveUrlCredentials count its
// length without checking that the URL starts with it.
constexpr std::string_view kHttp = "http://";

std::size_t CountSlashes(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '/'));
}

// The text up to and including its last "/"; empty when it has none.
std::string UpToLastSlash(const std::string& text) {
  const std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

std::string JoinDirectory(const std::string& base, const std::string& rest) {
  if (!base.empty() && base.back() == '/') return base + rest;
  return base + '/' + rest;
}

// Removes every leading "../"; returns how many there were.
std::size_t StripLeadingParentSteps(std::string& link) {
  std::size_t steps = 0, at = 0;
  // The loop only advances past three bytes that matched, so at never passes the end and compare
  // there simply fails.
  while (link.compare(at, 3, "../") == 0) {
    at += 3;
    ++steps;
  }
  link.erase(0, at);
  return steps;
}

// The user info of a URL: the text between the seven-character scheme and
// the first "@", present only when that "@" is not the first character and
// comes before the first "." of the whole URL.
std::optional<std::size_t> UserInfoEnd(const std::string& url) {
  const std::size_t at = url.find('@');
  const std::size_t dot = url.find('.');
  if (at == std::string::npos || at == 0 || dot == std::string::npos || at > dot) return std::nullopt;
  return at;
}

std::string UserInfo(const std::string& url, std::size_t at) {
  // For the example above this is the 7 bytes from index 7, "user:pw". An "@" within the first
  // seven characters leaves an empty result.
  return at > kHttp.size() ? url.substr(kHttp.size(), at - kHttp.size()) : std::string();
}

}  // namespace

std::string ExtractUrlFileName(const std::string& url) {
  const std::size_t slash = url.rfind('/');
  std::string last = slash == std::string::npos ? url : url.substr(slash + 1);
  return last.find_first_of(".?") == std::string::npos ? std::string() : last;
}

std::string ExtractUrlDirectory(const std::string& url) {
  if (CountSlashes(url) == 2) return url;  // a bare root such as http://host
  // A URL whose last segment is not a file name is taken to be a directory already.
  if (ExtractUrlFileName(url).empty()) return url;
  return UpToLastSlash(url);
}

std::string ExtractParentDirectory(const std::string& dir) {
  std::string parent = dir;
  if (!parent.empty() && parent.back() == '/') parent.pop_back();
  return UpToLastSlash(parent);
}

std::string ExtractUrlRoot(const std::string& url) {
  std::string_view rest = url;
  if (StartsWithNoCase(rest, kHttp)) rest.remove_prefix(kHttp.size());
  return std::string(kHttp) + std::string(rest.substr(0, rest.find('/')));
}

int CountCharOccurrences(const std::string& text, const std::string& ch) {
  if (text.empty() || ch.empty()) return 0;
  // Only the first character of ch is counted.
  return static_cast<int>(std::count(text.begin(), text.end(), ch.front()));
}

// Everything from the first "?" on goes; a URL without one comes back whole.
std::string StripUrlParams(const std::string& url) { return url.substr(0, url.find('?')); }

bool IsHttpUrl(const std::string& text) { return text.size() >= 8 && StartsWithNoCase(text, kHttp); }

bool IsValidAbsoluteUrl(const std::string& text) {
  return IsHttpUrl(text) && text.find_first_of(" \\") == std::string::npos;
}

std::string ResolveRelativeUrl(const std::string& link, const std::string& page) {
  // base comes from page; every return below except the first two builds on page or base.
  std::string base = ExtractUrlDirectory(page);
  std::string reduced = link;
  if (reduced.compare(0, 2, "./") == 0) reduced.erase(0, 2);
  // A page at the server root: links cannot climb any higher.
  if (CountSlashes(page) == 3 && reduced.compare(0, 3, "../") == 0) StripLeadingParentSteps(reduced);

  // An empty link resolves to the page itself. A link that reduced to nothing ("./" alone, or
  // "../" steps on a root page) gives an empty result.
  if (link.empty()) return page;
  if (reduced.empty()) return std::string();
  if (reduced.front() == '/') return ExtractUrlRoot(page) + reduced;
  if (StartsWithNoCase(reduced, kHttp)) return reduced;
  if (reduced.compare(0, 3, "../") == 0) {
    // Each step is ExtractParentDirectory, done on a shrinking view with the
    // slashes counted once, so that long links on long pages stay linear.
    std::size_t steps = StripLeadingParentSteps(reduced);
    std::string_view directory = base;
    std::size_t slashes = CountSlashes(directory);
    for (; steps > 0 && slashes > 3; --steps) {
      if (directory.back() == '/') {
        directory.remove_suffix(1);
        --slashes;
      }
      // When the base has no trailing slash, the tail after its last slash goes; no slash is cut,
      // so the count stays right.
      directory = directory.substr(0, directory.rfind('/') + 1);
    }
    base = std::string(directory);
  }
  return JoinDirectory(base, reduced);
}

std::string ExtractUrlFileExt(const std::string& url) {
  std::string text = url;
  std::replace(text.begin(), text.end(), '\\', '/');

  std::string_view rest = text;
  // With a scheme, the host is skipped; without one, the whole text is read as a path.
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
    const std::size_t hostEnd = rest.find('/');
    if (hostEnd == std::string_view::npos) return std::string();  // no document after the host
    rest.remove_prefix(hostEnd + 1);
  }

  std::size_t params = rest.find('?');
  // A "=" marks the start of parameters when there is no "?".
  if (params == std::string_view::npos) params = rest.find('=');
  const std::string_view beforeParams = rest.substr(0, params);
  const std::size_t slash = beforeParams.rfind('/');
  std::string_view document = slash == std::string_view::npos ? beforeParams : beforeParams.substr(slash + 1);
  document = document.substr(0, document.find('#'));

  const std::size_t dot = document.rfind('.');
  if (dot == std::string_view::npos || document.find(':', dot) != std::string_view::npos) return std::string();
  return std::string(document.substr(dot));
}

std::string ExtractUrlUserName(const std::string& url) {
  const auto at = UserInfoEnd(url);
  if (!at) return std::string();
  const std::string info = UserInfo(url, *at);
  const std::size_t colon = info.find(':');
  // A user name exists only when the user info has a ":"; "user:pw" gives "user", trimmed.
  return colon == std::string::npos ? std::string() : Trim(std::string_view(info).substr(0, colon));
}

std::string ExtractUrlPassword(const std::string& url) {
  const auto at = UserInfoEnd(url);
  if (!at) return std::string();
  const std::string info = UserInfo(url, *at);
  const std::size_t colon = info.find(':');
  // Without a ":", the whole user info is the password.
  return Trim(colon == std::string::npos ? std::string_view(info) : std::string_view(info).substr(colon + 1));
}

std::string RemoveUrlCredentials(const std::string& url) {
  const auto at = UserInfoEnd(url);
  if (!at) return url;
  return std::string(kHttp) + Trim(std::string_view(url).substr(*at + 1));
}

std::string TranslateQuarwUrl(const std::string& text) {
  if (!StartsWithNoCase(text, "quarw://")) return text;
  return std::string(kHttp) + text.substr(8);
}

}  // namespace UrlFunctions
