/*
 * Starts, watches and stops real processes for tests, and builds what they need: temporary
 * folders, mounts, an openssl certificate authority with three server certificates, an nginx with
 * many fixed locations, a tinyproxy, a socket that never answers and a Python scripted server.
 * Each server is started through StartOnFreePort, which picks a loopback port, forks the command
 * through StartProgram with its output sent to a log file, and waits until the port accepts
 * connections, trying up to five ports if the process dies. Stop ends a process with SIGTERM and
 * falls back to SIGKILL. Every server object owns its process and a TempDir root, and its
 * destructor stops the process before the folder is removed.
 */
#include "TestServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace TestServers {

namespace {

// No added environment and stdin from /dev/null; stdout and stderr go to the log file.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& logFile) {
  return StartProgram(argv, {}, "", logFile);
}

// A single connection attempt to the loopback port; true only if it is accepted.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// With WNOHANG, waitpid returns 0 while the child still runs; once the child has exited, this same
// call reaps it, so a later wait for that pid finds no child.
bool Running(pid_t process) {
  int status = 0;
  return ::waitpid(process, &status, WNOHANG) == 0;
}

// Up to 200 tries 25 ms apart, about five seconds, giving up early once the process has exited.
bool WaitUntilListening(int port, pid_t process) {
  for (int i = 0; i < 200; ++i) {
    if (Accepts(port)) return true;
    if (!Running(process)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

std::string ReadLog(const std::string& logFile) {
  std::ifstream log(logFile);
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

// A pid of 0 or less is ignored, since kill with 0 or -1 would signal the whole process group or
// every process.
void Stop(pid_t process) {
  if (process <= 0) return;
  ::kill(process, SIGTERM);
  int status = 0;
  // About one second for a clean exit, then SIGKILL and a blocking wait, so no zombie is left
  // either way.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(process, &status, WNOHANG) == process) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(process, SIGKILL);
  ::waitpid(process, &status, 0);
}

// Starts a server on a free port. Another process may take the port between
// the choice and the start; then the server dies at once (while someone
// else's answers on that port) and another port is tried.
pid_t StartOnFreePort(const std::string& what, const std::function<std::vector<std::string>(int)>& prepare,
                      const std::string& logFile, int& port) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = FreePort();
    const pid_t process = Spawn(prepare(port), logFile);
    const bool listening = WaitUntilListening(port, process);
    // A short pause after the port answers, so a server that started and then died, while another
    // process answers on its port, has exited by the time Running looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (listening && Running(process)) return process;
    Stop(process);
  }
  // After five failed attempts the error carries the log, which holds the output of the last
  // attempt since StartProgram truncates it each time.
  throw std::runtime_error(what + " did not start: " + ReadLog(logFile));
}

// Repeats the piece until there are at least the wanted bytes, then cuts to exactly that many:
// "ab" for 5 bytes gives "ababa".
std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  text.resize(bytes);
  return text;
}

}  // namespace

// mkdtemp replaces the six X characters in place and creates a folder open to its owner only, so
// the pattern string becomes the folder's path.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "quarrow-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  Dir = pattern;
}

// The error_code form of remove_all keeps the destructor from throwing.
TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(Dir, error);
}

// The type also serves as the mount source; Done records success so the destructor unmounts only
// what was mounted, and empty options are passed as null.
Mount::Mount(const std::string& folder, const std::string& type, const std::string& options) : Folder(folder) {
  fs::create_directories(folder);
  Done = ::mount(type.c_str(), folder.c_str(), type.c_str(), 0, options.empty() ? nullptr : options.c_str()) == 0;
}

Mount::~Mount() {
  // A lazy unmount detaches the folder even while something still uses it.
  if (Done) ::umount2(Folder.c_str(), MNT_DETACH);
}

// Forks and returns the child's pid at once without waiting. In the child, the environment is
// added to what the parent had, stdin comes from inputFile or /dev/null, and stdout and stderr
// both go to outputFile, truncated and created with mode 0600. execv does not search PATH, so
// argv[0] must be a full path; it is also the program's own name.
pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& environment, const std::string& inputFile,
                   const std::string& outputFile) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    const int in = ::open(inputFile.empty() ? "/dev/null" : inputFile.c_str(), O_RDONLY);
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in >= 0) ::dup2(in, 0);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // Reached only when execv fails; _Exit leaves without running the parent's exit handlers or
    // flushing its buffers in the child, and 127 is what WaitForExit then returns.
    std::_Exit(127);
  }
  return child;
}

