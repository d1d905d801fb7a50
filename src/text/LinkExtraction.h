// The links the link extraction tool lists for one page: the anchor tags'
// addresses, javascript links dropped, resolved against the page, filtered
// by a file-type text and optionally cut at their parameters. Repeated
// links are all listed, in page order.
#pragma once

#include <string>
#include <vector>

namespace LinkExtraction {

struct Options {
  bool allFiles = false;
  // Kept when the link's extension occurs in this text, letters compared
  // without regard to case (a plain substring test: ".htm;.php").
  std::string types = ".htm;.php";
  bool stripParameters = false;
};

// `page` is the page's text with its line breaks removed and spaces collapsed.
std::vector<std::string> ListedLinks(const std::string& page, const std::string& pageUrl, const Options& options);

// The extension the filter reads: from the last "." of the link without its
// parameters, unless a ":" or a backslash follows that "."; empty otherwise.
std::string FilterExtension(const std::string& link);

}  // namespace LinkExtraction
