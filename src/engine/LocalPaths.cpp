#include "engine/LocalPaths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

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
bool HasUserInfo(const std::string& url) {
  const std::size_t at = url.find('@');
  if (at == std::string::npos || url.size() <= SchemeLength(url)) return false;
  const std::size_t pathStart = url.find_first_of("/?#", SchemeLength(url));
  return pathStart == std::string::npos || at < pathStart;
}

}  // namespace

// The text core's credential rules count a seven-character scheme: an https
// URL is read as http and, where a URL comes back, gets its scheme again.
std::string UserNameOf(const std::string& url) {
  return HasUserInfo(url) ? UrlFunctions::ExtractUrlUserName(WebUrls::AsPlainHttp(url)) : std::string();
}

std::string PasswordOf(const std::string& url) {
  return HasUserInfo(url) ? UrlFunctions::ExtractUrlPassword(WebUrls::AsPlainHttp(url)) : std::string();
}

std::string WithoutUserInfo(const std::string& url) {
  if (!HasUserInfo(url)) return url;
  return WebUrls::WithSchemeOf(url, UrlFunctions::RemoveUrlCredentials(WebUrls::AsPlainHttp(url)));
}

std::string RelativePathFor(const std::string& url) { return MapSegments(WithoutScheme(WithoutUserInfo(url))); }

std::string ListedRelativePathFor(const std::string& url) {
  std::string u = WithoutUserInfo(url);
  if (!u.empty() && u.back() == '/') u += "index.html";
  if (UrlFunctions::CountCharOccurrences(u, "/") == 2) u += "/index.html";
  return MapSegments(WithoutScheme(u));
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
  const std::size_t at = url.find('@');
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
