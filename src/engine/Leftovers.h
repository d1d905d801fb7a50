// What a Quarrow process that ended without cleaning up (kill -9, a crash,
// a power cut) left in a folder: its hidden temporary files,
// ".<name>:quarrow-<pid>-<n>". A process that still runs holds a lock on
// each of its own, so a temporary file is a leftover only when its process
// is gone and nobody holds its lock. A leftover that carries the validator
// of what it holds, and whose target and partial file do not exist, becomes
// "<name>.part" and is continued like any partial file; the others go.
// One of this process's own id (the id of an ended process used again) is
// judged by its lock alone.
#pragma once

#include <string>
#include <vector>

namespace Leftovers {

struct Sweep {
  std::vector<std::string> adopted;  // the partial files made of leftovers
  std::vector<std::string> removed;  // the leftovers removed
};

Sweep SweepFolder(const std::string& folder);

// The parts of a temporary file's name: the target's name (as far as it
// was kept) and the process id. False for any other name.
bool ParseTemporaryName(const std::string& name, std::string& target, long& pid);

}  // namespace Leftovers
