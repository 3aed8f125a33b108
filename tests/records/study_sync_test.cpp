// The study data against the development server: the download merge, the three uploads, and
// the sign-in reply's progress rows.
#include "records/sync/progress_rows.h"
#include "records/sync/study_data_manager.h"

#include <QFile>
#include <QVariantMap>

#include "platform/script.h"
#include "records/db_util.h"
#include "records/message_receiver.h"
#include "shell/user_prefs.h"
#include "tests/net/net_client_fixture.h"
#include "tests/records/records_fixture.h"

// Counts the broadcast that follows a saved download.
class SavedListener : public engine::Component {
  Q_OBJECT

 public:
  // The broadcast reaches this slot through the meta-object system, so it has to stay invokable
  // under this exact name. The increment dereferences counter, which is why the tests set the
  // pointer in the same statement that adds the component.
  Q_INVOKABLE void OnSaveClassProgressOk() { ++*counter; }
  int* counter = nullptr;
};

// The lesson host's side of the bus as the lessons see it: each text goes to the live receiver,
// and a failed command comes back as its error for the script to throw.
class BusBridge : public QObject {
  Q_OBJECT

 public:
  // A key is put in the map only when it applies, so the script sees undefined for a missing one.
  // The shim in the lesson test relies on this: it throws when error is defined and returns null
  // when text is not.
  Q_INVOKABLE QVariantMap send(const QString& text) const {
    const auto reply =
        com::vantrel::pelmora::DataBase::MessageReceiver::Instance()->onVexilMessage(text.toStdString());
    QVariantMap out;
    if (!reply.ok()) out["error"] = QString::fromStdString(reply.error);
    if (reply.text) out["text"] = QString::fromStdString(*reply.text);
    return out;
  }
};

namespace com::vantrel::pelmora::DataBase::test {
namespace {

// In the rows these tests read, _count 0 means the row waits for upload and _count 1 means it is
// in step with the server. Writes go through DBUtil and checks through a second connection, so a
// check sees only what has been committed to the file.
class StudySyncTest : public NetClientTest {
 protected:
  void SetUp() override {
    NetClientTest::SetUp();
    DBUtil::Init(dbDir_.path(), 0);
    ASSERT_NE(DBUtil::Instance(), nullptr);
  }
  // The database is disposed of while its folder still exists: dbDir_ is a member and removes the
  // folder only when the fixture object is destroyed, after TearDown.
  void TearDown() override {
    DBUtil::Dispose();
    NetClientTest::TearDown();
  }

  // A visitor account on the server, stored as the signed-in user.
  void SignIn() {
    // A fatal assertion inside a helper ends only that helper, not the test. Callers therefore
    // wrap SignIn in ASSERT_NO_FATAL_FAILURE, so that no test goes on without an account.
    SignInVisitor();
    UserPrefs::SetUserId(uid_);
    UserPrefs::SetToken(token_);
  }

  DBUtil& Db() { return *DBUtil::Instance(); }
  Rows Query(const std::string& sql) const { return RawQuery(dbDir_.path() + "/vantrel0.db", sql); }
  // Gives the number of requests the server recorded for the path. An answer that is not an array
  // gives -1, which can never equal an expected count, so a broken control call is not mistaken
  // for "nothing was sent".
  int Posts(const std::string& path) {
    const net::Json records = Control("GET", "records?path=" + path);
    return records.is_array() ? int(records.size()) : -1;
  }
  // Returns the first field with this name. A field that was not sent and one sent empty look the
  // same here.
  std::string Field(const std::string& path, const std::string& name) {
    for (const auto& [k, v] : RecordedFields(path))
      if (k == name) return v;
    return {};
  }

