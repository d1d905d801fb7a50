/*
 * Keeps the password verifier as the string value "Sec" in the password key of the given store
 * file. Store overwrites it and IsSet checks that it exists. Matches rebuilds the verifier from a
 * typed password and compares it with the stored one, and is false when none is stored.
 */
#include "settings/StoredPassword.h"

#include "settings/SettingsCipher.h"
#include "settings/StoredPreferences.h"
#include "settings/UserStore.h"

namespace StoredPassword {

namespace {
constexpr const char* kVerifierName = "Sec";
}

bool IsSet(const std::string& storeFile) {
  return UserStore::Key::Open(kPasswordKey, storeFile).ValueExists(kVerifierName);
}

bool Matches(const std::string& storeFile, const std::string& password) {
  if (!IsSet(storeFile)) return false;
  const UserStore::Key key = UserStore::Key::Open(kPasswordKey, storeFile);
  return key.ReadString(kVerifierName) == SettingsCipher::MakePasswordVerifier(password);
}

void Store(const std::string& storeFile, const std::string& password) {
  UserStore::Key key = UserStore::Key::Open(kPasswordKey, storeFile);
  key.WriteString(kVerifierName, SettingsCipher::MakePasswordVerifier(password));
}

}  // namespace StoredPassword