int WaitForExit(pid_t process) {
  int status = 0;
  ::waitpid(process, &status, 0);
  // An exit code as it is, or 128 plus the signal for a killed process, as shells report it:
  // SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Binding to port 0 lets the kernel pick a free loopback port, read back with getsockname; the
// socket is then closed, so the port is only known to have been free at that moment.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

void WriteFile(const std::string& path, const std::string& content) {
  // Missing parent folders are created; the content is written as raw bytes.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Paths relative to the root, regular files only, sorted; a root that does not exist gives an
// empty list.
std::vector<std::string> FilesBelow(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

// Runs a command to its end; throws with its output when it fails.
void RunOrThrow(const std::vector<std::string>& argv, const std::string& logFile) {
  // The error message uses argv[0] and argv[1], so every command here has at least two words.
  const int status = WaitForExit(StartProgram(argv, {}, "", logFile));
  if (status != 0) throw std::runtime_error(argv[0] + " " + argv[1] + " failed: " + ReadLog(logFile));
}

}  // namespace

// Sets up an openssl ca database (an empty index, serial 1000, a config whose policy asks only for
// a common name), makes a self-signed P-256 CA valid for 3650 days, then issues three server
// certificates signed by it.
Certificates::Certificates(const std::string& folder) : Dir(folder) {
  fs::create_directories(Dir + "/issued");
  WriteFile(Dir + "/index.txt", "");
  WriteFile(Dir + "/serial", "1000\n");
  WriteFile(Dir + "/ca.cnf",
            "[ ca ]\ndefault_ca = test\n"
            "[ test ]\ndatabase = " + Dir + "/index.txt\nnew_certs_dir = " + Dir + "/issued\n"
            "certificate = " + Dir + "/ca.pem\nprivate_key = " + Dir + "/ca.key\nserial = " + Dir + "/serial\n"
            "default_md = sha256\npolicy = any\nunique_subject = no\n"
            "[ any ]\ncommonName = supplied\n");
  RunOrThrow({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", KeyFile("ca"), "-out", CaFile(), "-days", "3650", "-subj", "/CN=Quarrow Test CA", "-addext",
              "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
             Dir + "/openssl.out");
  // Valid for a year, for 127.0.0.1.
  Issue("good", "127.0.0.1", {"-days", "365"});
  // Its whole validity lies in the past, so it has expired.
  Issue("expired", "127.0.0.1", {"-startdate", "20200101000000Z", "-enddate", "20200201000000Z"});
  // Valid in time but issued for another host name.
  Issue("wronghost", "other.example", {"-days", "365"});
}

void Certificates::Issue(const std::string& name, const std::string& host, const std::vector<std::string>& validity) {
  // A host of digits and dots only is an address: it gets an IP entry plus DNS:localhost, and any
  // other host gets a DNS entry.
  const bool ip = host.find_first_not_of("0123456789.") == std::string::npos;
  WriteFile(Dir + "/" + name + ".ext", "basicConstraints = CA:FALSE\nextendedKeyUsage = serverAuth\nsubjectAltName = " +
                                           (ip ? "IP:" + host + ", DNS:localhost" : "DNS:" + host) + "\n");
  RunOrThrow({"/usr/bin/openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", KeyFile(name), "-out", Dir + "/" + name + ".csr", "-subj", "/CN=" + host},
             Dir + "/openssl.out");
  // The CA signs the request with the extensions file; the validity options are added last.
  std::vector<std::string> sign = {"/usr/bin/openssl", "ca", "-batch", "-notext", "-config", Dir + "/ca.cnf",
                                   "-in", Dir + "/" + name + ".csr", "-out", CertFile(name),
                                   "-extfile", Dir + "/" + name + ".ext"};
  sign.insert(sign.end(), validity.begin(), validity.end());
  RunOrThrow(sign, Dir + "/openssl.out");
}

Nginx::Nginx(Tls tls) {
  const std::string dir = Root.Path();
  const std::string www = DocumentRoot();
  const bool secure = tls == Tls::On;
  // A temporary object whose constructor writes the CA and the three certificates under pki; the
  // files stay after it is gone.
  if (secure) Certificates pki(dir + "/pki");
  WriteFile(www + "/files/a.txt", "hello from a\n");
  // 3,276,800 bytes, cut from a 16-byte pattern repeated.
  WriteFile(www + "/files/big.bin", Repeat("0123456789abcdef", 200 * 1024 * 16));
  WriteFile(www + "/files/page.html", "<html><a href=\"a.txt\">a</a></html>\n");
  WriteFile(www + "/auth/secret.txt", "the secret\n");
  // Two users with plain-text passwords in nginx's {PLAIN} scheme.
  WriteFile(dir + "/htpasswd", std::string(kUser) + ":{PLAIN}" + kPassword + "\n" + kDottedUser + ":{PLAIN}" +
                                  kDottedPassword + "\n");

  // Run once for each attempt, it writes a new config for the port being tried.
  const auto prepare = [&](int port) -> std::vector<std::string> {
    // New secure ports on every attempt, four of them; all zero when TLS is off.
    for (int& securePort : SecurePorts) securePort = secure ? FreePort() : 0;
    const std::string plainHost = "127.0.0.1:" + std::to_string(port);
    // Redirects to https point at the first secure server, the one with the good certificate.
    const std::string secureHost = "127.0.0.1:" + std::to_string(SecurePorts[0]);
    // What every server serves, on http and on https alike.
    const std::string locations =
        "    root " + www + ";\n" +
        "    location /files/ { }\n"
        "    location /slow/ { alias " + www + "/files/; limit_rate 40k; limit_rate_after 0; }\n"
        "    location /paced/ { alias " + www + "/files/; limit_rate 400k; limit_rate_after 0; }\n"
        "    location /paced-noranges/ { alias " + www + "/files/; limit_rate 400k; limit_rate_after 0; max_ranges 0; }\n"
        "    location /auth/ { auth_basic \"Quarrow tests\"; auth_basic_user_file " + dir + "/htpasswd; }\n"
        "    location = /redirect { return 302 /files/a.txt; }\n"
        "    location = /go/alpha { return 302 /files/alpha.zip; }\n"
        "    location = /sig/alpha { return 302 /files/alpha.zip?sig=" + std::string(300, 's') + "; }\n"
        "    location = /moved { return 301 /files/a.txt; }\n"
        "    location = /loop { return 302 /loop; }\n"
        "    location = /to-https { return 302 https://" + plainHost + "/files/a.txt; }\n"
        "    location = /to-secure { return 302 https://" + secureHost + "/files/a.txt; }\n"
        "    location = /to-plain { return 302 http://" + plainHost + "/files/a.txt; }\n"
        "    location = /cookie/set { add_header Set-Cookie \"session=abc123; Path=/\"; return 200 \"set\\n\"; }\n"
        "    location = /echo { default_type text/plain; return 200 \"cookie=$http_cookie\\n\"; }\n"
        // A content type that would clear a terminal's screen if printed raw.
        "    location = /escape { default_type \"text/x\x1b[2J\"; return 200 \"x\\n\"; }\n"
        "    location = /status/404 { return 404; }\n"
        "    location = /wrong-part { add_header Content-Range \"bytes 10-19/100\"; return 206 \"0123456789\"; }\n"
        "    location = /ranged { add_header Content-Range \"bytes 10-19/100\"; add_header Expires 3600; "
        "return 200 \"part\\n\"; }\n"
        "    location = /status/500 { return 500; }\n"
        "    location = /digest { add_header WWW-Authenticate 'Digest realm=\"tests\", nonce=\"1\"' always; return 401; }\n"
        // Pages compressed for a client that offers gzip, and a page whose
        // stored gzip form decodes to far more than it weighs.
        "    location /gz/ { alias " + www + "/files/; gzip on; gzip_min_length 0; gzip_types text/html text/plain; }\n"
        "    location /bomb/ { alias " + www + "/bomb/; gzip_static always; }\n";
    std::string servers = "  server {\n    listen " + plainHost + ";\n" + locations + "  }\n";
    const char* certificates[] = {"good", "expired", "wronghost", "good"};
    // Four TLS servers with the good, expired and wrong-host certificates and the good one again;
    // only the fourth also speaks HTTP/2.
    for (int i = 0; secure && i < 4; ++i)
      servers += "  server {\n    listen 127.0.0.1:" + std::to_string(SecurePorts[i]) + (i == 3 ? " ssl http2;\n" : " ssl;\n") +
                 "    ssl_certificate " + dir + "/pki/" + certificates[i] + ".pem;\n" +
                 "    ssl_certificate_key " + dir + "/pki/" + certificates[i] + ".key;\n" + locations + "  }\n";
    // Under root, nginx is told to keep root for its worker instead of switching to another user.
    const std::string user = ::geteuid() == 0 ? "user root root;\n" : "";
    // One process in the foreground, with its pid, logs and temporary folders all in the test's
    // root. Every request is logged on one line of fields separated by "|", so tests can find a
    // request by a marker and check the headers it sent.
    const std::string config =
        user + "worker_processes 1;\n"
        "daemon off;\n"
        "master_process off;\n"
        "pid " + dir + "/nginx.pid;\n"
        "error_log " + dir + "/error.log warn;\n"
        "events { worker_connections 256; }\n"
        "http {\n"
        "  default_type application/octet-stream;\n"
        "  types { text/html html; text/plain txt; image/gif gif; }\n"
        "  client_body_temp_path " + dir + "/body;\n"
        "  proxy_temp_path " + dir + "/proxy;\n"
        "  fastcgi_temp_path " + dir + "/fastcgi;\n"
        "  uwsgi_temp_path " + dir + "/uwsgi;\n"
        "  scgi_temp_path " + dir + "/scgi;\n"
        "  log_format probe '$request|$server_protocol|ua=$http_user_agent|ref=$http_referer|accept=$http_accept|"
        "ct=$http_content_type|cc=$http_cache_control|pragma=$http_pragma|cookie=$http_cookie|"
        "auth=$http_authorization|range=$http_range|ifrange=$http_if_range|status=$status|"
        "scheme=$scheme|conn=$connection|reqs=$connection_requests|ae=$http_accept_encoding|sent=$body_bytes_sent';\n"
        "  access_log " + dir + "/access.log probe;\n" +
        servers + "}\n";
    WriteFile(dir + "/nginx.conf", config);
    return {"/usr/sbin/nginx", "-p", dir, "-c", dir + "/nginx.conf"};
  };
  // ListenPort receives the plain port that finally worked.
  Process = StartOnFreePort("nginx", prepare, dir + "/nginx.out", ListenPort);
}

Nginx::~Nginx() { Stop(Process); }

// The plain http server on the port that StartOnFreePort settled on.
std::string Nginx::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(ListenPort) + path;
}

std::string Nginx::SecureUrl(const std::string& path, Cert cert) const {
  return "https://127.0.0.1:" + std::to_string(SecurePort(cert)) + path;
}

std::string Nginx::AccessLog() const {
  std::ifstream log(Root.Path() + "/access.log");
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

// Waits until the marker has been logged, then keeps only the lines that contain it.
std::vector<std::string> Nginx::LoggedLines(const std::string& marker) const {
  std::vector<std::string> lines;
  std::istringstream log(AccessLogWith(marker));
  for (std::string line; std::getline(log, line);)
    if (line.find(marker) != std::string::npos) lines.push_back(line);
  return lines;
}

std::string Nginx::AccessLogWith(const std::string& text) const {
  std::string log;
  // Up to 200 reads 10 ms apart, about two seconds; the last read is returned whether or not the
  // text turned up.
  for (int i = 0; i < 200; ++i) {
    log = AccessLog();
    if (log.find(text) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return log;
}

Proxy::Proxy(const std::string& user, const std::string& password) {
  const std::string dir = Root.Path();
  const auto prepare = [&](int port) -> std::vector<std::string> {
    std::string config = "Port " + std::to_string(port) +
                         "\n"
                         "Listen 127.0.0.1\n"
                         "Timeout 30\n"
                         "Allow 127.0.0.1\n"
                         "MaxClients 20\n"
                         "LogLevel Info\n"
                         "DisableViaHeader Yes\n";
    // Under root, it is told to keep root as its user and group.
    if (::geteuid() == 0) config += "User root\nGroup root\n";
    // Basic authentication only when a user name is given.
    if (!user.empty()) config += "BasicAuth " + user + " " + password + "\n";
    WriteFile(dir + "/tinyproxy.conf", config);
    return {"/usr/bin/tinyproxy", "-d", "-c", dir + "/tinyproxy.conf"};
  };
  Process = StartOnFreePort("tinyproxy", prepare, dir + "/tinyproxy.out", ListenPort);
}

Proxy::~Proxy() { Stop(Process); }

// A listening socket on a kernel-chosen loopback port that never accepts: clients connect through
// the backlog of 16 and never get an answer. SOCK_CLOEXEC keeps it out of the programs that
// StartProgram runs.
SilentServer::SilentServer() {
  Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(Socket, 16);
  socklen_t length = sizeof address;
  ::getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length);
  ListenPort = ntohs(address.sin_port);
}

SilentServer::~SilentServer() { ::close(Socket); }

}  // namespace TestServers

namespace TestServers {

// The requests log exists, empty, before the server starts, so Requests always finds a file to
// read.
ScriptedServer::ScriptedServer() {
  const std::string log = Root.Path() + "/requests.log";
  WriteFile(log, "");
  Process = StartOnFreePort(
      "the scripted server",
      [&](int port) -> std::vector<std::string> {
        // The script gets the port to listen on and the log to write requests to.
        return {"/usr/bin/python3", QUARROW_TESTS_DIR "/support/scripted_server.py", std::to_string(port), log};
      },
      Root.Path() + "/server.out", ListenPort);
}

ScriptedServer::~ScriptedServer() { Stop(Process); }

std::string ScriptedServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(ListenPort) + path;
}

// The log lines holding the marker, read at once without waiting for them to appear.
std::vector<std::string> ScriptedServer::Requests(const std::string& marker) const {
  std::vector<std::string> lines;
  std::istringstream log(ReadFile(Root.Path() + "/requests.log"));
  for (std::string line; std::getline(log, line);)
    if (line.find(marker) != std::string::npos) lines.push_back(line);
  return lines;
}

}  // namespace TestServers
