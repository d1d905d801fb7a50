// The encrypted form of configuration files (Blowfish, 256-bit key from
// SHA-1, CBC with a derived vector, a 32-byte check block), the password
// verifier, and the shredding of plain files. Byte for byte the format that
// existing ".hfe" files have; it is kept as it is so that they still open.
#pragma once

#include <string>

namespace SettingsCipher {

bool EncryptSettingsFile(const std::string& source, const std::string& dest, const std::string& password);
// False on an opening failure, a wrong password (the destination is then
// left empty) or a source shorter than its check block.
bool DecryptSettingsFile(const std::string& source, const std::string& dest, const std::string& password);
std::string MakePasswordVerifier(const std::string& password);
void ShredFile(const std::string& path, int passes);  // the pass pattern of the format's tools

}  // namespace SettingsCipher
