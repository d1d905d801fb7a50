// Every URL function over arbitrary bytes: no crash, no hang, and the
// invariants that callers rely on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/UrlFunctions.h"

using namespace UrlFunctions;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The first line is the link, the rest the page URL or page text.
  const std::size_t cut = input.find('\n');
  const std::string link = input.substr(0, cut);
  const std::string page = cut == std::string::npos ? std::string() : input.substr(cut + 1);

  (void)ResolveRelativeUrl(link, page);
  (void)ExtractUrlDirectory(input);
  (void)ExtractParentDirectory(input);
  (void)ExtractUrlRoot(input);
  (void)CountCharOccurrences(input, link);
  (void)StripUrlParams(input);
  (void)IsValidAbsoluteUrl(input);
  (void)ExtractUrlFileExt(input);
  (void)ExtractUrlUserName(input);
  (void)ExtractUrlPassword(input);
  (void)RemoveUrlCredentials(input);
  (void)TranslateQuarwUrl(input);
  (void)DecodeUrl(input);
  if (IsHttpUrl(input)) (void)EncodeUrl(input);

  for (const std::string& tag : FindLinkTags(input)) {
    if (tag.size() < 5 || tag.front() != '<' || tag.back() != '>') std::abort();
    (void)ExtractHrefValue(tag);
  }
  for (const std::string& tag : FindImageTags(input)) {
    if (tag.size() < 7 || tag.front() != '<' || tag.back() != '>') std::abort();
    (void)ExtractSrcValue(tag);
  }
  (void)ExtractHrefValue(input);
  (void)ExtractSrcValue(input);
  return 0;
}
