// URL splitting, validation, credentials and link resolution.
#include <gtest/gtest.h>

#include "text/UrlFunctions.h"
#include "text/LinkExtraction.h"
#include "text/WebUrls.h"

using namespace UrlFunctions;

namespace {

struct Case {
  std::string input, other, expected;
};

TEST(ResolveRelativeUrl, FollowsThePageDirectoryAndLeadingSteps) {
  const std::string page = "http://host/d/p.html";
  const Case cases[] = {
      {"", page, page},
      {"./", page, ""},
      {"a.zip", page, "http://host/d/a.zip"},
      {"./a.zip", page, "http://host/d/a.zip"},
      {"x.html?id=3", page, "http://host/d/x.html?id=3"},
      {"#top", page, "http://host/d/#top"},
      {"/img/a.gif", page, "http://host/img/a.gif"},
      {"HTTP://Other/y.zip", page, "HTTP://Other/y.zip"},
      {"https://other/y.zip", page, "http://host/d/https://other/y.zip"},
      {"mailto:a", page, "http://host/d/mailto:a"},
      {"d2/../x.zip", page, "http://host/d/d2/../x.zip"},
      {"../a.zip", "http://host/d/e/p.html", "http://host/d/a.zip"},
      {"../../a.zip", page, "http://host/a.zip"},
      {"../../../../a.zip", "http://host/a/b/c/p.html", "http://host/a.zip"},
      {"../a.zip", "http://host/p.html", "http://host/a.zip"},
      {"../x", "http://host/d", "http://host/d/x"},
      {"a.zip", "http://host", "http://host/a.zip"},
      {"a.zip", "http://host/d", "http://host/d/a.zip"},
      {"a.zip", "http://host/d/?x=1", "http://host/d/a.zip"},
      {"././a.zip", page, "http://host/d/./a.zip"},  // "./" is taken once only
      {".//x", page, "http://host/x"},               // reduced to a root-relative link
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveRelativeUrl(c.input, c.other), c.expected) << "link '" << c.input << "' on " << c.other;
}

TEST(ResolveRelativeUrl, LongLinksOnLongPagesStayLinear) {
  std::string page = "http://host";
  for (int i = 0; i < 200000; ++i) page += "/d";
  page += "/p.html";
  std::string link;
  for (int i = 0; i < 300000; ++i) link += "../";
  EXPECT_EQ(ResolveRelativeUrl(link + "a.zip", page), "http://host/a.zip");
  EXPECT_EQ(ResolveRelativeUrl("../../x", "http://host/a/b/c/p.html"), "http://host/a/x");
}

TEST(UrlParts, DirectoryFileNameParentRootAndParams) {
  const Case directories[] = {
      {"http://host.example", "", "http://host.example"},
      {"http://host.example/", "", "http://host.example/"},
      {"http://host/d", "", "http://host/d"},
      {"http://host/d/p.html", "", "http://host/d/"},
      {"http://host/d/p.html?x=1", "", "http://host/d/"},
      {"http://host/d/list?x=1/y", "", "http://host/d/list?x=1/y"},  // "y" is taken as a directory
  };
  for (const auto& c : directories) EXPECT_EQ(ExtractUrlDirectory(c.input), c.expected) << c.input;

  EXPECT_EQ(ExtractUrlFileName("http://host/d/p.html"), "p.html");
  EXPECT_EQ(ExtractUrlFileName("http://host/d/list?x=1"), "list?x=1");
  EXPECT_EQ(ExtractUrlFileName("http://host/d/readme"), "");
  EXPECT_EQ(ExtractUrlFileName("http://host/d/"), "");

  EXPECT_EQ(ExtractParentDirectory("http://host/a/b/"), "http://host/a/");
  EXPECT_EQ(ExtractParentDirectory("http://host/a/b"), "http://host/a/");
  EXPECT_EQ(ExtractUrlRoot("HTTP://Host:8080/a/b"), "http://Host:8080");
  EXPECT_EQ(ExtractUrlRoot("http://host"), "http://host");

  EXPECT_EQ(StripUrlParams("http://host/p.php?a=1?b=2"), "http://host/p.php");
  EXPECT_EQ(StripUrlParams("http://host/p.php"), "http://host/p.php");
  EXPECT_EQ(CountCharOccurrences("http://host/d/", "/"), 4);
  EXPECT_EQ(CountCharOccurrences("", "/"), 0);
  EXPECT_EQ(CountCharOccurrences("abc", ""), 0);
}

TEST(ExtractUrlFileExt, ReadsTheDocumentBeforeTheParameters) {
  const Case cases[] = {
      {"http://host/d/a.tar.gz?v=1.2", "", ".gz"},
      {"http://host/d/", "", ""},
      {"http://host.example", "", ""},
      {"http://host/d/page#s.1", "", ""},
      {"http://host/run.cgi=1/b.zip", "", ".cgi"},  // no "?": the first "=" starts the parameters
      {"http://host/a.zip", "", ".zip"},
      {"http://host/a.ZIP", "", ".ZIP"},
      {"http://host\\d\\a.rar", "", ".rar"},
      {"http://host/a.b:c", "", ""},  // a ":" after the dot
      {"http://host/d/a.zip#frag", "", ".zip"},
      {"http://host/d.x/readme", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractUrlFileExt(c.input), c.expected) << c.input;
}

TEST(UrlValidation, AbsoluteAndHttpTests) {
  struct Validity {
    std::string text;
    bool valid, http;
  };
  const Validity cases[] = {
      {"http://a", true, true},         {"http://", false, false},       {"HTTP://host/x", true, true},
      {"http://host/a b", false, true}, {"http://host\\a", false, true}, {"https://host/", false, false},
      {" http://host/", false, false},  {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidAbsoluteUrl(c.text), c.valid) << c.text;
    EXPECT_EQ(IsHttpUrl(c.text), c.http) << c.text;
  }
}

TEST(UrlCredentials, UserInfoBeforeTheFirstDot) {
  struct Credentials {
    std::string url, user, password, withoutCredentials;
  };
  const Credentials cases[] = {
      {"http://joe:s3cret@host.example/d/a.zip", "joe", "s3cret", "http://host.example/d/a.zip"},
      {"http://joe@host.example/a.zip", "", "joe", "http://host.example/a.zip"},
      {"http://host.example/~x@y/", "", "", "http://host.example/~x@y/"},
      {"http://host/user@example.com", "", "host/user", "http://example.com"},
      {"http://host/a", "", "", "http://host/a"},
      {"http://a:b:c@h.x/", "a", "b:c", "http://h.x/"},
      {"http:// joe : pw @h.x/", "joe", "pw", "http://h.x/"},
      {"@host.example", "", "", "@host.example"},  // an "@" first is no user info
      {"ab@c.d", "", "", "http://c.d"},            // shorter than the scheme: empty user info
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractUrlUserName(c.url), c.user) << c.url;
    EXPECT_EQ(ExtractUrlPassword(c.url), c.password) << c.url;
    EXPECT_EQ(RemoveUrlCredentials(c.url), c.withoutCredentials) << c.url;
  }
}

TEST(TranslateQuarwUrl, RewritesOnlyTheLinkScheme) {
  EXPECT_EQ(TranslateQuarwUrl("quarw://host/a.zip"), "http://host/a.zip");
  EXPECT_EQ(TranslateQuarwUrl("QuArW://host/a.zip"), "http://host/a.zip");
  EXPECT_EQ(TranslateQuarwUrl("quarw://"), "http://");
  EXPECT_EQ(TranslateQuarwUrl("quarw:/host"), "quarw:/host");
  EXPECT_EQ(TranslateQuarwUrl("http://host/"), "http://host/");
  EXPECT_EQ(TranslateQuarwUrl(""), "");
}

}  // namespace