  ScheduleChapterBean Chapter(const std::string& uid, const std::string& cls, const std::string& ch, int score) {
    ScheduleChapterBean b;
    b.uid = uid;
    b.classId = cls;
    b.chId = ch;
    b.chScoreHighest = score;
    b.chTotalTimes = 1;
    return b;
  }
  // A play of lesson l00py001's first chapter that earned 3 coins.
  RecChapterBean CoinPlay(const std::string& uid) {
    RecChapterBean b;
    b.uid = uid;
    b.clsId = "l00py001";
    b.chId = "ch1";
    b.playId = "p1";
    b.chCoin = 3;
    return b;
  }
  // The end time and the study time both follow from the start, so the start alone tells two
  // records apart: Study(uid, 5000) ends at 6000 and lasts 1000.
  RecClassBean Study(const std::string& uid, std::int64_t start) {
    RecClassBean b;
    b.uid = uid;
    b.classId = "l00py001";
    b.clsStartTime = start;
    b.clsEndTime = start + 1000;
    b.clsStudyTime = 1000;
    return b;
  }

  // The score is passed as text because the reply carries it as text, which lets a test hand in
  // something that is not a number. The 7 plays differ from the single play that Chapter() writes,
  // so the two sources cannot be confused.
  static net::GetClassProgressResponse::Info::ChInfo ServerChapter(int uid, const char* cls, const char* ch,
                                                                   const char* score) {
    net::LoginResponse::ChInfo row;
    row.uid = uid;
    row.u_cls_id = QString::fromUtf8(cls);
    row.u_ch_id = QString::fromUtf8(ch);
    row.u_ch_score_highest = QString::fromUtf8(score);
    row.u_ch_total_times = 7;
    return row;
  }
  // Only the unlock experience varies between calls; the other numbers are fixed and valid, so a
  // merge that fails does so because of the value a test chose to spoil.
  static net::LoginResponse::ClsInfo ServerClass(int uid, const char* cls, const char* exp) {
    net::LoginResponse::ClsInfo row;
    row.uid = uid;
    row.u_cls_id = QString::fromUtf8(cls);
    row.u_cls_score_avg = QStringLiteral("80");
    row.u_cls_unlock_exp = QString::fromUtf8(exp);
    row.u_cls_current_total_exp = QStringLiteral("5");
    row.u_cls_medal_exp = QStringLiteral("6");
    row.u_cls_total_times = 3;
    return row;
  }
  // Builds a reply that counts as successful, with result 1. info is optional and has to be
  // emplaced before its lists can be assigned.
  static net::GetClassProgressResponse Reply(std::vector<net::LoginResponse::ClsInfo> cls,
                                             std::vector<net::LoginResponse::ChInfo> ch) {
    net::GetClassProgressResponse reply;
    reply.result = 1;
    reply.info.emplace();
    reply.info->cls = std::move(cls);
    reply.info->ch = std::move(ch);
    return reply;
  }

