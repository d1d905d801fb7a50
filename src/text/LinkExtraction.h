// The links the link extraction tool lists for a page, one link at a time
// as the page's reader gives them: filtered by a file-type text and
// optionally cut at its parameters.
#pragma once

#include <optional>
#include <string>

#include "text/WebUrls.h"

namespace LinkExtraction {

struct Options {
  bool allFiles = false;
  // Kept when the link's extension occurs in this text, letters compared
  // without regard to case (a plain substring test: ".htm;.php").
  std::string types = ".htm;.php";
  bool stripParameters = false;
  // Whether relative links on an https page keep its scheme.
  WebUrls::Schemes schemes = WebUrls::Schemes::HttpOnly;
};

// A link the page gave (made absolute), as the list shows it, or nothing
// when the filter does not keep it.
std::optional<std::string> ListedLink(std::string link, const Options& options);
// The link one anchor tag gives by the fixed patterns (its address,
// javascript links dropped, resolved against the page), as listed.
std::optional<std::string> ListedLink(const std::string& tag, const std::string& pageUrl, const Options& options);

// The extension the filter reads: from the last "." of the link without its
// parameters, unless a ":" or a backslash follows that "."; empty otherwise.
std::string FilterExtension(const std::string& link);

}  // namespace LinkExtraction
