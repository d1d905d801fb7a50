/*
 * Maps a ConfigurationValues job to and from the sections of an IniFile. Saving writes each single
 * key in place, so keys this code does not write survive, and it rebuilds the list sections whole
 * through ReplaceSection, with keys numbered from 0 by Numbered. Loading reads each key with a
 * fallback, clamps the download count and the retries, rebuilds cookie pairs by looking up
 * numbered names, and passes every URL through TranslateQuarwUrl. Nothing reaches disk until the
 * caller saves the IniFile. The remaining helpers judge a job file by its name or its bytes and
 * turn a buffer size into a track-bar position.
 */
#include "settings/ConfigurationFile.h"

#include <algorithm>

#include "settings/IniFile.h"
#include "settings/SafeFiles.h"
#include "settings/StoredPreferences.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

namespace {

// Builds the key and value list for ReplaceSection: the callback gets the output, the item's index
// as text and the item, and may add several entries per item, as a cookie adds CookieField0 and
// CookieValue0.
template <typename Items, typename Entry>
std::vector<std::pair<std::string, std::string>> Numbered(const Items& items, Entry entry) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::size_t i = 0; i < items.size(); ++i) entry(entries, std::to_string(i), items[i]);
  return entries;
}

}  // namespace

void SaveConfiguration(IniFile& ini, const ConfigurationValues& values) {
  ini.WriteString("FileTypes", "Edit", values.typesEdit);
  ini.WriteBool("FileTypes", "AllFiles", values.allFileTypes);
  ini.WriteBool("FileTypes", "CaseSensitive", values.caseSensitive);
  // Replacing the whole section drops TypeN keys left over from a longer list; an empty list
  // removes the section.
  ini.ReplaceSection("TypeList", Numbered(values.fileTypes, [](auto& out, const std::string& i, const std::string& type) {
                       out.emplace_back("Type" + i, type);
                     }));
  ini.WriteInteger("Main", "TimeOut", values.timeOut);
  // With no referer type, a RefererType already in the file is left as it was.
  if (values.refererType) ini.WriteInteger("Main", "RefererType", *values.refererType);
  ini.WriteString("Main", "Referer", values.referer);
  ini.WriteString("Main", "UserAgent", values.userAgent);
  ini.WriteInteger("Main", "BufferSizeRX", values.bufferSizeRx);
  ini.WriteInteger("Main", "BufferSizeSend", values.bufferSizeSend);
  ini.WriteBool("Main", "UseProxy", values.useProxy);
  ini.WriteBool("Main", "DoSections", values.doSections);
  ini.WriteString("Main", "ProxyServer", values.proxyServer);
  ini.WriteString("Main", "ProxyPort", values.proxyPort);
  ini.WriteInteger("Main", "FileExistsAction", values.fileExistsAction);
  ini.ReplaceSection("Cookies", Numbered(values.cookies, [](auto& out, const std::string& i, const auto& cookie) {
                       out.emplace_back("CookieField" + i, cookie.first);
                       out.emplace_back("CookieValue" + i, cookie.second);
                     }));
  ini.ReplaceSection("URLS", Numbered(values.urls, [](auto& out, const std::string& i, const std::string& url) {
                       out.emplace_back("Url" + i, url);
                     }));
  // EncryptSettings is written as "0" whatever encryptSettings holds.
  ini.WriteString("Main", "EncryptSettings", "0");
  ini.WriteInteger("Main", "Cipher", values.cipher);
  ini.WriteBool("Main", "SecureConnections", values.secureConnections);
  ini.WriteString("Main", "CABundle", values.caBundle);
  ini.WriteInteger("Main", "SimultaneousDownloads", values.simultaneousDownloads);
  ini.WriteInteger("Main", "Retries", values.retries);
  ini.WriteBool("Main", "ModernPages", values.modernPages);
}

