// "Add list of URLs to verify": URLs pasted or loaded (up to 4 MB) for the
// link verifier. Its text stays from one opening to the next.
#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QPlainTextEdit;

class VerifyListDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit VerifyListDialog(QWidget* parent = nullptr);

  // The URLs to add when the user chose "Add to Verification List" (lines
  // that are http:// URLs, taken as written); nothing when closed.
  std::optional<QStringList> Ask();

  static constexpr std::int64_t kLargestFile = 4194304;

 private:
  void OpenFile();

  QPlainTextEdit* listEdit = nullptr;
};
