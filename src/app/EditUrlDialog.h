// The "Edit URL" dialog: edits the text of one row of the main list.
#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;

class EditUrlDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit EditUrlDialog(QWidget* parent = nullptr);

  // Shows the URL for editing; the edited text when the user chose Ok (an
  // empty text included), nothing when cancelled.
  std::optional<QString> Edit(const QString& url);

 private:
  void OnCancelClicked();

  QLineEdit* urlEdit = nullptr;
};
