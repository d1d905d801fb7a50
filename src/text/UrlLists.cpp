#include "text/UrlLists.h"

#include "text/UrlFunctions.h"

namespace UrlLists {

namespace {
constexpr std::size_t kShownLength = 90;
}

LineKind Classify(const std::string& line) {
  if (line.empty() || line.rfind(";", 0) == 0 || line.rfind("//", 0) == 0) return LineKind::Skipped;
  return UrlFunctions::IsValidAbsoluteUrl(line) ? LineKind::Valid : LineKind::Invalid;
}

LineKind Classify(const std::string& line, WebUrls::Schemes schemes) {
  if (schemes == WebUrls::Schemes::HttpOnly) return Classify(line);
  if (line.empty() || line.rfind(";", 0) == 0 || line.rfind("//", 0) == 0) return LineKind::Skipped;
  return WebUrls::IsValidAbsoluteUrl(line, schemes) ? LineKind::Valid : LineKind::Invalid;
}

std::string Shortened(const std::string& line) {
  return line.size() > kShownLength ? line.substr(0, kShownLength) + "..." : line;
}

}  // namespace UrlLists
