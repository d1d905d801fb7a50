// quarrow-batch as a script would run it: real downloads from nginx, its
// exit statuses, lists, configuration files, credentials and Ctrl+C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "TestServers.h"
#include "settings/SettingsCipher.h"

namespace fs = std::filesystem;

namespace {

// The exit status that WaitForExit reports (-1 until set) and all the text the program wrote to
// standard error. The summary, the help and the settings printout are all read from this text.
struct Outcome {
  int status = -1;
  std::string errors;
};

// One web server serves the whole suite. Each test object gets fresh home and downloads folders,
// so no stored settings, logs or downloaded files carry over from one test to the next.
class BatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // TLS is on, so tests can use both the plain Url and the SecureUrl of the same server.
    web = new TestServers::Nginx(TestServers::Nginx::Tls::On);
    // One page links one.zip and two.rar and shows pic.gif, which PageModes uses to tell the links
    // mode from the images mode.
    TestServers::WriteFile(web->DocumentRoot() + "/site/page.html",
                           "<a href=\"one.zip\">1</a><a href=\"two.rar\">2</a><img src=\"pic.gif\">");
    for (const char* name : {"/site/one.zip", "/site/two.rar", "/site/pic.gif"})
      TestServers::WriteFile(web->DocumentRoot() + name, name);
    // 2 << 20 is 2 MiB; InterruptStopsTheRun checks its partial file against the same bound.
    TestServers::WriteFile(web->DocumentRoot() + "/files/slow.bin", std::string(2 << 20, 's'));
  }
  static void TearDownTestSuite() {
    delete web;
    web = nullptr;
  }

  // Runs quarrow-batch with a private store and program folder; `input`
  // becomes its standard input (never a terminal here).
  Outcome Run(std::vector<std::string> arguments, const std::string& input = "",
              const std::function<void(pid_t)>& whileRunning = {}) {
    // QUARROW_BATCH supplies the program path, which goes in front as argv[0].
    std::vector<std::string> argv{QUARROW_BATCH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, input, whileRunning);
  }
  // Any command, with the same private store and program folder.
  Outcome RunCommand(const std::vector<std::string>& argv, const std::string& input = "",
                     const std::function<void(pid_t)>& whileRunning = {}) {
    // Standard error goes to a file in home and is read back only after the child exits, so the
    // whole output is there.
    const std::string errorsFile = home.Path() + "/stderr.txt";
    const std::string inputFile = home.Path() + "/stdin.txt";
    // The input file is written on every run, empty by default, so standard input is a regular
    // file and never a terminal.
    TestServers::WriteFile(inputFile, input);
    // The config store and the program folder both point into home.
    // ListedFilesArriveAndTheStoreIsNeverWritten relies on this to see whether the store was
    // written.
    const pid_t child = TestServers::StartProgram(
        argv, {{"XDG_CONFIG_HOME", home.Path() + "/config"}, {"QUARROW_PROGRAM_DIR", home.Path() + "/program"}},
        inputFile, errorsFile);
    // Runs after the child has started and before the wait; the signal tests use it to time their
    // kill.
    if (whileRunning) whileRunning(child);
    // Signal tests expect 128 plus the signal number here, for example 137 after SIGKILL.
    const int status = TestServers::WaitForExit(child);
    std::ifstream errors(errorsFile);
    std::stringstream text;
    text << errors.rdbuf();
    return {status, text.str()};
  }

  void SetUp() override {
    // Only the program folder is created in advance; the config folder is left absent so a write
    // to the store would show.
    fs::create_directories(home.Path() + "/program");
    dir = downloads.Path();
  }
  fs::path hostDir() { return fs::path(dir) / ("127.0.0.1_" + std::to_string(web->Port())); }

  static TestServers::Nginx* web;
  TestServers::TempDir home, downloads;
  std::string dir;
};
// Defined out of class because it is a static member; it is null outside the suite.
TestServers::Nginx* BatchTest::web = nullptr;

TEST_F(BatchTest, ListedFilesArriveAndTheStoreIsNeverWritten) {
  const Outcome outcome = Run({"--dir", dir, "--if-exists", "overwrite", web->Url("/files/a.txt"), web->Url("/files/page.html")});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(fs::exists(hostDir() / "files/a.txt"));
  EXPECT_TRUE(fs::exists(hostDir() / "files/page.html"));
  // SetUp never creates the config folder, so its existence after the run would mean the program
  // wrote the store.
  EXPECT_FALSE(fs::exists(home.Path() + "/config")) << "the CLI reads the store and never writes it";
  int logs = 0;
  // rfind(prefix, 0) == 0 is a prefix test, so only names beginning with "log_" are counted.
  for (const auto& entry : fs::directory_iterator(home.Path() + "/program")) logs += entry.path().filename().string().rfind("log_", 0) == 0;
  EXPECT_EQ(logs, 1) << "the same activity log as the program";
}

