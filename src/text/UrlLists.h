// The rules for lists of URLs pasted or loaded by the user, one a line:
// comment lines (";" or "//" first) and empty lines are skipped, a valid
// absolute http:// URL is taken exactly as written, a line longer than
// kLongestLine bytes is too long, anything else (a NUL byte in it, say) is
// invalid.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "text/WebUrls.h"

namespace UrlLists {

// No URL a server takes is longer; a longer line is refused unread.
inline constexpr std::size_t kLongestLine = 8192;

enum class LineKind { Skipped, Valid, Invalid, TooLong };

LineKind Classify(const std::string& line);
// As above, with https:// URLs valid too when the schemes allow them.
LineKind Classify(const std::string& line, WebUrls::Schemes schemes);

// How a warning names an invalid line: whole, or its first 90 characters and "...".
std::string Shortened(const std::string& line);

// Splits a list arriving in pieces into its lines (CR LF, LF or CR ends
// one), numbered from 1. A line longer than kLongestLine is handed on as
// its first kLongestLine bytes with `tooLong` set, and the rest of it is
// skipped unheld: memory stays bounded whatever comes, /dev/zero included.
class LineReader {
 public:
  using Found = std::function<void(std::size_t number, std::string_view line, bool tooLong)>;
  explicit LineReader(Found onLine) : found(std::move(onLine)) {}
  void Feed(std::string_view piece);
  // The list has ended: a last line without its line end is a line.
  void Finish();
  std::size_t Lines() const { return number; }

 private:
  void EndLine();

  Found found;
  std::string line;
  std::size_t number = 0;
  bool afterCr = false;  // a LF right after a CR ends no further line
};

}  // namespace UrlLists
