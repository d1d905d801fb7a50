#include "engine/LocalPaths.h"

#include <sys/stat.h>

#include <cerrno>

#include "text/UrlFunctions.h"

namespace LocalPaths {

namespace {

constexpr std::size_t kSchemeLength = 7;  // "http://"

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

std::string WithoutScheme(const std::string& u) { return u.size() > kSchemeLength ? u.substr(kSchemeLength) : ""; }

// Whether an "@" ends the authority's user information, before the path.
bool HasUserInfo(const std::string& url) {
  const std::size_t at = url.find('@');
  if (at == std::string::npos || url.size() <= kSchemeLength) return false;
  const std::size_t pathStart = url.find_first_of("/?#", kSchemeLength);
  return pathStart == std::string::npos || at < pathStart;
}

}  // namespace

std::string UserNameOf(const std::string& url) {
  return HasUserInfo(url) ? UrlFunctions::ExtractUrlUserName(url) : std::string();
}

std::string PasswordOf(const std::string& url) {
  return HasUserInfo(url) ? UrlFunctions::ExtractUrlPassword(url) : std::string();
}

std::string WithoutUserInfo(const std::string& url) {
  return HasUserInfo(url) ? UrlFunctions::RemoveUrlCredentials(url) : url;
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
  const std::string info = url.substr(kSchemeLength, at - kSchemeLength);
  const std::size_t colon = info.find(':');
  const std::string shown = colon == std::string::npos ? "****" : info.substr(0, colon) + ":****";
  return url.substr(0, kSchemeLength) + shown + url.substr(at);
}

std::string LinkExtension(const std::string& url) {
  const std::size_t dot = url.rfind('.');
  if (dot == std::string::npos || url.find_first_of(":\\", dot) != std::string::npos) return std::string();
  return url.substr(dot);
}

}  // namespace LocalPaths
