/*
 * Builds the header inspector page: a URL row with Go and Clear, a three-column grid of 23
 * read-only boxes for the response's fields, and below them the raw headers and status line memos
 * beside two notes. Go trims the URL, checks it against the accepted schemes, and then emits
 * inspectRequested. Show later fills every box and both memos from a HeaderReport, pairing report
 * fields with boxes by position, and Clear empties them. The constructor must have built all boxes
 * before Show, Clear or ResultBoxes run.
 */
#include "app/ResponseHeadersTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/MessageBoxes.h"
#include "ui/Text.h"
#include "tools/UrlListReading.h"
#include "ui/Widgets.h"
#include "text/TextBasics.h"

using Widgets::Label;
using Widgets::Named;

namespace {

// Every header field box is made here. It is read-only, so a value can be selected and copied but
// not edited.
QLineEdit* ResultBox(QWidget* parent, const char* name) {
  auto* box = Named(new QLineEdit(parent), name);
  box->setReadOnly(true);
  return box;
}

}  // namespace

ResponseHeadersTab::ResponseHeadersTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet4"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 4);
  layout->setSpacing(4);

  auto* urlRow = new QHBoxLayout;
  urlRow->addWidget(Label("Retrieve HTTP\r\nHeaders for URL:", this));
  urlEdit = Named(new QLineEdit(this), "edtHeadURL");
  urlRow->addWidget(urlEdit, 1);
  goButton = Named(new QPushButton(QStringLiteral("Go"), this), "btnDoHead");
  clearButton = Named(new QPushButton(QStringLiteral("Clear"), this), "Button7");
  goButton->setDefault(true);
  urlRow->addWidget(goButton);
  urlRow->addWidget(clearButton);
  layout->addLayout(urlRow);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(4);
  fields->setVerticalSpacing(1);
  struct Field {
    const char* caption;
    QLineEdit** box;
    const char* name;
  };
  // Three columns of eight entries, each holding a caption, a box member and an object name. The
  // last cell is an all-null entry that the loop skips, which leaves 23 boxes. Each member is
  // written through its pointer, so the boxes exist only after this loop runs.
  const Field columns[3][8] = {
      {{"KeepAlive:", &keepAliveBox, "edtKeepAlive"},
       {"Code:", &codeBox, "edtCode"},
       {"Has Content\r\nLength:", &hasContentLengthBox, "edtHasContentLength"},
       {"Content Length:", &contentLengthBox, "edtContentLength"},
       {"Resp. version:", &responseVersionBox, "edtResponseVersion"},
       {"Location:", &locationBox, "edtLocation"},
       {"Proxy Connection:", &proxyConnectionBox, "edtProxyConn"},
       {"Server Software:", &serverSoftwareBox, "edtServerSoftware"}},
      {{"Cache Control:", &cacheControlBox, "edtCacheControl"},
       {"Connection:", &connectionBox, "edtConnection"},
       {"Range Start:", &rangeStartBox, "edtRangeStart"},
       {"Range End:", &rangeEndBox, "edtRangeEnd"},
       {"Content-Type:", &contentTypeBox, "edtContentType"},
       {"Content Version:", &contentVersionBox, "edtContentVersion"},
       {"Content Encoding:", &contentEncodingBox, "edtContentEnc"},
       {"Content Langusge:", &contentLanguageBox, "edtContentLang"}},
      {{"Pragma:", &pragmaBox, "edtPragma"},
       {"Date:", &dateBox, "edtDate"},
       {"(Readable)", &dateReadableBox, "edtDateRead"},
       {"Expires:", &expiresBox, "edtExpires"},
       {"(Readable)", &expiresReadableBox, "edtExpiresRead"},
       {"Last Modified:", &lastModifiedBox, "edtLastMod"},
       {"(Readable)", &lastModifiedReadableBox, "edtLastModRead"},
       {nullptr, nullptr, nullptr}}};
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 8; ++row) {
      const Field& field = columns[column][row];
      if (!field.caption) continue;
      *field.box = ResultBox(this, field.name);
      QLabel* caption = Label(field.caption, this);
      caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Two-line captions keep their whole height, whatever the font.
      caption->setMinimumHeight(caption->sizeHint().height());
      // Column c uses grid column 2c for captions and 2c+1 for boxes. "Date:" in column 2, row 1
      // lands at grid (1, 4), with its box at (1, 5).
      fields->addWidget(caption, row, column * 2);
      fields->addWidget(*field.box, row, column * 2 + 1);
    }
    // Only the box columns 1, 3 and 5 stretch, so the captions keep their natural width.
    fields->setColumnStretch(column * 2 + 1, 1);
  }
  layout->addLayout(fields);

  auto* bottom = new QGridLayout;
  bottom->setHorizontalSpacing(4);
  bottom->setVerticalSpacing(2);
  rawHeadersMemo = Named(new QPlainTextEdit(this), "mmoRawHeaders");
  statusLineMemo = Named(new QPlainTextEdit(this), "mmoResponseStatus");
  for (QPlainTextEdit* memo : {rawHeadersMemo, statusLineMemo}) {
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  // The memo takes what the fields leave; its own wish would squeeze them.
  rawHeadersMemo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  rawHeadersMemo->setMinimumHeight(40);
  // Two lines of the font in use.
  statusLineMemo->setFixedHeight(2 * statusLineMemo->fontMetrics().lineSpacing() + 12);
  bottom->addWidget(Label("Raw Headers:", this), 0, 0, Qt::AlignTop | Qt::AlignRight);
  bottom->addWidget(rawHeadersMemo, 0, 1);
  bottom->addWidget(Label("Response\r\nStatus:", this), 1, 0, Qt::AlignTop | Qt::AlignRight);
  bottom->addWidget(statusLineMemo, 1, 1);
  auto* note = new QLabel(this);
  note->setText(QStringLiteral("<b>Note:</b> Webservers are under no obligation to provide values for all attributes."));
  note->setWordWrap(true);
  auto* dates = Widgets::Note("(Dates, if specified, are in Unix time.\r\nReadable dates are in the format:\r\n"
                              "dd/mm/yyyy hh:mm:ss\r\nusing military time/24-hour clock)",
                              this);
  auto* notes = new QVBoxLayout;
  notes->setSpacing(4);
  notes->addWidget(note);
  notes->addWidget(dates);
  notes->addStretch(1);
  // The notes sit in column 2 and span both memo rows. Stretches 3 and 2 split spare width between
  // the memos and the notes.
  bottom->addLayout(notes, 0, 2, 2, 1);
  bottom->setColumnStretch(1, 3);
  bottom->setColumnStretch(2, 2);
  // Stretch 1 on the bottom grid sends the tab's spare height here, where the raw headers memo,
  // with its Ignored vertical policy, takes it.
  layout->addLayout(bottom, 1);

  connect(goButton, &QPushButton::clicked, this, &ResponseHeadersTab::Go);
  // Go runs both from the button and from Return in the URL box.
  connect(urlEdit, &QLineEdit::returnPressed, this, &ResponseHeadersTab::Go);
  connect(clearButton, &QPushButton::clicked, this, &ResponseHeadersTab::Clear);
}