TEST_F(BatchTest, HttpsOnlyWhenAskedForAndWithVerifiedCertificates) {
  const std::string url = web->SecureUrl("/files/a.txt");
  // Without --https an https URL is a usage error (status 2), and the message carries the hint.
  const Outcome off = Run({"--dir", dir, url});
  EXPECT_EQ(off.status, 2);
  EXPECT_NE(off.errors.find("not a valid absolute http:// URL: " + url + " (give --https"), std::string::npos)
      << off.errors;
  // A redirect there is refused with the same hint.
  const Outcome redirected = Run({"--dir", dir, "--redirects", "5", "--if-exists", "overwrite", web->Url("/to-secure")});
  EXPECT_EQ(redirected.status, 1);
  EXPECT_NE(redirected.errors.find("redirect to https:// refused: secure connections are off (give --https"),
            std::string::npos)
      << redirected.errors;

  // --https alone still verifies the server certificate, and the test CA is unknown until --cacert
  // names it.
  const Outcome untrusted = Run({"--dir", dir, "--https", "--if-exists", "overwrite", url});
  EXPECT_EQ(untrusted.status, 1);
  EXPECT_NE(untrusted.errors.find("secure connection failed: certificate of an unknown issuer"), std::string::npos)
      << untrusted.errors;

  const Outcome trusted = Run({"--dir", dir, "--https", "--cacert", web->CaFile(), "--if-exists", "overwrite", url});
  EXPECT_EQ(trusted.status, 0) << trusted.errors;
  // The secure server has its own port, so its files land in a folder other than hostDir().
  EXPECT_EQ(TestServers::ReadFile(dir + "/127.0.0.1_" + std::to_string(web->SecurePort()) + "/files/a.txt"),
            "hello from a\n");

  // An unreadable CA bundle is a usage error, found before any download starts.
  const Outcome unreadable = Run({"--dir", dir, "--https", "--cacert", dir + "/none.pem", url});
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_NE(unreadable.errors.find("cannot read the CA bundle " + dir + "/none.pem"), std::string::npos);
}

TEST_F(BatchTest, ParallelDownloadsWithTheSameRules) {
  // {1-9} expands to nine URLs. With four at a time, nine arrive and the 404 fails, which makes
  // the status 1.
  const Outcome outcome = Run({"--dir", dir, "--if-exists", "skip", "--parallel", "4", "--summary", "json",
                               web->Url("/files/a.txt?{1-9}"), web->Url("/status/404")});
  EXPECT_EQ(outcome.status, 1) << outcome.errors;
  EXPECT_NE(outcome.errors.find("{\"arrived\":9,\"skipped\":0,\"failed\":1,"), std::string::npos) << outcome.errors;
  EXPECT_NE(outcome.errors.find("failed (404): " + web->Url("/status/404")), std::string::npos);
  // The query becomes part of the name: "a.txt?9" is saved as "a.txt_9".
  EXPECT_EQ(TestServers::ReadFile((hostDir() / "files/a.txt_9").string()), "hello from a\n");
  // A zero, a value above 100 and a word are each refused as usage errors.
  for (const char* wrong : {"0", "101", "four"}) EXPECT_EQ(Run({"--parallel", wrong, web->Url("/files/a.txt")}).status, 2);
}