ConfigurationValues LoadConfiguration(const IniFile& ini) {
  ConfigurationValues values;
  values.typesEdit = ini.ReadString("FileTypes", "Edit", "");
  values.allFileTypes = ini.ReadBool("FileTypes", "AllFiles", false);
  values.caseSensitive = ini.ReadBool("FileTypes", "CaseSensitive", false);
  values.fileTypes = ini.ReadSectionValues("TypeList");
  values.timeOut = ini.ReadInteger("Main", "TimeOut", 25);
  // A missing RefererType reads as 0, so after loading refererType always holds a value.
  values.refererType = ini.ReadInteger("Main", "RefererType", 0);
  values.referer = ini.ReadString("Main", "Referer", "");
  values.userAgent = ini.ReadString("Main", "UserAgent", "");
  values.bufferSizeRx = ini.ReadInteger("Main", "BufferSizeRX", 8192);
  values.bufferSizeSend = ini.ReadInteger("Main", "BufferSizeSend", 8192);
  values.doSections = ini.ReadBool("Main", "DoSections", true);
  values.encryptSettings = ini.ReadBool("Main", "EncryptSettings", false);
  values.useProxy = ini.ReadBool("Main", "UseProxy", false);
  values.proxyServer = ini.ReadString("Main", "ProxyServer", "");
  values.proxyPort = ini.ReadString("Main", "ProxyPort", "");
  values.fileExistsAction = ini.ReadInteger("Main", "FileExistsAction", 0);
  values.secureConnections = ini.ReadBool("Main", "SecureConnections", false);
  values.caBundle = ini.ReadString("Main", "CABundle", "");
  // Stored values outside the range are pulled into it: 0 downloads reads as 1, and -3 retries
  // reads as 0 while 50 reads as 20.
  values.simultaneousDownloads = std::clamp(ini.ReadInteger("Main", "SimultaneousDownloads", 1), 1, kMostSimultaneousDownloads);
  values.retries = std::clamp(ini.ReadInteger("Main", "Retries", 0), 0, 20);
  values.modernPages = ini.ReadBool("Main", "ModernPages", false);
  // Pairs by name: as many as half the section's keys, whatever they are called.
  const std::size_t pairs = ini.ReadSectionKeys("Cookies").size() / 2;
  // The map's names are folded to lower case, so each lookup folds its name the same way.
  const auto cookies = ini.ReadSectionMap("Cookies");
  const auto valueOf = [&cookies](const std::string& key) {
    const auto found = cookies.find(IniFile::FoldedName(key));
    return found == cookies.end() ? std::string() : found->second;
  };
  // For example, the keys CookieField0, CookieValue0 and CookieField1 give 3 / 2 = 1 pair; a name
  // that is missing reads as empty.
  for (std::size_t i = 0; i < pairs; ++i)
    values.cookies.emplace_back(valueOf("CookieField" + std::to_string(i)), valueOf("CookieValue" + std::to_string(i)));
  for (const std::string& url : ini.ReadSectionValues("URLS")) values.urls.push_back(UrlFunctions::TranslateQuarwUrl(url));
  return values;
}

// The dot must come after the last '/', so "dir.hfe/job" is not taken as encrypted; only '/'
// counts as a separator.
bool IsEncryptedJobFile(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::size_t slash = fileName.rfind('/');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
         TextBasics::EqualsNoCase(std::string_view(fileName).substr(dot), ".hfe");
}

bool IsPlainJobFile(const std::string& fileName) {
  // A file that cannot be read counts as not plain.
  const auto text = SafeFiles::ReadWholeFile(fileName);
  return text && text->find('\0') == std::string::npos;
}

// Positions 0 to 6 stand for 512, 1024 and so on up to 32768, each double the last; 8192 is 512 <<
// 4, so position 4, and a size such as 8000 gives -1.
int BufferPositionOf(int size) {
  for (int position = 0; position <= 6; ++position)
    if (size == (512 << position)) return position;
  return -1;
}
