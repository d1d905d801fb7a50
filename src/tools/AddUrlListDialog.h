// "Add List of URLS": a list pasted or loaded one URL a line, whose valid
// lines go to the end of the main list.
#pragma once

#include <QStringList>

#include "text/WebUrls.h"
#include "tools/UrlListDialog.h"

class AddUrlListDialog final : public UrlListDialog {
  Q_OBJECT

 public:
  explicit AddUrlListDialog(QWidget* parent = nullptr);

  // Shows the dialog with an empty list; the URLs to append when the user
  // chose "Add to Main List" (possibly none), nothing when closed. The
  // schemes say which URLs are valid.
  QStringList Ask(WebUrls::Schemes schemes);

 private:
  void AddToMainList();

  QStringList accepted;
  WebUrls::Schemes schemes = WebUrls::Schemes::HttpOnly;
};
