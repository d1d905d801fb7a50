/*
 * Picks a page's listed links: ListedLink takes the address a tag gives through
 * PageReader::PatternAddress, keeps it only if its extension appears in `options.types` (unless
 * `allFiles` is set), and may cut off its parameters. The string-taking overload applies the same
 * filters to an address already found.
 */
#include "text/LinkExtraction.h"

#include "text/PageReader.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

namespace LinkExtraction {

std::string FilterExtension(const std::string& link) {
  const std::string bare = UrlFunctions::StripUrlParams(link);
  const std::size_t dot = bare.rfind('.');
  // The extension is whatever follows the last "." of the address once StripUrlParams has handled
  // it; a ":" or "\" after that dot means there is none.
  if (dot == std::string::npos || bare.find_first_of(":\\\\", dot) != std::string::npos) return std::string();
  return bare.substr(dot);
}

std::optional<std::string> ListedLink(const std::string& tag, const std::string& pageUrl, const Options& options) {
  std::optional<std::string> link = PageReader::PatternAddress(tag, PageReader::Kind::Links, pageUrl, options.schemes);
  if (!link) return std::nullopt;
  return ListedLink(std::move(*link), options);
}

std::optional<std::string> ListedLink(std::string link, const Options& options) {
  if (!options.allFiles) {
    const std::string extension = FilterExtension(link);
    // The lookup ignores case and finds the extension anywhere within `types`, so ".ZIP" matches a
    // list holding ".zip".
    if (extension.empty() || TextBasics::FindNoCase(options.types, extension) == std::string::npos) return std::nullopt;
  }
  if (options.stripParameters) {
    // Everything from the first "?" on is dropped.
    if (const std::size_t question = link.find('?'); question != std::string::npos) link.resize(question);
  }
  return link;
}

}  // namespace LinkExtraction
