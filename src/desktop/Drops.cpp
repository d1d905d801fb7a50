/*
 * Classifies dropped text by its URL scheme and collects URLs from dropped Internet Shortcut
 * files. JudgeText compares prefixes case-insensitively and checks for a repeat of the last added
 * text. ShortcutUrls reads each ".url" file as INI, using the helpers below.
 */
#include "desktop/Drops.h"

#include <sys/stat.h>

#include "settings/IniFile.h"
#include "text/TextBasics.h"

namespace Drops {

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts as one; a missing path is not a
  // folder.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsShortcutName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // The last dot must come after the last slash, so "a.b/file" has no extension; "x.URL" matches
  // in any case.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
         TextBasics::EqualsNoCase(std::string_view(path).substr(dot), ".url");
}

}  // namespace

TextVerdict JudgeText(const std::string& text, const std::string& lastAdded, WebUrls::Schemes schemes) {
  if (text.empty()) return TextVerdict::Nothing;
  const bool secureAllowed = schemes == WebUrls::Schemes::HttpAndHttps && WebUrls::IsSecureUrl(text);
  // Checked before the http test, which an "https" text would also pass.
  if (TextBasics::StartsWithNoCase(text, "https") && !secureAllowed) return TextVerdict::Secure;
  if (!TextBasics::StartsWithNoCase(text, "http") && !TextBasics::StartsWithNoCase(text, "quarw://"))
    return TextVerdict::Unsupported;
  return text == lastAdded ? TextVerdict::Repeat : TextVerdict::Add;
}

std::vector<std::string> ShortcutUrls(const std::vector<std::string>& paths) {
  std::vector<std::string> urls;
  for (const std::string& path : paths) {
    // The first folder stops the scan, and shortcuts after it are not read.
    if (IsFolder(path)) break;
    if (!IsShortcutName(path)) continue;
    const IniFile shortcut(path);
    // A file without an InternetShortcut section adds nothing; one with the section but no URL key
    // adds an empty string.
    if (shortcut.ReadSectionKeys("InternetShortcut").empty()) continue;
    urls.push_back(shortcut.ReadString("InternetShortcut", "URL", ""));
  }
  return urls;
}

}  // namespace Drops
