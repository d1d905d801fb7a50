// The temporary files this process is writing, kept where a signal handler
// can reach them: a second Ctrl+C ends the program at once, and first
// removes them, so that nothing of a cut run stays behind. Fixed slots, no
// allocation and no locks: RemoveAll is safe to call from a signal handler.
#pragma once

#include <string>

namespace TemporaryFiles {

// The slot that holds `path`, or -1 when none is free or the path is too
// long (such a file is then left to the next run's sweep of its folder).
int Register(const std::string& path);
// The file was renamed or removed: the slot is free again. -1 is ignored.
void Forget(int slot);
// Removes every registered file. Async-signal-safe.
void RemoveAll();

}  // namespace TemporaryFiles
