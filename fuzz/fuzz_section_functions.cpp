// Section finding and expansion over arbitrary bytes, within a limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/SectionFunctions.h"

using namespace SectionFunctions;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kLimit = 2000;

  const int count = SectionCount(url);
  for (int i = 0; i < count; ++i) {
    const std::string section = GetSection(url, i);
    if (section.empty() || section.front() != '{' || section.back() != '}') std::abort();
    (void)PadNumber(SectionStart(section), SectionPadWidth(section));
    (void)SectionEnd(section);
  }
  (void)TextBeforeSection(url);
  (void)TextAfterSection(url);
  (void)SectionsValid(url);
  const std::int64_t expected = ExpansionCount(url);
  if (count == 0 && expected != 1) std::abort();

  // What the rule promises: never more than the limit, and the expansion
  // goes on until the first URL holds no section. (When expanding creates
  // new sections, as nested braces do, later URLs may keep theirs.)
  if (const auto urls = ExpandUrlSections(url, kLimit)) {
    if (urls->size() > kLimit) std::abort();
    if (!urls->empty() && SectionCount(urls->front()) != 0) std::abort();
  }
  return 0;
}
