#pragma once
// The parent centre (scene "Parent"): four tabs (study settings, the child's profile, about us,
// contact us), each a tab button over a fragment of the screen, and the profile's edit panel and
// log-out panel. It goes back to the scene that opened it (Public::LauncherSettingsSceneName).
//
// Profile saves go to the server as three requests at once, one per field; each reaches the
// stored record only on success and only for its own field. What the screen showed at once is
// put back from the record when the server refuses it or cannot be reached.
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include "engine/core/component.h"
#include "engine/ui/text.h"

namespace engine {
class Button;
class Dropdown;
class Image;
class InputField;
class Node;
class Toggle;
}  // namespace engine

namespace parent {

class TableButton : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(QString SelectBackground MEMBER SelectBackground)
  Q_PROPERTY(QString UnSelectBackground MEMBER UnSelectBackground)

 public:
  QString SelectBackground;
  QString UnSelectBackground;
  std::function<void(engine::Node*)> OnSelectAction;

  Q_INVOKABLE void SetSelect(bool select);
  bool selected() const;

 protected:
  void Start() override;

 private:
  void Clicked();
  void Show(const QString& sprite);
  QPointer<engine::Image> _background;
  bool started_ = false;
};

class QovParents : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(QList<engine::Node*> Buttons READ buttons WRITE setButtons)
  Q_PROPERTY(QList<engine::Node*> Fragments READ fragments WRITE setFragments)
  Q_PROPERTY(engine::Node* ModifyInforButton MEMBER ModifyInforButton)
  Q_PROPERTY(engine::Node* ModifyInfor MEMBER ModifyInfor)
  Q_PROPERTY(engine::Node* EditDialog MEMBER EditDialog)
  Q_PROPERTY(engine::Node* Black MEMBER Black)
  Q_PROPERTY(engine::Text* _nicknameText MEMBER _nicknameText)
  Q_PROPERTY(engine::Text* _sexText MEMBER _sexText)
  Q_PROPERTY(engine::Text* _birthdayText MEMBER _birthdayText)
  // Settings: the product web site (ending in "/"), the service account's id, the customer
  // service's telephone number, and the two default WeChat ids.
  Q_PROPERTY(QString siteHead MEMBER siteHead)
  Q_PROPERTY(QString serviceAccountId MEMBER serviceAccountId)
  Q_PROPERTY(QString servicePhone MEMBER servicePhone)
  Q_PROPERTY(QString literacyWxCode MEMBER literacyWxCode)
  Q_PROPERTY(QString defaultWxCode MEMBER defaultWxCode)

 public:
  static constexpr char kReadingKey[] = "ps_prefs";
  static constexpr char kWxCodeKey[] = "QovwxCode";
  static constexpr float kMusicDefault = 0.5f;
  static constexpr float kEffectDefault = 0.8f;
  static constexpr float kInitDelay = 0.05f;
  static constexpr float kBlackIn = 0.5f;
  static constexpr float kBlackOut = 0.2f;
  static constexpr float kOpenWxToastDelay = 2;
  static constexpr float kLaunchWxDelay = 3;

  QList<engine::Node*> buttons() const;
  void setButtons(const QList<engine::Node*>& v);
  QList<engine::Node*> fragments() const;
  void setFragments(const QList<engine::Node*>& v);
  engine::Node* ModifyInforButton = nullptr;
  engine::Node* ModifyInfor = nullptr;
  engine::Node* EditDialog = nullptr;
  engine::Node* Black = nullptr;
  engine::Text* _nicknameText = nullptr;
  engine::Text* _sexText = nullptr;
  engine::Text* _birthdayText = nullptr;
  QString siteHead = QStringLiteral("https://www.pelmora.example/");
  QString serviceAccountId = QStringLiteral("pelmora_service");
  QString servicePhone = QStringLiteral("400-000-0000");
  QString literacyWxCode = QStringLiteral("pelmora_shizi");
  QString defaultWxCode = QStringLiteral("pelmora_kefu");

  Q_INVOKABLE void Init();
  void OnSelectAction(engine::Node* tab);
  Q_INVOKABLE void Back();
  Q_INVOKABLE void OpenEditPanel();
  Q_INVOKABLE void Save();
  Q_INVOKABLE void OpenLogout();
  Q_INVOKABLE void CheckVersion();
  Q_INVOKABLE void ShowOpenWxToast();
  Q_INVOKABLE void LauncherWx();

  // The shown id of the contact tab: the stored one, else the edition's default.
  QString WxCode() const;

 protected:
  void Start() override;

 private:
  void FillStudyTab(engine::Node* fragment);
  void FillUserTab(engine::Node* fragment);
  void FillAboutTab(engine::Node* fragment);
  void FillContactTab(engine::Node* fragment);
  void ShowAge(int age);
  engine::Node* UserFragment() const;
  engine::InputField* NicknameField() const;
  engine::Dropdown* AgeChoice() const;
  std::vector<engine::Toggle*> GenderToggles() const;
  void CopyAndLaunch(const QString& id, const QString& toast);

  QList<QPointer<engine::Node>> buttons_, fragments_;
  bool panelWired_ = false;
};

}  // namespace parent