// This list must match the fields array in Show entry by entry, with 23 entries each, because Show
// pairs them by index. The pointers are null until the constructor has run.
QList<QLineEdit*> ResponseHeadersTab::ResultBoxes() const {
  return {keepAliveBox,       codeBox,           hasContentLengthBox, contentLengthBox,  responseVersionBox,
          locationBox,        proxyConnectionBox, serverSoftwareBox,  cacheControlBox,   connectionBox,
          rangeStartBox,      rangeEndBox,       contentTypeBox,      contentVersionBox, contentEncodingBox,
          contentLanguageBox, pragmaBox,         dateBox,             dateReadableBox,   expiresBox,
          expiresReadableBox, lastModifiedBox,   lastModifiedReadableBox};
}

void ResponseHeadersTab::Go() {
  // Spaces and control characters go from both ends, in the box too.
  const QString url = FromStd(TextBasics::Trim(ToStd(urlEdit->text())));
  // The trimmed text is written back, so the box shows exactly what was checked and sent.
  urlEdit->setText(url);
  const auto refuse = [this](const QString& text) {
    MessageBoxes::Show(this, QStringLiteral("Bad URL"), text, MessageBoxes::Icon::Error, MessageBoxes::Ok);
  };
  // The scheme test comes first, so a URL with a wrong scheme that also ends in '.' gets the
  // scheme message with its hint.
  if (!WebUrls::HasAcceptedScheme(ToStd(url), schemes)) {
    refuse(QStringLiteral("That is not a valid absolute URL. Must start with ") +
           QString::fromLatin1(WebUrls::SchemesText(schemes)) + UrlListReading::SecureHint(ToStd(url), schemes));
    return;
  }
  // A URL whose last character is '.' is refused even when its scheme is accepted.
  if (url.endsWith(QLatin1Char('.'))) {
    refuse(QStringLiteral("That is not a valid absolute URL."));
    return;
  }
  // Only a URL that passed both checks is emitted, as a std::string of the trimmed text.
  emit inspectRequested(ToStd(url));
}

void ResponseHeadersTab::Show(const HeaderReport& report) {
  // These are pointers into the report, in the same order as ResultBoxes, so fields[i] fills
  // boxes[i].
  const std::string* fields[] = {&report.keepAlive,       &report.code,           &report.hasContentLength,
                                 &report.contentLength,   &report.responseVersion, &report.location,
                                 &report.proxyConnection, &report.serverSoftware, &report.cacheControl,
                                 &report.connection,      &report.rangeStart,     &report.rangeEnd,
                                 &report.contentType,     &report.contentVersion, &report.contentEncoding,
                                 &report.contentLanguage, &report.pragma,         &report.date,
                                 &report.dateReadable,    &report.expires,        &report.expiresReadable,
                                 &report.lastModified,    &report.lastModifiedReadable};
  const QList<QLineEdit*> boxes = ResultBoxes();
  for (int i = 0; i < boxes.size(); ++i) {
    boxes[i]->setText(FromStd(*fields[i]));
    boxes[i]->setCursorPosition(0);  // a long value shows its beginning
  }
  QStringList lines;
  // Each raw header line becomes one memo line; with no lines, the memo is emptied.
  for (const std::string& line : report.rawHeaders) lines << FromStd(line);
  rawHeadersMemo->setPlainText(lines.join(QLatin1Char('\n')));
  statusLineMemo->setPlainText(FromStd(report.statusLine));
}

void ResponseHeadersTab::Clear() {
  for (QLineEdit* box : ResultBoxes()) box->clear();
  rawHeadersMemo->clear();
  statusLineMemo->clear();
}
