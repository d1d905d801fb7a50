// The Misc tab: the link verifier's list and buttons, and the URL
// encode/decode memo.
#pragma once

#include "text/WebUrls.h"
#include "tools/LinkVerifier.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class MiscTab final : public QWidget, public LinkVerifier::Rows {
  Q_OBJECT

 public:
  explicit MiscTab(QWidget* parent = nullptr);

  // A run locks the codec and the verifier's Start; the page stays usable.
  void SetBusy(bool busy);
  // Which lines the URL codec rewrites: http:// URLs, or https:// ones too.
  void SetAcceptedSchemes(WebUrls::Schemes accepted) { schemes = accepted; }
  void UpdateMenuStates();

  // ---- The link verifier's rows ----
  int VerifyRowCount() const override;
  QString VerifyRowUrl(int row) const override;
  // Appends rows (no status, not checked).
  void AppendVerifyRows(const QStringList& urls);
  void ResetVerifyRows() override;
  void SetVerifyResult(int row, const QString& status, bool verified) override;
  void ScrollVerifyList(int pixels) override;
  QStringList VerifiedUrls() const;
  // Start and Stop follow whether a verification runs.
  void SetVerifying(bool verifying);

 signals:
  void verifyRequested();
  void stopRequested();
  void listRequested();
  void fromMainRequested();
  void toMainRequested(const QStringList& verifiedUrls);

 private:
  void EncodeLines();
  void DecodeLines();
  // Rewrites every line that is a URL of the accepted schemes; other lines stay.
  void RewriteUrlLines(const std::function<std::optional<std::string>(const std::string&)>& rewrite);

  WebUrls::Schemes schemes = WebUrls::Schemes::HttpOnly;
  QTreeWidget* verifyList = nullptr;
  QAction* deleteSelectedAction = nullptr;
  QAction* deleteAllAction = nullptr;
  QPushButton* startButton = nullptr;
  QPushButton* stopButton = nullptr;
  QPushButton* listButton = nullptr;
  QPushButton* fromMainButton = nullptr;
  QPushButton* toMainButton = nullptr;
  QGroupBox* codecGroup = nullptr;
  QPlainTextEdit* codecMemo = nullptr;
  QPushButton* encodeButton = nullptr;
  QPushButton* decodeButton = nullptr;
};
