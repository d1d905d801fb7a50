// quarrow-batch: the download modes of Quarrow without a display, for
// scripts, servers and cron. Settings come from the user's stored
// preferences (read, never written), then a configuration file, then the
// command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>

#include "cli/BatchOptions.h"
#include "cli/BatchWindow.h"
#include "cli/Terminal.h"
#include "engine/ConnectionSettings.h"
#include "engine/LocalPaths.h"
#include "engine/TemporaryFiles.h"
#include "settings/ConfigurationFile.h"
#include "settings/IniFile.h"
#include "settings/SettingsCipher.h"
#include "settings/SafeFiles.h"
#include "settings/StoredPreferences.h"
#include "settings/TextLines.h"
#include "settings/UserStore.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"
#include "text/UrlLists.h"
#include "text/WebUrls.h"

namespace {

// Exit statuses: 0 when everything arrived, and also for --help, --version and --print-settings; 1
// when something did not arrive; 2 for a usage error or any refusal. An interrupt instead returns
// 128 plus the signal number.
constexpr int kAllArrived = 0, kSomeFailed = 1, kUsage = 2;

// Prints the reason with the program's prefix and returns kUsage, so a caller can write `return
// Refuse(...)`.
int Refuse(const std::string& message) {
  std::fprintf(stderr, "quarrow-batch: %s\n", message.c_str());
  return kUsage;
}

// Ctrl+C, SIGTERM and SIGHUP stop the run as the window's Stop does (what
// arrived is kept as partial files); a second one ends the program at once.
// Counted atomically: two signals handled at once on two threads still
// make one the first and the other the second.
std::atomic<int> interruptsSeen{0};

// fetch_add returns the count before this signal. The first signal (0) only records its number for
// the run to notice. Any later one removes the temporary files and leaves through _exit, which
// skips the atexit handlers and static destructors that exit would run.
extern "C" void OnInterrupt(int signal) {
  // A second one ends the program at once, and takes its temporary files with it.
  if (interruptsSeen.fetch_add(1) > 0) {
    TemporaryFiles::RemoveAll();
    ::_exit(128 + signal);
  }
  BatchWindow::InterruptRequested = signal;
}

// "-" reads standard input to its end. Any other path is read through SafeFiles::ReadWholeFile,
// whose result is returned unchanged.
std::optional<std::string> ReadAll(const std::string& path) {
  if (path == "-") {
    std::stringstream text;
    text << std::cin.rdbuf();
    return text.str();
  }
  return SafeFiles::ReadWholeFile(path);
}

// For an https URL refused while secure connections are off: how to allow it.
std::string SecureHint(const std::string& url, WebUrls::Schemes schemes) {
  // The hint is given only when the allowed schemes are HttpOnly and the URL is a secure one.
  // Otherwise it is empty, so messages can always append it.
  if (schemes != WebUrls::Schemes::HttpOnly || !WebUrls::IsSecureUrl(url)) return std::string();
  return kSecureOptionHint;
}

// The rules of the "Add List of URLS" dialog: comments and empty lines are
// skipped, invalid lines reported with their number and skipped. The list
// is read as it comes, in blocks, and only so far: a line longer than the
// bound is never held, and an endless list (/dev/zero, `yes`) ends at the
// first of kLargestList bytes or kMostListedUrls URLs, said on stderr.
constexpr std::int64_t kLargestList = std::int64_t{256} << 20;
// kLargestList above is 256 << 20 = 268,435,456 bytes.
constexpr std::size_t kMostListedUrls = 1000000;

// Returns false only when the file cannot be opened or a read fails, leaving errno for the
// caller's message. Invalid, too-long and surplus lines are reported or dropped but never make it
// fail.
bool ReadUrlList(const std::string& path, WebUrls::Schemes schemes, std::vector<std::string>& urls) {
  const std::string source = path == "-" ? "standard input" : path;
  // Standard input is descriptor 0 and is never closed here.
  const int fd = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Each report shows at most 90 bytes of the line, with any password masked and control
  // characters made visible.
  const auto refuse = [&](std::size_t number, std::string_view line, const char* why) {
    std::fprintf(stderr, "quarrow-batch: %s:%zu: %s, skipped: %s%s\n", source.c_str(), number, why,
                 Terminal::Visible(LocalPaths::MaskPassword(std::string(line.substr(0, 90)))).c_str(),
                 SecureHint(std::string(line), schemes).c_str());
  };
  const std::string invalid = "not a valid absolute " + std::string(WebUrls::SchemesText(schemes)) + " URL";
  const std::string tooLong = "longer than " + std::to_string(UrlLists::kLongestLine) + " bytes";
  bool tooMany = false;
  UrlLists::LineReader reader([&](std::size_t number, std::string_view line, bool cut) {
    const std::string text(line);
    UrlLists::LineKind kind = UrlLists::Classify(text, schemes);
    // The reader flags a line it had to cut at kLongestLine. A cut line counts as TooLong unless
    // it classifies as Skipped, so an over-long comment still passes silently.
    if (cut && kind != UrlLists::LineKind::Skipped) kind = UrlLists::LineKind::TooLong;  // a comment may run on
    // The first valid URL past kMostListedUrls sets tooMany, for example the 1,000,001st. From
    // then on every line is ignored, invalid ones included, and the read loop stops after the
    // current block.
    if (kind == UrlLists::LineKind::Valid && urls.size() >= kMostListedUrls) tooMany = true;
    if (tooMany) return;
    switch (kind) {
      case UrlLists::LineKind::Skipped: break;
      case UrlLists::LineKind::Valid: urls.push_back(text); break;
      case UrlLists::LineKind::Invalid: refuse(number, line, invalid.c_str()); break;
      case UrlLists::LineKind::TooLong: refuse(number, line, tooLong.c_str()); break;
    }
  });
  // The list is read in 64 KiB blocks.
  std::vector<char> block(std::size_t{64} << 10);
  std::int64_t total = 0;
  bool complete = false;
  while (!tooMany) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (fd != 0) ::close(fd);
      return false;
    }
    if (got == 0) {
      complete = true;
      break;
    }
    // Once the bound is reached, one more read that returns data proves the list goes on, so the
    // loop ends as incomplete. If that read returns 0 instead, a list of exactly 256 MiB still
    // counts as complete.
    if (total >= kLargestList) break;  // bytes past the bound: the list goes on
    // Clamps the last block so total never passes the bound: with 100 bytes left and a 65,536-byte
    // read, only 100 bytes are fed.
    const auto taken = static_cast<std::size_t>(std::min<std::int64_t>(got, kLargestList - total));
    total += static_cast<std::int64_t>(taken);
    reader.Feed(std::string_view(block.data(), taken));
  }
  if (fd != 0) ::close(fd);
  // Finish runs only when the end of input was reached. A list cut short at either bound never
  // gets it.
  if (complete) {
    reader.Finish();
  } else {
    std::fprintf(stderr, "quarrow-batch: %s: the list goes on past %s; the rest of it was not read\n", source.c_str(),
                 tooMany ? "1,000,000 URLs" : "256 MiB");
  }
  // A list cut short still returns true; the stderr message is the only sign of it.
  return true;
}

