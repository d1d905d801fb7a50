// A job kept in a configuration file: the main list, the file types, the
// cookie list and a subset of the settings, in INI sections "FileTypes",
// "TypeList", "Main", "Cookies" and "URLS".
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

class IniFile;

struct ConfigurationValues {
  std::string typesEdit;                    // Edit5
  bool allFileTypes = false;                // CheckBox3
  bool caseSensitive = false;               // CheckBox4
  std::vector<std::string> fileTypes;       // ListBox4
  int timeOut = 25;                         // seTimeOut
  std::optional<int> refererType;           // none when no referer button is checked
  std::string referer;                      // edtConstRef
  std::string userAgent;                    // cmbUserAgent
  int bufferSizeRx = 8192;                  // Label1
  int bufferSizeSend = 8192;                // Label26
  bool useProxy = false;
  bool doSections = true;
  std::string proxyServer, proxyPort;
  int fileExistsAction = 0;                 // item index, -1 when none is selected
  std::vector<std::pair<std::string, std::string>> cookies;  // ListView2: field, value
  std::vector<std::string> urls;            // ListView1
  bool encryptSettings = false;             // read only: always written as 0
  int cipher = 0;                           // written only
  // Added since: files that lack them read as off and empty.
  bool secureConnections = false;           // cbSecureConnections
  std::string caBundle;                     // edtCABundle
  int simultaneousDownloads = 1;            // seSimultaneous, 1..kMostSimultaneousDownloads
  int retries = 0;                          // seRetries, 0..20; absent reads as 0
  bool modernPages = false;                 // cbModernPages
};

// Writes the values into the file in place, in the order of the format.
void SaveConfiguration(IniFile& ini, const ConfigurationValues& values);
// Reads them; absent keys give the format's absent values, URLs of the
// link scheme come back as "http://" URLs.
ConfigurationValues LoadConfiguration(const IniFile& ini);

// Whether a job file's name says it is encrypted: ".hfe" in any letter case.
bool IsEncryptedJobFile(const std::string& fileName);
// Whether the file can be a plain job file: one that holds NUL bytes (a
// ciphertext, a binary file) is not, and must not be applied.
bool IsPlainJobFile(const std::string& fileName);

// The track-bar position for a buffer size (512 to 32768), or -1.
int BufferPositionOf(int size);

