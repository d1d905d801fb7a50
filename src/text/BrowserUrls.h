// Addresses as a browser reads them from a page: a link made absolute by
// the URL standard's rules for http and https, and the largest picture a
// srcset offers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace BrowserUrls {

// `link` made absolute against `base` (an http or https URL) as a browser
// makes it: surrounding blanks and the tabs and line breaks inside dropped,
// "\" read as "/", dot segments removed, the fragment dropped, the host in
// lower case without its scheme's default port, and spaces, quotes and
// bytes beyond ASCII percent-encoded. Nothing when the result is no http
// or https URL (mailto:, javascript:, data:, tel:, a URL without a host).
std::optional<std::string> Resolve(std::string_view link, std::string_view base);

// Resolve against one base, many times: the base is read once, and a plain
// relative link ("a/b.jpg", "/x.zip?id=3": nothing to encode, no dot
// segment) is joined without parsing it.
class Resolver {
 public:
  explicit Resolver(std::string_view base);
  std::optional<std::string> operator()(std::string_view link) const;

 private:
  std::string base;
  std::string self;       // the base as a URL without its fragment: where "" and "#x" lead
  std::string directory;  // the base up to the last "/" of its path; empty when the base is no web URL
  std::string origin;     // "scheme://authority"
};

// The address of a srcset's largest candidate: the widest ("800w") where
// widths are given, else the densest ("2x"; none given counts as 1x); the
// first of equals. Empty when the srcset offers no valid candidate.
std::string LargestCandidate(std::string_view srcset);

}  // namespace BrowserUrls
