/*
 * Parses Content-Range values and rules, from an answer's status and headers, what it does with a
 * partial file. ReadNumber is the one digit reader behind ParseContentRange and PartialIsWhole,
 * and -1 stands for any number it could not read.
 */
#include "engine/ResumeRules.h"

namespace ResumeRules {

namespace {

// Up to 18 digits from `at`; false when there are none.
bool ReadNumber(std::string_view text, std::size_t& at, std::int64_t& value) {
  std::size_t digits = 0;
  std::int64_t read = 0;
  // The 18-digit cap keeps read below 10^18, within int64; a 19th digit stays at `at`, so the
  // caller's '-' or '/' check then fails.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 18; ++at, ++digits)
    read = read * 10 + (text[at] - '0');
  if (digits > 0) value = read;
  return digits > 0;
}

}  // namespace

ContentRange ParseContentRange(std::string_view text) {
  ContentRange range;
  std::size_t at = text.find(' ');
  if (at == std::string_view::npos) return range;
  ++at;
  if (!ReadNumber(text, at, range.start) || at >= text.size() || text[at++] != '-') return ContentRange{};
  if (!ReadNumber(text, at, range.end) || at >= text.size() || text[at++] != '/') return ContentRange{};
  ReadNumber(text, at, range.total);
  return range;
}

Verdict Judge(const Answer& answer, bool resuming, std::int64_t resumeFrom, std::string_view validator) {
  const bool part = answer.status == 206;
  if (!resuming) return part ? Verdict::UnaskedPart : Verdict::Writes;
  if (!part) return Verdict::StartsOver;
  if (ParseContentRange(answer.contentRange).start != resumeFrom) return Verdict::RangeElsewhere;
  // The validator sent as If-Range must come back, as either field.
  if (answer.etag != validator && answer.lastModified != validator) return Verdict::OtherVersion;
  return Verdict::Continues;
}

bool CompletesFile(std::int64_t resumeFrom, std::int64_t bytesCame, const ContentRange& part) {
  // Example: resumeFrom 100, 400 bytes came, part 100-499/500: 100+400 equals 499+1 and 500 is the
  // total, so true; a total of -1 makes it false.
  return part.end >= 0 && resumeFrom + bytesCame == part.end + 1 && part.total >= 0 && part.end + 1 == part.total;
}

bool PartialIsWhole(std::string_view contentRange, std::int64_t partialSize) {
  constexpr std::string_view kUnsatisfied = "bytes */";
  if (contentRange.substr(0, kUnsatisfied.size()) != kUnsatisfied) return false;
  std::size_t at = kUnsatisfied.size();
  std::int64_t total = -1;
  return ReadNumber(contentRange, at, total) && at == contentRange.size() && total == partialSize;
}

}  // namespace ResumeRules