// Every connection option overrides the stored setting for the run, as
// nginx's log or the outcome shows.
TEST_F(BatchTest, EveryOptionTakesEffect) {
  // 300 KiB for the rate test below.
  TestServers::WriteFile(web->DocumentRoot() + "/files/rate.bin", std::string(300 * 1024, 'r'));
  const std::string a = web->Url("/files/a.txt");
  struct Case {
    std::vector<std::string> options;
    std::string url;
    int status;
    std::string logged;  // in nginx's line for the request, when not empty
  };
  // logged is looked for in the server's log line for that request. The "auto" referer is expected
  // to be the URL's folder. The proxy case uses a free port that nothing listens on, so that run
  // fails with 1.
  const std::vector<Case> cases = {
      {{"--user-agent", "Q-Agent/9"}, a + "?ua", 0, "|ua=Q-Agent/9|"},
      {{"--referer", "http://ref.example/"}, a + "?ref", 0, "|ref=http://ref.example/|"},
      {{"--referer", "auto"}, a + "?auto", 0, "|ref=" + web->Url("/files/") + "|"},
      {{"--http1.0"}, a + "?old", 0, " HTTP/1.0|HTTP/1.0|"},
      {{"--redirects", "3"}, web->Url("/redirect?followed"), 0, ""},
      {{"--no-redirects"}, web->Url("/redirect?refused"), 1, ""},
      {{"--proxy", "127.0.0.1:" + std::to_string(TestServers::FreePort())}, a + "?deadproxy", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    std::vector<std::string> arguments = {"--dir", dir, "--no-log", "--if-exists", "overwrite"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(c.url);
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.errors;
    if (!c.logged.empty()) {
      // Each case's query is unique, for example "?ua", so it identifies the one log line that
      // belongs to the case.
      const std::string query = c.url.substr(c.url.find('?'));
      const std::string log = web->AccessLogWith(query + " ");
      const std::size_t line = log.find(query + " ");
      ASSERT_NE(line, std::string::npos);
      // rfind('\n', line) + 1 goes back to the start of that line. When the match is on the first
      // line, rfind gives npos, and npos + 1 wraps to 0.
      EXPECT_NE(log.substr(log.rfind('\n', line) + 1).find(c.logged), std::string::npos) << log;
    }
  }

  // The time-out and the rate limit: a silent server given up after a second,
  // 300 KiB at 200 KiB a second taking longer than one.
  TestServers::SilentServer silent;
  const auto start = std::chrono::steady_clock::now();
  // A one-second time-out against a server that never answers must be reported as "no data for
  // 1000 ms".
  const Outcome silentRun = Run({"--dir", dir, "--no-log", "--timeout", "1",
                                 "http://127.0.0.1:" + std::to_string(silent.Port()) + "/x"});
  EXPECT_EQ(silentRun.status, 1);
  EXPECT_NE(silentRun.errors.find("no data for 1000 ms"), std::string::npos) << silentRun.errors;
  const auto middle = std::chrono::steady_clock::now();
  EXPECT_EQ(Run({"--dir", dir, "--no-log", "--if-exists", "overwrite", "--limit-rate", "200k", web->Url("/files/rate.bin")}).status, 0);
  // The time-out run must end well within 5 s.
  EXPECT_LT(middle - start, std::chrono::seconds(5));
  // 300 KiB at 200 KiB/s needs about 1.5 s, so more than 1.2 s shows the limit held.
  EXPECT_GT(std::chrono::steady_clock::now() - middle, std::chrono::milliseconds(1200));

  // Retries, with the count in the summary.
  TestServers::ScriptedServer flaky;
  // --retry 2 allows up to two retries; the summary must report exactly one.
  const Outcome retried = Run({"--dir", dir, "--no-log", "--retry", "2", "--summary", "json", flaky.Url("/seq/cli?503,200")});
  EXPECT_EQ(retried.status, 0) << retried.errors;
  EXPECT_NE(retried.errors.find("\"retries\":1"), std::string::npos) << retried.errors;
}

// A file cut by the time-out is partial: exit 1, and the summary says so.
TEST_F(BatchTest, ATimedOutFileIsPartial) {
  TestServers::ScriptedServer stalling;
  // The transfer stops under the one-second time-out, so the file counts as partial.
  const Outcome outcome = Run({"--dir", dir, "--no-log", "--timeout", "1", "--summary", "json", stalling.Url("/stall/cli.bin")});
  EXPECT_EQ(outcome.status, 1) << outcome.errors;
  EXPECT_NE(outcome.errors.find("\"partial\":1"), std::string::npos) << outcome.errors;
  EXPECT_NE(outcome.errors.find("read time-out"), std::string::npos) << outcome.errors;
}

// A pipeline with no terminal and no stored settings works: the folder is
// made, and existing files are skipped rather than asked about.
TEST_F(BatchTest, APipelineWithoutATerminalOrStoredSettings) {
  const std::string folder = dir + "/new/folder";
  const std::string list = web->Url("/files/a.txt") + "\n";
  // "--list -" reads the list from standard input. The nested folder does not exist yet and must
  // be created.
  const Outcome first = Run({"--list", "-", "--dir", folder, "--no-log"}, list);
  EXPECT_EQ(first.status, 0) << first.errors;
  const fs::path landed = fs::path(folder) / ("127.0.0.1_" + std::to_string(web->Port())) / "files/a.txt";
  EXPECT_TRUE(fs::exists(landed));
  // The local copy is changed, so the second run can show it was skipped and not downloaded again.
  TestServers::WriteFile(landed.string(), "mine");
  const Outcome second = Run({"--list", "-", "--dir", folder, "--no-log"}, list);
  EXPECT_EQ(second.status, 0) << second.errors;
  EXPECT_EQ(TestServers::ReadFile(landed.string()), "mine") << "skipped, not overwritten";
  TestServers::WriteFile(dir + "/plainfile", "x");
  // A plain file given as --dir is a usage error.
  const Outcome notAFolder = Run({"--dir", dir + "/plainfile", "--no-log", web->Url("/files/a.txt")});
  EXPECT_EQ(notAFolder.status, 2);
  EXPECT_NE(notAFolder.errors.find("is not a folder"), std::string::npos) << notAFolder.errors;
}

TEST_F(BatchTest, PrintSettingsNamesWhereEachComesFrom) {
  const std::string job = home.Path() + "/job.hfs";
  // An INI-style job file with CRLF line ends; FileExistsAction=2 must print as "skip".
  TestServers::WriteFile(job, "[Main]\r\nUseProxy=1\r\nProxyServer=proxy.local\r\nProxyPort=3128\r\nFileExistsAction=2\r\n"
                              "EncryptSettings=0\r\nCipher=0\r\n[URLs]\r\nCount=0\r\n");
  const Outcome outcome = Run({"--print-settings", "--config", job, "--retry", "4", "--user-agent", "Q"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  // Each setting is tagged with where it came from: a command-line option, the job file, or the
  // store (here the default, since the store is empty).
  for (const char* line : {"proxy = proxy.local:3128  (job file)", "retry = 4  (option)", "user-agent = Q  (option)",
                           "max-expand = 5000  (stored)", "if-exists = skip  (job file)"})
    EXPECT_NE(outcome.errors.find(line), std::string::npos) << line << "\n" << outcome.errors;
  // Every malformed "--name=value" form, a value that overflows, and a proxy that carries
  // credentials must each give status 2 and a short message.
  for (const char* wrong : {"--retry=21", "--timeout=x", "--limit-rate=10", "--proxy=nohost", "--parallel=8x", "--max-expand=1e3",
                            "--cookies=no", "--https=off", "--proxy=user:secret@proxy:8080",
                            "--limit-rate=99999999999999999999999999999999999999"}) {
    const Outcome refused = Run({wrong, web->Url("/files/a.txt")});
    EXPECT_EQ(refused.status, 2) << wrong;
    EXPECT_TRUE(refused.errors.find("needs") != std::string::npos ||
                refused.errors.find("takes no value") != std::string::npos)
        << refused.errors;
    // The usage text must not be printed.
    EXPECT_EQ(refused.errors.find("usage:"), std::string::npos) << "one line and a hint, not the whole usage";
  }
}

// The man page and --help name the same options.
TEST_F(BatchTest, TheManPageNamesEveryOptionOfTheHelp) {
  const Outcome help = Run({"--help"});
  const std::string page = TestServers::ReadFile(QUARROW_SOURCE_DIR "/data/quarrow-batch.1");
  ASSERT_FALSE(page.empty());
  std::set<std::string> inHelp, inPage;
  // Each "--" in the help starts a name made of lowercase letters, digits, '-' and '.'. Trailing
  // dots are removed, so "--https." at the end of a sentence counts as "--https".
  for (std::size_t at = help.errors.find("--"); at != std::string::npos; at = help.errors.find("--", at + 2)) {
    // When the name runs to the end of the text, end is npos and substr takes the rest.
    const std::size_t end = help.errors.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.", at + 2);
    std::string name = help.errors.substr(at, end - at);
    while (!name.empty() && name.back() == '.') name.pop_back();
    // A bare "--" has size 2 and is skipped.
    if (name.size() > 2) inHelp.insert(name);
  }
  // The man page writes each hyphen as "\-", so "\-\-" starts an option name.
  for (std::size_t at = page.find("\\-\\-"); at != std::string::npos; at = page.find("\\-\\-", at + 4)) {
    std::string name = "--";
    for (std::size_t i = at + 4; i < page.size(); ++i) {
      // Each further "\-" adds one '-', and ++i steps over the second character of the pair.
      if (page.compare(i, 2, "\\-") == 0) {
        name += '-';
        ++i;
      } else if (std::isalnum(static_cast<unsigned char>(page[i])) || page[i] == '.') {
        name += page[i];
      } else {
        break;
      }
    }
    while (!name.empty() && name.back() == '.') name.pop_back();
    if (name.size() > 2) inPage.insert(name);
  }
  // Comparing the two sets catches an option missing from either side.
  EXPECT_EQ(inHelp, inPage);
}

// Ctrl+C at a question on the terminal ends the question and the run at once.
TEST_F(BatchTest, CtrlCAtTheQuestionEndsTheRun) {
  // An existing file makes the first URL raise the file-exists question.
  TestServers::WriteFile((hostDir() / "files/a.txt_ctrlc").string(), "old");
  const std::string command = std::string(QUARROW_BATCH) + " --no-log --dir " + dir + " --if-exists ask " +
                              web->Url("/files/a.txt?ctrlc") + " " + web->Url("/files/page.html?ctrlc");
  // The ^C reaches the terminal, and the input stays open for four more
  // seconds; inside the terminal a shell times the program.
  const std::string timed = "trap true INT; s=$(date +%s%N); " + command + "; r=$?; echo elapsed=$(( ($(date +%s%N) - s) / 1000000 )); exit $r";
  // The pipe waits one second, sends byte 003 (the terminal's interrupt character), then keeps the
  // input open four more seconds. script -qec runs the command on a pseudo-terminal and returns
  // its status.
  const std::string typing = "(sleep 1; printf '\\003'; sleep 4) | /usr/bin/script -qec '" + timed + "' /dev/null";
  const Outcome outcome = RunCommand({"/bin/sh", "-c", typing});
  // 130 is 128 + SIGINT.
  EXPECT_EQ(outcome.status, 130) << outcome.errors;
  const std::size_t elapsed = outcome.errors.find("elapsed=");
  ASSERT_NE(elapsed, std::string::npos) << outcome.errors;
  // One second before the ^C plus margin; ending only when the input closes would take more than 5
  // s.
  EXPECT_LT(std::stol(outcome.errors.substr(elapsed + 8)), 3500) << "the question ended at the ^C, not at the end of the input";
  // The existing file is untouched and the second URL is never fetched.
  EXPECT_EQ(TestServers::ReadFile((hostDir() / "files/a.txt_ctrlc").string()), "old");
  EXPECT_FALSE(fs::exists(hostDir() / "files/page.html_ctrlc"));
}

// On a terminal the progress line shows a rate only once it can mean
// something: a run of small files over in a moment shows none.
TEST_F(BatchTest, NoRateForAMoment) {
  // The run is done once serially and once three at a time; the progress text says "file" or
  // "files" depending on the width.
  for (const char* width : {"1", "3"}) {
    SCOPED_TRACE(width);
    const std::string command = std::string(QUARROW_BATCH) + " --no-log --dir " + dir + " --if-exists overwrite --parallel " +
                                width + " " + web->Url("/files/a.txt?{1-3}");
    const Outcome outcome = RunCommand({"/usr/bin/script", "-qec", command, "/dev/null"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_NE(outcome.errors.find(std::string(width) == "1" ? "file 3/3" : "files 3/3"), std::string::npos) << outcome.errors;
    // Three small files finish too quickly for a rate, so "B/s" must never appear.
    EXPECT_EQ(outcome.errors.find("B/s"), std::string::npos) << outcome.errors;
  }
}

// On a terminal (a pseudo-terminal from script(1)), Cancel at the
// file-exists question ends the run, and the run did not succeed.
TEST_F(BatchTest, CancelAtTheQuestionIsNoSuccess) {
  TestServers::WriteFile((hostDir() / "files/a.txt").string(), "old");
  const std::string command = std::string(QUARROW_BATCH) + " --no-log --dir " + dir + " --if-exists ask " +
                              web->Url("/files/a.txt") + " " + web->Url("/files/page.html");
  // "c" answers Cancel at the question on the pseudo-terminal.
  const Outcome outcome = RunCommand({"/usr/bin/script", "-qec", command, "/dev/null"}, "c\n");
  EXPECT_EQ(outcome.status, 1) << outcome.errors;
  EXPECT_NE(outcome.errors.find("already exists. Overwrite it?"), std::string::npos) << outcome.errors;
  EXPECT_EQ(TestServers::ReadFile((hostDir() / "files/a.txt").string()), "old");
  EXPECT_FALSE(fs::exists(hostDir() / "files/page.html")) << "nothing after the Cancel";
}

TEST_F(BatchTest, ExitStatusesAndClearMessages) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // An empty message always matches, because find("") returns 0, so those cases check the status
  // only.
  const Case cases[] = {
      {{"--dir", dir, "--if-exists", "skip", web->Url("/status/404")}, 1, ""},
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"--dir", dir, "--if-exists", "skip", "https://127.0.0.1/x"}, 2, "not a valid absolute http:// URL"},
      {{"--dir", dir + "/in-the-way", "--if-exists", "skip", web->Url("/files/a.txt")}, 2, "is not a folder"},
      {{"--dir", dir, "--list", dir + "/no-such-list"}, 2, "cannot read the list file"},
      {{"--dir", dir, "http://host/" + std::string(9000, 'a')}, 2, "a URL longer than 8192 bytes"},
      {{"--dir", dir, "--config", dir + "/no-such.hfs"}, 2, "cannot read the configuration file"},
      {{"--dir", dir, web->Url("/files/a.txt")}, 0, ""},  // the stored "ask" skips without a terminal
      {{"--dir", dir, "--if-exists", "ask", web->Url("/files/a.txt")}, 2, "needs a terminal"},
      {{"--mode", "sideways"}, 2, "--mode needs"},
  };
  // The file must be in place before the loop runs the "is not a folder" case.
  TestServers::WriteFile(dir + "/in-the-way", "a file");
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.errors;
    EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
  }
}

TEST_F(BatchTest, JsonSummaryCountsWhatReallyHappened) {
  // The existing page makes the second URL a skip.
  TestServers::WriteFile((hostDir() / "files/page.html").string(), "kept");
  const Outcome outcome = Run({"--dir", dir, "--if-exists", "skip", "--summary", "json", web->Url("/files/a.txt"),
                               web->Url("/files/page.html"), web->Url("/status/404")});
  EXPECT_EQ(outcome.status, 1) << outcome.errors;
  // 13 bytes is the length of "hello from a\n", the one file that arrived.
  EXPECT_NE(outcome.errors.find("{\"arrived\":1,\"skipped\":1,\"failed\":1,\"partial\":0,\"failed_rows\":0,"
                                "\"removed_rows\":0,\"bytes\":13,\"seconds\":"),
            std::string::npos)
      << outcome.errors;
  EXPECT_NE(outcome.errors.find("\"stopped\":false}"), std::string::npos) << outcome.errors;
  EXPECT_NE(outcome.errors.find("failed (404): " + web->Url("/status/404")), std::string::npos) << outcome.errors;
  // "yaml" is not a summary format, so it is a usage error.
  EXPECT_EQ(Run({"--summary", "yaml"}).status, 2);
}

// Every failure gets a line with its reason, on a terminal and off it, and
// nothing a server sent reaches the terminal's control channel.
TEST_F(BatchTest, FailuresAreExplainedAndServerTextIsMadeVisible) {
  // /escape sends a content type that contains an escape byte; the page mode makes the program
  // check that type.
  const std::vector<std::string> arguments = {"--dir", dir, "--if-exists", "overwrite", "--mode", "links", "--all-types",
                                              web->Url("/escape"), web->Url("/status/404"),
                                              "http://nonexistent.invalid/page.html"};
  const Outcome off = Run(arguments);
  EXPECT_EQ(off.status, 1);
  // The escape byte is shown as the text "\x1b".
  for (const std::string& expected :
       {"failed: " + web->Url("/escape") + ": not an HTML page: text/x\\x1b[2J", "failed: " + web->Url("/status/404") + ": HTTP status 404",
        std::string("failed: http://nonexistent.invalid/page.html: Could not resolve host")})
    EXPECT_NE(off.errors.find(expected), std::string::npos) << expected << "\n" << off.errors;
  // Not one raw escape byte may reach standard error.
  EXPECT_EQ(off.errors.find('\x1b'), std::string::npos) << "no escape byte in the output";

  // On a terminal (script gives the program a pty), the table at the end too.
  std::string command = std::string("'") + QUARROW_BATCH + "' ";
  for (const std::string& word : arguments) command += "'" + word + "' ";
  const Outcome on = RunCommand({"/usr/bin/script", "-qec", command, "/dev/null"});
  EXPECT_NE(on.errors.find("Error: Wrong content type: text/x\\x1b[2J"), std::string::npos) << on.errors;
  // The raw clear-screen sequence never appears, not even in the final table.
  EXPECT_EQ(on.errors.find("\x1b[2J"), std::string::npos) << "the screen is never cleared";
}

TEST_F(BatchTest, ListFromStandardInputWithTheListRules) {
  const std::string list = "; a comment\n// another\n\n" + web->Url("/files/a.txt") + "\n host/with space\n" +
                           web->Url("/files/") + std::string(9000, 'x') + "\r\n" + web->Url("/files/a") +
                           std::string("\0.txt", 5) + "\r" + web->Url("/files/page.html") + "\n; " +
                           std::string(9000, 'c') + "\n";
  // Refused lines are reported but do not stop the list, so the status stays 0.
  const Outcome outcome = Run({"--dir", dir, "--if-exists", "overwrite", "--list", "-"}, list);
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_NE(outcome.errors.find("standard input:5: not a valid absolute http:// URL"), std::string::npos) << outcome.errors;
  // A line past the bound, and one holding a NUL, are refused by number; the list goes on.
  EXPECT_NE(outcome.errors.find("standard input:6: longer than 8192 bytes, skipped"), std::string::npos) << outcome.errors;
  EXPECT_NE(outcome.errors.find("standard input:7: not a valid absolute http:// URL, skipped: " + web->Url("/files/a") + "\\x00.txt"),
            std::string::npos)
      << outcome.errors;
  EXPECT_TRUE(fs::exists(hostDir() / "files/page.html"));
  EXPECT_EQ(outcome.errors.find("standard input:9:"), std::string::npos) << "a long comment is a comment";

  // An endless list is read only so far, and never held.
  const Outcome endless = Run({"--dir", dir, "--list", "/dev/zero"});
  EXPECT_EQ(endless.status, 2);
  EXPECT_NE(endless.errors.find("/dev/zero: the list goes on past 256 MiB; the rest of it was not read"), std::string::npos)
      << endless.errors;
}

TEST_F(BatchTest, PageModes) {
  // Links mode with type zip takes only one.zip from the page.
  Outcome outcome = Run({"--dir", dir, "--if-exists", "overwrite", "--mode", "links", "--types", "zip", web->Url("/site/page.html")});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(fs::exists(hostDir() / "site/one.zip"));
  EXPECT_FALSE(fs::exists(hostDir() / "site/two.rar"));
  // Images mode takes the img source.
  outcome = Run({"--dir", dir, "--if-exists", "overwrite", "--mode", "images", "--no-log", web->Url("/site/page.html")});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(fs::exists(hostDir() / "site/pic.gif"));
  outcome = Run({"--dir", dir, "--if-exists", "overwrite", "--mode", "links", web->Url("/files/a.txt")});
  // Links mode on a file that is not an HTML page fails with 1.
  EXPECT_EQ(outcome.status, 1) << "a page of the wrong type is a failure";
}

TEST_F(BatchTest, ModernPagesReadSrcsetAndDecodeNames) {
  // srcset offers 1x and 2x images, and the link's name is percent-encoded.
  TestServers::WriteFile(web->DocumentRoot() + "/modern/page.html",
                         "<img srcset=\"small.gif 1x, big.gif 2x\" src=\"plain.gif\"><a href=\"Beta%20Copy.zip\">b</a>");
  for (const char* file : {"small.gif", "big.gif", "plain.gif", "Beta Copy.zip"})
    TestServers::WriteFile(web->DocumentRoot() + "/modern/" + file, file);
  Outcome outcome = Run({"--dir", dir, "--no-log", "--modern-pages", "--mode", "images", web->Url("/modern/page.html")});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(fs::exists(hostDir() / "modern/plain.gif"));
  EXPECT_TRUE(fs::exists(hostDir() / "modern/big.gif"));
  // Of the srcset entries only the 2x image is taken, besides the plain src.
  EXPECT_FALSE(fs::exists(hostDir() / "modern/small.gif"));
  outcome = Run({"--dir", dir, "--no-log", "--modern-pages", "--mode", "links", "--types", ".zip", web->Url("/modern/page.html")});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  // "%20" is decoded to a space in the saved name.
  EXPECT_TRUE(fs::exists(hostDir() / "modern/Beta Copy.zip"));
  outcome = Run({"--print-settings", "--modern-pages"});
  EXPECT_NE(outcome.errors.find("modern-pages = on  (option)"), std::string::npos) << outcome.errors;
}

TEST_F(BatchTest, ConfigurationFilesPlainAndEncrypted) {
  const std::string plain = home.Path() + "/job.hfs";
  TestServers::WriteFile(plain, "[Main]\r\nFileExistsAction=0\r\n[URLS]\r\nUrl0=" + web->Url("/files/a.txt") + "\r\n");
  Outcome outcome = Run({"--dir", dir, "--config", plain});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(fs::exists(hostDir() / "files/a.txt"));

  const std::string encrypted = home.Path() + "/job.hfe";
  // The encrypted copy of the same job needs "job-password".
  ASSERT_TRUE(SettingsCipher::EncryptSettingsFile(plain, encrypted, "job-password"));
  TestServers::WriteFile(home.Path() + "/pw", "job-password\n");
  TestServers::WriteFile(home.Path() + "/bad", "wrong\n");
  // The password file ends in a newline; this run succeeding shows the newline is not taken as
  // part of the password.
  outcome = Run({"--dir", dir, "--config", encrypted, "--password-file", home.Path() + "/pw"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  outcome = Run({"--dir", dir, "--config", encrypted, "--password-file", home.Path() + "/bad"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.errors.find("failed to decrypt"), std::string::npos);
  // Without --password-file there is no terminal to ask on, so the run ends with 2 and names the
  // option.
  outcome = Run({"--dir", dir, "--config", encrypted});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.errors.find("--password-file"), std::string::npos) << "never waits for a password it cannot get";
}

TEST_F(BatchTest, CredentialsWithoutATerminalFailAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  // A protected file with no credentials and no terminal must fail within 5 s instead of waiting
  // for a login.
  const Outcome outcome = Run({"--dir", dir, "--if-exists", "overwrite", web->Url("/auth/secret.txt")});
  EXPECT_EQ(outcome.status, 1) << outcome.errors;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const std::string withLogin = "http://" + std::string(TestServers::Nginx::kUser) + ":" + TestServers::Nginx::kPassword +
                                "@127.0.0.1:" + std::to_string(web->Port()) + "/auth/secret.txt";
  EXPECT_EQ(Run({"--dir", dir, "--if-exists", "overwrite", withLogin}).status, 0);
  // The failing URL carries the password, and the message must show it as "****".
  const Outcome failing = Run({"--dir", dir, "--if-exists", "overwrite", withLogin + ".missing"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.errors.find(TestServers::Nginx::kPassword), std::string::npos) << "no password on the screen";
  EXPECT_NE(failing.errors.find(":****@"), std::string::npos) << failing.errors;
}

TEST_F(BatchTest, InterruptStopsTheRun) {
  // Ctrl+C, SIGTERM and SIGHUP each stop the run as Stop does, with 128 and the signal.
  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(signal);
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = Run({"--dir", dir, "--if-exists", "overwrite", web->Url("/slow/slow.bin"), web->Url("/files/a.txt")}, "",
                                [signal = signal](pid_t child) {
                                  // 600 ms is long enough for the slow download to be under way.
                                  std::this_thread::sleep_for(std::chrono::milliseconds(600));
                                  ::kill(child, signal);
                                });
    EXPECT_EQ(outcome.status, status) << outcome.errors;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The final name never appears; the .part file stays, shorter than the 2 MiB body, and the
    // second URL never starts.
    EXPECT_FALSE(fs::exists(hostDir() / "slow/slow.bin"));
    EXPECT_LT(fs::file_size(hostDir() / "slow/slow.bin.part"), std::uintmax_t{2} << 20) << "the partial file stays";
    EXPECT_FALSE(fs::exists(hostDir() / "files/a.txt"));
  }
}

// Runs killed midway (kill -9 of four at once, again and again) and one
// clean run after them: every file whole, and no temporary or partial file left.
TEST_F(BatchTest, KilledRunsLeaveNothingThatLasts) {
  // Holds the options as well as the four URLs.
  std::vector<std::string> urls{"--dir", dir, "--no-log", "--if-exists", "overwrite", "--parallel", "4"};
  std::vector<std::string> bodies;
  for (int n = 0; n < 4; ++n) {
    std::string body(std::size_t{1} << 20, '\0');
    // Values run from 0 to 250 and differ per n, so any shifted, swapped or cut byte fails the
    // comparison.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * (n + 3) + i / 4099) % 251);
    TestServers::WriteFile(web->DocumentRoot() + "/files/killed" + std::to_string(n) + ".bin", body);
    bodies.push_back(body);
    // The bodies are written under /files but fetched through /paced, and they land in the "paced"
    // folder.
    urls.push_back(web->Url("/paced/killed" + std::to_string(n) + ".bin"));
  }
  const auto leftovers = [&] {
    std::vector<std::string> names;
    // Names containing ":quarrow" or ending in ".part" count as left over.
    if (fs::exists(hostDir() / "paced"))
      for (const auto& entry : fs::directory_iterator(hostDir() / "paced"))
        if (entry.path().filename().string().find(":quarrow") != std::string::npos ||
            entry.path().extension() == ".part")
          names.push_back(entry.path().filename().string());
    return names;
  };
  for (int round = 0; round < 3; ++round) {
    const Outcome killed = Run(urls, "", [round](pid_t child) {
      // The kills come at 400, 550 and 700 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(400 + 150 * round));
      ::kill(child, SIGKILL);
    });
    // 128 + SIGKILL is 137.
    EXPECT_EQ(killed.status, 128 + SIGKILL);
  }
  // If the kills left nothing behind, the clean run would have nothing to prove.
  EXPECT_FALSE(leftovers().empty()) << "the kills left something to clean up";
  const Outcome clean = Run(urls);
  EXPECT_EQ(clean.status, 0) << clean.errors;
  for (int n = 0; n < 4; ++n)
    EXPECT_TRUE(TestServers::ReadFile((hostDir() / ("paced/killed" + std::to_string(n) + ".bin")).string()) == bodies[n]) << n;
  // The clean run must leave no leftover at all.
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A second Ctrl+C ends the program at once, and takes its temporary files with it.
TEST_F(BatchTest, ASecondInterruptRemovesTheTemporaryFiles) {
  const Outcome outcome = Run({"--dir", dir, "--no-log", "--if-exists", "overwrite", "--parallel", "2",
                               web->Url("/slow/slow.bin"), web->Url("/paced/slow.bin")},
                              "", [](pid_t child) {
                                // SIGTERM follows SIGINT at once, so it is a second interrupt, and
                                // the status is that of SIGTERM.
                                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                                ::kill(child, SIGINT);
                                ::kill(child, SIGTERM);
                              });
  EXPECT_EQ(outcome.status, 128 + SIGTERM) << outcome.errors;
  // directory_iterator throws if a folder is missing, so both folders must exist and be empty.
  for (const char* folder : {"slow", "paced"})
    for (const auto& entry : fs::directory_iterator(hostDir() / folder))
      ADD_FAILURE() << "left behind: " << entry.path();
}

// A job file whose URLs are all refused has nothing to do: a usage error, as the same URLs given as arguments.
TEST_F(BatchTest, AJobWhoseRowsAreAllRefused) {
  const std::string job = home.Path() + "/refused.hfs";
  // Both rows are refused: one is https without --https and one is ftp.
  TestServers::WriteFile(job, "[Main]\r\nEncryptSettings=0\r\nCipher=0\r\n[URLs]\r\nCount=2\r\n"
                              "URL0=https://127.0.0.1/x\r\nURL1=ftp://127.0.0.1/y\r\n");
  const Outcome outcome = Run({"--dir", dir, "--no-log", "--config", job});
  EXPECT_EQ(outcome.status, 2) << outcome.errors;
  EXPECT_NE(outcome.errors.find("every URL was refused"), std::string::npos) << outcome.errors;
}

}  // namespace
