#include "app/AppDialogs.h"

#include "app/DialogShell.h"

AppDialogs::AppDialogs()
    : editUrl(std::make_unique<EditUrlDialog>()),
      about(std::make_unique<DialogShell>("Form3", "About")),
      addUrlList(std::make_unique<DialogShell>("Form4", "Add List of URLS")),
      setPassword(std::make_unique<SetPasswordDialog>()),
      extractLinks(std::make_unique<DialogShell>("Form6", "Extract Links from Page")),
      credentials(std::make_unique<CredentialsDialog>()),
      changePassword(std::make_unique<ChangePasswordDialog>()),
      enterPassword(std::make_unique<EnterPasswordDialog>()),
      verifyList(std::make_unique<DialogShell>("Form7", "Add list of URLs to verify")) {}

std::vector<QDialog*> AppDialogs::InCreationOrder() const {
  return {editUrl.get(), about.get(), addUrlList.get(), setPassword.get(), extractLinks.get(),
          credentials.get(), changePassword.get(), enterPassword.get(), verifyList.get()};
}