// Accepts either an encrypted job file or a plain one; anything else is refused. On nullopt,
// `error` holds the reason.
std::optional<ConfigurationValues> ReadConfiguration(const std::string& file, const std::optional<std::string>& passwordFile,
                                                     std::string& error) {
  // Checking readability first gives a clear message before the file kind is examined.
  if (::access(file.c_str(), R_OK) != 0) {
    error = "cannot read the configuration file " + file;
    return std::nullopt;
  }
  if (!IsEncryptedJobFile(file)) {
    if (IsPlainJobFile(file)) return LoadConfiguration(IniFile(file));
    error = file + " is not a job file (it holds binary data; an encrypted one must end in .hfe)";
    return std::nullopt;
  }

  // The password is the first line of the password file (an empty string if it has no lines) or a
  // hidden answer on a terminal. With neither source, or end of input at the prompt, it stays
  // nullopt and the file is refused.
  std::optional<std::string> password;
  if (passwordFile) {
    const auto text = ReadAll(*passwordFile);
    if (!text) {
      error = "cannot read the password file " + *passwordFile;
      return std::nullopt;
    }
    const auto lines = TextLines::Split(*text);
    password = lines.empty() ? std::string() : lines.front();
  } else if (Terminal::InputIsTerminal()) {
    password = Terminal::Ask("Password for " + file + ": ", true);
  }
  if (!password) {
    error = file + " is encrypted: give its password with --password-file, or run on a terminal";
    return std::nullopt;
  }
  // The plain text lives only in a private temporary file, shredded at once.
  char temporary[] = "/tmp/quarrow-batch-XXXXXX";
  // mkstemp replaces the XXXXXX with a unique suffix and creates the file for its owner only. The
  // descriptor is closed at once because decryption writes by path.
  const int fd = ::mkstemp(temporary);
  if (fd < 0) {
    error = "cannot create a temporary file";
    return std::nullopt;
  }
  ::close(fd);
  std::optional<ConfigurationValues> values;
  // The decrypted text must itself be a plain job file, otherwise it is reported as failed
  // decryption.
  if (SettingsCipher::DecryptSettingsFile(file, temporary, *password) && IsPlainJobFile(temporary))
    values = LoadConfiguration(IniFile(temporary));
  else
    error = "failed to decrypt " + file;
  // Shredding follows success and failure alike, so decrypted text never outlasts this call.
  SettingsCipher::ShredFile(temporary, 2);
  return values;
}

