// The rules for lists of URLs pasted or loaded by the user, one a line:
// comment lines (";" or "//" first) and empty lines are skipped, a valid
// absolute http:// URL is taken exactly as written, anything else is invalid.
#pragma once

#include <string>

#include "text/WebUrls.h"

namespace UrlLists {

enum class LineKind { Skipped, Valid, Invalid };

LineKind Classify(const std::string& line);
// As above, with https:// URLs valid too when the schemes allow them.
LineKind Classify(const std::string& line, WebUrls::Schemes schemes);

// How a warning names an invalid line: whole, or its first 90 characters and "...".
std::string Shortened(const std::string& line);

}  // namespace UrlLists
