#pragma once
// The consent gate of the first scene. With consent stored it goes on to "Splash" at once;
// otherwise it shows the consent dialog, whose refusal shows a second dialog, whose refusal quits.
//
// The scene holds the two dialogs as "Dialog1" and "Dialog2" below the gate's object; somewhere
// below each are the buttons "BtnAgree" and "BtnCancel" and the four page links
// "BtnUserAgreement", "BtnPrivacy", "BtnThirdParty" and "BtnChildrensPrivacy", and a text
// "LinkTip" that tells the address of a page the browser could not open (the pages open in the app
// when it has a web view; the browser is the road without one), so that the parent can
// still read what they agree to, on another device if need be.
#include <QString>

#include "engine/core/component.h"
#include "platform/hook.h"

namespace engine {
class Node;
}

class Agreement : public engine::Component {
  Q_OBJECT
  // The product web site whose pages the links open, ending in "/"; empty (the default) for the
  // app's setting.
  Q_PROPERTY(QString siteHead READ siteHead WRITE setSiteHead)

 public:
  static constexpr const char* kSceneName = "Agreement";
  static constexpr const char* kConsentKey = "is_ok_agreement";
  static constexpr const char* kNextScene = "Splash";
  static constexpr const char* kDefaultSiteHead = "https://www.pelmora.example/";
  static constexpr const char* kBrowserFailedText = "无法打开浏览器，请在手机或电脑的浏览器中输入以下网址阅读：";

  // The app's product site setting, which the server client's layer keeps.
  static inline platform::Hook<QString()> SiteHead;

  QString siteHead() const { return siteHead_; }
  void setSiteHead(const QString& head) { siteHead_ = head; }

  // Consent: stored, both dialogs hidden, "Splash" loaded.
  Q_INVOKABLE void GoOn();

 protected:
  void Start() override;

 private:
  void Wire(engine::Node* dialog, bool second);
  void OpenPage(engine::Node* dialog, const char* page) const;

  QString siteHead_;
  bool goingOn_ = false;
};
