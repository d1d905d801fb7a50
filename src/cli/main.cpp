// quarrow-batch: the download modes of Quarrow without a display, for
// scripts, servers and cron. Settings come from the user's stored
// preferences (read, never written), then a configuration file, then the
// command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/BatchOptions.h"
#include "cli/BatchWindow.h"
#include "cli/Terminal.h"
#include "engine/ConnectionSettings.h"
#include "engine/LocalPaths.h"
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

constexpr int kAllArrived = 0, kSomeFailed = 1, kUsage = 2, kInterrupted = 130;

int Refuse(const std::string& message) {
  std::fprintf(stderr, "quarrow-batch: %s\n", message.c_str());
  return kUsage;
}

extern "C" void OnInterrupt(int) {
  if (BatchWindow::InterruptRequested) ::_exit(130);  // a second Ctrl+C ends at once
  BatchWindow::InterruptRequested = 1;
}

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
  if (schemes != WebUrls::Schemes::HttpOnly || !WebUrls::IsSecureUrl(url)) return std::string();
  return " (give --https, or turn on \"Secure connections (https://)\" in Quarrow's Connection Settings)";
}

// The rules of the "Add List of URLS" dialog: comments and empty lines are
// skipped, invalid lines reported and skipped.
std::vector<std::string> UrlsOfList(const std::string& text, const std::string& source, WebUrls::Schemes schemes) {
  std::vector<std::string> urls;
  int number = 0;
  for (const std::string& line : TextLines::Split(text)) {
    ++number;
    const UrlLists::LineKind kind = UrlLists::Classify(line, schemes);
    if (kind == UrlLists::LineKind::Skipped) continue;
    if (kind == UrlLists::LineKind::Invalid) {
      std::fprintf(stderr, "quarrow-batch: %s:%d: not a valid absolute %s URL, skipped: %s%s\n", source.c_str(), number,
                   WebUrls::SchemesText(schemes), Terminal::Visible(LocalPaths::MaskPassword(line).substr(0, 90)).c_str(),
                   SecureHint(line, schemes).c_str());
      continue;
    }
    urls.push_back(line);
  }
  return urls;
}

std::optional<ConfigurationValues> ReadConfiguration(const std::string& file, const std::optional<std::string>& passwordFile,
                                                     std::string& error) {
  if (::access(file.c_str(), R_OK) != 0) {
    error = "cannot read the configuration file " + file;
    return std::nullopt;
  }
  if (!IsEncryptedJobFile(file)) {
    if (IsPlainJobFile(file)) return LoadConfiguration(IniFile(file));
    error = file + " is not a job file (it holds binary data; an encrypted one must end in .hfe)";
    return std::nullopt;
  }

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
  const int fd = ::mkstemp(temporary);
  if (fd < 0) {
    error = "cannot create a temporary file";
    return std::nullopt;
  }
  ::close(fd);
  std::optional<ConfigurationValues> values;
  if (SettingsCipher::DecryptSettingsFile(file, temporary, *password) && IsPlainJobFile(temporary))
    values = LoadConfiguration(IniFile(temporary));
  else
    error = "failed to decrypt " + file;
  SettingsCipher::ShredFile(temporary, 2);
  return values;
}

void ApplyConfiguration(const ConfigurationValues& c, RunSettings& run, HttpSettings& http, std::vector<std::string>& urls) {
  run.allFileTypes = c.allFileTypes;
  run.caseSensitiveTypes = c.caseSensitive;
  run.fileTypes = c.fileTypes;
  http.readTimeoutMs = std::clamp(c.timeOut, 0, 180) * 1000;
  const int referer = c.refererType.value_or(0);
  run.referer = referer == 1 ? RefererMode::AutoSpoof : referer == 2 ? RefererMode::Constant : RefererMode::Blank;
  run.constantReferer = c.referer;
  http.userAgent = c.userAgent;
  http.recvBufferSize = BufferPositionOf(c.bufferSizeRx) >= 0 ? c.bufferSizeRx : 16384;
  http.sendBufferSize = BufferPositionOf(c.bufferSizeSend) >= 0 ? c.bufferSizeSend : 2048;
  run.expandSections = c.doSections;
  if (c.useProxy) {
    http.proxyServer = c.proxyServer;
    int port = 0;
    http.proxyPort = std::from_chars(c.proxyPort.data(), c.proxyPort.data() + c.proxyPort.size(), port).ec == std::errc()
                         ? port
                         : 8080;
  } else {
    http.proxyServer.clear();
  }
  run.fileExistsAction = c.fileExistsAction < 0 || c.fileExistsAction > 2 ? 0 : c.fileExistsAction;
  http.secureConnections = c.secureConnections;
  http.extraCaBundle = c.caBundle;
  run.simultaneousDownloads = c.simultaneousDownloads;
  urls.insert(urls.end(), c.urls.begin(), c.urls.end());
}

// "arrived 3, skipped 0, failed 1, partial 0, 12345 bytes in 0.4 s"
std::string SummaryLine(const RunSummary& summary, double seconds) {
  char line[200];
  std::snprintf(line, sizeof line, "arrived %d, skipped %d, failed %d, partial %d, %lld bytes in %.1f s", summary.arrived,
                summary.skipped, summary.failed, summary.partial, static_cast<long long>(summary.bytes), seconds);
  return line;
}

