// The comma text of a list, as the stored preferences keep the file-type
// list: entries joined by ",", an entry with a blank, a comma or a double
// quote written between double quotes with inner quotes doubled.
#pragma once

#include <string>
#include <vector>

namespace CommaText {

std::string Join(const std::vector<std::string>& entries);

// Splits at commas and at blanks outside double quotes, skipping blanks
// around entries; a quoted entry loses its quotes. Text after a NUL byte is ignored.
std::vector<std::string> Split(const std::string& text);

}  // namespace CommaText
