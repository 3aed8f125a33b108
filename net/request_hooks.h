#pragma once
// What the request client needs from the layers around it, as slots the app fills at start-up.
//
// The overlays (wait box, confirm dialog), scene changes through "Loading" and the edition table
// live in the shell; the account store and the host of requests started from static code too. The
// study database and the store-review query are built on top of this client. None of them may be
// included from here, so each reaches the client as a slot. An empty slot is skipped (a getter
// answers its default), so tests fill only what they watch.
#include <QString>

#include <functional>

namespace engine {
class Component;
}

namespace net {

struct RequestUi {
  std::function<void(const QString& text)> showWait;
  std::function<void()> hideWait;
  // The modal confirm dialog; `closed` gets true for OK and false for Cancel.
  std::function<void(const QString& title, const QString& info, std::function<void(bool ok)> closed)> showWindow;
  // Leaves the current scene for `scene` through "Loading".
  std::function<void(const QString& scene)> loadAsync;
  // The edition's sign-in scene for an application identifier; empty outside the edition table.
  std::function<QString(const QString& applicationId)> signInScene;
  // The persistent object that hosts requests which must outlive a screen.
  std::function<engine::Component*()> host;
};

struct RequestAccount {
  std::function<void()> clearUserId;
  std::function<void()> clearToken;
  // The stored coin total of a user (0 when none) and its guarded store.
  std::function<int(const QString& uid)> goldNumber;
  std::function<void(const QString& uid, int total)> saveGoldNumber;
  std::function<void(const QString& uid, const QString& subjects)> savePageInfo;
};

// Coins of the user's play records that have not reached the server yet (the study database).
using NotUploadedGold = std::function<int(const QString& uid)>;

// The store-review status query. It calls `finished` once its attempts end (answered or given up);
// until then, reads of the unanswered flag start no second query.
using ReviewQuery = std::function<void(std::function<void()> finished)>;

class RequestHooks {
 public:
  static void SetUi(RequestUi ui);
  static void SetAccount(RequestAccount account);
  static void SetReviewQuery(ReviewQuery query);
  static void SetNotUploadedGold(NotUploadedGold count);

  static const RequestUi& Ui();
  static const RequestAccount& Account();
  static const ReviewQuery& ReviewStatusQuery();
  static int NotUploadedGoldOf(const QString& uid);

  // The host slot's answer, or null.
  static engine::Component* Host();
};

}  // namespace net
