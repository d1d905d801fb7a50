// The addresses Quarrow takes from a saved page, one per line, by either
// rule, for bench/modern_pages.py:
//   page_links patterns|browser links|images PAGE_URL FILE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "text/PageReader.h"

// The exit code is 2 for a wrong argument count or an unreadable file and 0 otherwise; each
// address is printed on its own line as the reader hands it over.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: page_links patterns|browser links|images PAGE_URL FILE\n");
    return 2;
  }
  // Any first argument other than "browser" selects the pattern rules, and any second argument
  // other than "images" selects links.
  const PageReader::Rules rules =
      std::strcmp(argv[1], "browser") == 0 ? PageReader::Rules::Browser : PageReader::Rules::Patterns;
  const PageReader::Kind kind =
      std::strcmp(argv[2], "images") == 0 ? PageReader::Kind::Images : PageReader::Kind::Links;
  PageReader reader(rules, kind, argv[3], WebUrls::Schemes::HttpAndHttps,
                    [](std::string&& address) { std::printf("%s\n", address.c_str()); });
  std::ifstream file(argv[4], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", argv[4]);
    return 2;
  }
  char block[65536];
  // The last read comes up short and fails, but gcount() still reports the bytes it got, so the
  // tail of the file is fed too; the loop ends when a read yields nothing.
  while (file.read(block, sizeof block) || file.gcount() > 0)
    reader.Feed(std::string_view(block, static_cast<std::size_t>(file.gcount())));
  // Called once, after the last piece has been fed.
  reader.Finish();
  return 0;
}
