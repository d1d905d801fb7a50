/*
 * Parses the batch program's command line into either a BatchOptions record or a UsageError
 * holding a one-line message, and holds the help and version texts. ParseBatchOptions walks the
 * arguments once, from left to right. Each option either sets a flag or takes a value, written
 * after '=' or given as the next argument, and WholeNumber, Rate and SplitTypes check those
 * values. The first bad argument ends the parse at once. When an option is repeated, the later one
 * replaces the earlier. Anything that does not start with '-', and a lone "-", is kept as a URL.
 */
#include "cli/BatchOptions.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "settings/StoredPreferences.h"

const char* const kBatchVersion = "quarrow-batch 1.0 (Beta)";

const char* const kBatchUsage =
    "usage: quarrow-batch [options] [URL...]\n"
    "Downloads the listed files, or the images or linked files of the listed pages,\n"
    "into DIR/host/path. Settings come from the Quarrow program's stored preferences\n"
    "(read, never written), then --config, then these options.\n"
    "\n"
    "Download:\n"
    "  --mode listed|images|links  what to download (default: listed)\n"
    "  --list FILE                 more URLs, one a line; \"-\" reads standard input\n"
    "  --config FILE               a configuration file (.hfs, or .hfe encrypted)\n"
    "  --password-file FILE        the password of an encrypted configuration file\n"
    "  --types .zip,.rar           file types for --mode links\n"
    "  --all-types                 every file type for --mode links\n"
    "  --no-sections               take {1-9} sections literally\n"
    "  --max-expand N              the most URLs one URL may expand into\n"
    "  --parallel N                run N transfers at once (pages and files), 1 to 100\n"
    "  --retry N                   try a file up to N more times after a passing failure\n"
    "                              (refused or reset connection, time-out, 408, 429, 5xx), 0 to 20\n"
    "  --modern-pages              read pages as a browser does (srcset, <picture>, <base>,\n"
    "                              lazy images, entities) and name files as the server says\n"
    "                              (escapes decoded, a redirect's end, Content-Disposition)\n"
    "\n"
    "Connection:\n"
    "  --https                     accept https:// URLs too (certificates are verified)\n"
    "  --cacert FILE               also trust the certificate authorities in FILE (PEM)\n"
    "  --proxy HOST:PORT           go through this HTTP proxy\n"
    "  --no-proxy                  connect directly\n"
    "  --timeout SECONDS           give up on a silent server after this long, 0 to 180 (0: never)\n"
    "  --limit-rate RATE           at most RATE bytes a second in all (suffix k or M: 200k, 1.5M)\n"
    "  --redirects N               follow up to N redirects, 1 to 15\n"
    "  --no-redirects              follow none\n"
    "  --user-agent TEXT           the User-Agent header (empty: none)\n"
    "  --referer none|auto|URL     no Referer, the URL's folder, or this URL\n"
    "  --cookies, --no-cookies     keep the cookies servers set, or not\n"
    "  --http1.0                   speak HTTP/1.0\n"
    "\n"
    "Files:\n"
    "  --dir DIR                   download directory, made when missing (default: the program's)\n"
    "  --if-exists overwrite|skip|ask\n"
    "                              when a file exists; without a terminal, \"ask\" from the\n"
    "                              stored settings becomes skip\n"
    "\n"
    "Output:\n"
    "  --no-log                    write no activity log\n"
    "  --summary json              print the run's summary as one JSON object on stdout\n"
    "  --print-settings            print the settings the run would use, and where each\n"
    "                              came from (stored, job file, option), and exit\n"
    "  --help, --version\n"
    "\n"
    "Files arrive whole or not at all: a cut transfer is kept as FILE.part and the\n"
    "next run continues it when the server's copy has not changed.\n"
    "\n"
    "Exit status: 0 when every file arrived, 1 when any failed or was left partial,\n"
    "2 for usage errors, 130, 143 or 129 when Ctrl+C, SIGTERM or SIGHUP stopped the run.\n";

