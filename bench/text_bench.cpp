// Throughput of the page scan and the list helpers on inputs of the sizes a
// run meets: pages of tens of megabytes, lists of a million links.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>

#include "text/PageReader.h"
#include "text/StringFunctions.h"
#include "text/SectionFunctions.h"
#include "text/UrlFunctions.h"

namespace {

// Mixed HTML: anchors, images, text, tags the patterns reject, scripts.
std::string MixedPage(std::size_t size) {
  // Each piece holds one %d, filled from a running counter, so each inserted address differs from
  // the ones before it.
  static const char* const pieces[] = {
      "<a href=\"/files/archive-%d.zip\">Archive</a> ",
      "<img src=\"images/pic%d.jpg\" alt=\"A picture\" width=\"100\"> ",
      "<p class=\"text\">Lorem ipsum dolor sit amet, consectetur adipiscing elit %d.</p>\n",
      "<div id=\"block%d\"><span>Caf\xe9 + cr\xe8me</span></div>\n",
      "<a href=\"p.php?a=1+2&b=%d\">rejected</a> ",
      "<script>var x = {a: %d, b: [1,2,3]};</script>\n",
      "<A HREF='../up/%d.html' target=_top>up</A> ",
  };
  // The fixed seed gives the same page on every run, so timings from different runs can be
  // compared.
  std::mt19937 random(42);
  std::string page;
  // The extra 256 bytes cover the last piece, which may carry the page past the requested size;
  // every formatted piece fits in the 256-byte buffer.
  page.reserve(size + 256);
  char buffer[256];
  int n = 0;
  while (page.size() < size) {
    // The generator picks one of the seven pieces at random, and n counts the pieces written so
    // far.
    const int written = std::snprintf(buffer, sizeof buffer, pieces[random() % std::size(pieces)], n++);
    page.append(buffer, static_cast<std::size_t>(written));
  }
  return page;
}

// The page is a function-local static, so it is built once on first use and shared by every
// benchmark. Each benchmark calls this before its timed loop, so building the page is not counted
// in the timing.
const std::string& Page64MiB() {
  static const std::string page = MixedPage(std::size_t{64} << 20);
  return page;
}

void BM_FindLinkTags(benchmark::State& state) {
  const std::string& page = Page64MiB();
  std::size_t found = 0;
  // Only the count from the last iteration is kept; it is reported below as the "tags" counter.
  for (auto _ : state) found = UrlFunctions::FindLinkTags(page).size();
  // Iterations times page size, so the report shows the scan's throughput in bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["tags"] = static_cast<double>(found);
}
BENCHMARK(BM_FindLinkTags)->Unit(benchmark::kMillisecond);

void BM_FindImageTags(benchmark::State& state) {
  const std::string& page = Page64MiB();
  for (auto _ : state) benchmark::DoNotOptimize(UrlFunctions::FindImageTags(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_FindImageTags)->Unit(benchmark::kMillisecond);

// A real documentation page (tests/fixtures/pages/docs.html) repeated to 64 MiB.
const std::string& Documentation64MiB() {
  // The fixture is read from the source tree named by QUARROW_SOURCE_DIR and appended to itself
  // until the total reaches at least 64 MiB.
  static const std::string page = [] {
    std::ifstream file(QUARROW_SOURCE_DIR "/tests/fixtures/pages/docs.html", std::ios::binary);
    std::stringstream one;
    one << file.rdbuf();
    std::string repeated;
    while (repeated.size() < (std::size_t{64} << 20)) repeated += one.str();
    return repeated;
  }();
  return page;
}

// A page read as it arrives, in the 64 KiB pieces a transfer hands on, by
// either rule: the addresses found (images: the images mode; links: the links mode).
void ReadPage(benchmark::State& state, PageReader::Rules rules, PageReader::Kind kind, bool documentation = false) {
  // The documentation flag picks the repeated fixture instead of the generated page.
  const std::string& page = documentation ? Documentation64MiB() : Page64MiB();
  std::size_t found = 0;
  for (auto _ : state) {
    // The counter is reset for each iteration, so the reported count belongs to a single pass over
    // the page.
    found = 0;
    // The reader is constructed inside the timed loop, so its setup is counted in every pass; only
    // http addresses are asked for here.
    PageReader reader(rules, kind, "http://host/d/index.html", WebUrls::Schemes::HttpOnly,
                      [&found](std::string&& address) { found += !address.empty(); });
    // substr clamps the last piece to whatever remains; 64 MiB is an exact multiple of 65536, so
    // the generated page goes in as 1024 full pieces.
    for (std::size_t at = 0; at < page.size(); at += 65536) reader.Feed(std::string_view(page).substr(at, 65536));
    reader.Finish();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["found"] = static_cast<double>(found);
}
// These are thin wrappers because BENCHMARK registers a plain function taking only the state.
void BM_ReadPagePatternsLinks(benchmark::State& state) { ReadPage(state, PageReader::Rules::Patterns, PageReader::Kind::Links); }
void BM_ReadPageBrowserLinks(benchmark::State& state) { ReadPage(state, PageReader::Rules::Browser, PageReader::Kind::Links); }
void BM_ReadPageBrowserImages(benchmark::State& state) { ReadPage(state, PageReader::Rules::Browser, PageReader::Kind::Images); }
void BM_ReadDocsPatternsLinks(benchmark::State& state) { ReadPage(state, PageReader::Rules::Patterns, PageReader::Kind::Links, true); }
void BM_ReadDocsBrowserLinks(benchmark::State& state) { ReadPage(state, PageReader::Rules::Browser, PageReader::Kind::Links, true); }
void BM_ReadDocsBrowserImages(benchmark::State& state) { ReadPage(state, PageReader::Rules::Browser, PageReader::Kind::Images, true); }
BENCHMARK(BM_ReadPagePatternsLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocsPatternsLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocsBrowserLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocsBrowserImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPageBrowserLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPageBrowserImages)->Unit(benchmark::kMillisecond);

// The whole scan of one 50 MB page with 100,000 links, as a run does it.
void BM_ScanPage50MB(benchmark::State& state) {
  // The page is built once, outside the timed loop. Because i % 90000 repeats names, the 100,000
  // links hold 10,000 duplicates, and 90,000 distinct addresses remain after RemoveDuplicates.
  std::string page;
  page.reserve(std::size_t{50} << 20);
  for (int i = 0; i < 100000; ++i) page += "<a href=\"dir/file" + std::to_string(i % 90000) + ".zip\">file</a>\n";
  // The rest of the page is filled with 'x' up to exactly 50 MiB; this relies on the link part
  // being smaller than that (it is a few megabytes).
  page += std::string((std::size_t{50} << 20) - page.size(), 'x');
  for (auto _ : state) {
    // The steps follow a run's order: join the lines, collapse runs of spaces, find the anchor
    // tags, resolve each href against the page URL, then drop duplicates.
    std::vector<std::string> links =
        UrlFunctions::FindLinkTags(StringFunctions::CollapseSpaces(StringFunctions::RemoveLineBreaks(page)));
    for (auto& link : links)
      link = UrlFunctions::ResolveRelativeUrl(UrlFunctions::ExtractHrefValue(link), "http://host/d/index.html");
    StringFunctions::RemoveDuplicates(links);
    benchmark::DoNotOptimize(links);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ScanPage50MB)->Unit(benchmark::kMillisecond);

void BM_RemoveDuplicates1M(benchmark::State& state) {
  std::vector<std::string> source;
  source.reserve(1000000);
  // i % 600000 makes 400,000 of the million entries repeats; the names mix upper and lower case.
  for (int i = 0; i < 1000000; ++i) source.push_back("http://host/Dir/File" + std::to_string(i % 600000) + ".JPG");
  for (auto _ : state) {
    // The copy is excluded from the timing because RemoveDuplicates changes the list in place, so
    // each pass needs a fresh one.
    state.PauseTiming();
    std::vector<std::string> list = source;
    state.ResumeTiming();
    StringFunctions::RemoveDuplicates(list);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_RemoveDuplicates1M)->Unit(benchmark::kMillisecond);

void BM_ExpandSections5000(benchmark::State& state) {
  // 50 times 100 gives 5000 URLs, exactly the limit passed in.
  for (auto _ : state) benchmark::DoNotOptimize(SectionFunctions::ExpandUrlSections("http://host/a{01-50}/p{001-100}.jpg", 5000));
}
BENCHMARK(BM_ExpandSections5000)->Unit(benchmark::kMicrosecond);

void BM_ExpansionCount40Sections(benchmark::State& state) {
  std::string url = "http://host/";
  // Forty sections of 65,536 values each multiply to a product far beyond 64 bits, so this times
  // ExpansionCount on a count that size.
  for (int i = 0; i < 40; ++i) url += "{0-65535}/";
  for (auto _ : state) benchmark::DoNotOptimize(SectionFunctions::ExpansionCount(url));
}
BENCHMARK(BM_ExpansionCount40Sections)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
