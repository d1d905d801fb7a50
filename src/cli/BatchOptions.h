// The command line of quarrow-batch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Added to a refusal of an https URL while secure connections are off: how to allow them.
inline constexpr const char* kSecureOptionHint =
    " (give --https, or turn on \"Secure connections (https://)\" in Quarrow's Connection Settings)";

struct BatchOptions {
  enum class Mode { Listed, Images, Links };
  Mode mode = Mode::Listed;
  std::optional<std::string> directory;
  std::vector<std::string> urls;
  std::optional<std::string> listFile;      // "-" for standard input
  std::optional<std::string> configFile;
  std::optional<std::string> passwordFile;
  std::optional<std::vector<std::string>> types;
  bool allTypes = false;
  std::optional<int> ifExists;              // 0 overwrite, 1 ask, 2 skip
  bool noSections = false;
  std::optional<std::int64_t> maxExpand;
  bool noLog = false;
  bool jsonSummary = false;
  bool https = false;                       // --https: secure connections for this run
  bool modernPages = false;                 // --modern-pages: pages read as a browser does, files named by the answer
  std::optional<std::string> caBundle;      // --cacert FILE
  std::optional<int> parallel;              // --parallel N: transfers at once, 1 to 100
  std::optional<int> retries;               // --retry N: further tries after a passing failure, 0 to 20
  // Connection settings for this run; each overrides the stored one.
  std::optional<int> redirects;             // --redirects N (1 to 15) follows them; --no-redirects: 0
  std::optional<int> timeoutSeconds;        // --timeout SECONDS, 0 to 180 (0: none)
  std::optional<std::int64_t> limitRate;    // --limit-rate RATE, bytes a second (0: none)
  std::optional<std::string> proxy;         // --proxy HOST:PORT; --no-proxy: empty
  std::optional<std::string> userAgent;     // --user-agent TEXT
  std::optional<std::string> referer;       // --referer none|auto|URL
  std::optional<bool> cookies;              // --cookies / --no-cookies
  bool http10 = false;                      // --http1.0
  bool printSettings = false;               // --print-settings
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string message;
};

std::variant<BatchOptions, UsageError> ParseBatchOptions(const std::vector<std::string>& arguments);

extern const char* const kBatchUsage;
extern const char* const kBatchVersion;
