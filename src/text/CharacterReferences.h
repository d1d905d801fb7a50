// Character references ("&amp;", "&#38;", "&#x26;") in an attribute value,
// decoded as a browser's tokenizer decodes them: the longest named reference
// that matches, a missing ";" tolerated where the name allows it, and the
// numeric ones with their replacements (0, surrogates and values beyond
// Unicode become U+FFFD, 0x80 to 0x9F the windows-1252 characters).
#pragma once

#include <string>
#include <string_view>

namespace CharacterReferences {

// `value` as the attribute holds it once its references are decoded. In an
// attribute, a named reference without its ";" that runs on into a letter,
// a digit or "=" stays as written ("?a=1&copy=2" keeps "&copy").
std::string DecodeAttributeValue(std::string_view value);

// Appends a code point as UTF-8.
void AppendUtf8(char32_t codePoint, std::string& out);

}  // namespace CharacterReferences
