/*
 * Runs the study database's operations on a temporary file and checks the stored columns through a
 * second connection, so the expected rows are those in the file. Progress rows are kept one per
 * key and carry _count, which is 0 while a row waits for upload and 1 once it is in step with the
 * server. Record rows are added per play or study and deleted after sending. Upload views join the
 * two halves: a view is read, and later handed back to mark or delete the rows it was read from.
 * Some queries also need the rules that LiveRules sets.
 */
#include "tests/records/records_fixture.h"

namespace com::vantrel::pelmora::DataBase::test {
namespace {

// The rows built here belong to class l00py001, which is also the current class in Db(), so
// lookups that take no class id find them.
class StudyOperations : public StudyDbTest {
 protected:
  void SetUp() override {
    // The base opens the database first, because Db() dereferences the instance without a check.
    StudyDbTest::SetUp();
    Db().ClassId = "l00py001";
  }
  ScheduleClassBean ClassRow(const char* uid, std::int32_t plays) {
    ScheduleClassBean b;
    b.uid = uid;
    b.classId = "l00py001";
    b.clsTotalTimes = plays;
    // The LL suffix makes this a 64-bit product; 2 plays give 120000.
    b.clsTotalTime = 60000LL * plays;
    return b;
  }
  ScheduleChapterBean ChapterRow(const char* uid, const char* chId, std::int32_t isComp) {
    ScheduleChapterBean b;
    b.uid = uid;
    b.classId = "l00py001";
    b.chId = chId;
    b.chIsComp = isComp;
    b.chTotalTimes = 1;
    return b;
  }
  // Parses the rules from JSON and sets them on the current DBUtil instance. A test that skips
  // this runs without rules, and queries that depend on them throw RuleError.
  void LiveRules(const char* json) {
    Db().AlgorithmOfPraise().setAlgorithmSysBean(JsonMapper::Parse(json).get<AlgorithmSysBean>());
  }
};

TEST_F(StudyOperations, AnUnplayedChapterReadsAsZerosAndIsNotComplete) {
  // No row exists for this user, so the bean comes back with the ids filled in and the numbers at
  // zero. The class id in it comes from ClassId, since the call passes none.
  const ScheduleChapterBean bean = Db().GetScheduleChapterBean("7", "ch3");
  EXPECT_EQ(Json(bean).dump(),
            R"({"uid":"7","classId":"l00py001","chId":"ch3","chIsComp":0,"chTotalTime":0,"chTotalTimes":0,)"
            R"("chCanGetCoin":0,"chScoreHighest":0})");
  EXPECT_EQ(Db().QueryChapterComp("7", "ch3"), 0) << "no rules needed for a chapter never played";
  EXPECT_EQ(Db().QueryClassLock(ClassRow("7", 0)), 0);
  // One play is enough to make the lock query consult the rules, and none are set here. With 0
  // plays it answers 0 before it needs them.
  EXPECT_THROW(Db().QueryClassLock(ClassRow("7", 1)), RuleError);
  EXPECT_EQ(Json(Db().GetScheduleClassBean("7")).dump(),
            R"({"uid":"7","classId":"l00py001","clsIsComp":0,"clsTotalTime":0,"clsTotalTimes":0,"clsScoreAvg":0,)"
            R"("clsUnlockExp":0,"clsCurrentTotalExp":0,"clsMedalExp":0,"clsTotalExp":0,"clsCanGetCoin":0})");
}

TEST_F(StudyOperations, UpsertsKeepOneRowPerUserAndKey) {
  // The last argument sets _count: true stores 0, a change made on the device, and false stores 1,
  // a row that came from the server. The second write for user 1 replaces the first, so plays go
  // from 1 to 2 in the same row.
  Db().UpdateClsSchedule(ClassRow("1", 1), true);
  Db().UpdateClsSchedule(ClassRow("1", 2), true);
  Db().UpdateClsSchedule(ClassRow("2", 5), true);
  Db().UpdateChSchedule(ChapterRow("1", "ch1", 0), true);
  Db().UpdateChSchedule(ChapterRow("1", "ch1", 1), true);
  Db().UpdateChSchedule(ChapterRow("2", "ch1", 0), true);
  EXPECT_EQ(Query("SELECT uid, u_cls_total_times, _count FROM update_class ORDER BY _id"),
            (Rows{{"1", "2", "0"}, {"2", "5", "0"}}));
  EXPECT_EQ(Query("SELECT uid, u_ch_is_comp FROM update_ch ORDER BY _id"), (Rows{{"1", "1"}, {"2", "0"}}));

  // A server row written by sign-in replaces a row waiting for upload and counts as sent.
  Db().UpdateClsSchedule(ClassRow("1", 9), false);
  EXPECT_EQ(Query("SELECT u_cls_total_times, _count FROM update_class WHERE uid='1'"), (Rows{{"9", "1"}}));

  Db().UpdateTotalCoin("1", 10);
  Db().UpdateTotalCoin("1", 25);
  // The total is overwritten and not added up: 10 and then 25 leave 25. This table's _count stays
  // NULL.
  EXPECT_EQ(Query("SELECT uid, coin_total, _count FROM baby_info"), (Rows{{"1", "25", "NULL"}}));
}

TEST_F(StudyOperations, DuplicateRowsResolveToTheFirstRow) {
  // The duplicates go in by raw SQL, since UpdateChSchedule would have updated the first row
  // instead of adding another.
  Query("INSERT INTO update_ch (uid, u_cls_id, u_ch_id, u_ch_total_times, _count) VALUES "
        "('1','l00py001','ch1',3,0), ('1','l00py001','ch1',8,0)");
  EXPECT_EQ(Db().GetScheduleChapterBean("1", "ch1").chTotalTimes, 3);
  ScheduleChapterBean b = ChapterRow("1", "ch1", 1);
  b.chTotalTimes = 4;
  Db().UpdateChSchedule(b, true);
  // The update reaches only the row with the lowest _id, turning 3 into 4, and leaves the 8 alone.
  // Reads pick that same row, so a value just written is the one read back.
  EXPECT_EQ(Query("SELECT u_ch_total_times FROM update_ch ORDER BY _id"), (Rows{{"4"}, {"8"}}));
  EXPECT_EQ(Db().GetScheduleChapterBean("1", "ch1").chTotalTimes, 4);
}

TEST_F(StudyOperations, AClassRecordReadAndWrittenBackMovesTheCurrentTotalToTheMaximum) {
  ScheduleClassBean b = ClassRow("1", 2);
  b.clsCurrentTotalExp = 70;
  b.clsTotalExp = 30;
  b.clsMedalExp = 5;
  b.clsUnlockExp = 6;
  b.clsCanGetCoin = 7;
  b.clsScoreAvg = 8;
  b.clsIsComp = 1;
  Db().UpdateClsSchedule(b, true);
  // On writing, clsCurrentTotalExp goes to the current-total column and clsTotalExp to the maximum
  // column.
  EXPECT_EQ(Query("SELECT u_cls_current_total_exp, u_cls_max_exp FROM update_class"), (Rows{{"70", "30"}}));

  const ScheduleClassBean read = Db().GetScheduleClassBean("1");
  // On reading, the current-total column lands in clsTotalExp and clsCurrentTotalExp stays 0.
  // Writing that bean back therefore turns the stored pair 70 and 30 into 0 and 70.
  EXPECT_EQ(read.clsTotalExp, 70);
  EXPECT_EQ(read.clsCurrentTotalExp, 0);
  EXPECT_EQ(read.clsMedalExp, 5);
  EXPECT_EQ(read.clsUnlockExp, 6);
  EXPECT_EQ(read.clsCanGetCoin, 7);
  EXPECT_EQ(read.clsScoreAvg, 8);
  EXPECT_EQ(read.clsIsComp, 1);
  EXPECT_EQ(read.clsTotalTime, 120000);
  Db().UpdateClsSchedule(read, true);
  EXPECT_EQ(Query("SELECT u_cls_current_total_exp, u_cls_max_exp FROM update_class"), (Rows{{"0", "70"}}));
}

TEST_F(StudyOperations, NullColumnsOfOldRowsReadAsZero) {
  // Columns left out of the insert are NULL. Numbers then read as 0 and texts as empty strings, so
  // the upload view still has every key.
  Query("INSERT INTO update_class (uid, u_cls_id) VALUES ('1', 'l00py001')");
  Query("INSERT INTO rec_ch (uid) VALUES ('1')");
  EXPECT_EQ(Db().GetScheduleClassBean("1").clsTotalTime, 0);
  EXPECT_EQ(Db().GetNotUploadedGoldCoinNumber("1"), 0);
  EXPECT_EQ(Db().GetRecChapter().Rows().dump(),
            R"([{"uid":"1","u_cls_id":"","u_ch_id":"","play_id":"","u_ch_wrong_times":0,"u_be_start_time":0,)"
            R"("u_be_end_time":0,"u_be_ch_is_exist":0,"u_ch_score":0,"u_ch_coin":0}])");
}

TEST_F(StudyOperations, CoinsNotYetUploadedAreThoseOfTheUsersPlays) {
  EXPECT_EQ(Db().GetNotUploadedGoldCoinNumber("1"), 0);
  for (std::int32_t coin : {5, 7}) {
    RecChapterBean play;
    play.uid = "1";
    play.chCoin = coin;
    Db().UpdateChRec(play);
  }
  RecChapterBean other;
  other.uid = "2";
  other.chCoin = 100;
  Db().UpdateChRec(other);
  // Only user 1's plays count, 5 + 7 = 12; the 100 coins of user 2 stay out.
  EXPECT_EQ(Db().GetNotUploadedGoldCoinNumber("1"), 12);
  EXPECT_EQ(Db().GetNotUploadedGoldCoinNumber(""), 0);
  DBUtil::Dispose();
  // Require throws once the database is disposed, where Instance would return null. The database
  // is then opened again for TearDown.
  EXPECT_THROW(DBUtil::Require(), DbError);
  DBUtil::Init(dir_.path(), 0);
}

TEST_F(StudyOperations, AllChaptersAreCompleteWhenTheLastOneIs) {
  // The answer depends on the row of ch6, the last chapter in the map. A complete ch1 is not
  // enough, and an incomplete ch2 does not matter once ch6 is complete.
  LiveRules(R"({"chMap": {"ch1": {}, "ch2": {}, "ch3": {}, "ch4": {}, "ch5": {}, "ch6": {}}})");
  Db().UpdateChSchedule(ChapterRow("1", "ch1", 1), true);
  EXPECT_FALSE(Db().AllChapterComplete("l00py001", "1"));
  Db().UpdateChSchedule(ChapterRow("1", "ch6", 1), true);
  Db().UpdateChSchedule(ChapterRow("1", "ch2", 0), true);
  EXPECT_TRUE(Db().AllChapterComplete("l00py001", "1"));
  EXPECT_FALSE(Db().AllChapterComplete("l00py001", "2"));
  // Another user or another class has no ch6 row, which counts as not complete.
  EXPECT_FALSE(Db().AllChapterComplete("l00sz001", "1"));
  Db().AlgorithmOfPraise().setAlgorithmSysBean(std::nullopt);
  // Without rules the last chapter is unknown, so the call throws even though the rows are still
  // there.
  EXPECT_THROW(Db().AllChapterComplete("l00py001", "1"), RuleError);
}

TEST_F(StudyOperations, CoinsOfTheStoredPlayCount) {
  LiveRules(R"({"coin": 10, "k7": true, "sysCoinX": 0.5, "chMap": {"ch1": {}}})");
  // The string_view argument is a user id whose stored play count is looked up; the int argument
  // further down is a play count itself. The results match halving the 10 coins for each play and
  // dropping the fraction: 0 plays give 10, 1 gives 5, and 2 give 2.5, cut to 2.
  EXPECT_EQ(Db().GetChCanGetCoin(std::string_view("1"), "ch1"), 10);
  ScheduleChapterBean b = ChapterRow("1", "ch1", 0);
  b.chTotalTimes = 2;
  Db().UpdateChSchedule(b, true);
  EXPECT_EQ(Db().GetChCanGetCoin(std::string_view("1"), "ch1"), 2);
  EXPECT_EQ(Db().GetChCanGetCoin(1, "ch1"), 5);
}

TEST_F(StudyOperations, RecordInsertsFillTheirColumns) {
  RecClassBean study{"1", "l00py001", 1000, 5000, 4000};
  Db().UpdateClsRec(study);
  // The beans are filled by position, so the order of their fields matters. After the two times
  // come the exist flag 1, the score 90, the wrong count 2 and the coins 6, all different so that
  // a swap shows up in the columns.
  RecChapterBean play{"1", "l00py001", "ch2", "p-1", 1000, 2000, 1, 90, 2, 6};
  Db().UpdateChRec(play);
  Db().UpdateChGetCoin(play);
  Db().UpdateWrongBean({RecWrongBean{"1", "p-1", "l00py001", "ch2", "q7", 3, 1500},
                        RecWrongBean{"1", "p-1", "l00py001", "ch2", "q8", 1, 1600}});
  EXPECT_EQ(Query("SELECT uid, u_cls_id, u_be_start_time, u_be_end_time, u_cls_study_time FROM rec_class"),
            (Rows{{"1", "l00py001", "1000", "5000", "4000"}}));
  EXPECT_EQ(Query("SELECT uid, u_cls_id, u_ch_id, play_id, u_be_start_time, u_be_end_time, u_be_ch_is_exist, "
                  "u_ch_score, u_ch_wrong_times, u_ch_coin, _count FROM rec_ch"),
            (Rows{{"1", "l00py001", "ch2", "p-1", "1000", "2000", "1", "90", "2", "6", "NULL"}}));
  // The coin row takes its time from the end of the play, 2000, and not from the start.
  EXPECT_EQ(Query("SELECT uid, u_cls_id, u_ch_id, u_time, u_ch_coin FROM ch_coin"),
            (Rows{{"1", "l00py001", "ch2", "2000", "6"}}));
  EXPECT_EQ(Query("SELECT study_id, u_study_wrong_times, u_study_wrong_time FROM rec_wrong ORDER BY _id"),
            (Rows{{"q7", "3", "1500"}, {"q8", "1", "1600"}}));
}

TEST_F(StudyOperations, AFailingWrongAnswerEntryKeepsTheRowsBeforeIt) {
  // RAISE(ABORT) undoes only the statement that failed. The entries are not held in one
  // transaction, so q1 stays stored, and the exception ends the loop before q3 is tried.
  Query("CREATE TRIGGER refuse BEFORE INSERT ON rec_wrong WHEN NEW.study_id = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::vector<RecWrongBean> list = {{"1", "p-1", "l00py001", "ch2", "q1", 1, 10},
                                          {"1", "p-1", "l00py001", "ch2", "bad", 1, 20},
                                          {"1", "p-1", "l00py001", "ch2", "q3", 1, 30}};
  EXPECT_THROW(Db().UpdateWrongBean(list), DbError);
  EXPECT_EQ(Query("SELECT study_id FROM rec_wrong"), (Rows{{"q1"}}));
}

TEST_F(StudyOperations, UploadViewsHaveTheServersKeyOrder) {
  // A view without rows must give an empty array, not null.
  for (const UploadView& empty : {Db().GetScheduleClass("1"), Db().GetScheduleChapter("1"), Db().GetRecClass(),
                                  Db().GetRecChapter(), Db().GetRecWrong(), Db().GetRecGetCoin()}) {
    EXPECT_EQ(empty.Rows().dump(), "[]");
  }
  ScheduleClassBean c = ClassRow("1", 2);
  // The two values differ to show which one is sent: the view carries 11 as
  // u_cls_current_total_exp, and the 99 in the maximum column does not appear.
  c.clsCurrentTotalExp = 11;
  c.clsTotalExp = 99;
  Db().UpdateClsSchedule(c, true);
  Db().UpdateChSchedule(ChapterRow("1", "ch1", 1), true);
  Db().UpdateClsRec({"1", "l00py001", 1, 2, 3});
  RecChapterBean play{"1", "l00py001", "ch2", "p-1", 1000, 2000, 1, 90, 2, 6};
  Db().UpdateChRec(play);
  Db().UpdateChGetCoin(play);
  Db().UpdateRecWrong({"1", "p-1", "l00py001", "ch2", "q7", 3, 1500});

  // Comparing the dumped text, not the parsed values, makes the order of the keys part of the
  // check.
  EXPECT_EQ(Db().GetScheduleClass("1").Rows().dump(),
            R"([{"uid":"1","u_cls_id":"l00py001","u_cls_is_comp":0,"u_cls_total_time":120000,"u_cls_total_times":2,)"
            R"("u_cls_coin_can_get":0,"u_cls_score_avg":0,"u_cls_unlock_exp":0,"u_cls_current_total_exp":11,)"
            R"("u_cls_medal_exp":0}])");
  EXPECT_EQ(Db().GetScheduleChapter("1").Rows().dump(),
            R"([{"uid":"1","u_cls_id":"l00py001","u_ch_id":"ch1","u_ch_is_comp":1,"u_ch_total_time":0,)"
            R"("u_ch_total_times":1,"u_ch_coin_can_get":0,"u_ch_score_highest":0}])");
  EXPECT_EQ(Db().GetRecClass().Rows().dump(),
            R"([{"uid":"1","u_cls_id":"l00py001","u_be_start_time":1,"u_be_end_time":2,"u_cls_study_time":3}])");
  EXPECT_EQ(Db().GetRecChapter().Rows().dump(),
            R"([{"uid":"1","u_cls_id":"l00py001","u_ch_id":"ch2","play_id":"p-1","u_ch_wrong_times":2,)"
            R"("u_be_start_time":1000,"u_be_end_time":2000,"u_be_ch_is_exist":1,"u_ch_score":90,"u_ch_coin":6}])");
  // The wrong count 3 and the time 1500 are each sent twice, under the u_study_ names and again
  // under the u_ch_ names.
  EXPECT_EQ(Db().GetRecWrong().Rows().dump(),
            R"([{"uid":"1","u_cls_id":"l00py001","u_ch_id":"ch2","play_id":"p-1","u_study_wrong_times":3,)"
            R"("u_study_wrong_time":1500,"u_ch_wrong_times":3,"u_ch_wrong_time":1500,"study_id":"q7"}])");
  EXPECT_EQ(Db().GetRecGetCoin().Rows().dump(),
            R"([{"uid":"1","u_cls_id":"l00py001","u_ch_id":"ch2","u_time":2000,"u_ch_coin":6}])");
  EXPECT_EQ(Db().GetScheduleClass("2").Rows().dump(), "[]") << "progress views hold one user's rows";
}

TEST_F(StudyOperations, RowsChangedAfterTheUploadWasReadWaitForTheNextOne) {
  Db().UpdateClsSchedule(ClassRow("1", 1), true);
  Db().UpdateChSchedule(ChapterRow("1", "ch1", 0), true);
  Db().UpdateChSchedule(ChapterRow("1", "ch2", 0), true);
  Db().UpdateChSchedule(ChapterRow("1", "ch3", 0), true);
  Db().UpdateClsRec({"1", "l00py001", 1, 2, 3});
  // The views must be read before the changes below, because marking compares each row with what
  // its view saw.
  const UploadView cls = Db().GetScheduleClass("1");
  const UploadView ch = Db().GetScheduleChapter("1");
  const UploadView rec = Db().GetRecClass();
  ASSERT_EQ(ch.Rows().size(), 3u);

  // While the upload is under way a lesson changes ch1, writes ch2 again unchanged, adds ch4 and
  // a study record, and sign-in writes ch3 from the server.
  Db().UpdateChSchedule(ChapterRow("1", "ch1", 1), true);
  Db().UpdateChSchedule(ChapterRow("1", "ch2", 0), true);
  Db().UpdateChSchedule(ChapterRow("1", "ch4", 0), true);
  Db().UpdateChSchedule(ChapterRow("1", "ch3", 1), false);
  Db().UpdateClsRec({"1", "l00py001", 4, 5, 6});

  Db().SetClassSynced(cls);
  Db().SetChapterSynced(ch);
  Db().DeleteRecClass(rec);
  // ch1 differs from what was read, so it keeps 0. ch2 was written again with equal values and is
  // marked. ch3 has its 1 from the server write, and ch4 was never in the view. That leaves ch1
  // and ch4 for the next upload.
  EXPECT_EQ(Query("SELECT u_ch_id, u_ch_is_comp, _count FROM update_ch ORDER BY _id"),
            (Rows{{"ch1", "1", "0"}, {"ch2", "0", "1"}, {"ch3", "1", "1"}, {"ch4", "0", "0"}}));
  EXPECT_EQ(Query("SELECT _count FROM update_class"), (Rows{{"1"}}));
  // The record starting at 1 was in the view and is deleted; the one starting at 4 came later and
  // stays.
  EXPECT_EQ(Query("SELECT u_be_start_time FROM rec_class"), (Rows{{"4"}}));
  EXPECT_EQ(Db().GetScheduleChapter("1").Rows().size(), 2u);

  EXPECT_THROW(Db().SetClassSynced(ch), DbError) << "a view marks only the table it was read from";
  EXPECT_THROW(Db().DeleteRecChapter(rec), DbError);
}

TEST_F(StudyOperations, DeletesTouchExactlyTheSentRecords) {
  RecChapterBean play{"1", "l00py001", "ch2", "p-1", 1000, 2000, 1, 90, 2, 6};
  Db().UpdateChRec(play);
  Db().UpdateChGetCoin(play);
  Db().UpdateRecWrong({"1", "p-1", "l00py001", "ch2", "q7", 3, 1500});
  const UploadView plays = Db().GetRecChapter();
  const UploadView coins = Db().GetRecGetCoin();
  const UploadView wrongs = Db().GetRecWrong();
  // The second play differs only in its play id, which the coin table does not hold. Its coin row
  // therefore repeats the first one's values, and the single row left at the end shows that
  // deletion goes by row and not by matching values.
  play.playId = "p-2";
  Db().UpdateChRec(play);
  Db().UpdateChGetCoin(play);
  Db().UpdateRecWrong({"1", "p-2", "l00py001", "ch2", "q7", 3, 1500});
  Db().DeleteRecChapter(plays);
  Db().DeleteRecGetCoin(coins);
  Db().DeleteRecWrong(wrongs);
  EXPECT_EQ(Query("SELECT play_id FROM rec_ch"), (Rows{{"p-2"}}));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM ch_coin"), (Rows{{"1"}}));
  EXPECT_EQ(Query("SELECT play_id FROM rec_wrong"), (Rows{{"p-2"}}));
  // The 6 coins are those of p-2, the only play still stored.
  EXPECT_EQ(Db().GetNotUploadedGoldCoinNumber("1"), 6);
}

}  // namespace
}  // namespace com::vantrel::pelmora::DataBase::test
