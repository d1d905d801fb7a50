#include "text/UrlLists.h"

#include <algorithm>
#include <cstring>

#include "text/UrlFunctions.h"

namespace UrlLists {

namespace {
constexpr std::size_t kShownLength = 90;
}

LineKind Classify(const std::string& line) { return Classify(line, WebUrls::Schemes::HttpOnly); }

LineKind Classify(const std::string& line, WebUrls::Schemes schemes) {
  if (line.empty() || line.rfind(";", 0) == 0 || line.rfind("//", 0) == 0) return LineKind::Skipped;
  if (line.size() > kLongestLine) return LineKind::TooLong;
  // A NUL would end the URL where the request is made: another URL than the one shown.
  if (line.find('\0') != std::string::npos) return LineKind::Invalid;
  const bool valid = schemes == WebUrls::Schemes::HttpOnly ? UrlFunctions::IsValidAbsoluteUrl(line)
                                                           : WebUrls::IsValidAbsoluteUrl(line, schemes);
  return valid ? LineKind::Valid : LineKind::Invalid;
}

std::string Shortened(const std::string& line) {
  return line.size() > kShownLength ? line.substr(0, kShownLength) + "..." : line;
}

void LineReader::Feed(std::string_view piece) {
  while (!piece.empty()) {
    if (afterCr && piece.front() == '\n') piece.remove_prefix(1);
    afterCr = false;
    const auto end = std::find_if(piece.begin(), piece.end(), [](char c) { return c == '\n' || c == '\r'; });
    const std::size_t length = static_cast<std::size_t>(end - piece.begin());
    // Only the first kLongestLine + 1 bytes of a line are ever held: enough to tell it is too long.
    const std::size_t room = kLongestLine + 1 - std::min(line.size(), kLongestLine + 1);
    line.append(piece.data(), std::min(length, room));
    if (end == piece.end()) return;
    afterCr = *end == '\r';
    EndLine();
    piece.remove_prefix(length + 1);
  }
}

void LineReader::Finish() {
  if (!line.empty()) EndLine();
  afterCr = false;
}

void LineReader::EndLine() {
  ++number;
  found(number, std::string_view(line).substr(0, kLongestLine), line.size() > kLongestLine);
  line.clear();
}

}  // namespace UrlLists