namespace {

// Splits the text on commas, drops empty pieces and puts a dot in front of any piece that lacks
// one, so ".zip,,rar" gives ".zip" and ".rar". Pieces are not trimmed, so " rar" becomes ". rar".
std::vector<std::string> SplitTypes(const std::string& text) {
  std::vector<std::string> types;
  std::size_t start = 0;
  // The <= lets a trailing comma yield one more empty piece, which is then dropped. The loop
  // breaks as soon as no comma follows, so start never passes the end.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    std::string type = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!type.empty()) types.push_back(type.front() == '.' ? type : "." + type);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return types;
}

// A whole decimal number from `least` to `most`; nothing for anything else
// ("8x", "1e3", "+2", an empty text).
std::optional<std::int64_t> WholeNumber(const std::optional<std::string>& text, std::int64_t least, std::int64_t most) {
  if (!text || text->empty()) return std::nullopt;
  std::int64_t number = 0;
  const char* end = text->data() + text->size();
  // from_chars accepts a leading minus but no plus sign or spaces. stop != end refuses trailing
  // text, and a number too large for int64 comes back as an error instead of a wrapped value.
  const auto [stop, error] = std::from_chars(text->data(), end, number);
  if (error != std::errc() || stop != end || number < least || number > most) return std::nullopt;
  return number;
}

// A rate with an optional suffix: "500", "200k", "1.5M" (k = 1024, M = 1024 * 1024).
std::optional<std::int64_t> Rate(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string digits = *text;
  double scale = 1;
  // Only the last character can be a suffix. For "1.5M" the digits are "1.5" and the scale is 1024
  // * 1024, giving 1572864 bytes a second.
  if (digits.back() == 'k' || digits.back() == 'K') scale = 1024;
  if (digits.back() == 'm' || digits.back() == 'M') scale = 1024.0 * 1024.0;
  if (scale != 1) digits.pop_back();
  // The digits may hold at most one dot, and only between digits, so "1.", ".5", "1.2.3" and "2e3"
  // are refused before stod sees them.
  if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string::npos ||
      std::count(digits.begin(), digits.end(), '.') > 1 || digits.front() == '.' || digits.back() == '.')
    return std::nullopt;
  // At most 15 characters means the number stays far inside the range of a double, so stod cannot
  // overflow here.
  if (digits.size() > 15) return std::nullopt;
  const double rate = std::stod(digits) * scale;
  // The floor is 1024 bytes a second, so "500" and "0.5k" fail. The cap is 1e12.
  if (rate < 1024 || rate > 1e12) return std::nullopt;
  // The cast truncates the fraction: "1.1k" is 1126.4, which becomes 1126.
  return static_cast<std::int64_t>(rate);
}

}  // namespace

