// The URL encoder and decoder of the Misc tab.
#include <gtest/gtest.h>

#include "text/UrlFunctions.h"

using UrlFunctions::DecodeUrl;
using UrlFunctions::EncodeUrl;

namespace {

TEST(EncodeUrl, EscapesEachPartWithItsOwnSet) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://host/a b/c d.html?x=1 2&y=<3>#top", "http://host/a%20b/c%20d.html?x=1%202&y=%3C3%3E"},
      {"http://host/a+b.zip?q=a+b", "http://host/a%2Bb.zip?q=a+b"},
      {"http://host/50%.html", "http://host/50%25.html"},
      {"http://host/50%25.html", "http://host/50%2525.html"},
      {"http://host:8080/x y", "http://host:8080/x%20y"},
      {"http://joe:pw@host/x", "http://host/x"},
      {"HTTP://Host/X", "HTTP://Host/X"},
      {"http://host\\dir\\a b.txt", "http://host/dir/a%20b.txt"},
      {"http://host/p#frag", "http://host/p"},
      {"http://host/\xe9?\x80\xe9[]", "http://host/%E9?\x80%E9%5B%5D"},
      {"http://host", "http://host/"},
      {"http://host/run.cgi=a b", "http://host/run.cgi=a%20b"},
  };
  for (const auto& [line, encoded] : cases) EXPECT_EQ(EncodeUrl(line).value_or("<failed>"), encoded) << line;
  EXPECT_FALSE(EncodeUrl("http:///x").has_value());
  EXPECT_FALSE(EncodeUrl("host/x").has_value());
}

TEST(DecodeUrl, TurnsEscapesBackIntoBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://host/a%20b%2Fc%41", "http://host/a b/cA"},
      {"http://host/%zzx", "http://host/x"},
      {"http://host/a%4", std::string("http://host/a\x04")},
      {"http://host/a+b", "http://host/a+b"},
      {"http://host/%00x", "http://host/x"},
      {"http://host/a%", "http://host/a"},
      {"http://host/%e9", "http://host/\xe9"},
      {"%4z1", "1"},
  };
  for (const auto& [line, decoded] : cases) EXPECT_EQ(DecodeUrl(line), decoded) << line;
}

}  // namespace
