// When a server's answer may continue a partial file, and when the result
// is the whole file. Pure rules over the answer's status and headers, kept
// apart from the file they guard so that they can be checked on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ResumeRules {

// "bytes START-END/TOTAL" ("*" for an unknown total): the three numbers,
// -1 for what is missing or not a number; all -1 for a malformed range.
struct ContentRange {
  std::int64_t start = -1, end = -1, total = -1;
};
ContentRange ParseContentRange(std::string_view text);

// What a response to a file request does with the partial file.
enum class Verdict {
  Writes,          // no partial file asked about: a whole body from byte 0
  StartsOver,      // a whole body (200) replaces the partial file
  Continues,       // a 206 from the partial file's end, of its version
  UnaskedPart,     // a 206 when nobody asked for a part
  RangeElsewhere,  // a 206 that starts elsewhere than the partial file ends
  OtherVersion,    // a 206 whose validator is not the partial file's (If-Range ignored)
};

struct Answer {
  int status = 0;
  std::string_view contentRange, etag, lastModified;
};

// `resumeFrom` and `validator`: the partial file's size and stored
// validator, when one was continued (`resuming`).
Verdict Judge(const Answer& answer, bool resuming, std::int64_t resumeFrom, std::string_view validator);

// A continued file is whole only when the bytes that came reach the end its
// part named, and that end is the resource's: a part cut short, or one that
// stops before the resource does, leaves a partial file whatever the body's
// own length said (a total of "*" tells nothing).
bool CompletesFile(std::int64_t resumeFrom, std::int64_t bytesCame, const ContentRange& part);

// A 416 whose Content-Range ("bytes */TOTAL") says the resource is exactly
// as long as the partial file: the partial file is the whole file.
bool PartialIsWhole(std::string_view contentRange, std::int64_t partialSize);

}  // namespace ResumeRules
