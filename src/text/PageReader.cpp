/*
 * Collects a page's link or image addresses while the page is fed in pieces, and hands each one to
 * the `found` callback. The constructor picks one engine for the reader's lifetime, so exactly one
 * of `patterns` and `tokens` is ever set, and Feed and Finish depend on that. Under Patterns, each
 * complete tag from the stream goes through PatternAddress. Under Browser, the tokenizer calls
 * OnTag for each wanted tag. OnTag tracks <picture> nesting and the first <base>, and sends values
 * to Take, which resolves them against the current base, enforces the length and byte limits and
 * then reports them. CameFrom should come before Feed, since addresses taken earlier were already
 * resolved against the old base.
 */
#include "text/PageReader.h"

#include <algorithm>

#include "text/BrowserUrls.h"
#include "text/HtmlTokenizer.h"
#include "text/TagStream.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

PageReader::PageReader(Rules ruleSet, Kind what, std::string pageUrl, WebUrls::Schemes accepted, Found onAddress)
    : rules(ruleSet),
      kind(what),
      page(std::move(pageUrl)),
      schemes(accepted),
      found(std::move(onAddress)),
      base(page),
      resolve(base) {
  // The early return skips building a tokenizer; under Patterns the base and resolver are never
  // used.
  if (rules == Rules::Patterns) {
    const bool images = kind == Kind::Images;
    patterns = std::make_unique<UrlFunctions::TagStream>(
        images ? UrlFunctions::TagStream::Kind::Images : UrlFunctions::TagStream::Kind::Links,
        [this](std::string&& tag) {
          if (auto address = PatternAddress(tag, kind, page, schemes)) found(std::move(*address));
        });
    return;
  }
  // Of end tags only a picture's counts.
  using Wanted = bool (*)(std::string_view, bool);
  // These filters decide which tags the tokenizer reports. <base> appears in both lists so it can
  // change resolution.
  const Wanted links = [](std::string_view name, bool end) {
    return !end && (name == "a" || name == "area" || name == "base");
  };
  // Both start and end tags of <picture> pass, so OnTag can count nesting depth.
  const Wanted images = [](std::string_view name, bool end) {
    return name == "picture" || (!end && (name == "img" || name == "source" || name == "base"));
  };
  const Wanted wanted = kind == Kind::Links ? links : images;
  tokens = std::make_unique<Html::Tokenizer>(wanted, [this](const Html::Tag& tag) { OnTag(tag); });
}

PageReader::~PageReader() = default;

std::optional<std::string> PageReader::PatternAddress(const std::string& tag, Kind kind, const std::string& pageUrl,
                                                      WebUrls::Schemes schemes) {
  const std::string value =
      kind == Kind::Images ? UrlFunctions::ExtractSrcValue(tag) : UrlFunctions::ExtractHrefValue(tag);
  if (TextBasics::StartsWithNoCase(value, "javascript:")) return std::nullopt;
  return WebUrls::ResolveRelativeUrl(value, pageUrl, schemes);
}

void PageReader::CameFrom(const std::string& url) {
  // A <base> already seen outranks the redirect's end, and an over-long URL leaves the base
  // unchanged.
  if (rules == Rules::Browser && !baseSet && !url.empty() && url != base && url.size() <= kLongestAddress) {
    base = url;
    resolve = BrowserUrls::Resolver(base);
  }
}

void PageReader::Feed(std::string_view piece) {
  pageBytes += piece.size();
  if (patterns)
    patterns->Feed(piece);
  else
    tokens->Feed(piece);
}

void PageReader::Finish() {
  if (patterns)
    patterns->Finish();
  else
    tokens->Finish();
}

void PageReader::Take(std::string_view value) {
  std::optional<std::string> address = resolve(value);
  // A value the resolver rejects, or one that is too long, is skipped without counting toward the
  // byte budget.
  if (!address || address->size() > kLongestAddress) return;
  addressBytes += address->size();
  // For a 1000-byte page, the budget is 4000 + 67108864 address bytes; once that is passed, this
  // address is dropped and Truncated reports it.
  if (addressBytes > 4 * pageBytes + (std::size_t{64} << 20)) {
    truncated = true;
    return;
  }
  found(std::move(*address));
}

// An image's address: an empty one asks for nothing, as in a browser.
void PageReader::TakeImage(const std::string* value) {
  if (value && value->find_first_not_of(" \t\n\f\r") != std::string::npos) Take(*value);
}

void PageReader::TakeLargest(const std::string* srcset) {
  if (!srcset) return;
  const std::string largest = BrowserUrls::LargestCandidate(*srcset);
  if (!largest.empty()) Take(largest);
}

void PageReader::OnTag(const Html::Tag& tag) {
  const std::string_view name = tag.name;
  if (name == "picture") {
    // The depth is clamped at zero, so a stray </picture> cannot go negative and hide a later
    // <source>.
    pictureDepth = tag.end ? std::max(pictureDepth - 1, 0) : pictureDepth + 1;
    return;
  }
  if (tag.end) return;
  if (name == "base") {
    const std::string* href = tag.Find("href");
    // A <base> without href does not claim the slot. One that fails to resolve still sets baseSet,
    // so any later <base> is ignored.
    if (!href || baseSet) return;
    baseSet = true;
    if (auto resolved = resolve(*href); resolved && resolved->size() <= kLongestAddress) {
      base = std::move(*resolved);
      resolve = BrowserUrls::Resolver(base);
    }
    return;
  }
  if (name == "a" || name == "area") {
    if (const std::string* href = tag.Find("href")) Take(*href);
    return;
  }
  if (name == "img") {
    // Each attribute is taken on its own, so one <img> can report several addresses, duplicates
    // included.
    for (const char* attribute : {"src", "data-src", "data-original", "data-lazy-src"}) TakeImage(tag.Find(attribute));
    TakeLargest(tag.Find("srcset"));
    TakeLargest(tag.Find("data-srcset"));
    return;
  }
  // Only a <source> inside a <picture> counts; the same tag elsewhere gives nothing.
  if (name == "source" && pictureDepth > 0) {
    TakeLargest(tag.Find("srcset"));
    TakeLargest(tag.Find("data-srcset"));
  }
}