  QTemporaryDir dbDir_;
};

TEST_F(StudySyncTest, MergeKeepsWaitingRowsTakesSyncedOnesAndAddsNewOnes) {
  Db().UpdateChSchedule(Chapter("7", "l00py001", "ch1", 10), true);   // waits for upload
  Db().UpdateChSchedule(Chapter("7", "l00py001", "ch2", 20), false);  // in step
  // The class that waits has no chapters, and the server sends a different experience for it: 9
  // against the local 1.
  ScheduleClassBean waiting;
  waiting.uid = "7";
  waiting.classId = "l00sz002";
  waiting.clsUnlockExp = 1;
  Db().UpdateClsSchedule(waiting, true);

  // The upper-case ids must land on the lower-case rows instead of creating a second set. The
  // l00ma003 class and chapter are sent too, but the download merge does not store them.
  const auto reply = Reply({ServerClass(7, "L00PY001", "9"), ServerClass(7, "l00sz002", "9"),
                            ServerClass(7, "l00ma003", "9")},
                           {ServerChapter(7, "l00py001", "ch1", "91"), ServerChapter(7, "l00py001", "ch2", "92"),
                            ServerChapter(7, "L00PY001", "ch3", "93"), ServerChapter(7, "l00ma003", "ch1", "94")});
  ASSERT_TRUE(StudyDataManager::SyncClsAndCh(reply));

  // ch1 waits and keeps its 10 although the server says 91. ch2 was in step, so 20 becomes 92, and
  // ch3 is new and is added as already in step.
  EXPECT_EQ(Query("SELECT u_cls_id, u_ch_id, u_ch_score_highest, _count FROM update_ch ORDER BY _id"),
            (Rows{{"l00py001", "ch1", "10", "0"}, {"l00py001", "ch2", "92", "1"}, {"l00py001", "ch3", "93", "1"}}));
  // l00sz002 waits and keeps 1, while l00py001 had no local class row and is inserted with the
  // server's 9. Ordering by _id puts the inserted row last.
  EXPECT_EQ(Query("SELECT u_cls_id, u_cls_unlock_exp, u_cls_max_exp, _count FROM update_class ORDER BY _id"),
            (Rows{{"l00sz002", "1", "0", "0"}, {"l00py001", "9", "0", "1"}}));
}

TEST_F(StudySyncTest, MergeOfClassRowsAloneAndABadTextRollsEverythingBack) {
  // An empty chapter list is no reason to refuse the reply. The 4 stored here is also the value
  // that the failing merges below must leave in place.
  ASSERT_TRUE(StudyDataManager::SyncClsAndCh(Reply({ServerClass(7, "l00py001", "4")}, {})));
  EXPECT_EQ(Query("SELECT u_cls_unlock_exp FROM update_class"), (Rows{{"4"}}));

  // The texts include a fraction and 99999999999, which is beyond 2147483647, the largest 32-bit
  // integer. A score has to be a whole number in range, not merely start with digits.
  for (const char* bad : {"x", "", "1.5", "99999999999"}) {
    SCOPED_TRACE(bad);
    // The unreadable score sits in the last chapter, after a good class row and a good chapter. If
    // rows were committed one at a time, the experience would read 5 and update_ch would hold ch1.
    EXPECT_FALSE(StudyDataManager::SyncClsAndCh(
        Reply({ServerClass(7, "l00py001", "5")}, {ServerChapter(7, "l00py001", "ch1", "3"),
                                                  ServerChapter(7, "l00py001", "ch2", bad)})));
    EXPECT_EQ(Query("SELECT count(*) FROM update_ch"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT u_cls_unlock_exp FROM update_class"), (Rows{{"4"}}));
  }
  // The rows of this reply are valid; only its result differs. The merge has to look at the result
  // before it writes anything.
  net::GetClassProgressResponse refused = Reply({ServerClass(7, "l00py001", "5")}, {});
  refused.result = 0;
  EXPECT_FALSE(StudyDataManager::SyncClsAndCh(refused));
  EXPECT_EQ(Query("SELECT u_cls_unlock_exp FROM update_class"), (Rows{{"4"}}));
}

TEST_F(StudySyncTest, ProgressGoesUpAndComesBackDownAfterTheDeviceForgotIt) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::string uid = uid_.toStdString();
  Db().UpdateChSchedule(Chapter(uid, "l00py001", "ch1", 77), true);
  StudyDataManager::UploadProgress();
  // The row turns to 1 only once the server's answer has been handled, so this wait also proves
  // that the server holds the 77 before the local copy is deleted.
  ASSERT_TRUE(Pump([&] { return Query("SELECT _count FROM update_ch") == Rows{{"1"}}; }));

  // Only rows in step are deleted. The upload has just put the single row in step, so the table is
  // empty and the 77 found later can only have come from the server.
  Db().Db().DeleteValues(UserAction::SCHEDULE_CHAPTER, Condition{BaseColumns::_COUNT, Op::Equal, std::int64_t{1}});
  int broadcasts = 0;
  // The listener is added before the download is requested, so the broadcast cannot come too early
  // to be counted.
  host_->node()->AddComponent<SavedListener>()->counter = &broadcasts;
  EXPECT_EQ(StudyDataManager::SyncStatus(uid_), 0);
  StudyDataManager::GetStudyData();
  ASSERT_TRUE(Pump([&] { return broadcasts > 0; }));
  EXPECT_EQ(Query("SELECT uid, u_cls_id, u_ch_id, u_ch_score_highest, _count FROM update_ch"),
            (Rows{{uid, "l00py001", "ch1", "77", "1"}}));
  EXPECT_EQ(StudyDataManager::SyncStatus(uid_), 1);
}

// A download whose rows cannot be read saves none of them. The mark stays unset, so that the
// next course map asks again instead of living without the progress until the next sign-in.
TEST_F(StudySyncTest, ADownloadThatCannotBeMergedSavesNothingAndIsAskedForAgain) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  int broadcasts = 0;
  host_->node()->AddComponent<SavedListener>()->counter = &broadcasts;
  const int uid = uid_.toInt();
  auto chapter = [uid](const char* ch, const char* score) {
    return net::Json{{"uid", uid},         {"u_ch_id", ch},           {"u_ch_is_comp", 1}, {"u_ch_total_time", 10},
                     {"u_cls_id", "l00py001"}, {"u_ch_total_times", 1}, {"u_ch_score_highest", score},
                     {"u_ch_coin_can_get", 0}};
  };
  // The class row is valid in every field. That update_class stays empty below therefore shows
  // that one unreadable chapter also holds back the classes sent with it.
  const net::Json cls = {{"uid", uid},        {"u_cls_id", "l00py001"}, {"u_cls_is_comp", 0},
                         {"u_cls_total_time", 10}, {"u_cls_total_times", 1}, {"u_cls_coin_can_get", 0},
                         {"u_cls_score_avg", "80"}, {"u_cls_unlock_exp", "1"}, {"u_cls_current_total_exp", "1"},
                         {"u_cls_medal_exp", "1"}};
  const net::Json reply = {{"result", 1},
                           {"description", ""},
                           {"info", {{"cls", {cls}}, {"ch", {chapter("ch1", "90"), chapter("ch2", "eighty")}}}}};
  // The fault replaces the server's answer for this one path and stays in force until the faults
  // are deleted further down.
  Control("POST", "faults", net::Json{{"path", "das/getClassProgress"}, {"mode", "body"}, {"body", reply.dump()}}.dump());

  StudyDataManager::GetStudyData();
  // The broadcast comes although nothing was saved, so it says only that the answer has been dealt
  // with. Whether the rows were stored has to be read from the tables and from SyncStatus.
  ASSERT_TRUE(Pump([&] { return broadcasts == 1; }));
  EXPECT_EQ(Query("SELECT count(*) FROM update_ch"), (Rows{{"0"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM update_class"), (Rows{{"0"}}));
  EXPECT_EQ(StudyDataManager::SyncStatus(uid_), 0);

  // With the fault gone the same call gets the server's real answer and the mark is set. No
  // sign-in lies between the two requests, so the failed attempt must not block the second one.
  Control("DELETE", "faults");
  StudyDataManager::GetStudyData();
  ASSERT_TRUE(Pump([&] { return broadcasts == 2; }));
  EXPECT_EQ(StudyDataManager::SyncStatus(uid_), 1);
}

TEST_F(StudySyncTest, ADownloadForAUserWhoLeftIsDropped) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  // The server has to hold a row for this user first; otherwise the empty table at the end would
  // prove nothing about the dropped download.
  Db().UpdateChSchedule(Chapter(uid_.toStdString(), "l00py001", "ch1", 77), true);
  StudyDataManager::UploadProgress();
  ASSERT_TRUE(Pump([&] { return Query("SELECT _count FROM update_ch") == Rows{{"1"}}; }));
  Db().Db().DeleteValues(UserAction::SCHEDULE_CHAPTER, Condition{BaseColumns::_COUNT, Op::Equal, std::int64_t{1}});

  // The id is copied because the test asks for this user's mark after the stored user has been
  // cleared.
  const QString first = uid_;
  StudyDataManager::GetStudyData();
  // No events are pumped between the request and these two lines, so the user is gone by the time
  // the answer is handled.
  UserPrefs::SetToken(QString());
  UserPrefs::SetUserId(QString());
  ASSERT_TRUE(Pump([&] { return Posts("das/getClassProgress") == 1; }));
  // The wait above ends when the server has recorded the request, which can be before the client
  // has its answer. Something that must not happen gives no condition to wait for, so the loop
  // runs a fixed time instead.
  PumpFor(300);
  EXPECT_EQ(Query("SELECT count(*) FROM update_ch"), (Rows{{"0"}}));
  EXPECT_EQ(StudyDataManager::SyncStatus(first), 0);
}

TEST_F(StudySyncTest, ARowWrittenWhileItsUploadRunsWaitsForTheNextOne) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::string uid = uid_.toStdString();
  Db().UpdateChSchedule(Chapter(uid, "l00py001", "ch1", 10), true);
  Db().UpdateClsRec(Study(uid, 1000));
  // Both uploads start here with the score 10 and the record of 1000. Their answers need the event
  // loop, which does not run until Pump, so the writes that follow fall between sending and
  // answering.
  StudyDataManager::SyncStudyData();
  // Changed and added before the replies arrive.
  Db().UpdateChSchedule(Chapter(uid, "l00py001", "ch1", 55), true);
  Db().UpdateClsRec(Study(uid, 5000));
  ASSERT_TRUE(Pump([&] { return Posts("das/uploadClassStudyLog") == 1 && Posts("das/updateClassProgress") == 1; }));
  PumpFor(300);
  // The answer confirms the 10 that was sent, not the 55 now stored. Marking the row as in step
  // would leave the better score on the device for good, so it stays at 0.
  EXPECT_EQ(Query("SELECT u_ch_score_highest, _count FROM update_ch"), (Rows{{"55", "0"}}));
  // Only the record that was sent is deleted. Emptying the whole table on success would lose the
  // one that starts at 5000.
  EXPECT_EQ(Query("SELECT u_be_start_time FROM rec_class"), (Rows{{"5000"}}));

  StudyDataManager::SyncStudyData();
  ASSERT_TRUE(Pump([&] { return Query("SELECT count(*) FROM rec_class") == Rows{{"0"}}; }));
  ASSERT_TRUE(Pump([&] { return Query("SELECT _count FROM update_ch") == Rows{{"1"}}; }));
}

TEST_F(StudySyncTest, OverlappingCallsSendEachRowOnce) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::string uid = uid_.toStdString();
  Db().UpdateChSchedule(Chapter(uid, "l00py001", "ch1", 10), true);
  Db().UpdateClsRec(Study(uid, 1000));
  const RecChapterBean play = CoinPlay(uid);
  Db().UpdateChGetCoin(play);

  // The second call finds the same rows still waiting, since no answer has been handled yet. It
  // must recognise that they are already on their way.
  StudyDataManager::SyncStudyData();
  StudyDataManager::SyncStudyData();
  ASSERT_TRUE(Pump([&] { return Query("SELECT count(*) FROM rec_class") == Rows{{"0"}} &&
                                Query("SELECT count(*) FROM ch_coin") == Rows{{"0"}}; }));
  // A duplicate request could still arrive after the tables are empty, and the tables would look
  // the same either way. The requests are therefore counted, after some extra time.
  PumpFor(300);
  EXPECT_EQ(Posts("das/updateClassProgress"), 1);
  EXPECT_EQ(Posts("das/uploadClassStudyLog"), 1);
  EXPECT_EQ(Posts("pux_wheat/wheatAction_uploadMarketWheat.do"), 1);

  // With nothing left to send, nothing is sent.
  StudyDataManager::SyncStudyData();
  PumpFor(300);
  EXPECT_EQ(Posts("das/uploadClassStudyLog"), 1);
}

TEST_F(StudySyncTest, AFailedOrMalformedReplyChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::string uid = uid_.toStdString();
  Db().UpdateChSchedule(Chapter(uid, "l00py001", "ch1", 10), true);
  Db().UpdateClsRec(Study(uid, 1000));
  // The rows still wait after each failure, so each round sends them again and the total grows by
  // one: 1 after the first mode, 5 after the last. This also shows that a failed upload does not
  // keep its rows marked as being sent.
  int sent = 0;
  for (const char* mode : {"failed", "html", "http503", "emptyBody", "null"}) {
    SCOPED_TRACE(mode);
    SetFault("das/updateClassProgress", mode);
    SetFault("das/uploadClassStudyLog", mode);
    StudyDataManager::SyncStudyData();
    ++sent;
    ASSERT_TRUE(Pump([&] { return Posts("das/uploadClassStudyLog") == sent && Posts("das/updateClassProgress") == sent; }));
    PumpFor(200);
    EXPECT_EQ(Query("SELECT _count FROM update_ch"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM rec_class"), (Rows{{"1"}}));
  }
}

// A course map opened without a network: every request fails, the rows wait, and the child sees
// no toast, no wait box and no dialog.
TEST_F(StudySyncTest, WithoutANetworkNothingChangesAndNothingIsShown) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::string uid = uid_.toStdString();
  Db().UpdateChSchedule(Chapter(uid, "l00py001", "ch1", 10), true);
  Db().UpdateClsRec(Study(uid, 1000));
  const RecChapterBean play = CoinPlay(uid);
  // With the play and its coins there is a row in each of the four tables that the uploads read,
  // so every kind of request has something to lose.
  Db().UpdateChRec(play);
  Db().UpdateChGetCoin(play);
  // The app is told that the network is gone, and the addresses are changed as well, so a request
  // that is sent regardless fails too.
  reachability_.SetReachable(false);
  // Nothing listens on port 1.
  net::HttpUtils::SetHeads(QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("http://127.0.0.1:1/"));

  StudyDataManager::GetStudyData();
  StudyDataManager::SyncStudyData();
  PumpFor(800);
  EXPECT_EQ(Query("SELECT _count FROM update_ch"), (Rows{{"0"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM rec_class"), (Rows{{"1"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM rec_ch"), (Rows{{"1"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM ch_coin"), (Rows{{"1"}}));
  EXPECT_EQ(StudyDataManager::SyncStatus(uid_), 0);
  EXPECT_FALSE(Shown("Toast"));
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(DialogMessage(), QString());
}

TEST_F(StudySyncTest, TheDataFieldKeepsItsKeyOrderAndAPlus) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::string uid = uid_.toStdString();
  // In a form body an unescaped plus is read as a space, so an id with a plus shows whether the
  // field was encoded properly on its way to the server.
  Db().UpdateChSchedule(Chapter(uid, "l00py+01", "ch1", 10), true);
  StudyDataManager::UploadProgress();
  ASSERT_TRUE(Pump([&] { return Posts("das/updateClassProgress") == 1; }));
  const std::string data = Field("das/updateClassProgress", "data");
  // rfind with position 0 can match only at the start, so this checks the prefix. The progress
  // upload puts cls before ch; the study log below has them the other way round.
  EXPECT_EQ(data.rfind("{\"cls\":[],\"ch\":[", 0), 0u) << data;
  EXPECT_NE(data.find("\"l00py+01\""), std::string::npos) << data;

  Db().UpdateClsRec(Study(uid, 1000));
  StudyDataManager::UploadRecord();
  ASSERT_TRUE(Pump([&] { return Posts("das/uploadClassStudyLog") == 1; }));
  const std::string log = Field("das/uploadClassStudyLog", "data");
  EXPECT_EQ(log.rfind("{\"ch\":[],\"cls\":[{", 0), 0u) << log;
  // errs closes the object and is present even with nothing to report, as an empty list after the
  // class records.
  EXPECT_NE(log.find("],\"errs\":[]}"), std::string::npos) << log;
}

// A child who played while nobody was signed in keeps that play through the next sign-in: the
// rows waiting for upload keep their values, the rows in step take the server's.
TEST_F(StudySyncTest, SignInRowsKeepWaitingRowsAndAreWrittenWholeOrNotAtAll) {
  Db().UpdateChSchedule(Chapter("7", "l00py001", "ch1", 10), true);
  Db().UpdateChSchedule(Chapter("7", "l00py001", "ch2", 20), false);
  net::LoginResponse reply;
  // The upper-case id meets the waiting ch1, which keeps its 10. The row with class x is stored
  // here, whereas the download merge is selective about the classes it takes.
  reply.ch = {ServerChapter(7, "L00PY001", "ch1", "50"), ServerChapter(7, "l00py001", "ch2", "52"),
              ServerChapter(7, "x", "ch9", "51")};
  reply.cls = {ServerClass(7, "l00py001", "3")};
  WriteSignInProgress(Db(), reply);
  // Every subject is taken.
  EXPECT_EQ(Query("SELECT u_cls_id, u_ch_id, u_ch_score_highest, _count FROM update_ch ORDER BY _id"),
            (Rows{{"l00py001", "ch1", "10", "0"}, {"l00py001", "ch2", "52", "1"}, {"x", "ch9", "51", "1"}}));

  // The unreadable row comes last, and the good ch2 is raised to 60 ahead of it. If 52 is still
  // stored afterwards, the earlier rows were not written on their own.
  reply.ch.push_back(ServerChapter(7, "l00py001", "ch3", "oops"));
  reply.ch[1].u_ch_score_highest = QStringLiteral("60");
  EXPECT_THROW(WriteSignInProgress(Db(), reply), std::runtime_error);
  // The chapters are all readable again, so this time the failure comes from the class row alone.
  // The 60 for ch2 must still not be stored.
  reply.ch.pop_back();
  reply.cls[0].u_cls_medal_exp = QStringLiteral("1e3");
  EXPECT_THROW(WriteSignInProgress(Db(), reply), std::runtime_error);
  EXPECT_EQ(Query("SELECT u_ch_score_highest FROM update_ch ORDER BY _id"), (Rows{{"10"}, {"52"}, {"51"}}));
  EXPECT_EQ(Query("SELECT u_cls_unlock_exp FROM update_class"), (Rows{{"3"}}));
}

// The shared lesson code records a finished class through the bus; the totals it writes are
// what the server keeps, so each play must add to what the records already hold.
TEST_F(StudySyncTest, EveryPlayOfALessonCountsInTheTotalsTheServerKeeps) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  engine_->CreateNode(QStringLiteral("MessageReceiver"))->AddComponent<MessageReceiver>();
  engine_->Tick(1.f / 60);
  ASSERT_NE(MessageReceiver::Instance(), nullptr);
  Db().ClassId = "l00py001";

  platform::Script script;
  BusBridge bridge;
  script.Expose(QStringLiteral("Bridge"), &bridge);
  // The shim stands in for the globals the lesson code calls. A failed command becomes an
  // exception, and Date.now reads Clock.now, so study times are exact instead of depending on how
  // fast the test runs.
  const QByteArray shim = R"(
    globalThis.Debug = { Log: function () {}, LogWarning: function () {} };
    globalThis.IPlatform = { Instance: { SendMessage: function (text) {
      var r = Bridge.send(text); if (r.error !== undefined) throw new Error(r.error); return r.text === undefined ? null : r.text; } } };
    globalThis.Clock = { now: 0 };
    Date.now = function () { return Clock.now; };)";
  ASSERT_TRUE(script.Evaluate(shim, QStringLiteral("shim.js")).ok());
  // The file is read and evaluated as script text, whatever its extension suggests. The shim is
  // evaluated before it, so the globals exist by the time this code loads.
  QFile common(QStringLiteral(PELMORA_SOURCE_DIR "/content/common/common.dll"));
  ASSERT_TRUE(common.open(QIODevice::ReadOnly));
  const platform::Script::Result loaded = script.Evaluate(common.readAll(), QStringLiteral("common.dll"));
  ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
  ASSERT_TRUE(script.Evaluate(QStringLiteral("globalThis.Starter = { config: { userId: '%1', classId: 'l00py001', "
                                             "Uuid: 'play' } };").arg(uid_).toUtf8(), QStringLiteral("config.js")).ok());

  struct Play {
    int score;
    std::int64_t startedAt, endedAt;
  };
  // The plays last 75,700 ms and 12,400 ms, 88,100 ms together. Their scores average (80 + 100) /
  // 2 = 90, with a highest of 100.
  for (const Play& play : {Play{80, 1'000'000, 1'075'700}, Play{100, 2'000'000, 2'012'400}}) {
    SCOPED_TRACE(play.score);
    const QString run = QStringLiteral("Clock.now = %1; com.vantrel.common.Progress.complete({ startedAt: %2, wrong: 0 }, %3);")
                            .arg(play.endedAt).arg(play.startedAt).arg(play.score);
    const platform::Script::Result done = script.Evaluate(run.toUtf8(), QStringLiteral("play.js"));
    ASSERT_TRUE(done.ok()) << done.error.toStdString();
    // The course map the lesson returns to sends the rows up.
    StudyDataManager::UploadProgress();
    // The second play starts only when no row waits any more. It then meets rows that are in step
    // and has to add to their totals rather than begin again from zero.
    ASSERT_TRUE(Pump([&] { return Query("SELECT count(*) FROM update_class WHERE _count = 0") == Rows{{"0"}} &&
                                  Query("SELECT count(*) FROM update_ch WHERE _count = 0") == Rows{{"0"}}; }));
  }

  net::FormFields ask = net::HttpUtils::GetClassProgressRequestParams();
  // The totals are asked from the server, not read from the local tables, so they also show that
  // the second upload replaced the first one's numbers with the sums.
  const auto held = PostAndMap<net::GetClassProgressResponse>("das/getClassProgress", ask);
  ASSERT_TRUE(held.info);
  ASSERT_EQ(held.info->cls.size(), 1u);
  EXPECT_EQ(held.info->cls[0].u_cls_total_times, 2);
  EXPECT_EQ(held.info->cls[0].u_cls_total_time, 88'100);
  EXPECT_EQ(held.info->cls[0].u_cls_score_avg, QStringLiteral("90"));
  ASSERT_EQ(held.info->ch.size(), 1u);
  EXPECT_EQ(held.info->ch[0].u_ch_total_times, 2);
  EXPECT_EQ(held.info->ch[0].u_ch_total_time, 88'100);
  EXPECT_EQ(held.info->ch[0].u_ch_score_highest, QStringLiteral("100"));
}

// A course map uploads when it wakes and downloads when it starts, in the same frame. The
// download's answer can be older than the upload and arrive after it: the rows the upload has
// just put in step keep what the server took.
TEST_F(StudySyncTest, AnOlderDownloadLeavesRowsThatAnUploadPutInStep) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::string uid = uid_.toStdString();
  Db().UpdateChSchedule(Chapter(uid, "l00py001", "ch1", 90), true);
  Db().UpdateChSchedule(Chapter(uid, "l00py001", "ch2", 40), false);
  const int id = uid_.toInt();
  auto row = [id](const char* ch, const char* score) {
    return net::Json{{"uid", id},          {"u_ch_id", ch},           {"u_ch_is_comp", 1}, {"u_ch_total_time", 10},
                     {"u_cls_id", "l00py001"}, {"u_ch_total_times", 1}, {"u_ch_score_highest", score},
                     {"u_ch_coin_can_get", 0}};
  };
  // What the server held before the upload, answered late.
  const net::Json before = {{"result", 1},
                            {"description", ""},
                            {"info", {{"cls", net::Json::array()}, {"ch", {row("ch1", "30"), row("ch2", "45")}}}}};
  // The delay of 600 ms lets the upload's answer come first. ch1 is then in step with 90 when the
  // old 30 arrives, so its _count alone would no longer protect it.
  Control("POST", "faults",
          net::Json{{"path", "das/getClassProgress"}, {"mode", "body"}, {"body", before.dump()}, {"delayMs", 600}}.dump());
  int broadcasts = 0;
  host_->node()->AddComponent<SavedListener>()->counter = &broadcasts;

  StudyDataManager::UploadProgress();
  StudyDataManager::GetStudyData();
  ASSERT_TRUE(Pump([&] { return broadcasts == 1; }));
  // ch2 was in step before either request and takes the server's answer.
  EXPECT_EQ(Query("SELECT u_ch_id, u_ch_score_highest, _count FROM update_ch ORDER BY _id"),
            (Rows{{"ch1", "90", "1"}, {"ch2", "45", "1"}}));

  // Once no download is under way, a later one takes the server's rows again.
  Control("DELETE", "faults");
  // This 95 is written as in step, with no download running, so nothing shields it and the
  // server's 90 replaces it. ch2 was never uploaded here and keeps the 45 from the earlier answer.
  Db().UpdateChSchedule(Chapter(uid, "l00py001", "ch1", 95), false);
  StudyDataManager::GetStudyData();
  ASSERT_TRUE(Pump([&] { return broadcasts == 2; }));
  EXPECT_EQ(Query("SELECT u_ch_id, u_ch_score_highest FROM update_ch ORDER BY _id"), (Rows{{"ch1", "90"}, {"ch2", "45"}}));
}

}  // namespace
}  // namespace com::vantrel::pelmora::DataBase::test

#include "study_sync_test.moc"
