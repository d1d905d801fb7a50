// A dialog whose tool is still to be built: it shows its caption and a
// Close button, so that the commands that open it already work.
#pragma once

#include <QDialog>

class DialogShell final : public QDialog {
  Q_OBJECT

 public:
  DialogShell(const char* name, const char* caption, QWidget* parent = nullptr);
};