// With https allowed, links on an https page keep its scheme and port; the
// plain rules (and the setting off) give today's results.
TEST(WebUrls, ResolveAndValidateBySchemes) {
  using WebUrls::Schemes;
  struct Case {
    const char *link, *page, *resolved;
  } cases[] = {
      {"a.zip", "https://h:8443/d/p.html", "https://h:8443/d/a.zip"},
      {"/r.zip", "HTTPS://h/d/p.html", "HTTPS://h/r.zip"},
      {"../up.zip", "https://h/d/e/p.html", "https://h/d/up.zip"},
      {"", "https://h/d/p.html", "https://h/d/p.html"},
      {"http://other/x.zip", "https://h/p.html", "http://other/x.zip"},
      {"https://other/x.zip", "http://h/p.html", "https://other/x.zip"},
      {"a.zip", "http://h/d/p.html", "http://h/d/a.zip"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WebUrls::ResolveRelativeUrl(c.link, c.page, Schemes::HttpAndHttps), c.resolved) << c.link << " on " << c.page;
  for (const Case& c : cases)
    EXPECT_EQ(WebUrls::ResolveRelativeUrl(c.link, c.page, Schemes::HttpOnly),
              UrlFunctions::ResolveRelativeUrl(c.link, c.page));

  EXPECT_TRUE(WebUrls::IsValidAbsoluteUrl("https://a", Schemes::HttpAndHttps));
  EXPECT_FALSE(WebUrls::IsValidAbsoluteUrl("https://", Schemes::HttpAndHttps));
  EXPECT_FALSE(WebUrls::IsValidAbsoluteUrl("https://h/a b", Schemes::HttpAndHttps));
  EXPECT_FALSE(WebUrls::IsValidAbsoluteUrl("https://host/", Schemes::HttpOnly));
  EXPECT_TRUE(WebUrls::IsValidAbsoluteUrl("http://a", Schemes::HttpOnly));
  EXPECT_FALSE(UrlFunctions::IsValidAbsoluteUrl("https://host/")) << "the plain rule is unchanged";

  LinkExtraction::Options listing;
  listing.schemes = Schemes::HttpAndHttps;
  EXPECT_EQ(LinkExtraction::ListedLink("<a href=\"x.php\">", "https://h/p.html", listing), "https://h/x.php")
      << "the link dialog resolves as the runs do";
}
