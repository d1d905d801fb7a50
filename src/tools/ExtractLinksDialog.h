// "Extract Links from Page": fetches one page with a client of its own,
// lists the links of its anchor tags (filtered by file type, optionally
// without their parameters) and hands them to the main list on request.
// Five of its settings live in the per-user store between sessions.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

#include "engine/HttpClient.h"
#include "text/PageReader.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class ExtractLinksDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit ExtractLinksDialog(QWidget* parent = nullptr);
  ~ExtractLinksDialog() override;

  // Shows the dialog, its results cleared, with the main window's
  // connection settings (`connection`: no throttle is copied) and its way
  // of reading pages (`rules`). The listed links when the user chose "Add
  // Links To Main List", else none.
  QStringList Run(const HttpSettings& connection, PageReader::Rules rules = PageReader::Rules::Patterns);

  void UpdateMenuStates();

 private:
  class ClientEvents;

  void Extract();
  void ShowFailure(const char* caption, const QString& text);
  void ClickableToggled();
  void LinkClicked();
  void ShowRedirectIndicator(bool redirectsOn);
  void LoadStoredSettings();
  void SaveStoredSettings() const;

  QLineEdit* pageEdit = nullptr;
  QLineEdit* typesEdit = nullptr;
  QCheckBox* allFilesBox = nullptr;
  QCheckBox* stripParametersBox = nullptr;
  QTreeWidget* linkList = nullptr;
  QAction* deleteSelectedAction = nullptr;
  QAction* deleteAllAction = nullptr;
  QCheckBox* clickableBox = nullptr;
  QLabel* redirectsOffImage = nullptr;
  QLabel* redirectsOnImage = nullptr;
  QLabel* redirectLabel = nullptr;
  QLabel* matchesLabel = nullptr;
  QLabel* statusPanels[3] = {};

  std::unique_ptr<ClientEvents> events;
  std::unique_ptr<HttpClient> client;
  HttpSettings connectionSettings;
  PageReader::Rules pageRules = PageReader::Rules::Patterns;
};
