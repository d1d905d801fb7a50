// The Connection Settings tab and the window's HTTP client: every control
// writes its setting into the client as it changes, ApplyConnectionSettings
// copies the whole tab before each run, and the user-agent list lives in
// "useragents.txt" beside the program.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>

#include "app/Text.h"
#include "app/Unit1.h"
#include "settings/ProgramPaths.h"
#include "settings/TextLines.h"

namespace {

// A label's text as a whole number, or the fallback when it is not one.
int NumberOr(const QString& text, int fallback) {
  bool ok = false;
  // Surrounding spaces are ignored, so " 1024 " gives 1024, while an empty label or text such as
  // "8K" fails the conversion and yields the fallback.
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : fallback;
}

// The slider position is clamped to 0..6 and doubles 512 per step, so position 4 gives 8192, 5
// gives 16384, and anything above 6 stays at 32768.
int BufferSizeOf(int position) { return 512 << std::clamp(position, 0, 6); }

// The file name is appended straight to the program directory string; no separator is added here.
std::string UserAgentFile() { return ProgramPaths::ProgramDirectory() + "useragents.txt"; }

}  // namespace

// Only the two user-agent list buttons and the cookie add button are wired here.
void TForm1::ConnectConnectionHandlers() {
  connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
}

// Reads every control of the tab into the client's settings at once, so the client matches the tab
// even if a change handler did not run.
void TForm1::ApplyConnectionSettings() {
  HttpSettings& client = IdHTTP1->Settings();
  // The spin box holds seconds; 30 becomes 30000 milliseconds.
  client.readTimeoutMs = seTimeOut->value() * 1000;
  client.userAgent = ToStd(cmbUserAgent->currentText());
  client.handleRedirects = cbAllowRedirects->isChecked();
  client.redirectMaximum = seRedirMax->value();
  client.http10 = rbHttpProto10->isChecked();
  // The buffer sizes are read back from the labels the sliders write, not from the sliders; a
  // label holding no number gives 8192 for sending and 16384 for receiving.
  client.sendBufferSize = NumberOr(Label26->text(), 8192);
  client.recvBufferSize = NumberOr(Label1->text(), 16384);
  if (cbUseProxy->isChecked()) {
    client.proxyServer = ToStd(edtProxyServer->text());
    // An empty or non-numeric port falls back to 8080; without a proxy only the server is cleared
    // and the old port stays.
    client.proxyPort = NumberOr(edtProxyPort->text(), 8080);
  } else {
    client.proxyServer.clear();
  }
  client.allowCookies = cbCookies->isChecked();
  // Unchecked, the throttle box's own handler has already taken the limit out.
  if (cbThrottle->isChecked()) client.throttleBytesPerSecond = std::int64_t{seThrottleSpeed->value()} * 1024;
}

// The typed or chosen text is taken as it stands, even if it is not in the list.
void TForm1::cmbUserAgentChange() { IdHTTP1->Settings().userAgent = ToStd(cmbUserAgent->currentText()); }

void TForm1::cbThrottleClick() {
  const bool throttled = cbThrottle->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{Label12, Label15, seThrottleSpeed})
    control->setEnabled(throttled);
  // The spin box is in kilobytes per second, so 64 becomes 65536 bytes; unchecking writes 0.
  IdHTTP1->Settings().throttleBytesPerSecond = throttled ? std::int64_t{seThrottleSpeed->value()} * 1024 : 0;
}

void TForm1::cbCookiesClick() { IdHTTP1->Settings().allowCookies = cbCookies->isChecked(); }

void TForm1::cbAllowRedirectsClick() {
  IdHTTP1->Settings().handleRedirects = cbAllowRedirects->isChecked();
  Label28->setEnabled(cbAllowRedirects->isChecked());
  seRedirMax->setEnabled(cbAllowRedirects->isChecked());
  // The maximum is copied even when redirects are turned off, so the stored value stays in step
  // with the spin box.
  IdHTTP1->Settings().redirectMaximum = seRedirMax->value();
}

void TForm1::rbHttpProto10Click() { IdHTTP1->Settings().http10 = true; }
void TForm1::rbHttpProto11Click() { IdHTTP1->Settings().http10 = false; }

// The label is written first and then parsed back, so label and client always agree; position 5
// shows and stores 16384.
void TForm1::tbBufferRxChange() {
  Label1->setText(QString::number(BufferSizeOf(tbBufferRx->value())));
  IdHTTP1->Settings().recvBufferSize = NumberOr(Label1->text(), 16384);
}

