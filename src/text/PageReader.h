// The addresses of a page's links or its images, read as the page arrives,
// by one of two rules. Patterns: the two fixed tag patterns on the page's
// text, values cut by their readers, javascript links dropped, and the rest
// resolved by the plain rules. Browser: the page tokenized as a browser
// does, links from <a> and <area>, images from <img> (src, the largest
// srcset candidate, the common lazy-loading attributes) and the sources of
// a <picture>, everything resolved against the page's <base> by the URL
// standard, and addresses of any scheme but http and https dropped.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/BrowserUrls.h"
#include "text/WebUrls.h"

namespace UrlFunctions {
class TagStream;
}
namespace Html {
class Tokenizer;
struct Tag;
}  // namespace Html

class PageReader {
 public:
  enum class Kind { Links, Images };
  enum class Rules { Patterns, Browser };
  using Found = std::function<void(std::string&& address)>;

  PageReader(Rules rules, Kind kind, std::string pageUrl, WebUrls::Schemes schemes, Found found);
  ~PageReader();
  PageReader(const PageReader&) = delete;
  PageReader& operator=(const PageReader&) = delete;

  // The page's body came from `url` (where redirects ended): by the browser
  // rules its links resolve against it; the patterns keep the listed URL.
  void CameFrom(const std::string& url);

  // By the browser rules a page's base is its own (a <base>, a redirect's
  // end), so that its addresses could outgrow it many times over: a base
  // or an address longer than a list line may be is not taken, and once
  // the addresses hold more than four times the page plus 64 MiB the rest
  // are dropped (Truncated says so).
  static constexpr std::size_t kLongestAddress = 8192;
  bool Truncated() const { return truncated; }

  // The address one tag gives by the fixed patterns: its href (links) or
  // src (images) value, resolved against the page; nothing for a javascript link.
  static std::optional<std::string> PatternAddress(const std::string& tag, Kind kind, const std::string& pageUrl,
                                                   WebUrls::Schemes schemes);
  void Feed(std::string_view piece);
  // The page has ended.
  void Finish();

 private:
  void OnTag(const Html::Tag& tag);
  void Take(std::string_view value);
  void TakeImage(const std::string* value);
  void TakeLargest(const std::string* srcset);

  Rules rules;
  Kind kind;
  std::string page;
  WebUrls::Schemes schemes;
  Found found;
  bool baseSet = false;  // the first <base href> decides, as in a browser
  std::string base;
  BrowserUrls::Resolver resolve;
  int pictureDepth = 0;
  std::size_t pageBytes = 0;
  std::size_t addressBytes = 0;
  bool truncated = false;
  std::unique_ptr<UrlFunctions::TagStream> patterns;
  std::unique_ptr<Html::Tokenizer> tokens;
};
