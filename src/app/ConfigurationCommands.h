// Open and Save As of job files (".hfs" plain, ".hfe" encrypted): choosing
// the file, asking for the password, and passing the plain text of an
// encrypted file only through a private temporary file that is shredded.
#pragma once

#include <QString>
#include <optional>

#include "settings/ConfigurationFile.h"

class EnterPasswordDialog;
class PasswordCommands;
class QWidget;

class ConfigurationCommands {
 public:
  ConfigurationCommands(QWidget* parent, EnterPasswordDialog& password, const PasswordCommands& storedPassword);

  // The job the chosen file holds; nothing when the user cancelled or an
  // encrypted file could not be decrypted (the user has been told).
  std::optional<ConfigurationValues> Open();
  // Asks for a file name and writes the job there, encrypted when asked.
  void SaveAs(const ConfigurationValues& job, bool encrypt);

 private:
  void SaveEncrypted(const ConfigurationValues& job, const QString& chosen);

  QWidget* parent;
  EnterPasswordDialog& passwordDialog;
  const PasswordCommands& storedPassword;
};
