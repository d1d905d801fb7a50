// "Add list of URLs to verify": URLs pasted or loaded (up to 4 MB) for the
// link verifier. Its text stays from one opening to the next.
#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>

#include "text/WebUrls.h"
#include "tools/UrlListDialog.h"

class VerifyListDialog final : public UrlListDialog {
  Q_OBJECT

 public:
  explicit VerifyListDialog(QWidget* parent = nullptr);

  // The URLs to add when the user chose "Add to Verification List" (lines
  // that are URLs of the schemes, taken as written); nothing when closed.
  std::optional<QStringList> Ask(WebUrls::Schemes schemes);

  static constexpr std::int64_t kLargestFile = 4194304;
};
