// Where the program keeps its own files: the executable's folder holds the
// activity logs, "useragents.txt" and the help pages.
#pragma once

#include <string>

namespace ProgramPaths {

// The environment variable that moves the program directory elsewhere;
// tests set it to a temporary folder so that they never touch the real one.
inline constexpr const char* kProgramDirOverride = "QUARROW_PROGRAM_DIR";

// The program directory, with a trailing "/". Honours the override above,
// otherwise the folder of the running executable.
std::string ProgramDirectory();

}  // namespace ProgramPaths
