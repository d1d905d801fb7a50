// The About box: the product's picture, the maker's notice, the licence,
// the maker's web site behind the small logo, and the check for a newer
// version on the maker's web server.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "engine/HttpClient.h"

class QLabel;

class AboutDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  ~AboutDialog() override;

  // Shows the box; a version check goes through the main client's proxy
  // (server and port, empty for none) with the proxy login given for it in
  // this session (Basic, as the main client's).
  void Show(const std::string& proxyServer, int proxyPort, const std::pair<std::string, std::string>& proxyLogin = {});

  // The version server's host (and port): QUARROW_VERSION_HOST when set,
  // else the build's setting.
  static std::string VersionHost();
  // The version a version file's body names; 1.0 when it names none.
  static double VersionOf(const QString& body);

  static constexpr double kThisVersion = 1.0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Waiting;
  void CheckForNewVersion();

  QLabel* makerLogo = nullptr;
  std::unique_ptr<Waiting> waiting;
  std::unique_ptr<HttpClient> checker;
};
