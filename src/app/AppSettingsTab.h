// The App Settings tab: what to do when a file exists, which file types a
// page scan keeps, the expansion limit, the encryption of job files and its
// password, and the desktop-integration buttons.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
struct ConfigurationValues;
struct RunSettings;
struct StoredPreferences;

class AppSettingsTab final : public QWidget {
  Q_OBJECT

 public:
  explicit AppSettingsTab(QWidget* parent = nullptr);

  // 0 overwrite, 1 ask, 2 skip; -1 when no option is selected.
  int FileExistsAction() const;
  void SetFileExistsAction(int action);
  std::vector<std::string> FileTypes() const;
  void SetFileTypes(const std::vector<std::string>& types);
  bool EncryptSettings() const;
  // "Read pages as a browser does": the page scans, the link extraction and the names of files follow it.
  bool ModernPages() const;
  // Which password buttons apply, and whether encryption can be chosen.
  void SetPasswordIsSet(bool set);
  void SetChangePasswordEnabled(bool enabled);

  void FillRunSettings(RunSettings& settings) const;
  void ApplyPreferences(const StoredPreferences& preferences);
  void StorePreferences(StoredPreferences& preferences) const;
  void ApplyJob(const ConfigurationValues& job);
  void StoreJob(ConfigurationValues& job) const;
  void Reset();
  // Brings the controls that depend on others in line with them.
  void SyncDependentControls();

  void SetBusy(bool busy);
  void UpdateMenuStates();

 signals:
  void setInitialPasswordRequested();
  void changePasswordRequested();
  void registerHandlerRequested();
  void unregisterHandlerRequested();

 private:
  QWidget* BuildFileTypesGroup();
  QWidget* BuildEncryptionGroup();
  QWidget* BuildManifestPanel();
  QWidget* BuildHandlerPanel();

  void SetFileTypeText(const QString& text);
  void AllFileTypesToggled();
  void EncryptToggled();
  void AddFileType();
  void DeleteSelectedFileTypes();

  QGroupBox* fileExistsGroup = nullptr;
  QRadioButton* fileExistsOptions[3] = {};
  QCheckBox* allFileTypesBox = nullptr;
  QCheckBox* caseSensitiveBox = nullptr;
  QLineEdit* fileTypeEdit = nullptr;
  QLabel* exampleLabel = nullptr;
  QLabel* exampleTypeLabel = nullptr;
  QPushButton* addFileTypeButton = nullptr;
  QPushButton* deleteFileTypeButton = nullptr;
  QListWidget* fileTypeList = nullptr;
  QAction* selectAllTypesAction = nullptr;
  QAction* deleteSelectedTypesAction = nullptr;
  QSpinBox* maxExpandSpin = nullptr;
  QCheckBox* modernPagesBox = nullptr;
  QCheckBox* encryptBox = nullptr;
  QLabel* cipherLabel = nullptr;
  QRadioButton* blowfishButton = nullptr;
  QRadioButton* rijndaelButton = nullptr;
  QRadioButton* twofishButton = nullptr;
  QPushButton* setInitialPasswordButton = nullptr;
  QPushButton* changePasswordButton = nullptr;
};