void TForm1::tbBufferSendChange() {
  Label26->setText(QString::number(BufferSizeOf(tbBufferSend->value())));
  IdHTTP1->Settings().sendBufferSize = NumberOr(Label26->text(), 8192);
}

void TForm1::cbUseProxyClick() {
  const bool useProxy = cbUseProxy->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{Label31, edtProxyServer, Label20, edtProxyPort})
    control->setEnabled(useProxy);
  HttpSettings& client = IdHTTP1->Settings();
  if (!useProxy) {
    client.proxyServer.clear();  // connect directly
    return;
  }
  client.proxyServer = ToStd(edtProxyServer->text());
  // An empty port field is filled with 8080 so the field shows the port actually stored.
  if (edtProxyPort->text().isEmpty()) edtProxyPort->setText(QStringLiteral("8080"));
  client.proxyPort = NumberOr(edtProxyPort->text(), 8080);
}

// ---- The user-agent list ----

QStringList TForm1::UserAgentChoices() const {
  QStringList choices;
  // Copies the item texts in list order, which is alphabetical when items go in through
  // SortedPosition.
  for (int i = 0; i < cmbUserAgent->count(); ++i) choices << cmbUserAgent->itemText(i);
  return choices;
}

namespace {

// The list keeps its entries in alphabetical order without regard to case.
int SortedPosition(const QComboBox* box, const QString& text) {
  // Scans past every item that sorts at or before the text, so an equal entry goes after the
  // existing one; with "alpha" and "Gamma" in the box, "beta" lands at position 1.
  int position = 0;
  while (position < box->count() && box->itemText(position).compare(text, Qt::CaseInsensitive) <= 0) ++position;
  return position;
}

// Returns the first case-insensitive match, so "mozilla" finds "Mozilla"; -1 means none.
int FindNoCase(const QComboBox* box, const QString& text) {
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

void TForm1::LoadUserAgents() {
  const std::string file = UserAgentFile();
  const auto lines = TextLines::Load(file);
  if (!lines) {
    SaveUserAgents();  // first start: the file is created from the designed list
    return;
  }
  // The typed text is kept, because clearing the box would lose it.
  const QString text = cmbUserAgent->currentText();
  // Blocking signals keeps the clear and refill from reaching the box's change handlers while the
  // text is temporarily lost.
  const QSignalBlocker quiet(cmbUserAgent);
  cmbUserAgent->clear();
  for (const std::string& line : *lines) {
    const QString entry = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    // Each line is placed in sorted position, so the file's order does not matter and duplicate
    // lines both stay.
    cmbUserAgent->insertItem(SortedPosition(cmbUserAgent, entry), entry);
  }
  // No item is selected afterwards; only the earlier edit text is put back.
  cmbUserAgent->setCurrentIndex(-1);
  cmbUserAgent->setEditText(text);
}

// Writes the items in list order, one per line, and reports whether the save succeeded;
// LoadUserAgents ignores that result.
bool TForm1::SaveUserAgents() {
  std::vector<std::string> lines;
  for (const QString& choice : UserAgentChoices()) lines.push_back(ToStd(choice));
  return TextLines::Save(UserAgentFile(), lines);
}

void TForm1::BitBtn3Click() {
  const QString text = cmbUserAgent->currentText();
  // An entry differing only in case counts as present and is not added again.
  if (FindNoCase(cmbUserAgent, text) >= 0) return;
  const QSignalBlocker quiet(cmbUserAgent);  // the text in the box stays as it is
  cmbUserAgent->insertItem(SortedPosition(cmbUserAgent, text), text);
  cmbUserAgent->setEditText(text);
}

void TForm1::BitBtn4Click() {
  const QString text = cmbUserAgent->currentText();
  const int index = FindNoCase(cmbUserAgent, text);
  if (index < 0) return;
  const QSignalBlocker quiet(cmbUserAgent);
  // Removes the first case-insensitive match only; the text stays in the edit field so it can be
  // added back.
  cmbUserAgent->removeItem(index);
  cmbUserAgent->setEditText(text);
}

// ---- The cookie list ----

void TForm1::Button6Click() {
  // The row belongs to ListView2 from creation, with the field name in column 0 and the value in
  // column 1; names are not checked for duplicates.
  auto* entry = new QTreeWidgetItem(ListView2);
  entry->setText(0, edtCookieField->text());
  entry->setText(1, edtCookieValue->text());
}
