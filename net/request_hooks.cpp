#include "net/request_hooks.h"

#include <utility>

namespace net {

namespace {

struct Hooks {
  RequestUi ui;
  RequestAccount account;
  ReviewQuery reviewQuery;
  NotUploadedGold notUploadedGold;
};

Hooks& H() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

void RequestHooks::SetUi(RequestUi ui) { H().ui = std::move(ui); }
void RequestHooks::SetAccount(RequestAccount account) { H().account = std::move(account); }
void RequestHooks::SetReviewQuery(ReviewQuery query) { H().reviewQuery = std::move(query); }
void RequestHooks::SetNotUploadedGold(NotUploadedGold count) { H().notUploadedGold = std::move(count); }

const RequestUi& RequestHooks::Ui() { return H().ui; }
const RequestAccount& RequestHooks::Account() { return H().account; }
const ReviewQuery& RequestHooks::ReviewStatusQuery() { return H().reviewQuery; }

int RequestHooks::NotUploadedGoldOf(const QString& uid) {
  return H().notUploadedGold ? H().notUploadedGold(uid) : 0;
}

engine::Component* RequestHooks::Host() { return H().ui.host ? H().ui.host() : nullptr; }

}  // namespace net