std::string SummaryJson(const RunSummary& summary, double seconds) {
  char json[300];
  std::snprintf(json, sizeof json,
                "{\"arrived\":%d,\"skipped\":%d,\"failed\":%d,\"partial\":%d,\"failed_rows\":%d,"
                "\"removed_rows\":%d,\"bytes\":%lld,\"seconds\":%.3f,\"stopped\":%s}",
                summary.arrived, summary.skipped, summary.failed, summary.partial, summary.failedRows,
                summary.removedRows, static_cast<long long>(summary.bytes), seconds, summary.stopped ? "true" : "false");
  return json;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = ParseBatchOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "quarrow-batch: %s\n%s", error->message.c_str(), kBatchUsage);
    return kUsage;
  }
  const BatchOptions& options = std::get<BatchOptions>(parsed);
  if (options.help) {
    std::fputs(kBatchUsage, stdout);
    return kAllArrived;
  }
  if (options.version) {
    std::puts(kBatchVersion);
    return kAllArrived;
  }

  const StoredPreferences preferences = ReadStoredPreferences(UserStore::Key::OpenForReading(kPreferencesKey));
  RunSettings run = RunSettingsFor(preferences);
  HttpSettings http = ConnectionSettingsFor(preferences);

  // The command line's URLs first, then the configuration's; they are
  // checked once the configuration has said which schemes it allows.
  std::vector<std::string> urls = options.urls;
  if (options.configFile) {
    std::string error;
    const auto configuration = ReadConfiguration(*options.configFile, options.passwordFile, error);
    if (!configuration) return Refuse(error);
    ApplyConfiguration(*configuration, run, http, urls);
  }
  if (options.https) http.secureConnections = true;
  if (options.caBundle) {
    if (::access(options.caBundle->c_str(), R_OK) != 0) return Refuse("cannot read the CA bundle " + *options.caBundle);
    http.extraCaBundle = *options.caBundle;
  }
  const WebUrls::Schemes schemes = WebUrls::SchemesFor(http.secureConnections);
  for (const std::string& url : options.urls)
    if (!WebUrls::IsValidAbsoluteUrl(url, schemes))
      return Refuse("not a valid absolute " + std::string(WebUrls::SchemesText(schemes)) + " URL: " +
                    Terminal::Visible(LocalPaths::MaskPassword(url)) + SecureHint(url, schemes));
  if (options.listFile) {
    const auto text = ReadAll(*options.listFile);
    if (!text) return Refuse("cannot read the list file " + *options.listFile);
    const auto listed = UrlsOfList(*text, *options.listFile == "-" ? "standard input" : *options.listFile, schemes);
    urls.insert(urls.end(), listed.begin(), listed.end());
  }
  if (options.directory) run.downloadDirectory = *options.directory;
  if (options.types) run.fileTypes = *options.types;
  if (options.allTypes) run.allFileTypes = true;
  if (options.ifExists) run.fileExistsAction = *options.ifExists;
  if (options.noSections) run.expandSections = false;
  if (options.maxExpand) run.maxExpand = *options.maxExpand;
  if (options.parallel) run.simultaneousDownloads = *options.parallel;

  if (urls.empty()) return Refuse("no URLs to work on (give them as arguments, with --list or --config)");
  if (!IsDirectory(run.downloadDirectory))
    return Refuse("the download directory \"" + run.downloadDirectory + "\" does not exist (choose one with --dir)");
  const bool interactive = Terminal::InputIsTerminal() && options.listFile != std::optional<std::string>("-");
  if (run.fileExistsAction != 0 && run.fileExistsAction != 2 && !interactive)
    return Refuse("asking what to do with existing files needs a terminal; use --if-exists overwrite or skip");

  BatchWindow window(run, http, interactive, Terminal::OutputIsTerminal());
  if (!options.noLog && preferences.doLog) window.StartLog();
  for (const std::string& url : urls) window.AddRow(url);

  std::signal(SIGINT, OnInterrupt);
  const auto started = std::chrono::steady_clock::now();
  DownloadJob job(window.Client, window, window.Run);
  switch (options.mode) {
    case BatchOptions::Mode::Listed: job.DownloadListedFiles(); break;
    case BatchOptions::Mode::Images: job.DownloadEmbeddedImages(); break;
    case BatchOptions::Mode::Links: job.DownloadHyperlinkedFiles(); break;
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const RunSummary& summary = window.Outcome();
  if (Terminal::OutputIsTerminal()) {
    std::fprintf(stderr, "\n");
    for (const auto& row : window.Table())
      std::fprintf(stderr, "%-60s  %s\n", Terminal::Visible(LocalPaths::MaskPassword(row.caption)).c_str(),
                   Terminal::Visible(row.items).c_str());
    std::fprintf(stderr, "%s\n", SummaryLine(summary, seconds).c_str());
  }
  if (options.jsonSummary) std::printf("%s\n", SummaryJson(summary, seconds).c_str());
  if (BatchWindow::InterruptRequested) return kInterrupted;
  // A run ended early (Cancel at a question) left files unrequested: not all arrived.
  return window.AllArrived() && summary.partial == 0 && !summary.stopped ? kAllArrived : kSomeFailed;
}
