// The encryption password of job files. The password itself is never kept:
// the per-user store holds a verifier made from it, which is enough to tell
// whether a typed password is the stored one.
#pragma once

#include <string>

namespace StoredPassword {

bool IsSet(const std::string& storeFile);
bool Matches(const std::string& storeFile, const std::string& password);
void Store(const std::string& storeFile, const std::string& password);

}  // namespace StoredPassword
