// The page scan as a page arrives in pieces against the scan of the whole
// page (line breaks removed, space runs collapsed): the same tags in the
// same order, whatever the piece sizes. Inputs stay below the longest tag
// the stream keeps (-max_len=65536).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/StringFunctions.h"
#include "text/TagStream.h"
#include "text/UrlFunctions.h"

using UrlFunctions::TagStream;

namespace {

std::vector<std::string> Streamed(TagStream::Kind kind, std::string_view page, const std::uint8_t* sizes, std::size_t count) {
  std::vector<std::string> tags;
  TagStream stream(kind, [&](std::string&& tag) { tags.push_back(std::move(tag)); });
  std::size_t next = 0;
  while (!page.empty()) {
    // Piece sizes from the input's head: 1 to 256 bytes, then the rest at once.
    const std::size_t piece = next < count ? std::size_t{sizes[next++]} + 1 : page.size();
    stream.Feed(page.substr(0, piece));
    page.remove_prefix(std::min(piece, page.size()));
  }
  stream.Finish();
  return tags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte says how many of the next bytes are piece sizes.
  const std::size_t count = std::min<std::size_t>(data[0], size - 1);
  const std::uint8_t* sizes = data + 1;
  const std::string page(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);

  const std::string whole = StringFunctions::CollapseSpaces(StringFunctions::RemoveLineBreaks(page));
  if (Streamed(TagStream::Kind::Links, page, sizes, count) != UrlFunctions::FindLinkTags(whole)) std::abort();
  if (Streamed(TagStream::Kind::Images, page, sizes, count) != UrlFunctions::FindImageTags(whole)) std::abort();
  return 0;
}
