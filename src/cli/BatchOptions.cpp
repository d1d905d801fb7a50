#include "cli/BatchOptions.h"

#include <charconv>
#include <string>

#include "settings/StoredPreferences.h"

const char* const kBatchVersion = "quarrow-batch 1.0 (Beta)";

const char* const kBatchUsage =
    "usage: quarrow-batch [options] [URL...]\n"
    "Downloads the listed files, or the images or linked files of the listed pages,\n"
    "into DIR/host/path, with the settings of the Quarrow program.\n"
    "\n"
    "  --mode listed|images|links  what to download (default: listed)\n"
    "  --dir DIR                   download directory (default: the program's)\n"
    "  --list FILE                 more URLs, one a line; \"-\" reads standard input\n"
    "  --config FILE               a configuration file (.hfs, or .hfe encrypted)\n"
    "  --password-file FILE        the password of an encrypted configuration file\n"
    "  --types .zip,.rar           file types for --mode links\n"
    "  --all-types                 every file type for --mode links\n"
    "  --if-exists overwrite|skip|ask\n"
    "                              when a file exists (ask needs a terminal)\n"
    "  --no-sections               take {1-9} sections literally\n"
    "  --max-expand N              the most URLs one URL may expand into\n"
    "  --no-log                    write no activity log\n"
    "  --summary json              print the run's summary as one JSON object on stdout\n"
    "  --https                     accept https:// URLs too (certificates are verified)\n"
    "  --cacert FILE               also trust the certificate authorities in FILE (PEM)\n"
    "  --parallel N                run N transfers at once (pages and files), 1 to 100\n"
    "                              (default: the program's setting)\n"
    "  --help, --version\n"
    "\n"
    "Files arrive whole or not at all: a cut transfer is kept as FILE.part and the\n"
    "next run continues it when the server's copy has not changed.\n"
    "\n"
    "Exit status: 0 when every file arrived, 1 when any failed or was left partial,\n"
    "2 for usage errors, 130 when Ctrl+C stopped the run.\n";

namespace {

std::vector<std::string> SplitTypes(const std::string& text) {
  std::vector<std::string> types;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    std::string type = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!type.empty()) types.push_back(type.front() == '.' ? type : "." + type);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return types;
}

}  // namespace

std::variant<BatchOptions, UsageError> ParseBatchOptions(const std::vector<std::string>& arguments) {
  BatchOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string name = argument, value;
    bool inlineValue = false;
    if (argument.rfind("--", 0) == 0) {
      if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
        inlineValue = true;
      }
    }
    const auto takeValue = [&]() -> std::optional<std::string> {
      if (inlineValue) return value;
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    const auto needs = [&](const std::string& what) { return UsageError{name + " needs " + what}; };

    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--mode") {
      const auto mode = takeValue();
      if (mode == "listed") options.mode = BatchOptions::Mode::Listed;
      else if (mode == "images") options.mode = BatchOptions::Mode::Images;
      else if (mode == "links") options.mode = BatchOptions::Mode::Links;
      else return needs("listed, images or links");
    } else if (name == "--https") {
      options.https = true;
    } else if (name == "--parallel") {
      const auto text = takeValue();
      int number = 0;
      if (!text || std::from_chars(text->data(), text->data() + text->size(), number).ec != std::errc() ||
          number < 1 || number > kMostSimultaneousDownloads)
        return needs("a number from 1 to " + std::to_string(kMostSimultaneousDownloads));
      options.parallel = number;
    } else if (name == "--cacert") {
      const auto text = takeValue();
      if (!text || text->empty()) return needs("a PEM file of certificate authorities");
      options.caBundle = *text;
    } else if (name == "--dir" || name == "--list" || name == "--config" || name == "--password-file") {
      const auto text = takeValue();
      if (!text || text->empty()) return needs("a file or folder name");
      (name == "--dir" ? options.directory : name == "--list" ? options.listFile
                                           : name == "--config" ? options.configFile
                                                                : options.passwordFile) = *text;
    } else if (name == "--types") {
      const auto text = takeValue();
      if (!text || SplitTypes(*text).empty()) return needs("file types such as .zip,.rar");
      options.types = SplitTypes(*text);
    } else if (name == "--all-types") {
      options.allTypes = true;
    } else if (name == "--if-exists") {
      const auto text = takeValue();
      if (text == "overwrite") options.ifExists = 0;
      else if (text == "ask") options.ifExists = 1;
      else if (text == "skip") options.ifExists = 2;
      else return needs("overwrite, skip or ask");
    } else if (name == "--no-sections") {
      options.noSections = true;
    } else if (name == "--max-expand") {
      const auto text = takeValue();
      std::int64_t number = 0;
      if (!text || std::from_chars(text->data(), text->data() + text->size(), number).ec != std::errc() || number < 0)
        return needs("a number");
      options.maxExpand = number;
    } else if (name == "--summary") {
      if (takeValue() != "json") return needs("json");
      options.jsonSummary = true;
    } else if (name == "--no-log") {
      options.noLog = true;
    } else if (argument.rfind("-", 0) == 0 && argument != "-") {
      return UsageError{"unknown option " + argument};
    } else {
      options.urls.push_back(argument);
    }
  }
  return options;
}
