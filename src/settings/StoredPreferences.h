// The preferences kept in the per-user store, read and written in the
// program's order: the reading applies the controls' ranges and ends
// quietly at the first absent or wrongly typed number or flag, leaving the
// later values at their first-start defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace UserStore {
class Key;
}

inline constexpr const char* kPreferencesKey = "Software\\Mirelight\\Quarrow";
inline constexpr const char* kPasswordKey = "Software\\Mirelight\\Quarrow\\Sec";

// The most transfers a run may have in flight at once (stored values up to
// 16 came from before HTTP/2, and read as they are).
constexpr int kMostSimultaneousDownloads = 100;

struct StoredPreferences {
  std::string downloadDir;                 // Edit2
  bool doSections = true;                  // cbDoSections
  int ifFileAlreadyExists = 1;             // rgFileAlreadyExists, -1..2
  std::string filesToSaveEdit = ".zip";    // Edit5
  bool filesToSaveAll = false;             // CheckBox3
  bool encSav = false;                     // cbEncrypt
  bool filesToSaveCase = false;            // CheckBox4
  std::vector<std::string> filesToSaveTypes;  // ListBox4
  std::int32_t maxExpandUrl = 5000;        // seMaxExpand, any value
  bool doLog = true;                       // CheckBox1
  std::optional<int> httpReferer = 0;      // 0 blank, 1 auto, other constant; none: no button checked
  std::string httpRefererConst;            // edtConstRef
  std::string httpUserAgent;               // cmbUserAgent
  bool httpThrottle = false;
  int httpThrottleSpeed = 50;              // 1..10000
  bool httpAllowCookies = false;
  bool httpSaveCookies = false;
  bool httpEncryptCookies = false;
  bool httpAllowRedirects = false;
  int httpRedirectsMax = 5;                // 1..15
  bool httpProtocol11 = true;
  int httpRxBuffer = 16384;                // as stored; the positions decide
  int httpSendBuffer = 4096;
  int httpRxBufferPos = 5;                 // 0..6
  int httpSendBufferPos = 3;               // 0..6
  bool httpUseProxy = false;
  std::string httpProxyServer;
  std::string httpProxyPort;
  std::optional<int> frmTop, frmLeft;      // the window's position at the last exit
  int timeOut = 30;                        // 0..180

  // How many values the reading applied before it ended (31 when all).
  int valuesRead = 0;

  // Values added since, each read on its own: a store that lacks one (an
  // older program wrote it) gives the default, and ends nothing.
  bool httpSecure = false;                 // cbSecureConnections
  std::string httpCaBundle;                // edtCABundle
  int simultaneousDownloads = 1;           // seSimultaneous, 1..kMostSimultaneousDownloads
  int retries = 0;                         // seRetries, 0..20; absent reads as 0
  bool modernPages = false;                // cbModernPages: pages read as a browser does
};

StoredPreferences ReadStoredPreferences(const UserStore::Key& key);
void WriteStoredPreferences(UserStore::Key& key, const StoredPreferences& preferences);

// The buffer size a track-bar position stands for: 512 times 2 to the power.
int BufferSizeOfPosition(int position);
