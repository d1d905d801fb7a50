// The terminal of quarrow-batch: whether there is one, and questions asked on it.
#pragma once

#include <optional>
#include <string>

namespace Terminal {

bool InputIsTerminal();
bool OutputIsTerminal();  // standard error, where progress goes
// Asks on the terminal and reads one line; nullopt at end of input.
std::optional<std::string> Ask(const std::string& prompt, bool hideInput = false);

}  // namespace Terminal
