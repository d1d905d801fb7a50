// Pages read as a browser reads them: the tokenizer (whole and in pieces),
// character references, URL resolution, srcset, and what a page gives.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "text/BrowserUrls.h"
#include "text/CharacterReferences.h"
#include "text/HtmlTokenizer.h"
#include "text/PageReader.h"

namespace {

using Strings = std::vector<std::string>;

// Every tag of a page as "name a=1 b=2" ("/name" for an end tag), the page
// given in pieces of `piece` bytes (0: whole).
Strings TagsOf(const std::string& page, std::size_t piece = 0, std::size_t longest = Html::Tokenizer::kLongestTag) {
  // Tags land here in the order the tokenizer reports them, so each case's expected list also
  // checks their order.
  Strings tags;
  // The first callback ignores what it receives and always returns true; only the second, run once
  // per tag, records anything, and `longest` passes the bound on a tag's size through.
  Html::Tokenizer tokenizer([](std::string_view, bool) { return true; },
                            [&](const Html::Tag& tag) {
                              // An end tag gets a leading slash, so "</SCRIPT>" appears as
                              // "/script"; attributes are joined with single spaces and no quotes,
                              // which is why a srcset value with spaces reads straight on into the
                              // next attribute.
                              std::string text = (tag.end ? "/" : "") + tag.name;
                              // Only the first `count` attributes are read, so entries past it
                              // never show up in the text.
                              for (std::size_t i = 0; i < tag.count; ++i)
                                text += " " + tag.attributes[i].name + "=" + tag.attributes[i].value;
                              tags.push_back(text);
                            },
                            longest);
  // A piece one byte longer than the page makes the loop below feed it in a single call; an empty
  // page is never fed at all and only reaches Finish.
  if (piece == 0) piece = page.size() + 1;
  // substr clamps the last piece to what is left: a 10-byte page in pieces of 3 goes in as 3, 3, 3
  // and 1 bytes.
  for (std::size_t at = 0; at < page.size(); at += piece) tokenizer.Feed(std::string_view(page).substr(at, piece));
  // Finish ends the page; a tag still open at that point, as in "<a href=x" or an unterminated
  // quote, yields nothing, which the cases expect.
  tokenizer.Finish();
  return tags;
}

TEST(HtmlTokenizer, TagsAttributesCommentsAndRawText) {
  // Each page with the tags it must give, in order; an empty list means nothing in the page counts
  // as a tag.
  const struct {
    std::string page;
    Strings tags;
  } cases[] = {
      {"<img srcset=\"a.jpg 1x, b.jpg 2x\" src=\"c.jpg\">", {"img srcset=a.jpg 1x, b.jpg 2x src=c.jpg"}},
      {"<A HREF='x.zip' Title=Beta>", {"a href=x.zip title=Beta"}},
      {"<a href=x.zip>", {"a href=x.zip"}},
      {"<a href = \"x y.zip\" >", {"a href=x y.zip"}},
      {"<a\nhref=\"x\"\tclass=b>", {"a href=x class=b"}},
      {"<a href=\"1\" href=\"2\">", {"a href=1 href=2"}},  // Find gives the first
      {"<img src=a.gif/>", {"img src=a.gif/"}},           // the unquoted value takes the slash
      {"<img src=\"a.gif\"/>", {"img src=a.gif"}},
      {"<br/><p>", {"br", "p"}},
      {"<a href=\"a&amp;b\">", {"a href=a&b"}},
      {"<a href=x disabled>", {"a href=x disabled="}},
      {"<!-- <a href=hidden> --><a href=shown>", {"a href=shown"}},
      {"<!--> <a href=after-empty-comment>", {"a href=after-empty-comment"}},
      {"<!-- a -- b --!><a href=x>", {"a href=x"}},
      {"<!DOCTYPE html><a href=x>", {"a href=x"}},
      {"<?xml version=\"1.0\"?><a href=x>", {"a href=x"}},
      {"</ a href=no><a href=x>", {"a href=x"}},  // "</ " is a bogus comment
      {"<script>var s = '<a href=no>';</script><a href=x>", {"script", "/script", "a href=x"}},
      {"<SCRIPT>'</scripty><a href=no>'</Script ><a href=x>", {"script", "/script", "a href=x"}},
      // Escaped by "<!--", a nested "<script>" holds the first "</script>"; the second ends the element.
      {"<script><!--<script>'</script><a href=no>'</script>--></script><a href=x>", {"script", "/script", "/script", "a href=x"}},
      {"<style>a{background:url('<img src=no>')}</style><img src=x>", {"style", "/style", "img src=x"}},
      {"<title><a href=no></title><textarea><a href=no></textarea>", {"title", "/title", "textarea", "/textarea"}},
      {"<noscript><img src=kept></noscript>", {"noscript", "img src=kept", "/noscript"}},
      {"<plaintext><a href=no>", {"plaintext"}},
      {"<a href=\"unterminated", {}},
      {"<a href=x", {}},
      {"< a href=no><3 <a href=x>", {"a href=x"}},
      {std::string("<a h\0ref=x>", 11), {"a h\xEF\xBF\xBDref=x"}},
  };
  // Every case runs once whole and then cut into pieces of 1, 2, 3 and 7 bytes, so a tag name, an
  // attribute, "<!--" or "</script" split across two Feed calls must give the same tags.
  for (const auto& c : cases) {
    EXPECT_EQ(TagsOf(c.page), c.tags) << c.page;
    // The tags do not depend on where the pieces of the page end.
    for (std::size_t piece : {1, 2, 3, 7}) EXPECT_EQ(TagsOf(c.page, piece), c.tags) << c.page << " in pieces of " << piece;
  }
}

TEST(HtmlTokenizer, AnOverlongTagIsDroppedAndTheNextOneRead) {
  // The quoted value alone is 5000 bytes, far over the 1024-byte bound given to the tokenizer, yet
  // the short tag right after it must still be read.
  const std::string page = "<a href=\"" + std::string(5000, 'x') + "\"><a href=short>";
  EXPECT_EQ(TagsOf(page, 0, 1024), (Strings{"a href=short"}));
  // In 100-byte pieces the long tag spans dozens of Feed calls, so the bound must hold across
  // calls and not only within one.
  EXPECT_EQ(TagsOf(page, 100, 1024), (Strings{"a href=short"}));
  // Many tiny attributes count against the bound too.
  std::string crowded = "<a";
  // 5000 two-byte attributes make a tag of about 10,000 bytes, beyond the 4096-byte bound though
  // each attribute is tiny.
  for (int i = 0; i < 5000; ++i) crowded += " b";
  EXPECT_EQ(TagsOf(crowded + "><a href=x>", 0, 4096), (Strings{"a href=x"}));
}

TEST(CharacterReferences, DecodedAsInAnAttribute) {
  const std::pair<std::string, std::string> cases[] = {
      {"a&amp;b", "a&b"},
      {"a&ampb", "a&ampb"},  // runs on into a letter: as written
      {"?a=1&copy=2", "?a=1&copy=2"},
      {"&copy 2026", "\xC2\xA9 2026"},
      {"&notin;", "\xE2\x88\x89"},
      {"&notit;", "&notit;"},
      {"&nosuch;", "&nosuch;"},
      {"&#38;&#x26;&#X26", "&&&"},
      {"&#0;&#xD800;&#x110000;&#99999999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#x80;&#x81;", "\xE2\x82\xAC\xC2\x81"},  // windows-1252's euro; 0x81 stands for itself
      {"&#;&#x;&", "&#;&#x;&"},
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
  };
  // As the cases show, a named reference without ";" is decoded before a space ("&copy 2026") but
  // kept as written before a letter or "="; numeric references that are zero, surrogates or too
  // large become U+FFFD, and one without digits stays as text.
  for (const auto& [raw, decoded] : cases) EXPECT_EQ(CharacterReferences::DecodeAttributeValue(raw), decoded) << raw;
}

TEST(BrowserUrls, ResolvesAsTheUrlStandardDoes) {
  // The page has an upper-case host, a query and a fragment: results lower-case the host, never
  // keep a fragment, and keep the page's query only for "" and "#frag".
  const std::string page = "http://Host.example/dir/page.html?q=1#top";
  const std::pair<std::string, std::string> cases[] = {
      {"a.jpg", "http://host.example/dir/a.jpg"},
      {"  a.jpg\n", "http://host.example/dir/a.jpg"},
      {"a\t.j\npg", "http://host.example/dir/a.jpg"},
      {"../up/./a.jpg", "http://host.example/up/a.jpg"},
      {"../../../../a.jpg", "http://host.example/a.jpg"},
      {"%2e%2E/a.jpg", "http://host.example/a.jpg"},
      {"/root.zip", "http://host.example/root.zip"},
      {"\\back\\slash.zip", "http://host.example/back/slash.zip"},
      {"//cdn.example:80/x.jpg", "http://cdn.example/x.jpg"},
      {"https://Secure.example:443/x", "https://secure.example/x"},
      {"HTTP://h:8080", "http://h:8080/"},
      {"?page=2", "http://host.example/dir/page.html?page=2"},
      {"#frag", "http://host.example/dir/page.html?q=1"},
      {"", "http://host.example/dir/page.html?q=1"},
      {"Beta Copy+1.zip", "http://host.example/dir/Beta%20Copy+1.zip"},
      {"caf\xC3\xA9.jpg?n=\"x\"", "http://host.example/dir/caf%C3%A9.jpg?n=%22x%22"},
      {"{01-20}.jpg", "http://host.example/dir/%7B01-20%7D.jpg"},
      {"http:same-scheme.zip", "http://host.example/dir/same-scheme.zip"},
      {"a.zip#part", "http://host.example/dir/a.zip"},
      {"http:/root.zip", "http://host.example/root.zip"},
      {"http:\\root.zip", "http://host.example/root.zip"},
      {"https:/other.example/x", "https://other.example/x"},
      {"http://h:65535/", "http://h:65535/"},
      {"http://us er:p\x01w@h/", "http://us%20er:p%01w@h/"},
  };
  // Built once from the page and then reused; each link is checked through both Resolve and the
  // resolver, which must agree.
  const BrowserUrls::Resolver resolver(page);
  for (const auto& [link, resolved] : cases) {
    // value_or("(none)") puts a failed resolution into the message as text instead of an empty
    // optional.
    EXPECT_EQ(BrowserUrls::Resolve(link, page).value_or("(none)"), resolved) << link;
    EXPECT_EQ(resolver(link).value_or("(none)"), resolved) << link << " (the resolver's short way)";
  }
  // The short way's steps up, against the long way's.
  for (const char* link : {"../a.jpg", "./a.jpg", "../../../x/y.zip", ".././a", "../.hidden", "./../a?b=1", "../%41",
                           "#x", "a.jpg#x", "http://other.example/a/b.zip#c", "http://Other.example/x", "http://h:80/x",
                           "https://h.example/./x", "http://h.example", "http://u@h.example/x", "http://h.example/a b"})
    EXPECT_EQ(resolver(link), BrowserUrls::Resolve(link, page)) << link;
  // Each of these gives no address: schemes other than http and https, an empty host, a space in
  // the host, a port that is not a number or is above 65535, and about:blank.
  for (const char* dropped : {"javascript:go()", " JavaScript:void(0)", "mailto:a@b.example", "data:image/png;base64,AAAA",
                              "tel:+123", "ftp://host/x", "http://", "http://bad host/", "http://h:port/", "http://h:65536/", "about:blank"})
    EXPECT_FALSE(BrowserUrls::Resolve(dropped, page)) << dropped;
  // Only the last path segment is replaced; a base with no path at all gains "/" before the link.
  EXPECT_EQ(BrowserUrls::Resolve("x", "https://h/a/b").value_or(""), "https://h/a/x");
  EXPECT_EQ(BrowserUrls::Resolve("x", "http://h").value_or(""), "http://h/x");
}

TEST(BrowserUrls, TheLargestSrcsetCandidate) {
  // Each srcset with the candidate expected to win, and "" where no candidate is valid.
  const std::pair<std::string, std::string> cases[] = {
      {"a.jpg 1x, b.jpg 2x", "b.jpg"},
      {"a.jpg, b.jpg 1.5x", "b.jpg"},
      {"small.jpg 480w, large.jpg 1080w, medium.jpg 800w", "large.jpg"},
      {"x.jpg 2x, w.jpg 100w", "w.jpg"},  // widths, where given, decide
      {"a.jpg 2x,b.jpg 3x", "b.jpg"},
      {"a,b.jpg 1x, c.jpg 2x", "c.jpg"},  // a comma may sit inside a URL
      {"a.jpg,, b.jpg 2x", "b.jpg"},
      {"a.jpg 1x 2x, b.jpg 1x", "b.jpg"},  // two densities: the candidate is invalid
      {"a.jpg 0w, b.jpg 10w", "b.jpg"},
      {"a.jpg 100w 50h", "a.jpg"},
      {"a.jpg 50h, b.jpg", "b.jpg"},  // a height needs a width
      {"a.jpg +3x, b.jpg 0x10x, c.jpg 1e0x", "c.jpg"},
      {"a.jpg (x) 1x", ""},
      {"", ""},
      {" , ,", ""},
  };
  // LargestCandidate returns only the winner's URL, without its descriptor.
  for (const auto& [srcset, largest] : cases) EXPECT_EQ(BrowserUrls::LargestCandidate(srcset), largest) << srcset;
  // A locale whose decimal point is a comma reads "1.5x" as the standard does.
  if (const char* before = std::setlocale(LC_NUMERIC, nullptr); std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    // Copied at once, since a later setlocale call may overwrite the string it returned; a null
    // result falls back to "C".
    const std::string saved = before ? before : "C";
    EXPECT_EQ(BrowserUrls::LargestCandidate("a.jpg 1x, b.jpg 1.5x"), "b.jpg");
    // Restoring the locale keeps later tests in this process reading numbers as before.
    std::setlocale(LC_NUMERIC, saved.c_str());
  }
}

Strings Read(const std::string& page, PageReader::Kind kind, std::size_t piece = 0, const std::string& cameFrom = "") {
  Strings found;
  PageReader reader(PageReader::Rules::Browser, kind, "http://h/g/page.html", WebUrls::Schemes::HttpAndHttps,
                    [&](std::string&& address) { found.push_back(std::move(address)); });
  // Set before any byte is fed; the redirect case expects links resolved against this address
  // instead of the page's.
  if (!cameFrom.empty()) reader.CameFrom(cameFrom);
  if (piece == 0) piece = page.size() + 1;
  for (std::size_t at = 0; at < page.size(); at += piece) reader.Feed(std::string_view(page).substr(at, piece));
  reader.Finish();
  return found;
}

TEST(PageReader, AGalleryAsABrowserSeesIt) {
  const std::string gallery =
      "<img srcset=\"a.jpg 1x, b.jpg 2x\" src=\"c.jpg\">\n"
      "<picture><source srcset=\"p-480.webp 480w, p-960.webp 960w\" type=image/webp>"
      "<img src=\"p.jpg\" alt=\"P &amp; Q\"></picture>\n"
      "<source srcset=\"not-in-a-picture.jpg\">\n"
      "<img data-src=\"lazy1.jpg\" src=\"data:image/gif;base64,R0lGOD\">\n"
      "<img class=lazy data-original=lazy2.jpg><img data-lazy-src=lazy3.jpg>"
      "<img data-srcset=\"l-1.jpg 1x, l-2.jpg 2x\" src=\"\">\n"
      "<img src=\"x.php?a=1&amp;b=2\"><!-- <img src=commented.jpg> -->\n";
  // One address per image in page order: for the first img, src's c.jpg comes before the srcset's
  // largest b.jpg; the source outside a picture, the data: src, the empty src and the commented
  // image give nothing, and &amp; is decoded.
  const Strings images{"http://h/g/c.jpg",      "http://h/g/b.jpg",    "http://h/g/p-960.webp",
                       "http://h/g/p.jpg",      "http://h/g/lazy1.jpg", "http://h/g/lazy2.jpg",
                       "http://h/g/lazy3.jpg",  "http://h/g/l-2.jpg",  "http://h/g/x.php?a=1&b=2"};
  EXPECT_EQ(Read(gallery, PageReader::Kind::Images), images);
  // Pieces of 5 bytes cut tags and attribute values apart; the addresses must not change.
  EXPECT_EQ(Read(gallery, PageReader::Kind::Images, 5), images);
  // Asked for links, the gallery gives none, since it has no a or area tag.
  EXPECT_EQ(Read(gallery, PageReader::Kind::Links), Strings{});
}

TEST(PageReader, ALongBaseCannotMultiplyAPage) {
  // Every short link would carry the long base: the addresses stop at a bound.
  const std::string base = "<base href=\"/" + std::string(8000, 'd') + "/\">";
  std::string links;
  for (int i = 0; i < 20000; ++i) links += "<a href=" + std::to_string(i) + ".zip>";
  std::size_t bytes = 0, count = 0;
  // The callback only sums sizes and counts, so tens of thousands of long addresses are never held
  // at once.
  PageReader reader(PageReader::Rules::Browser, PageReader::Kind::Links, "http://h/", WebUrls::Schemes::HttpOnly,
                    [&](std::string&& address) { bytes += address.size(), ++count; });
  reader.Feed(base);
  reader.Feed(links);
  reader.Finish();
  EXPECT_TRUE(reader.Truncated());
  // The total stays under four times the input plus 64 MiB plus one longest address, however far
  // the base would multiply it.
  EXPECT_LE(bytes, 4 * (base.size() + links.size()) + (std::size_t{64} << 20) + PageReader::kLongestAddress);
  // The bound still lets some addresses through before it stops them.
  EXPECT_GT(count, 0u);
  // A base beyond the longest address is no base.
  EXPECT_EQ(Read("<base href=\"/" + std::string(9000, 'd') + "/\"><a href=x.zip>", PageReader::Kind::Links),
            Strings{"http://h/g/x.zip"});
}

TEST(PageReader, LinksBaseAndSchemes) {
  const std::string page =
      "<a href=before.zip>"
      "<base href=\"/files/\"><base href=\"/ignored/\">"
      "<a href=\"Beta%20Copy.zip\"><a href=\"c++ 1.zip\"><area href=map.zip>"
      "<a href=\"r\xC3\xA9sum\xC3\xA9\t.zip\"><a href=\"mailto:x@h\"><a href=javascript:void(0)><a href=\"tel:1\">"
      "<a href=//other.example/o.zip><a name=anchor>";
  // Only the first base counts, and only for links after it; the tab is stripped and spaces become
  // %20, a name-only a tag gives nothing, and mailto, javascript and tel links are dropped.
  EXPECT_EQ(Read(page, PageReader::Kind::Links),
            (Strings{"http://h/g/before.zip", "http://h/files/Beta%20Copy.zip", "http://h/files/c++%201.zip",
                     "http://h/files/map.zip", "http://h/files/r%C3%A9sum%C3%A9.zip", "http://other.example/o.zip"}));
  // A page that came through a redirect resolves against where it came from.
  EXPECT_EQ(Read("<a href=x.zip>", PageReader::Kind::Links, 0, "http://h/moved/here.html"),
            Strings{"http://h/moved/x.zip"});
}

}  // namespace