// Job-file values overwrite those from stored preferences. Its URLs are appended after the command
// line's.
void ApplyConfiguration(const ConfigurationValues& c, RunSettings& run, HttpSettings& http, std::vector<std::string>& urls) {
  run.allFileTypes = c.allFileTypes;
  run.caseSensitiveTypes = c.caseSensitive;
  run.fileTypes = c.fileTypes;
  // The timeout is clamped to 0..180 seconds, then turned into milliseconds: 300 becomes 180000
  // and -5 becomes 0.
  http.readTimeoutMs = std::clamp(c.timeOut, 0, 180) * 1000;
  const int referer = c.refererType.value_or(0);
  // 1 selects auto, 2 a constant referer, and anything else, or no value, a blank one.
  run.referer = referer == 1 ? RefererMode::AutoSpoof : referer == 2 ? RefererMode::Constant : RefererMode::Blank;
  run.constantReferer = c.referer;
  http.userAgent = c.userAgent;
  // A buffer size is taken only when BufferPositionOf finds it (0 or above); otherwise 16384 for
  // receiving and 2048 for sending.
  http.recvBufferSize = BufferPositionOf(c.bufferSizeRx) >= 0 ? c.bufferSizeRx : 16384;
  http.sendBufferSize = BufferPositionOf(c.bufferSizeSend) >= 0 ? c.bufferSizeSend : 2048;
  run.expandSections = c.doSections;
  if (c.useProxy) {
    http.proxyServer = c.proxyServer;
    int port = 0;
    // from_chars parses a leading number, so "3128" and "80abc" give 3128 and 80. Text with no
    // leading digits falls back to 8080.
    http.proxyPort = std::from_chars(c.proxyPort.data(), c.proxyPort.data() + c.proxyPort.size(), port).ec == std::errc()
                         ? port
                         : 8080;
  } else {
    // With the proxy off, a server left from stored preferences is cleared too.
    http.proxyServer.clear();
  }
  // Any value outside 0..2 falls back to 0.
  run.fileExistsAction = c.fileExistsAction < 0 || c.fileExistsAction > 2 ? 0 : c.fileExistsAction;
  http.secureConnections = c.secureConnections;
  http.extraCaBundle = c.caBundle;
  run.simultaneousDownloads = c.simultaneousDownloads;
  run.retries = c.retries;
  run.modernPages = c.modernPages;
  urls.insert(urls.end(), c.urls.begin(), c.urls.end());
}

