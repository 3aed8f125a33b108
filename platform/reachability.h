#pragma once

#include <QString>

namespace platform {

// Whether the device has a network at all. It only chooses between the two failure texts the user
// sees, so a state that cannot be told counts as reachable.
class Reachability {
 public:
  virtual ~Reachability() = default;
  virtual bool IsReachable() const = 0;

  // The app's source: the system one unless a test installed its own.
  static Reachability& Current();
  // Installs a source (not owned); null brings back the system one.
  static void SetCurrent(Reachability* reachability);
};

// Asks QNetworkInformation where a backend loads (NetworkManager on desktop Linux).
class SystemReachability : public Reachability {
 public:
  SystemReachability();
  bool IsReachable() const override;

 private:
  bool backend_ = false;
};

// Stands in for the system in tests: answers what the test last set (reachable at first).
class ScriptedReachability : public Reachability {
 public:
  bool IsReachable() const override { return reachable_; }
  void SetReachable(bool reachable) { reachable_ = reachable; }

 private:
  bool reachable_ = true;
};

}  // namespace platform
