#pragma once
// The persistent owner of the lesson sound-recording commands. The recorder itself is not part of
// the app, so its three commands only answer, which lets lessons that ask for it carry on.
#include "engine/core/component.h"

namespace com::vantrel::pelmora::DataBase {

class SingSound : public engine::Component {
  Q_OBJECT

 public:
  static SingSound* Instance();

 protected:
  void Awake() override;
  // Registers the commands on the live receiver, which wakes first.
  void Start() override;
  void OnDestroy() override;

 private:
  bool live_ = false;
};

}  // namespace com::vantrel::pelmora::DataBase
