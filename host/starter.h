#pragma once
// The holder of the current launch configuration and the entry into scene "Starter".
//
// The app calls Starter::Start from its lesson-launch hook; hot-loaded code reads Starter.config.
#include <QString>

#include <memory>

#include "shell/start_config.h"

namespace com::vantrel::starter {

class Starter {
 public:
  static constexpr const char* kSceneName = "Starter";

  // Keeps a copy of `cfg` as the current configuration, loads scene "Starter" alone and, for the
  // lessons that have them, sends their two loading analytics messages.
  static void Start(const StartConfig& cfg);

  // The current configuration; built by ReadConfig when none was set.
  static StartConfig& config();
  static bool hasConfig() { return config_ != nullptr; }
  // Forgets the configuration (tests, and a stand-alone start).
  static void Reset();
  // The user and class the launcher started the lesson for. Lesson code may rewrite the
  // configuration's fields; these stay as launched.
  static const QString& launchedUser() { return launchedUser_; }
  static const QString& launchedClass() { return launchedClass_; }

 private:
  static StartConfig& ReadConfig();
  static inline std::unique_ptr<StartConfig> config_;
  static inline QString launchedUser_;
  static inline QString launchedClass_;
};

}  // namespace com::vantrel::starter
