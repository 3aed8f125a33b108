#pragma once
// The consent gate of the first scene. With consent stored it goes on to "Splash" at once;
// otherwise it shows the consent dialog, whose refusal shows a second dialog, whose refusal quits.
//
// The scene holds the two dialogs as "Dialog1" and "Dialog2" below the gate's object; somewhere
// below each are the buttons "BtnAgree" and "BtnCancel" and the four page links
// "BtnUserAgreement", "BtnPrivacy", "BtnThirdParty" and "BtnChildrensPrivacy".
#include <QString>

#include "engine/core/component.h"

namespace engine {
class Node;
}

class Agreement : public engine::Component {
  Q_OBJECT
  // The product web site whose pages the links open, ending in "/" (a setting of the scene).
  Q_PROPERTY(QString siteHead READ siteHead WRITE setSiteHead)

 public:
  static constexpr const char* kSceneName = "Agreement";
  static constexpr const char* kConsentKey = "is_ok_agreement";
  static constexpr const char* kNextScene = "Splash";

  QString siteHead() const { return siteHead_; }
  void setSiteHead(const QString& head) { siteHead_ = head; }

  // Consent: stored, both dialogs hidden, "Splash" loaded.
  Q_INVOKABLE void GoOn();

 protected:
  void Start() override;

 private:
  void Wire(engine::Node* dialog, bool second);
  void OpenPage(const char* page) const;

  QString siteHead_ = QStringLiteral("https://www.pelmora.example/");
  bool goingOn_ = false;
};
