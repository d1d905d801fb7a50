// The program's dialogs: one instance each, created after the main window in
// a fixed order and kept until the process ends.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "app/ChangePasswordDialog.h"
#include "app/CredentialsDialog.h"
#include "app/EditUrlDialog.h"
#include "app/EnterPasswordDialog.h"
#include "app/SetPasswordDialog.h"
#include "desktop/AboutDialog.h"
#include "tools/AddUrlListDialog.h"
#include "tools/ExtractLinksDialog.h"
#include "tools/VerifyListDialog.h"

struct AppDialogs {
  // Creates the dialogs in their fixed order.
  AppDialogs();

  std::unique_ptr<EditUrlDialog> editUrl;
  std::unique_ptr<AboutDialog> about;
  std::unique_ptr<AddUrlListDialog> addUrlList;
  std::unique_ptr<SetPasswordDialog> setPassword;
  std::unique_ptr<ExtractLinksDialog> extractLinks;
  std::unique_ptr<CredentialsDialog> credentials;
  std::unique_ptr<ChangePasswordDialog> changePassword;
  std::unique_ptr<EnterPasswordDialog> enterPassword;
  std::unique_ptr<VerifyListDialog> verifyList;

  // The order of creation (members go in the reverse order), for tests.
  std::vector<QDialog*> InCreationOrder() const;
};
