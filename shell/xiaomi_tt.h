#pragma once
// The store-account sign-in through the host layer. The host answers on the scene object
// "XiaomiTTGO", which belongs to the active scene: it goes with that scene and the next sign-in
// builds it again. The answer goes out to every scene object as the message "OnXiaomiLoginResult".
#include <QString>

#include "engine/core/component.h"

namespace com::vantrel::pelmora {

class XiaomiTT : public engine::Component {
  Q_OBJECT

 public:
  static constexpr const char* kObjectName = "XiaomiTTGO";
  static constexpr const char* kResultMessage = "OnXiaomiLoginResult";

  static XiaomiTT* instance();

  // Makes sure the answering object exists, then asks the host to sign in. True when the host
  // answered "true" (the sign-in has started). A host failure gives false with its text in `error`.
  static bool Login(QString* error = nullptr);

  // Called by the host with the result JSON.
  Q_INVOKABLE void OnLoginCallback(const QString& text);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace com::vantrel::pelmora
