// The look-and-feel manifest that Windows XP reads beside a program file
// ("<program>.manifest"). This system is not Windows XP, so its buttons
// stay disabled; the writer and the deleter still do their one job.
#pragma once

#include <string>

namespace Manifest {

// The manifest's file for a program file.
std::string FileFor(const std::string& programPath);
// The 15 lines, each ended by CR LF.
std::string Text();
// Writes the manifest unless it exists; false when it could not be written.
bool Write(const std::string& programPath);
void Delete(const std::string& programPath);
// Whether the buttons may be used: only on Windows XP, so never here.
constexpr bool ButtonsApply() { return false; }

}  // namespace Manifest
