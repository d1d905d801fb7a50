// What the main window does with things dropped on it: a dropped text is
// judged by its scheme; dropped Internet Shortcut files (".url", read as
// INI) give their URLs, up to the first folder in the drop.
#pragma once

#include <string>
#include <vector>

#include "text/WebUrls.h"

namespace Drops {

enum class TextVerdict {
  Nothing,      // no text
  Secure,       // "https...": not supported while secure connections are off
  Unsupported,  // another protocol
  Add,          // an http or quarw:// text (or https, when allowed), new
  Repeat,       // the same text as the last one added
};

TextVerdict JudgeText(const std::string& text, const std::string& lastAdded,
                      WebUrls::Schemes schemes = WebUrls::Schemes::HttpOnly);

// The URLs (as written, for TranslateQuarwUrl) of the shortcut files among
// `paths`, in order; a folder ends the drop. Files that cannot be read, or
// have no "InternetShortcut" section, give nothing.
std::vector<std::string> ShortcutUrls(const std::vector<std::string>& paths);

}  // namespace Drops
