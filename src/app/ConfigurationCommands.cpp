/*
 * Opens and saves job files through the file dialog. Open tries a chosen file as encrypted first,
 * then as plain. An encrypted file is decrypted, with a password the user is asked for, into a
 * ".tmp" file beside it; the job is loaded from there and the temporary file is shredded on
 * success and on failure alike. SaveAs writes a plain file directly or hands off to SaveEncrypted.
 * SaveEncrypted accepts only the stored password, writes the plain text to a fresh temporary file,
 * encrypts it into a ".hfe-new" file and renames that over the chosen name. A failed open,
 * decryption or encryption is reported in a message box.
 */
#include "app/ConfigurationCommands.h"

#include <QFileInfo>
#include <cstdio>

#include "app/EnterPasswordDialog.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "app/PasswordCommands.h"
#include "ui/Text.h"
#include "settings/IniFile.h"
#include "settings/SettingsCipher.h"

namespace {

// Passed to every ShredFile call below as the number of overwriting passes for a temporary
// plain-text file.
constexpr int kShredPasses = 2;

// Shared by plain saving and by the temporary file of encrypted saving, so both write the job the
// same way.
void WriteJob(const std::string& fileName, const ConfigurationValues& job) {
  IniFile ini(fileName);
  SaveConfiguration(ini, job);
  ini.Save();
}

}  // namespace

ConfigurationCommands::ConfigurationCommands(QWidget* parentWidget, EnterPasswordDialog& password,
                                             const PasswordCommands& stored)
    : parent(parentWidget), passwordDialog(password), storedPassword(stored) {}

std::optional<ConfigurationValues> ConfigurationCommands::Open() {
  const QString chosen = FileDialogs::Choose(
      parent, {false, false, QString(), QStringLiteral("Quarrow Files (*.hfs; *.hfe)|*.hfs;*.hfe"),
               QStringLiteral("hfs"), QString()});
  // An empty choice ends Open with no job and no message.
  if (chosen.isEmpty()) return std::nullopt;
  const std::string file = ToStd(chosen);
  // Reports the failure followed by the file's bare name, e.g. "Failed to open jobs.hfs", and
  // yields nullopt, so each failing branch can return it directly.
  const auto refuse = [&](const char* failure) {
    MessageBoxes::Inform(parent, QString::fromLatin1(failure) + QFileInfo(chosen).fileName());
    return std::nullopt;
  };
  // A file that is neither encrypted nor a plain job file is refused.
  if (!IsEncryptedJobFile(file)) {
    if (!IsPlainJobFile(file)) return refuse("Failed to open ");
    return LoadConfiguration(IniFile(file));
  }

  // A cancelled password prompt ends Open without a message.
  const std::optional<std::string> password = passwordDialog.Ask();
  if (!password) return std::nullopt;
  // The plain text is written next to the chosen file with ".tmp" appended, e.g. jobs.hfe gives
  // jobs.hfe.tmp.
  const std::string temporary = file + ".tmp";
  // The decrypted output must also read as a plain job file before it is loaded. Either failure
  // shreds whatever output exists.
  if (!SettingsCipher::DecryptSettingsFile(file, temporary, *password) || !IsPlainJobFile(temporary)) {
    SettingsCipher::ShredFile(temporary, kShredPasses);  // overwritten and removed
    return refuse("Failed to decrypt ");
  }
  // The job is loaded before the temporary file is shredded, because the IniFile built here reads
  // the file during this call.
  ConfigurationValues job = LoadConfiguration(IniFile(temporary));
  SettingsCipher::ShredFile(temporary, kShredPasses);
  // The file stores EncryptSettings=0 whatever it is; a job that came
  // encrypted is saved encrypted again unless the user says otherwise.
  job.encryptSettings = true;
  return job;
}

// The filter and the default extension follow the encrypt flag: ".hfe" when encrypting, ".hfs"
// when not.
void ConfigurationCommands::SaveAs(const ConfigurationValues& job, bool encrypt) {
  const QString chosen = FileDialogs::Choose(
      parent, {false, true, QStringLiteral("Save Settings"),
               encrypt ? QStringLiteral("Encrypted Quarrow File (*.hfe)|*.hfe") : QStringLiteral("Quarrow File (*.hfs)|*.hfs"),
               encrypt ? QStringLiteral("hfe") : QStringLiteral("hfs"), QString()});
  if (chosen.isEmpty()) return;
  if (encrypt)
    SaveEncrypted(job, chosen);
  else
    WriteJob(ToStd(chosen), job);
}

void ConfigurationCommands::SaveEncrypted(const ConfigurationValues& job, const QString& chosen) {
  const std::optional<std::string> password = passwordDialog.Ask();
  if (!password) return;
  // Only the stored password is accepted. Any other ends the save with a message, and nothing is
  // written.
  if (!storedPassword.IsStoredPassword(*password)) {
    MessageBoxes::Inform(parent, QStringLiteral("That is not your stored password. Not saved"));
    return;
  }
  // The plain text goes to a private temporary file, never merged with
  // what the chosen file held (ciphertext, for an encrypted file); the
  // chosen file is replaced only by a complete encrypted one.
  const std::string file = ToStd(chosen);
  const std::string plain = file + ".tmp";
  const std::string encrypted = file + ".hfe-new";
  // Removes any leftover temporary file, so the IniFile below starts empty and holds none of its
  // old contents.
  std::remove(plain.c_str());
  {
    // An empty file is saved with mode 0600 first, so the plain text written next goes into a file
    // only its owner can read.
    IniFile fresh(plain);
    fresh.Save(0600);
  }
  WriteJob(plain, job);
  // The rename runs only after encryption succeeded, so the chosen file is replaced in one step or
  // not at all.
  const bool sealed = SettingsCipher::EncryptSettingsFile(plain, encrypted, *password) &&
                      std::rename(encrypted.c_str(), file.c_str()) == 0;
  // The plain temporary file is shredded whether sealing worked or not.
  SettingsCipher::ShredFile(plain, kShredPasses);
  if (!sealed) {
    // A partly written encrypted file is removed, so only the untouched earlier file remains.
    std::remove(encrypted.c_str());
    MessageBoxes::Inform(parent, QStringLiteral("Failed to encrypt ") + QFileInfo(chosen).fileName() +
                                     QStringLiteral(". Nothing was saved; an earlier file of that name is unchanged."));
  }
}
