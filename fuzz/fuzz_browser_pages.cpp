// A page read as a browser reads it, in pieces against whole: the same
// addresses in the same order for links and for images, whatever the piece
// sizes, and every address an absolute http or https URL with no blank,
// quote or byte beyond ASCII left in its path and query.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/PageReader.h"

namespace {

std::vector<std::string> Read(PageReader::Kind kind, std::string_view page, const std::uint8_t* sizes,
                              std::size_t count) {
  std::vector<std::string> found;
  PageReader reader(PageReader::Rules::Browser, kind, "http://host.example/dir/page.html",
                    WebUrls::Schemes::HttpAndHttps,
                    [&](std::string&& address) { found.push_back(std::move(address)); });
  std::size_t next = 0;
  while (!page.empty()) {
    // Piece sizes from the input's head: 1 to 256 bytes; with none, the page at once.
    const std::size_t piece = next < count ? std::size_t{sizes[next++]} + 1 : page.size();
    reader.Feed(page.substr(0, piece));
    page.remove_prefix(std::min(piece, page.size()));
  }
  reader.Finish();
  return found;
}

bool IsPlainUrl(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  // A host beyond ASCII stays as written (the HTTP client converts it); the rest is encoded.
  const std::size_t pathStart = url.find('/', url.find("//") + 2);
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto byte = static_cast<unsigned char>(url[i]);
    if (byte >= 0x7F && i < pathStart) continue;
    if (byte <= 0x20 || byte >= 0x7F || url[i] == '"' || url[i] == '<' || url[i] == '>' || url[i] == '#') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(data[0], size - 1);
  const std::uint8_t* sizes = data + 1;
  const std::string_view page(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
  for (const PageReader::Kind kind : {PageReader::Kind::Links, PageReader::Kind::Images}) {
    const std::vector<std::string> whole = Read(kind, page, sizes, 0);
    if (Read(kind, page, sizes, count) != whole) std::abort();
    for (const std::string& url : whole)
      if (!IsPlainUrl(url)) std::abort();
  }
  return 0;
}
