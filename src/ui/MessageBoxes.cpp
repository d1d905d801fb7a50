/*
 * Asks the user a question or gives a notice through a QMessageBox, or, once a responder has been
 * installed, passes the request to that function and uses its answer instead. Show builds a
 * Request and checks the shared responder on every call. ShowReal turns the button flags into Qt
 * standard buttons and turns the clicked one back into a flag. Inform and Confirm are fixed forms
 * of Show. SetResponder replaces the shared responder, and an empty function sends later calls
 * back to the real box.
 */
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace MessageBoxes {

namespace {

Responder& CurrentResponder() {
  // A function-local static: built on first use and shared by every call. It is empty until
  // SetResponder fills it.
  static Responder responder;
  return responder;
}

QMessageBox::Icon ToQtIcon(Icon icon) {
  switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Texts break lines with a single carriage return; a label wants "\n".
QString ForDisplay(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Pairs are turned into "\n" first, so a "\r\n" becomes one break and not two; a lone "\r" left
  // after that also becomes "\n".
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

int ShowReal(QWidget* parent, const Request& request) {
  QMessageBox box(ToQtIcon(request.icon), request.caption, ForDisplay(request.text),
                  QMessageBox::NoButton, parent);
  // One table serves both ways: buttons are added in this order, and the clicked Qt button is
  // looked up here to get the flag back.
  const std::pair<int, QMessageBox::StandardButton> mapping[] = {
      {Yes, QMessageBox::Yes}, {No, QMessageBox::No}, {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}};
  for (const auto& [ours, qt] : mapping)
    if (request.buttons & ours) box.addButton(qt);
  box.exec();
  // If the clicked button is none of the four, the loop below finds no match and the fallback
  // picks the answer.
  const auto clicked = box.standardButton(box.clickedButton());
  for (const auto& [ours, qt] : mapping)
    if (clicked == qt) return ours;
  // Closed by Escape or the close box: the "negative" answer.
  return (request.buttons & Cancel) ? Cancel : (request.buttons & No) ? No : Ok;
}

}  // namespace

int Show(QWidget* parent, const QString& caption, const QString& text, Icon icon, int buttons) {
  const Request request{caption, text, icon, buttons};
  // A non-empty responder answers in place of a box, and parent is then not used.
  if (const auto& responder = CurrentResponder()) return responder(request);
  return ShowReal(parent, request);
}

void Inform(QWidget* parent, const QString& text) {
  Show(parent, QApplication::applicationName(), text, Icon::None, Ok);
}

bool Confirm(QWidget* parent, const QString& caption, const QString& text) {
  return Show(parent, caption, text, Icon::Question, Yes | No) == Yes;
}

void SetResponder(Responder responder) { CurrentResponder() = std::move(responder); }

}  // namespace MessageBoxes
