// The one seam through which every window asks the user something or tells
// them something. The program shows a real QMessageBox; tests install a responder.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace MessageBoxes {

enum class Icon { None, Information, Warning, Error, Question };

// Buttons are flags; Show returns the one that was chosen.
enum Button : int { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

struct Request {
  QString caption;
  QString text;  // as the caller worded it, carriage returns included
  Icon icon = Icon::None;
  int buttons = Ok;
};

int Show(QWidget* parent, const QString& caption, const QString& text, Icon icon, int buttons);

// A plain notice under the application's title, with Ok.
void Inform(QWidget* parent, const QString& text);

// A question with Yes and No; true for Yes.
bool Confirm(QWidget* parent, const QString& caption, const QString& text);

// Replaces the real boxes, for tests: the responder sees each request and
// returns the button to act on. An empty function restores the real boxes.
using Responder = std::function<int(const Request&)>;
void SetResponder(Responder responder);

}  // namespace MessageBoxes
