// The terminal of quarrow-batch: whether there is one, and questions asked on it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Terminal {

bool InputIsTerminal();
bool OutputIsTerminal();  // standard error, where progress goes
// Text from a server, a page or a list as it may be printed: control
// characters made visible ("\x1b"), so that nothing reaches the terminal's
// control channel.
std::string Visible(const std::string& text);

// Whether an interrupt came (set by the program): a question that keeps
// transfers moving while it waits ends at once, as no answer.
extern std::function<bool()> Interrupted;

// Asks on the terminal and reads one line; nullopt at end of input.
// `whileWaiting` runs every few tens of milliseconds until the answer comes.
std::optional<std::string> Ask(const std::string& prompt, bool hideInput = false,
                               const std::function<void()>& whileWaiting = {});

}  // namespace Terminal