// "arrived 3, skipped 0, failed 1, partial 0, 12345 bytes in 0.4 s"
std::string SummaryLine(const RunSummary& summary, double seconds) {
  // The line is formatted into 200 bytes, and snprintf cuts anything longer. The temporary retries
  // string lives until snprintf returns.
  char line[200];
  std::snprintf(line, sizeof line, "arrived %d, skipped %d, failed %d, partial %d, %lld bytes in %.1f s%s", summary.arrived,
                summary.skipped, summary.failed, summary.partial, static_cast<long long>(summary.bytes), seconds,
                summary.retries > 0 ? (", " + std::to_string(summary.retries) + " retries").c_str() : "");
  return line;
}

// JSON with fixed keys for scripts, printed on stdout; stopped is written as a bare true or false.
std::string SummaryJson(const RunSummary& summary, double seconds) {
  char json[300];
  std::snprintf(json, sizeof json,
                "{\"arrived\":%d,\"skipped\":%d,\"failed\":%d,\"partial\":%d,\"failed_rows\":%d,"
                "\"removed_rows\":%d,\"bytes\":%lld,\"seconds\":%.3f,\"retries\":%d,\"stopped\":%s}",
                summary.arrived, summary.skipped, summary.failed, summary.partial, summary.failedRows,
                summary.removedRows, static_cast<long long>(summary.bytes), seconds, summary.retries,
                summary.stopped ? "true" : "false");
  return json;
}

// Makes the download folder with its parents, like mkdir -p: the reason
// when it cannot, or when something that is no folder is in the way.
std::string MakeDirectory(const std::string& path) {
  // An empty path is refused before the filesystem is touched. The create_directories error is
  // reported only if the path then does not exist, so an existing folder passes.
  if (path.empty()) return "no download directory (choose one with --dir)";
  std::error_code error;
  std::filesystem::create_directories(path, error);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return "cannot make the download directory \"" + path + "\": " + (error ? error.message() : std::string("it is missing"));
  // Something that exists but is no directory, such as a plain file, is refused.
  if (!S_ISDIR(info.st_mode)) return "the download directory \"" + path + "\" is not a folder";
  return std::string();
}

// Where each setting of the run came from, for --print-settings.
class SettingSources {
 public:
  // Of looks names up with at(), which throws for a name missing here. Every name SettingsReport
  // prints must therefore be in this list.
  static constexpr const char* kNames[] = {"mode",       "dir",       "if-exists",  "sections",   "max-expand",
                                           "types",      "parallel",  "retry",      "modern-pages", "https",      "cacert",
                                           "proxy",      "timeout",   "limit-rate", "redirects",  "user-agent",
                                           "referer",    "cookies",   "http"};
  // Each setting starts as "stored"; the job file and the options overwrite in that order.
  SettingSources() {
    for (const char* name : kNames) Source[name] = "stored";
  }
  // Every setting a job file holds came from it.
  void FromJobFile() {
    // These names are exactly the settings ApplyConfiguration sets. dir, max-expand, limit-rate,
    // redirects, cookies and http keep their earlier source.
    for (const char* name : {"if-exists", "sections", "types", "parallel", "retry", "modern-pages", "https", "cacert", "proxy", "timeout",
                             "user-agent", "referer"})
      Source[name] = "job file";
  }
  void Set(const std::string& name, const std::string& source) { Source[name] = source; }
  const std::string& Of(const std::string& name) const { return Source.at(name); }

 private:
  std::map<std::string, std::string> Source;
};

