/*
 * Creates one instance of each of the program's dialogs and lists them in the order they were
 * created. The members are initialized in their declaration order, which is the order listed in
 * the constructor and in InCreationOrder.
 */
#include "app/AppDialogs.h"


AppDialogs::AppDialogs()
    : editUrl(std::make_unique<EditUrlDialog>()),
      about(std::make_unique<AboutDialog>()),
      addUrlList(std::make_unique<AddUrlListDialog>()),
      setPassword(std::make_unique<SetPasswordDialog>()),
      extractLinks(std::make_unique<ExtractLinksDialog>()),
      credentials(std::make_unique<CredentialsDialog>()),
      changePassword(std::make_unique<ChangePasswordDialog>()),
      enterPassword(std::make_unique<EnterPasswordDialog>()),
      verifyList(std::make_unique<VerifyListDialog>()) {}

// This must follow the members' declaration order; a dialog added to the struct needs adding here
// in the same position.
std::vector<QDialog*> AppDialogs::InCreationOrder() const {
  return {editUrl.get(), about.get(), addUrlList.get(), setPassword.get(), extractLinks.get(),
          credentials.get(), changePassword.get(), enterPassword.get(), verifyList.get()};
}
