// Where the program keeps its own files. Run from the build tree, the
// executable's folder holds the activity logs, "useragents.txt" and the help
// pages. Installed (PREFIX/bin beside PREFIX/share/quarrow), it cannot write
// beside itself: logs and "useragents.txt" go to the user's data folder,
// $XDG_DATA_HOME/Mirelight/Quarrow (~/.local/share when unset), and the help
// pages and the first-start "useragents.txt" come from PREFIX/share/quarrow.
#pragma once

#include <string>

namespace ProgramPaths {

// The environment variable that moves the program directory elsewhere;
// tests set it to a temporary folder so that they never touch the real one.
inline constexpr const char* kProgramDirOverride = "QUARROW_PROGRAM_DIR";

// The folder for the program's own files (logs, "useragents.txt"), with a
// trailing "/". Honours the override above.
std::string ProgramDirectory();

// The folder of the help pages, with a trailing "/".
std::string HelpDirectory();

// The "useragents.txt" an installation ships for a first start; empty when
// the program is not installed.
std::string PackagedUserAgents();

}  // namespace ProgramPaths