// Runs after the job file, so an option given on the command line wins. Each `if` pairs the
// assignment with marking its source by the comma operator.
void ApplyOptions(const BatchOptions& options, RunSettings& run, HttpSettings& http, SettingSources& sources) {
  const auto option = [&](const char* name) { sources.Set(name, "option"); };
  sources.Set("mode", "option");
  if (options.directory) run.downloadDirectory = *options.directory, option("dir");
  if (options.types) run.fileTypes = *options.types, option("types");
  // --all-types and a type list both count as the types source; with all types on, the list is
  // kept but not used for the report.
  if (options.allTypes) run.allFileTypes = true, option("types");
  if (options.ifExists) run.fileExistsAction = *options.ifExists, option("if-exists");
  if (options.noSections) run.expandSections = false, option("sections");
  if (options.maxExpand) run.maxExpand = *options.maxExpand, option("max-expand");
  if (options.parallel) run.simultaneousDownloads = *options.parallel, option("parallel");
  if (options.retries) run.retries = *options.retries, option("retry");
  if (options.https) http.secureConnections = true, option("https");
  if (options.modernPages) run.modernPages = true, option("modern-pages");
  if (options.caBundle) http.extraCaBundle = *options.caBundle, option("cacert");
  // The proxy is split at its last colon: "a:b:3128" gives server "a:b" and port 3128. Without a
  // colon the server is cleared, which turns the proxy off, and the port is left as it was.
  if (options.proxy) {
    const std::size_t colon = options.proxy->rfind(':');
    http.proxyServer = colon == std::string::npos ? std::string() : options.proxy->substr(0, colon);
    if (colon != std::string::npos) http.proxyPort = std::stoi(options.proxy->substr(colon + 1));
    option("proxy");
  }
  if (options.timeoutSeconds) http.readTimeoutMs = *options.timeoutSeconds * 1000, option("timeout");
  if (options.limitRate) http.throttleBytesPerSecond = *options.limitRate, option("limit-rate");
  // 0 stops following redirects and keeps the earlier maximum; a positive count follows them up to
  // that count.
  if (options.redirects) {
    http.handleRedirects = *options.redirects > 0;
    if (*options.redirects > 0) http.redirectMaximum = *options.redirects;
    option("redirects");
  }
  if (options.userAgent) http.userAgent = *options.userAgent, option("user-agent");
  if (options.referer) {
    // "none" and "auto" are keywords; any other text becomes a constant referer.
    if (*options.referer == "none") {
      run.referer = RefererMode::Blank;
    } else if (*options.referer == "auto") {
      run.referer = RefererMode::AutoSpoof;
    } else {
      run.referer = RefererMode::Constant;
      run.constantReferer = *options.referer;
    }
    option("referer");
  }
  if (options.cookies) http.allowCookies = *options.cookies, option("cookies");
  if (options.http10) http.http10 = true, option("http");
}

// Writes one "name = value  (source)" line per setting in a fixed order. The user agent and a
// constant referer go through Visible because they are free text.
std::string SettingsReport(const RunSettings& run, const HttpSettings& http, const SettingSources& sources) {
  std::string report;
  const auto line = [&](const std::string& name, const std::string& value) {
    report += name + " = " + value + "  (" + sources.Of(name) + ")\n";
  };
  const char* choices[] = {"overwrite", "ask", "skip"};
  std::string types;
  for (const std::string& type : run.fileTypes) types += (types.empty() ? "" : ",") + type;
  line("dir", run.downloadDirectory.empty() ? "(none)" : run.downloadDirectory);
  // The choice's numeric value indexes `choices`, so the array's order must follow
  // FileExistsChoice.
  line("if-exists", choices[static_cast<int>(run.ExistsChoice())]);
  line("sections", run.expandSections ? "expanded" : "literal");
  line("max-expand", std::to_string(run.maxExpand));
  line("types", run.allFileTypes ? "all" : types.empty() ? "(none)" : types);
  line("parallel", std::to_string(run.simultaneousDownloads));
  line("retry", std::to_string(run.retries));
  line("https", http.secureConnections ? "on" : "off");
  line("modern-pages", run.modernPages ? "on" : "off");
  line("cacert", http.extraCaBundle.empty() ? "(the system's only)" : http.extraCaBundle);
  line("proxy", http.proxyServer.empty() ? "(none)" : http.proxyServer + ":" + std::to_string(http.proxyPort));
  // Integer division: 2500 ms shows as "2 s".
  line("timeout", http.readTimeoutMs > 0 ? std::to_string(http.readTimeoutMs / 1000) + " s" : "none");
  line("limit-rate", http.throttleBytesPerSecond > 0 ? std::to_string(http.throttleBytesPerSecond) + " bytes/s" : "none");
  line("redirects", http.handleRedirects ? "up to " + std::to_string(http.redirectMaximum) : "not followed");
  line("user-agent", http.userAgent.empty() ? "(none)" : Terminal::Visible(http.userAgent));
  line("referer", run.referer == RefererMode::Blank       ? "none"
                  : run.referer == RefererMode::AutoSpoof ? "auto"
                                                          : Terminal::Visible(run.constantReferer));
  line("cookies", http.allowCookies ? "kept" : "not kept");
  line("http", http.http10 ? "1.0" : "1.1 (2 over https)");
  return report;
}

}  // namespace

