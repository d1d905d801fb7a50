// Real servers for the network tests, started on 127.0.0.1 on free ports
// with configurations written into a temporary folder: nginx (files, pages,
// Basic auth, redirects (/go/alpha and /sig/alpha, with a long query, to /files/alpha.zip among them), cookies, header echo, slow and paced bodies (with and
// without byte ranges), error statuses),
// https on further ports with certificates of a private CA (one good, one
// expired, one for another host), tinyproxy (open, and one that demands
// Basic credentials), and a socket that accepts connections and never answers.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace TestServers {

// A temporary folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return Dir; }

 private:
  std::string Dir;
};

// A small filesystem of its own mounted on a folder for the test's span: a
// tmpfs of a fixed size (a disk that fills up), or a ramfs (no extended
// attributes). Mounting needs root; Mounted() says whether it worked.
class Mount {
 public:
  Mount(const std::string& folder, const std::string& type, const std::string& options = "");
  ~Mount();
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool Mounted() const { return Done; }

 private:
  std::string Folder;
  bool Done = false;
};

int FreePort();

// Starts a program with extra environment variables, its standard input
// read from `inputFile` (empty: /dev/null) and its output and errors
// written to `outputFile`.
pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& environment,
                   const std::string& inputFile, const std::string& outputFile);
// Waits for it: its exit status, or 128 plus the signal that ended it.
int WaitForExit(pid_t process);

// Writes a file, creating its folders.
void WriteFile(const std::string& path, const std::string& content);
// The whole file; empty text when it cannot be read.
std::string ReadFile(const std::string& path);
// Every regular file below a folder, relative to it, sorted; none when the folder is missing.
std::vector<std::string> FilesBelow(const std::string& root);

// A private certificate authority and three server certificates signed by
// it, made with the openssl command: one for 127.0.0.1 and localhost, one
// for them that expired in 2020, and one for another host name.
class Certificates {
 public:
  explicit Certificates(const std::string& folder);
  std::string CaFile() const { return Dir + "/ca.pem"; }
  std::string CertFile(const std::string& name) const { return Dir + "/" + name + ".pem"; }
  std::string KeyFile(const std::string& name) const { return Dir + "/" + name + ".key"; }

 private:
  void Issue(const std::string& name, const std::string& host, const std::vector<std::string>& validity);
  std::string Dir;
};

class Nginx {
 public:
  // The user and password of the Basic-auth location /auth/.
  static constexpr const char* kUser = "webuser";
  static constexpr const char* kPassword = "webpass";
  // Another login of /auth/, with the characters a URL's user information must escape or may hold.
  static constexpr const char* kDottedUser = "john.doe";
  static constexpr const char* kDottedPassword = "s3cr.et@x";  // no ":": htpasswd ends a password there

  enum class Tls { Off, On };
  // With Tls::On, the same files are also served over https on four more
  // ports: with the good, the expired and the wrong-host certificate, and
  // with the good one over HTTP/2 as well as HTTP/1.1.
  explicit Nginx(Tls tls = Tls::Off);
  ~Nginx();
  int Port() const { return ListenPort; }
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:port" + path
  // "https://127.0.0.1:port" + path, on the port of that certificate;
  // Http2 is the good certificate on a server that speaks HTTP/2 too.
  enum class Cert { Good, Expired, WrongHost, Http2 };
  std::string SecureUrl(const std::string& path, Cert cert = Cert::Good) const;
  int SecurePort(Cert cert = Cert::Good) const { return SecurePorts[static_cast<int>(cert)]; }
  // The private CA's certificate, which a client must add to trust the server.
  std::string CaFile() const { return Root.Path() + "/pki/ca.pem"; }
  // Files served under /files/ come from here.
  std::string DocumentRoot() const { return Root.Path() + "/www"; }
  // The access log: one line per request with the headers tests look at.
  std::string AccessLog() const;
  // The access log once it holds `text` (nginx writes a line after the
  // response has gone), or as it is after two seconds.
  std::string AccessLogWith(const std::string& text) const;
  // The access log's lines that hold `marker`, once one does (as AccessLogWith).
  std::vector<std::string> LoggedLines(const std::string& marker) const;

 private:
  TempDir Root;
  int ListenPort = 0;
  int SecurePorts[4] = {0, 0, 0, 0};
  pid_t Process = -1;
};

class Proxy {
 public:
  // With a user name, the proxy demands Basic credentials (407).
  explicit Proxy(const std::string& user = "", const std::string& password = "");
  ~Proxy();
  int Port() const { return ListenPort; }

 private:
  TempDir Root;
  int ListenPort = 0;
  pid_t Process = -1;
};

// A scripted HTTP server (support/scripted_server.py): statuses in a given
// order, Retry-After, and a connection broken in the middle of a body; every
// request it saw is in its log.
class ScriptedServer {
 public:
  ScriptedServer();
  ~ScriptedServer();
  std::string Url(const std::string& path) const;
  // The logged requests ("GET /path|range=...|ifrange=...") whose line holds `marker`.
  std::vector<std::string> Requests(const std::string& marker) const;

 private:
  TempDir Root;
  int ListenPort = 0;
  pid_t Process = -1;
};

// Accepts connections (through the kernel's backlog) and never sends a byte.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  int Port() const { return ListenPort; }

 private:
  int Socket = -1;
  int ListenPort = 0;
};

}  // namespace TestServers
