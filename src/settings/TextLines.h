// Plain 8-bit text files of lines, as the program's list files are kept:
// written with CR LF after every entry; read with CR LF, CR or LF ending a
// line, an empty line being an empty entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace TextLines {

std::vector<std::string> Split(const std::string& text);
std::string Join(const std::vector<std::string>& lines);

// nullopt when the file cannot be read, with errno's reason in `error`
// (ENOENT when there is no such file).
std::optional<std::vector<std::string>> Load(const std::string& path, int* error = nullptr);
// Replaces the file atomically; false when it cannot be written.
bool Save(const std::string& path, const std::vector<std::string>& lines);

}  // namespace TextLines