// The order of steps is: options, stored preferences, job file, command-line options, URL checks,
// list file, terminal checks, report or refusals, download folder, window and signals, the run,
// then results and exit status.
int main(int argc, char** argv) {
  const auto parsed = ParseBatchOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "quarrow-batch: %s\nTry 'quarrow-batch --help' for the options.\n", error->message.c_str());
    return kUsage;
  }
  const BatchOptions& options = std::get<BatchOptions>(parsed);
  if (options.help) {
    std::fputs(kBatchUsage, stdout);
    return kAllArrived;
  }
  if (options.version) {
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    std::printf("%s\nlibcurl %s, %s\n", kBatchVersion, curl->version, curl->ssl_version ? curl->ssl_version : "no TLS");
    return kAllArrived;
  }

  // Stored preferences are only opened for reading.
  const StoredPreferences preferences = ReadStoredPreferences(UserStore::Key::OpenForReading(kPreferencesKey));
  RunSettings run = RunSettingsFor(preferences);
  HttpSettings http = ConnectionSettingsFor(preferences);
  SettingSources sources;

  // The command line's URLs first, then the configuration's; they are
  // checked once the configuration has said which schemes it allows.
  std::vector<std::string> urls = options.urls;
  // The job file is applied before ApplyOptions, so command-line options override it.
  if (options.configFile) {
    std::string error;
    const auto configuration = ReadConfiguration(*options.configFile, options.passwordFile, error);
    if (!configuration) return Refuse(error);
    ApplyConfiguration(*configuration, run, http, urls);
    sources.FromJobFile();
  }
  // Only a --cacert bundle is checked for readability here; one from the job file is not.
  if (options.caBundle && ::access(options.caBundle->c_str(), R_OK) != 0)
    return Refuse("cannot read the CA bundle " + *options.caBundle);
  ApplyOptions(options, run, http, sources);
  // Schemes are decided after the options because --https can turn secure connections on.
  const WebUrls::Schemes schemes = WebUrls::SchemesFor(http.secureConnections);
  // Only the command line's URLs are checked here, and a single bad one refuses the whole run.
  for (const std::string& url : options.urls)
    if (url.size() > UrlLists::kLongestLine)
      return Refuse("a URL longer than " + std::to_string(UrlLists::kLongestLine) +
                    " bytes: " + Terminal::Visible(LocalPaths::MaskPassword(url).substr(0, 90)) + "...");
    else if (!WebUrls::IsValidAbsoluteUrl(url, schemes))
      return Refuse("not a valid absolute " + std::string(WebUrls::SchemesText(schemes)) + " URL: " +
                    Terminal::Visible(LocalPaths::MaskPassword(url)) + SecureHint(url, schemes));
  // List URLs come after those from the command line and the job file.
  if (options.listFile) {
    if (!ReadUrlList(*options.listFile, schemes, urls))
      return Refuse("cannot read the list file " + *options.listFile + ": " + std::strerror(errno));
  }
  // A list read from standard input leaves standard input at its end, so nobody could answer a
  // question there.
  const bool interactive = Terminal::InputIsTerminal() && options.listFile != std::optional<std::string>("-");
  // Without a terminal nobody can answer: a stored "ask" skips existing files.
  if (!options.ifExists && !interactive && run.ExistsChoice() == FileExistsChoice::Ask) {
    run.fileExistsAction = static_cast<int>(FileExistsChoice::Skip);
    sources.Set("if-exists", "stored \"ask\", no terminal");
  }
  // The report comes after every layer and the no-terminal downgrade, so it shows what a run would
  // use. It exits before any URL, terminal or folder refusal.
  if (options.printSettings) {
    std::fputs(SettingsReport(run, http, sources).c_str(), stdout);
    return kAllArrived;
  }

  if (urls.empty()) return Refuse("no URLs to work on (give them as arguments, with --list or --config)");
  // This is reached when --if-exists ask is given explicitly without a terminal, since a stored
  // "ask" was already turned into skip.
  if (run.ExistsChoice() == FileExistsChoice::Ask && !interactive)
    return Refuse("asking what to do with existing files needs a terminal; use --if-exists overwrite or skip");
  // The folder is made only once nothing else refuses the run.
  if (const std::string problem = MakeDirectory(run.downloadDirectory); !problem.empty()) return Refuse(problem);

  BatchWindow window(run, http, interactive, Terminal::OutputIsTerminal());
  // The log is started only when the preferences ask for it and --no-log is absent.
  if (!options.noLog && preferences.doLog) window.StartLog();
  for (const std::string& url : urls) window.AddRow(url);

  // A signal the caller chose to ignore (nohup, a background job) stays ignored.
  // While one of them is handled the others wait, so that a second one
  // always finds the first one noted.
  struct sigaction stop {};
  stop.sa_handler = OnInterrupt;
  // SA_RESTART lets slow system calls interrupted by the handler carry on instead of failing with
  // EINTR.
  stop.sa_flags = SA_RESTART;
  sigemptyset(&stop.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop.sa_mask, signal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    // Reads the current disposition without changing it, and installs the handler only when it is
    // not SIG_IGN.
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) ::sigaction(signal, &stop, nullptr);
  }
  // A file past the size limit (ulimit -f) fails its write, and is told as such, instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // A steady clock keeps the elapsed time immune to changes of the wall clock.
  const auto started = std::chrono::steady_clock::now();
  // The job shares the window's client and run state and reports through the window as its
  // observer. It runs to completion here, and the window keeps the summary from OnRunFinished.
  DownloadJob job(window.Client, window, window.Run);
  switch (options.mode) {
    case BatchOptions::Mode::Listed: job.DownloadListedFiles(); break;
    case BatchOptions::Mode::Images: job.DownloadEmbeddedImages(); break;
    case BatchOptions::Mode::Links: job.DownloadHyperlinkedFiles(); break;
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const RunSummary& summary = window.Outcome();
  // The table and summary line go to stderr, and only on a terminal, which leaves stdout for the
  // JSON.
  if (Terminal::OutputIsTerminal()) {
    std::fprintf(stderr, "\n");
    // The caption is padded to 60 columns, with passwords masked and both columns made visible.
    for (const auto& row : window.Table())
      std::fprintf(stderr, "%-60s  %s\n", Terminal::Visible(LocalPaths::MaskPassword(row.caption)).c_str(),
                   Terminal::Visible(row.items).c_str());
    std::fprintf(stderr, "%s\n", SummaryLine(summary, seconds).c_str());
  }
  // The JSON summary is printed whether or not a terminal is present.
  if (options.jsonSummary) std::printf("%s\n", SummaryJson(summary, seconds).c_str());
  // An interrupt takes precedence over every other outcome. The status is 128 plus the signal
  // number, so SIGTERM (15) gives 143.
  if (BatchWindow::InterruptRequested) return 128 + BatchWindow::InterruptRequested;  // 130 for Ctrl+C
  // Every row refused before anything was asked for: nothing to do is a usage error.
  if (window.Table().empty() && summary.removedRows > 0)
    return Refuse("every URL was refused (not " + std::string(WebUrls::SchemesText(schemes)) + " URLs)" +
                  (schemes == WebUrls::Schemes::HttpOnly ? "; --https accepts https:// ones" : ""));
  // A run ended early (Cancel at a question) left files unrequested: not all arrived.
  return window.AllArrived() && summary.partial == 0 && !summary.stopped ? kAllArrived : kSomeFailed;
}