std::variant<BatchOptions, UsageError> ParseBatchOptions(const std::vector<std::string>& arguments) {
  BatchOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string name = argument, value;
    bool inlineValue = false;
    // Only arguments that start with "--" are split, and only at the first '='. "--dir=a=b" gives
    // the name "--dir" and the value "a=b". "-h=x" stays whole and ends up as an unknown option.
    if (argument.rfind("--", 0) == 0) {
      if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
        inlineValue = true;
      }
    }
    // A separate value is taken by advancing i, so the next argument is used even when it looks
    // like an option: "--dir --no-log" sets the directory to "--no-log". At the end of the list
    // takeValue gives nothing, and the option's own check reports the missing value.
    const auto takeValue = [&]() -> std::optional<std::string> {
      if (inlineValue) return value;
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    // The message begins with the option's name as written, without any "=value" part.
    const auto needs = [&](const std::string& what) { return UsageError{name + " needs " + what}; };
    static const char* const kFlags[] = {"--help", "-h", "--version", "--https", "--no-redirects", "--no-proxy",
                                         "--cookies", "--no-cookies", "--http1.0", "--print-settings", "--all-types",
                                         "--no-sections", "--no-log", "--modern-pages"};
    // A flag written with '=' is refused even when the value is empty, as in "--https=".
    if (inlineValue && std::find(std::begin(kFlags), std::end(kFlags), name) != std::end(kFlags))
      return UsageError{name + " takes no value"};

    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--mode") {
      const auto mode = takeValue();
      // A missing value compares unequal to every word, so it falls through to the error, like an
      // unknown word.
      if (mode == "listed") options.mode = BatchOptions::Mode::Listed;
      else if (mode == "images") options.mode = BatchOptions::Mode::Images;
      else if (mode == "links") options.mode = BatchOptions::Mode::Links;
      else return needs("listed, images or links");
    } else if (name == "--https") {
      options.https = true;
    } else if (name == "--modern-pages") {
      options.modernPages = true;
    } else if (name == "--parallel") {
      // The upper bound is shared with the stored preferences through kMostSimultaneousDownloads.
      const auto number = WholeNumber(takeValue(), 1, kMostSimultaneousDownloads);
      if (!number) return needs("a number from 1 to " + std::to_string(kMostSimultaneousDownloads));
      options.parallel = static_cast<int>(*number);
    } else if (name == "--retry") {
      const auto number = WholeNumber(takeValue(), 0, 20);
      if (!number) return needs("a number from 0 to 20");
      options.retries = static_cast<int>(*number);
    } else if (name == "--redirects") {
      const auto number = WholeNumber(takeValue(), 1, 15);
      if (!number) return needs("a number from 1 to 15");
      options.redirects = static_cast<int>(*number);
    } else if (name == "--no-redirects") {
      // --redirects accepts only 1 and up, so a value of 0 can come only from this flag.
      options.redirects = 0;
    } else if (name == "--timeout") {
      const auto number = WholeNumber(takeValue(), 0, 180);
      if (!number) return needs("a number of seconds from 0 to 180");
      options.timeoutSeconds = static_cast<int>(*number);
    } else if (name == "--limit-rate") {
      const auto rate = Rate(takeValue());
      if (!rate) return needs("a rate of at least 1k bytes a second, such as 200k or 1.5M");
      options.limitRate = *rate;
    } else if (name == "--proxy") {
      const auto text = takeValue();
      // rfind finds the last colon, so the port is whatever follows it. "[::1]:8080" passes with
      // port 8080. A text with no colon, or with an empty host such as ":80", fails.
      const std::size_t colon = text ? text->rfind(':') : std::string::npos;
      // A host and a port only: a login or a scheme would go unnoticed, or be printed.
      if (!text || colon == std::string::npos || colon == 0 || !WholeNumber(text->substr(colon + 1), 1, 65535) ||
          text->find_first_of("@/") != std::string::npos)
        return needs("HOST:PORT, with a port from 1 to 65535");
      options.proxy = *text;
    } else if (name == "--no-proxy") {
      // An empty string differs from no value at all: it overrides a stored proxy with a direct
      // connection.
      options.proxy = std::string();
    } else if (name == "--user-agent") {
      const auto text = takeValue();
      // "--user-agent=" gives an empty text and is accepted. Only a missing value is refused.
      if (!text) return needs("a text (empty for none)");
      options.userAgent = *text;
    } else if (name == "--referer") {
      const auto text = takeValue();
      // Any non-empty text is kept as it is. "none" and "auto" are not told apart from a URL here.
      if (!text || text->empty()) return needs("none, auto or a URL");
      options.referer = *text;
    } else if (name == "--cookies" || name == "--no-cookies") {
      // Both spellings share one branch. The last one given on the command line wins.
      options.cookies = name == "--cookies";
    } else if (name == "--http1.0") {
      options.http10 = true;
    } else if (name == "--print-settings") {
      options.printSettings = true;
    } else if (name == "--cacert") {
      const auto text = takeValue();
      if (!text || text->empty()) return needs("a PEM file of certificate authorities");
      options.caBundle = *text;
    } else if (name == "--dir" || name == "--list" || name == "--config" || name == "--password-file") {
      const auto text = takeValue();
      // All four options need a non-empty value. The conditional expression chooses which optional
      // receives the text.
      if (!text || text->empty()) return needs("a file or folder name");
      (name == "--dir" ? options.directory : name == "--list" ? options.listFile
                                           : name == "--config" ? options.configFile
                                                                : options.passwordFile) = *text;
    } else if (name == "--types") {
      const auto text = takeValue();
      // Refused when splitting leaves no type at all, as with "," or an empty value. The text is
      // then split a second time to store the result.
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
      // 0 is accepted here, and the cap is 2 to the 40th power.
      const auto number = WholeNumber(takeValue(), 0, std::int64_t{1} << 40);
      if (!number) return needs("a whole number of URLs");
      options.maxExpand = *number;
    } else if (name == "--summary") {
      // A missing value and any word other than "json" are both errors, so json is the only
      // summary format.
      if (takeValue() != "json") return needs("json");
      options.jsonSummary = true;
    } else if (name == "--no-log") {
      options.noLog = true;
    } else if (argument.rfind("-", 0) == 0 && argument != "-") {
      return UsageError{"unknown option " + argument};
    } else {
      // URLs are kept in order and are not checked here.
      options.urls.push_back(argument);
    }
  }
  return options;
}
