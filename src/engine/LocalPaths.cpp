#include "engine/LocalPaths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include "text/TextBasics.h"
#include "text/UrlFunctions.h"
#include "text/WebUrls.h"

namespace LocalPaths {

namespace {

// "http://" counts seven characters, "https://" eight; any other text is
// read as if it had a seven-character scheme.
std::size_t SchemeLength(const std::string& url) { return WebUrls::SchemeLength(url); }

std::string SafeSegment(std::string segment) {
  if (segment == "." || segment == "..") return "_" + segment;
  for (char& c : segment)
    if (c == ':' || c == '?' || c == '\0') c = '_';
  return segment;
}

std::string MapSegments(const std::string& u) {
  std::string path;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = u.find('/', start);
    path += SafeSegment(u.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    path += '/';
    start = slash + 1;
  }
  return path;
}

// The URL after its scheme. An https URL's default port is left out, so
// that "https://host:443/x" and "https://host/x" share a folder.
std::string WithoutScheme(const std::string& u) {
  const std::size_t length = SchemeLength(u);
  if (u.size() <= length) return "";
  std::string rest = u.substr(length);
  if (WebUrls::IsSecureUrl(u)) {
    const std::size_t hostEnd = std::min(rest.find_first_of("/?#"), rest.size());
    if (hostEnd >= 4 && rest.compare(hostEnd - 4, 4, ":443") == 0) rest.erase(hostEnd - 4, 4);
  }
  return rest;
}

// Whether an "@" ends the authority's user information, before the path.
// The one rule for a URL's user information, which credentials, masking,
// local names and the request itself all follow: what stands between
// "scheme://" and the last "@" before the path (a second "@" there belongs
// to the password, as the HTTP client and browsers read it). The position
// of that "@", or nothing.
std::optional<std::size_t> UserInfoEnd(const std::string& url) {
  const std::size_t start = SchemeLength(url);
  if (url.size() <= start) return std::nullopt;
  const std::size_t pathStart = std::min(url.find_first_of("/?#", start), url.size());
  const std::size_t at = url.rfind('@', pathStart - 1);
  if (at == std::string::npos || at < start) return std::nullopt;
  return at;
}

// "%40" and the like as the bytes they stand for: a login's characters.
std::string PercentDecoded(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// A decoded segment: what would make it more than one name, or a name
// that a terminal or a log line would show as something else, becomes "_".
std::string DecodedSegment(std::string_view segment) {
  std::string name = PercentDecoded(segment);
  for (char& c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  return name;
}

// "host/a%20b/c?x" with each path segment decoded; the query as written.
std::string DecodedPath(const std::string& rest) {
  const std::size_t hostEnd = std::min(rest.find('/'), rest.size());
  const std::size_t queryStart = std::min(rest.find('?', hostEnd), rest.size());
  std::string decoded = rest.substr(0, hostEnd);
  std::size_t start = hostEnd;
  while (start < queryStart) {
    const std::size_t slash = std::min(rest.find('/', start + 1), queryStart);
    decoded += '/';
    decoded += DecodedSegment(std::string_view(rest).substr(start + 1, slash - start - 1));
    start = slash;
  }
  return decoded + rest.substr(queryStart);
}

std::string LastSegment(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

// A login is "user:password"; without a colon it is a password alone.
std::string UserNameOf(const std::string& url) {
  const auto at = UserInfoEnd(url);
  if (!at) return std::string();
  const std::string_view info = std::string_view(url).substr(SchemeLength(url), *at - SchemeLength(url));
  const std::size_t colon = info.find(':');
  return colon == std::string_view::npos ? std::string() : PercentDecoded(TextBasics::Trim(info.substr(0, colon)));
}

std::string PasswordOf(const std::string& url) {
  const auto at = UserInfoEnd(url);
  if (!at) return std::string();
  const std::string_view info = std::string_view(url).substr(SchemeLength(url), *at - SchemeLength(url));
  const std::size_t colon = info.find(':');
  return PercentDecoded(TextBasics::Trim(colon == std::string_view::npos ? info : info.substr(colon + 1)));
}

std::string WithoutUserInfo(const std::string& url) {
  const auto at = UserInfoEnd(url);
  return at ? url.substr(0, SchemeLength(url)) + url.substr(*at + 1) : url;
}

std::string RelativePathFor(const std::string& url) { return MapSegments(WithoutScheme(WithoutUserInfo(url))); }

namespace {

// The listed-files mode's URL without its login: "index.html" for a folder and a bare host.
std::string WithIndexPage(const std::string& url) {
  std::string u = WithoutUserInfo(url);
  if (!u.empty() && u.back() == '/') u += "index.html";
  if (UrlFunctions::CountCharOccurrences(u, "/") == 2) u += "/index.html";
  return u;
}

}  // namespace

std::string ListedRelativePathFor(const std::string& url) { return MapSegments(WithoutScheme(WithIndexPage(url))); }

std::string DecodedRelativePathFor(const std::string& url) {
  return MapSegments(DecodedPath(WithoutScheme(WithoutUserInfo(url))));
}

std::string DecodedListedRelativePathFor(const std::string& url) {
  return MapSegments(DecodedPath(WithoutScheme(WithIndexPage(url))));
}

std::string DispositionName(const std::string& header) {
  // The parameters after the disposition type, "name=value" or
  // name="quoted value", split at ";" outside quotes.
  std::string plain, extended;
  std::size_t at = header.find(';');
  while (at != std::string::npos && at < header.size()) {
    ++at;
    while (at < header.size() && TextBasics::IsBlank(header[at])) ++at;
    const std::size_t equals = header.find('=', at);
    if (equals == std::string::npos) break;
    const std::string name = TextBasics::Trim(std::string_view(header).substr(at, equals - at));
    std::string value;
    std::size_t next = equals + 1;
    while (next < header.size() && TextBasics::IsBlank(header[next])) ++next;
    if (next < header.size() && header[next] == '"') {
      for (++next; next < header.size() && header[next] != '"'; ++next) {
        if (header[next] == '\\' && next + 1 < header.size()) ++next;
        value += header[next];
      }
      next = header.find(';', next);
    } else {
      const std::size_t semicolon = header.find(';', next);
      value = TextBasics::Trim(std::string_view(header).substr(next, semicolon == std::string::npos ? std::string::npos : semicolon - next));
      next = semicolon;
    }
    if (TextBasics::EqualsNoCase(name, "filename") && plain.empty()) plain = value;
    // RFC 8187: charset'language'percent-encoded; only UTF-8 (and ASCII) are read.
    if (TextBasics::EqualsNoCase(name, "filename*") && extended.empty()) {
      const std::size_t quote = value.find('\'');
      const std::size_t second = quote == std::string::npos ? std::string::npos : value.find('\'', quote + 1);
      const std::string charset = quote == std::string::npos ? std::string() : value.substr(0, quote);
      if (second != std::string::npos && (TextBasics::EqualsNoCase(charset, "utf-8") || TextBasics::EqualsNoCase(charset, "us-ascii")))
        extended = PercentDecoded(std::string_view(value).substr(second + 1));
    }
    at = next;
  }
  std::string name = extended.empty() ? plain : extended;
  name = name.substr(std::min(name.find_last_of("/\\") + 1, name.size()));
  name = TextBasics::Trim(name);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':' || c == '?') c = '_';
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return std::string();
  return name;
}

std::string NameFromAnswer(const std::string& finalUrl, bool redirected, const std::string& disposition, bool listed) {
  if (std::string name = DispositionName(disposition); !name.empty()) return name;
  if (!redirected || finalUrl.empty()) return std::string();
  // A signed download's query changes with every request: the path names the file.
  const std::string path = finalUrl.substr(0, finalUrl.find_first_of("?#"));
  std::string name = LastSegment(listed ? WithTextExtension(DecodedListedRelativePathFor(path), path)
                                        : DecodedRelativePathFor(path));
  return name.size() > 255 ? std::string() : name;
}

std::string WithTextExtension(const std::string& path, const std::string& url) {
  if (!UrlFunctions::ExtractUrlFileExt(url).empty()) return path;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (hasDot && path.compare(dot, std::string::npos, ".html") == 0) return path;
  return path + ".txt";
}

bool CreateParentFolders(const std::string& path, std::vector<std::string>* created) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  // The missing folders, innermost first, then made outermost first.
  std::vector<std::string> missing;
  for (std::string folder = path.substr(0, slash); !folder.empty();) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0) break;
    missing.push_back(folder);
    const std::size_t up = folder.rfind('/');
    folder = up == std::string::npos || up == 0 ? std::string() : folder.substr(0, up);
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (::mkdir(folder->c_str(), 0777) == 0) {
      if (created) created->push_back(*folder);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return true;
}

std::string MaskPassword(const std::string& url) {
  if (PasswordOf(url).empty()) return url;
  const std::size_t at = *UserInfoEnd(url);
  const std::size_t scheme = SchemeLength(url);
  const std::string info = url.substr(scheme, at - scheme);
  const std::size_t colon = info.find(':');
  const std::string shown = colon == std::string::npos ? "****" : info.substr(0, colon) + ":****";
  return url.substr(0, scheme) + shown + url.substr(at);
}

std::string LinkExtension(const std::string& url) {
  const std::size_t dot = url.rfind('.');
  if (dot == std::string::npos || url.find_first_of(":\\", dot) != std::string::npos) return std::string();
  return url.substr(dot);
}

}  // namespace LocalPaths
