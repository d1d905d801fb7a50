// The page scan on a page that arrives in pieces: each piece has its line
// breaks removed and its space runs collapsed as the whole page would, and
// the tags are found as they complete. Memory holds at most one unfinished
// tag (up to `longestTag` bytes; a longer one is dropped) besides the piece,
// and the tags found are exactly those the whole-page scan finds, in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace UrlFunctions {

class TagStream {
 public:
  enum class Kind { Links, Images };  // anchor tags that mention "href", or image tags
  static constexpr std::size_t kLongestTag = std::size_t{64} << 10;

  using Found = std::function<void(std::string&& tag)>;

  TagStream(Kind kind, Found found, std::size_t longestTag = kLongestTag);

  void Feed(std::string_view piece);
  // The page has ended: an unfinished tag is no tag.
  void Finish();

 private:
  void Scan();

  Kind kind;
  Found found;
  std::size_t longestTag;
  std::string pending;      // the page's text from the first undecided "<"
  bool started = false;     // leading blanks are behind us
  bool lastWasSpace = false;
  bool dropping = false;    // inside a tag too long to keep
};

}  // namespace UrlFunctions
