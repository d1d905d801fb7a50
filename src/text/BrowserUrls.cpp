#include "text/BrowserUrls.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "text/TextBasics.h"

namespace BrowserUrls {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSlash(char c) { return c == '/' || c == '\\'; }
// The srcset's white space (the HTML standard's ASCII whitespace).
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

using TextBasics::EqualsNoCase;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = TextBasics::FoldCase(c);
  return lower;
}

// What the URL parser reads of an attribute: no leading or trailing C0
// control or space, no tab or line break anywhere.
std::string Cleaned(std::string_view link) {
  while (!link.empty() && static_cast<unsigned char>(link.front()) <= 0x20) link.remove_prefix(1);
  while (!link.empty() && static_cast<unsigned char>(link.back()) <= 0x20) link.remove_suffix(1);
  std::string cleaned;
  cleaned.reserve(link.size());
  for (const char c : link)
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  return cleaned;
}

// The scheme a text begins with ("http" of "http:..."), lower case; empty when none.
std::string SchemeOf(std::string_view text) {
  if (text.empty() || !IsAlpha(text[0])) return std::string();
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return Lower(text.substr(0, i));
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return std::string();
  }
  return std::string();
}

struct Url {
  std::string scheme;     // "http" or "https"
  std::string authority;  // as written: user information, host, port
  std::string path;       // from its first "/"
  std::string query;      // without its "?"; hasQuery tells an empty one from none
  bool hasQuery = false;
};

// Splits what follows an authority: path, query and (dropped) fragment.
void SplitRest(std::string_view rest, Url& url) {
  rest = rest.substr(0, rest.find('#'));
  const std::size_t question = rest.find('?');
  url.path = std::string(rest.substr(0, question));
  url.hasQuery = question != std::string_view::npos;
  url.query = url.hasQuery ? std::string(rest.substr(question + 1)) : std::string();
}

// "scheme:" has been read: the slashes after it, the authority and the rest.
Url AfterScheme(std::string scheme, std::string_view rest) {
  Url url;
  url.scheme = std::move(scheme);
  while (!rest.empty() && IsSlash(rest.front())) rest.remove_prefix(1);
  std::size_t authorityEnd = 0;
  while (authorityEnd < rest.size() && !IsSlash(rest[authorityEnd]) && rest[authorityEnd] != '?' &&
         rest[authorityEnd] != '#')
    ++authorityEnd;
  url.authority = std::string(rest.substr(0, authorityEnd));
  SplitRest(rest.substr(authorityEnd), url);
  return url;
}

bool IsSingleDot(std::string_view segment) { return segment == "." || EqualsNoCase(segment, "%2e"); }
bool IsDoubleDot(std::string_view segment) {
  return segment == ".." || EqualsNoCase(segment, ".%2e") || EqualsNoCase(segment, "%2e.") ||
         EqualsNoCase(segment, "%2e%2e");
}

