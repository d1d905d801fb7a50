// The Connection Settings tab: referer, user agent and its list file,
// throttle, cookies, redirects, protocol, time-out, buffers, proxy and secure
// connections. Most
// controls write their own setting into the HTTP client at once when they
// change; ApplyConnectionSettings copies the whole tab before each run.
#pragma once

#include <QWidget>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTreeWidget;
struct ConfigurationValues;
struct HttpSettings;
struct RunSettings;
struct StoredPreferences;

class ConnectionTab final : public QWidget {
  Q_OBJECT

 public:
  // `client`: the settings of the HTTP client this tab drives.
  ConnectionTab(HttpSettings& client, QWidget* parent = nullptr);

  // Copies the whole tab into the client.
  void ApplyConnectionSettings();
  // The same copy into any client's settings.
  void FillConnectionSettings(HttpSettings& settings) const;
  // The referer mode and the constant referer.
  void FillRunSettings(RunSettings& settings) const;
  // Runs each control's own handler once, in a fixed order, so that the
  // client and the dependent controls follow what the controls hold.
  void SyncClient();

  // The user-agent list and its file beside the program.
  QStringList UserAgentChoices() const;
  void LoadUserAgents();
  bool SaveUserAgents() const;

  void ApplyPreferences(const StoredPreferences& preferences);
  void StorePreferences(StoredPreferences& preferences) const;
  void ApplyJob(const ConfigurationValues& job);
  void StoreJob(ConfigurationValues& job) const;
  void Reset();
  // A proxy the system names ("server:port", split at its first ":"), and
  // whether the system uses it; "Use Proxy" follows.
  void ApplySystemProxy(const std::string& server, bool enabled);
  // No proxy in the system: "Use Proxy" off.
  void ClearSystemProxy();

  void SetBusy(bool busy);
  void UpdateMenuStates();

 signals:
  void detectProxyRequested();
  // The secure-connections box changed: https:// URLs are now taken or refused.
  void secureConnectionsToggled(bool allowed);

 private:
  QWidget* BuildRefererGroup();
  QLayout* BuildUserAgentRow();
  QLayout* BuildBehaviourGrid();
  QLayout* BuildCookieBoxes();
  QWidget* BuildBuffersGroup();
  QWidget* BuildProxyGroup();
  QWidget* BuildCookiePanel();
  QWidget* BuildSecureGroup();

  void RefererChosen(QRadioButton* chosen);
  void UserAgentEdited();
  void AddUserAgent();
  void RemoveUserAgent();
  void ThrottleToggled();
  void CookiesToggled();
  void RedirectsToggled();
  void ProtocolChosen();
  void ReceiveBufferMoved();
  void SendBufferMoved();
  void UseProxyToggled();
  void SecureConnectionsToggled();
  void CaBundleEdited();
  void ChooseCaBundle();
  void AddCookie();
  void SetRefererMode(int mode);

  HttpSettings& client;
  bool userAgentFileUnreadable = false;

  QWidget* refererGroup = nullptr;
  QRadioButton* blankRefererButton = nullptr;
  QRadioButton* autoSpoofButton = nullptr;
  QRadioButton* constantRefererButton = nullptr;
  QLabel* constantRefererLabel = nullptr;
  QLineEdit* constantRefererEdit = nullptr;
  QComboBox* userAgentBox = nullptr;
  QPushButton* addUserAgentButton = nullptr;
  QPushButton* removeUserAgentButton = nullptr;
  QCheckBox* throttleBox = nullptr;
  QLabel* throttleLabel = nullptr;
  QSpinBox* throttleSpeed = nullptr;
  QLabel* throttleUnitLabel = nullptr;
  QCheckBox* redirectsBox = nullptr;
  QLabel* redirectMaxLabel = nullptr;
  QSpinBox* redirectMaxSpin = nullptr;
  QRadioButton* http10Button = nullptr;
  QRadioButton* http11Button = nullptr;
  QSpinBox* timeOutSpin = nullptr;
  QSpinBox* simultaneousSpin = nullptr;
  QSpinBox* retriesSpin = nullptr;
  QCheckBox* cookiesBox = nullptr;
  QCheckBox* saveCookiesBox = nullptr;
  QCheckBox* encryptCookiesBox = nullptr;
  QSlider* receiveBufferBar = nullptr;
  QSlider* sendBufferBar = nullptr;
  QLabel* receiveBufferLabel = nullptr;
  QLabel* sendBufferLabel = nullptr;
  QCheckBox* useProxyBox = nullptr;
  QLabel* proxyServerLabel = nullptr;
  QLineEdit* proxyServerEdit = nullptr;
  QLabel* proxyPortLabel = nullptr;
  QLineEdit* proxyPortEdit = nullptr;
  QCheckBox* secureBox = nullptr;
  QLabel* caBundleLabel = nullptr;
  QLineEdit* caBundleEdit = nullptr;
  QPushButton* caBundleButton = nullptr;
  QTreeWidget* cookieList = nullptr;
  QLineEdit* cookieFieldEdit = nullptr;
  QLineEdit* cookieValueEdit = nullptr;
  QPushButton* addCookieButton = nullptr;
  QAction* deleteSelectedCookiesAction = nullptr;
  QAction* deleteAllCookiesAction = nullptr;
};
