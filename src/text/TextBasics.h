// Byte-string basics shared by the text helpers: the program's trim (every
// byte of code 32 or below), ASCII case folding, and prefix tests.
#pragma once

#include <string>
#include <string_view>

namespace TextBasics {

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

inline char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Trim(std::string_view text);

// Whether the two texts are equal, letters compared without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Whether `text` starts with `prefix`, letters compared without regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Position of the first occurrence of `needle`, letters compared without
// regard to case; npos when absent.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle);

// The text as a terminal or a log can show it without being steered by it:
// control characters (C0, DEL and C1, as raw bytes or in UTF-8) as \xNN,
// bidirectional overrides and isolates as \uNNNN, and bytes that are not
// UTF-8 as \xNN; everything else as it is.
std::string Visible(std::string_view text);

}  // namespace TextBasics
