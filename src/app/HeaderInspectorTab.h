// The HTTP Header Inspector tab: a URL, Go and Clear, a table of the
// response's header fields, the raw headers and the status line.
#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class HeaderInspectorTab final : public QWidget {
  Q_OBJECT

 public:
  explicit HeaderInspectorTab(QWidget* parent = nullptr);

  void SetBusy(bool busy) { setEnabled(!busy); }

 private:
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
