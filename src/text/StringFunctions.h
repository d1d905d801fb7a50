// Text and list helpers of the page scan: line breaks, space runs, and the
// removal of repeated entries.
#pragma once

#include <string>
#include <vector>

namespace StringFunctions {

// Every carriage return and line feed deleted (not replaced).
std::string RemoveLineBreaks(const std::string& text);
// Trimmed, with every run of spaces inside reduced to one space.
std::string CollapseSpaces(const std::string& text);
void RemoveDuplicates(std::vector<std::string>& list);  // keeps each text's last occurrence

}  // namespace StringFunctions
