// The settings a download run reads, each named after the control that holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class RefererMode { Blank = 0, AutoSpoof = 1, Constant = 2 };

// What a run does with a file that exists: the options of rgFileAlreadyExists, in their order.
enum class FileExistsChoice { Overwrite = 0, Ask = 1, Skip = 2 };

struct RunSettings {
  std::string downloadDirectory;           // Edit2
  bool expandSections = true;              // cbDoSections
  std::int64_t maxExpand = 5000;           // seMaxExpand
  int fileExistsAction = 1;                // rgFileAlreadyExists: 0 overwrite, 1 ask, 2 skip
  RefererMode referer = RefererMode::Blank;
  std::string constantReferer;             // edtConstRef
  bool allFileTypes = false;               // CheckBox3
  bool caseSensitiveTypes = false;         // CheckBox4
  std::vector<std::string> fileTypes;      // ListBox4
  int simultaneousDownloads = 1;           // seSimultaneous: transfers at once, 1 to 100
  int retries = 0;                         // seRetries: further tries of a file that failed for a passing reason, 0 to 20
  // cbModernPages: pages are read as a browser reads them (PageReader's
  // browser rules), and files are named as the server's answer says: the
  // path's escapes decoded, the name after a redirect's end or the
  // server's Content-Disposition. Off: the fixed patterns and names.
  bool modernPages = false;

  // The stored choice as an option; a value outside the options asks.
  FileExistsChoice ExistsChoice() const {
    if (fileExistsAction == 0) return FileExistsChoice::Overwrite;
    if (fileExistsAction == 2) return FileExistsChoice::Skip;
    return FileExistsChoice::Ask;
  }
};
