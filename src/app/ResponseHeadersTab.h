// The HTTP Header Inspector tab: a URL, Go and Clear, a table of the
// response's header fields, the raw headers and the status line.
#pragma once

#include "text/WebUrls.h"

#include <QWidget>
#include <string>

#include "engine/HeaderReport.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class ResponseHeadersTab final : public QWidget {
  Q_OBJECT

 public:
  explicit ResponseHeadersTab(QWidget* parent = nullptr);

  void SetBusy(bool busy) { setEnabled(!busy); }
  // Which URLs Go takes: http:// only, or https:// too.
  void SetAcceptedSchemes(WebUrls::Schemes accepted) { schemes = accepted; }

  // Shows an inspected response field by field.
  void Show(const HeaderReport& report);
  // Empties the result boxes and both memos; the URL stays.
  void Clear();
  // The response version shown last, which a response naming none keeps.
  std::string& ShownVersion() { return shownVersion; }

 signals:
  // The URL, trimmed and checked, to inspect.
  void inspectRequested(const std::string& url);

 private:
  void Go();
  QList<QLineEdit*> ResultBoxes() const;

  std::string shownVersion;
  WebUrls::Schemes schemes = WebUrls::Schemes::HttpOnly;
  QLineEdit* urlEdit = nullptr;
  QPushButton* goButton = nullptr;
  QPushButton* clearButton = nullptr;
  // The response's fields, one box each.
  QLineEdit *keepAliveBox = nullptr, *codeBox = nullptr, *hasContentLengthBox = nullptr,
            *contentLengthBox = nullptr, *responseVersionBox = nullptr, *locationBox = nullptr,
            *proxyConnectionBox = nullptr, *serverSoftwareBox = nullptr, *cacheControlBox = nullptr,
            *connectionBox = nullptr, *rangeStartBox = nullptr, *rangeEndBox = nullptr, *contentTypeBox = nullptr,
            *contentVersionBox = nullptr, *contentEncodingBox = nullptr, *contentLanguageBox = nullptr,
            *pragmaBox = nullptr, *dateBox = nullptr, *dateReadableBox = nullptr, *expiresBox = nullptr,
            *expiresReadableBox = nullptr, *lastModifiedBox = nullptr, *lastModifiedReadableBox = nullptr;
  QPlainTextEdit* rawHeadersMemo = nullptr;
  QPlainTextEdit* statusLineMemo = nullptr;
};
