// "Add list of URLs to verify": URLs pasted or loaded (up to 4 MB) for the
// link verifier. Its text stays from one opening to the next.
#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>

#include "tools/UrlListDialog.h"

class VerifyListDialog final : public UrlListDialog {
  Q_OBJECT

 public:
  explicit VerifyListDialog(QWidget* parent = nullptr);

  // The URLs to add when the user chose "Add to Verification List" (lines
  // that are http:// URLs, taken as written); nothing when closed.
  std::optional<QStringList> Ask();

  static constexpr std::int64_t kLargestFile = 4194304;
};
