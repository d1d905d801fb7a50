// The rules for continuing a partial file, over arbitrary answers: a part is
// taken only from the partial file's end and of its version, and a file is
// whole only when its bytes reach the resource's end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/ResumeRules.h"

using namespace ResumeRules;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  std::int64_t resumeFrom = 0, came = 0;
  std::memcpy(&resumeFrom, data, 4);  // small enough to meet the ranges the text names
  std::memcpy(&came, data + 4, 4);
  const bool resuming = data[8] & 1;
  const int status = data[9] & 1 ? 206 : data[10];
  // The rest: Content-Range, ETag, Last-Modified and the stored validator, split at NULs.
  std::string_view rest(reinterpret_cast<const char*>(data + 11), size - 11);
  std::string_view fields[4];
  for (std::string_view& field : fields) {
    const std::size_t cut = rest.find('\0');
    field = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  const Answer answer{status, fields[0], fields[1], fields[2]};
  const std::string_view validator = fields[3];

  const ContentRange range = ParseContentRange(answer.contentRange);
  if (range.start < -1 || range.end < -1 || range.total < -1) std::abort();
  const Verdict verdict = Judge(answer, resuming, resumeFrom, validator);
  if (verdict == Verdict::Continues) {
    if (!resuming || status != 206 || range.start != resumeFrom) std::abort();
    if (answer.etag != validator && answer.lastModified != validator) std::abort();
  }
  if (!resuming && verdict != Verdict::Writes && verdict != Verdict::UnaskedPart) std::abort();
  if (CompletesFile(resumeFrom, came, range) && (resumeFrom + came != range.total || range.total <= 0)) std::abort();
  if (PartialIsWhole(answer.contentRange, resumeFrom) && answer.contentRange.substr(0, 8) != "bytes */") std::abort();
  return 0;
}
