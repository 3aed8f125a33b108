/*
 * Ties two account events to the study data: a stored token starts its download, and a sign-in
 * reply goes, together with the database DBUtil requires, to the writer of sign-in progress.
 */
#include "app/accounts_wiring.h"

#include "net/login2_controller.h"
#include "records/db_util.h"
#include "records/sync/progress_rows.h"
#include "records/sync/study_data_manager.h"
#include "shell/user_prefs.h"

namespace app {

void WireAccounts(platform::HookTokens& tokens) {
  using com::vantrel::pelmora::Login2Controller;
  namespace db = com::vantrel::pelmora::DataBase;
  com::vantrel::pelmora::UserPrefs::AddTokenStoredHook([] { db::StudyDataManager::GetStudyData(); });
  tokens += Login2Controller::WriteSignInProgress.Set(
      [](const net::LoginResponse& reply) { db::WriteSignInProgress(db::DBUtil::Require(), reply); });
}

}  // namespace app