// The path with "\" read as "/" and its dot segments applied.
std::string NormalisedPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  std::vector<std::string_view> segments;
  const std::string_view all(path);
  std::size_t start = 1;
  for (;;) {
    const std::size_t slash = all.find('/', start);
    const std::string_view segment =
        all.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const bool last = slash == std::string_view::npos;
    if (IsDoubleDot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (IsSingleDot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  std::string normalised;
  for (const std::string_view segment : segments) {
    normalised += '/';
    normalised += segment;
  }
  return normalised.empty() ? "/" : normalised;
}

void PercentEncode(std::string_view text, std::string_view alsoEncoded, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || alsoEncoded.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

// The authority with its host in lower case and without the default port;
// nothing when it has no host or a port that is no number.
std::optional<std::string> NormalisedAuthority(std::string_view authority, std::string_view scheme) {
  const std::size_t at = authority.rfind('@');
  const std::string_view userInformation =
      at == std::string_view::npos ? std::string_view() : authority.substr(0, at + 1);
  std::string_view hostAndPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
  std::string_view host = hostAndPort;
  std::string_view port;
  // A colon after an IPv6 address's "]", or the last colon of any other host, starts the port.
  const std::size_t colon = hostAndPort.rfind(':');
  if (colon != std::string_view::npos && hostAndPort.find(']', colon) == std::string_view::npos) {
    host = hostAndPort.substr(0, colon);
    port = hostAndPort.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (const char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || std::string_view("\"#%<>^|").find(c) != std::string_view::npos)
      return std::nullopt;
  }
  for (const char c : port)
    if (!IsDigit(c)) return std::nullopt;
  const std::string_view defaultPort = scheme == "https" ? "443" : "80";
  std::string_view significant = port;
  while (significant.size() > 1 && significant.front() == '0') significant.remove_prefix(1);
  if (significant.size() > 5 || (significant.size() == 5 && significant > "65535")) return std::nullopt;
  std::string normalised;
  PercentEncode(userInformation.substr(0, userInformation.empty() ? 0 : userInformation.size() - 1),
                "\"#<>?`{}/;=[\\]^|", normalised);
  if (!userInformation.empty()) normalised += '@';
  normalised += Lower(host);
  if (!port.empty() && significant != defaultPort) {
    normalised += ':';
    normalised += significant;
  }
  return normalised;
}

std::optional<std::string> Serialised(const Url& url) {
  const auto authority = NormalisedAuthority(url.authority, url.scheme);
  if (!authority) return std::nullopt;
  std::string text = url.scheme + "://" + *authority;
  PercentEncode(NormalisedPath(url.path), "\"<>`{}", text);
  if (url.hasQuery) {
    text += '?';
    PercentEncode(url.query, "\"<>'", text);
  }
  return text;
}

bool IsWebScheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// A number as the HTML standard writes one ("1.5", "2", "1e1"): no sign, no
// blank, whatever the locale says a decimal point is.
std::optional<double> DecimalOf(std::string_view text) {
  if (text.empty() || !(IsDigit(text.front()) || text.front() == '.')) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> Resolve(std::string_view rawLink, std::string_view rawBase) {
  const std::string baseText = Cleaned(rawBase);
  const std::string baseScheme = SchemeOf(baseText);
  if (!IsWebScheme(baseScheme)) return std::nullopt;
  const Url base = AfterScheme(baseScheme, std::string_view(baseText).substr(baseScheme.size() + 1));

  const std::string link = Cleaned(rawLink);
  std::string_view rest = link;
  const std::string scheme = SchemeOf(link);
  if (!scheme.empty()) {
    if (!IsWebScheme(scheme)) return std::nullopt;
    rest.remove_prefix(scheme.size() + 1);
    // "http:page.html" and "http:/page.html" on an http page are relative;
    // on an https page, or with two slashes, the text after the scheme begins with its host.
    if (scheme != base.scheme || (rest.size() >= 2 && IsSlash(rest[0]) && IsSlash(rest[1])))
      return Serialised(AfterScheme(scheme, rest));
  }

  Url url = base;
  if (rest.size() >= 2 && IsSlash(rest[0]) && IsSlash(rest[1])) return Serialised(AfterScheme(base.scheme, rest));
  if (!rest.empty() && IsSlash(rest.front())) {
    SplitRest(rest, url);
  } else if (!rest.empty() && rest.front() == '?') {
    Url query;
    SplitRest(rest, query);
    url.hasQuery = true;
    url.query = std::move(query.query);
  } else if (!rest.empty() && rest.front() != '#') {
    // The link replaces the last segment of the base's path.
    std::string directory = base.path;
    for (char& c : directory)
      if (c == '\\') c = '/';
    directory = directory.substr(0, directory.rfind('/') + 1);
    if (directory.empty()) directory = "/";
    SplitRest(rest, url);
    url.path.insert(0, directory);
  }
  return Serialised(url);
}

namespace {

// A link the fast join may take as it stands: printable ASCII that needs
// no encoding, no scheme, fragment or escape, and no dot segment.
constexpr std::array<bool, 256> MakePlainSet() {
  std::array<bool, 256> plain{};
  for (int c = 0x21; c < 0x7F; ++c) plain[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view("\\\"<>`{}'#%:")) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}
constexpr std::array<bool, 256> kPlain = MakePlainSet();

bool IsPlain(std::string_view link) {
  if (link.empty() || link.front() == '.') return false;
  for (const char c : link)
    if (!kPlain[static_cast<unsigned char>(c)]) return false;
  return link.find("/.") == std::string_view::npos;
}

}  // namespace

namespace {

// Two pieces in one string, made at once.
std::string Joined(std::string_view first, std::string_view second) {
  std::string joined;
  joined.reserve(first.size() + second.size());
  joined.append(first).append(second);
  return joined;
}

}  // namespace

Resolver::Resolver(std::string_view text) : base(text) {
  const std::optional<std::string> serialised = Resolve("", base);
  if (!serialised) return;
  self = *serialised;
  const std::size_t pathStart = serialised->find('/', serialised->find("//") + 2);
  origin = serialised->substr(0, pathStart);
  const std::size_t queryStart = std::min(serialised->find('?'), serialised->size());
  directory = serialised->substr(0, serialised->rfind('/', queryStart - 1) + 1);
}

std::optional<std::string> Resolver::operator()(std::string_view link) const {
  if (!directory.empty()) {
    // The fragment goes in any case; a link that is only one leads to the page itself.
    std::string_view rest = link.substr(0, link.find('#'));
    if (rest.empty()) return self;
    // An absolute link written as it is meant: a lower-case host without port or login, a plain path.
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
      if (rest.substr(0, scheme.size()) != scheme) continue;
      const std::string_view after = rest.substr(scheme.size());
      const std::size_t slash = after.find('/');
      if (slash == 0 || slash == std::string_view::npos || !IsPlain(after.substr(slash))) break;
      const bool plainHost = std::all_of(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(slash), [](char c) {
        return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '.' || c == '-';
      });
      if (plainHost) return std::string(rest);
      break;
    }
    // Leading "../" and "./" steps climb the directory, never above the root.
    std::size_t kept = directory.size();
    while (rest.size() > 2 && (rest.compare(0, 3, "../") == 0 || rest.compare(0, 2, "./") == 0)) {
      if (rest[1] == '.') {
        if (kept > origin.size() + 1) kept = directory.rfind('/', kept - 2) + 1;
        rest.remove_prefix(3);
      } else {
        rest.remove_prefix(2);
      }
    }
    if (IsPlain(rest) && rest.front() != '/' && rest.front() != '?')
      return Joined(std::string_view(directory).substr(0, kept), rest);
    if (rest.size() > 1 && rest[0] == '/' && rest[1] != '/' && rest[1] != '\\' && IsPlain(rest.substr(1)))
      return Joined(origin, rest);
  }
  return Resolve(link, base);
}

std::string LargestCandidate(std::string_view srcset) {
  std::string_view best;
  double bestWidth = -1, bestDensity = -1;
  std::size_t at = 0;
  const std::size_t size = srcset.size();
  while (at < size) {
    while (at < size && (IsSpace(srcset[at]) || srcset[at] == ',')) ++at;
    if (at >= size) break;
    const std::size_t urlStart = at;
    while (at < size && !IsSpace(srcset[at])) ++at;
    std::string_view url = srcset.substr(urlStart, at - urlStart);
    std::vector<std::string_view> descriptors;
    if (url.back() == ',') {
      while (!url.empty() && url.back() == ',') url.remove_suffix(1);
    } else {
      // Descriptors run to a comma outside parentheses.
      while (at < size && IsSpace(srcset[at])) ++at;
      std::size_t descriptorStart = at;
      bool inParentheses = false;
      for (; at < size; ++at) {
        const char c = srcset[at];
        if (inParentheses) {
          inParentheses = c != ')';
        } else if (c == '(') {
          inParentheses = true;
        } else if (IsSpace(c) || c == ',') {
          if (at > descriptorStart) descriptors.push_back(srcset.substr(descriptorStart, at - descriptorStart));
          descriptorStart = at + 1;
          if (c == ',') break;
        }
      }
      if (at >= size && at > descriptorStart) descriptors.push_back(srcset.substr(descriptorStart));
      if (at < size) ++at;  // the comma
    }
    if (url.empty()) continue;
    double width = -1, density = -1;
    bool height = false;
    bool valid = true;
    for (const std::string_view descriptor : descriptors) {
      const char unit = descriptor.back();
      const std::string_view number = descriptor.substr(0, descriptor.size() - 1);
      const bool integer = !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
      if (unit == 'w' && width < 0 && density < 0 && integer) {
        width = DecimalOf(number).value_or(0);
        valid = valid && width > 0;
      } else if (unit == 'x' && density < 0 && width < 0 && !height) {
        const std::optional<double> value = DecimalOf(number);
        density = value.value_or(-1);
        valid = valid && value && *value >= 0;
      } else if (unit == 'h' && !height && density < 0 && integer) {
        height = true;
      } else {
        valid = false;
      }
    }
    valid = valid && (!height || width > 0);  // a height goes only beside a width
    if (!valid) continue;
    if (width >= 0) {
      if (width > bestWidth) bestWidth = width, best = url;
    } else if (bestWidth < 0) {
      if (density < 0) density = 1;
      if (density > bestDensity) bestDensity = density, best = url;
    }
  }
  return std::string(best);
}

}  // namespace BrowserUrls
