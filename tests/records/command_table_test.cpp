/*
 * Plays text messages of the form name::argument to the command bus and checks the reply, the
 * silence or the error text that each one brings. Run sends a list of lines in order through the
 * fixture's Send, and because the rules and the database keep their state between lines, a later
 * line can depend on earlier ones. Tests then query the tables directly, so a wrong write shows
 * even where the reply was right. Two tests close the shared database with DBUtil::Dispose and
 * open it again at their end.
 */
#include "tests/records/records_fixture.h"

namespace com::vantrel::pelmora::DataBase::test {
namespace {

// The coin answers expected below fit coin times sysChDifficulty times sysCoinX to the power of
// the times studied, with the fraction dropped: 10 * 1.5 = 15 at first, 12 after one time, then
// 9.6, answered as 9. A changed number here changes those answers.
constexpr char kRules[] =
    R"({"coin":10,"k6":true,"k7":true,"sysCoinX":0.8,"timeExp":2,"timesExp":3,"scoreExp":1,"timeUpper":30,)"
    R"("timesUpper":5,"unLockExp":100,"chMap":{"ch1":{"sysChDifficulty":1.5,"sysChMinCoin":0.5,"sysChLockScore":80}}})";

// One line of a lesson's conversation with the bus: the message, then either the reply (none for
// an unanswered message) or a part of the error text.
struct Line {
  std::optional<std::string> msg;
  std::optional<std::string> reply;
  // When this is set the message has to fail and reply is not looked at, so such rows carry kNone
  // only to reach this field.
  const char* error = nullptr;
};
const std::optional<std::string> kNone;

// The id is pasted in without escaping, so it has to be free of quotes and backslashes for the
// result to stay valid JSON. The other fields are fixed, which leaves studyId to tell the records
// apart.
std::string Wrong(const char* studyId) {
  return std::string(R"({"uid":"7","playId":"p1","classId":"l00py001","chId":"ch1","studyId":")") + studyId +
         R"(","chWrongTimes":2,"wrongTime":1700000000000})";
}

class CommandTableTest : public LessonBusTest {
 protected:
  // A failed line does not stop the rest, and the trace names the message it belongs to. After one
  // wrong line the next ones may fail too, since they share the state it left.
  void Run(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
      SCOPED_TRACE(line.msg.value_or("<absent>"));
      const VexilReply r = Send(line.msg ? std::optional<std::string_view>(*line.msg) : std::nullopt);
      if (line.error != nullptr) {
        EXPECT_FALSE(r.ok()) << "answered " << r.text.value_or("<none>");
        EXPECT_FALSE(r.text.has_value());
        EXPECT_NE(r.error.find(line.error), std::string::npos) << r.error;
      } else {
        EXPECT_TRUE(r.ok()) << r.error;
        // Both sides are optional, so an absent reply and an empty one differ: kNone does not
        // match "".
        EXPECT_EQ(r.text, line.reply);
      }
    }
  }
};

// The name ends at the first "::" and all that follows is the argument, further separators
// included: echo::b::c gives b::c, and echo:::x gives :x. Without a separator the handler receives
// no argument, while echo:: gives it an empty one. An empty or unknown name, or one in another
// case, brings neither reply nor error.
TEST_F(CommandTableTest, MessagesSplitAtTheFirstSeparator) {
  EXPECT_EQ(MessageReceiver::Instance()->Handlers().Count(), 25u);
  MessageReceiver::Instance()->RegisterHandler("echo", [](Argument a) -> Reply {
    return a ? std::string(*a) : std::string("<no argument>");
  });
  Run({
      {std::nullopt, kNone},
      {"", kNone},
      {"::x", kNone},
      {"::", kNone},
      {"nothing::x", kNone},
      {"Echo::x", kNone},
      {"internal/hide_splash", kNone},
      {"internal/lesson_quit", kNone},
      {"echo::b::c", "b::c"},
      {"echo", "<no argument>"},
      {"echo::", ""},
      {"echo:::x", ":x"},
      {"SingSound/start", "1"},
      {"SingSound/stop::anything", "1"},
      {"SingSound/init::", "1"},
  });
  MessageReceiver::Instance()->RegisterHandler("echo", [](Argument) -> Reply { return "replaced"; });
  MessageReceiver::Instance()->UnRegisterHandler("SingSound/init");
  Run({{"echo::b", "replaced"}, {"SingSound/init", kNone}});
}

// The rows form one sequence: the rules are absent, then set, then cleared by null. After a
// refused setAlgorithmSysBean the old rules are read again to show that they survived.
TEST_F(CommandTableTest, ALessonsConversation) {
  // getScheduleClassBean is sent with a uid alone, so the class it answers for comes from here.
  Db().ClassId = "l00py001";
  const std::string rulesBack = Json(JsonMapper::Parse(kRules).get<AlgorithmSysBean>()).dump();
  // The experience answers fit minutes * timeExp + times * timesExp + score * scoreExp. 600000 ms
  // are 10 minutes, so 10 * 2 + 2 * 3 + 74 * 1 = 100, which just reaches unLockExp and answers 1,
  // while a score of 73 gives 99 and answers 0. At 630000 ms the half minute counts too: 21 + 6 +
  // 74 = 101. A chapter is complete from a highest score of 80, its sysChLockScore; 79 is not
  // enough.
  Run({
      // rules
      {"getAlgorithmSysBean::", ""},
      {"getAlgorithmSysBean::null", ""},
      {"getAlgorithmSysBean", kNone, "missing argument"},
      {R"(getCoinNum::{"chStudyTimes":0,"chId":"ch1"})", kNone, "no rule set"},
      {R"(getClassLock::{"clsTotalTimes":1})", kNone, "no rule set"},
      {R"(queryClassLock::{"clsTotalTimes":0})", "0"},
      {R"(queryChapterComp::{"uid":"7","chapterId":"ch1"})", "0"},
      {std::string("setAlgorithmSysBean::") + kRules, "1"},
      {"getAlgorithmSysBean::", rulesBack},
      {R"(getAlgorithmSysBean::{"classId":"l00py999"})", ""},
      {R"(getAlgorithmSysBean::{"classId":"../x"})", ""},
      {R"(getAlgorithmSysBean::{})", kNone, "classId"},
      {"setAlgorithmSysBean::{\"coin\":1.5}", kNone, "coin: expected a 32-bit integer, found 1.5"},
      {"getAlgorithmSysBean::", rulesBack},
      {R"(getCoinNum::{"chStudyTimes":2,"chId":"ch1"})", "9"},
      {R"(getCoinNum::{"chStudyTimes":2.0,"chId":"ch1"})", "9"},
      {R"(getCoinNum::{"chStudyTimes":2.5,"chId":"ch1"})", kNone, "chStudyTimes"},
      {R"(getCoinNum::{"chStudyTimes":"2","chId":"ch1"})", kNone, "chStudyTimes"},
      {R"(getCoinNum::{"chStudyTimes":4294967296,"chId":"ch1"})", kNone, "chStudyTimes"},
      {R"(getCoinNum::{"chId":"ch1"})", kNone, "missing key \"chStudyTimes\""},
      {R"(getCoinNum::{"chStudyTimes":0,"chId":"ch9"})", kNone, "ch9"},
      {"getCoinNum::", kNone, "no argument"},
      {"getCoinNum::[1]", kNone, "object"},
      {"getCoinNum::{oops", kNone, "malformed JSON"},
      {"getChCanGetCoin::{}", "0"},
      {R"(getChCanGetCoin::{"times":2,"chId":"ch1"})", "9"},
      {R"(getChCanGetCoin::{"uid":"7","chId":"ch1"})", "15"},
      {R"(getChCanGetCoin::{"uid":7,"chId":"ch1"})", kNone, "uid: expected a text"},
      {"getChCanGetCoin::null", kNone, "no argument"},
      // class progress
      {R"(getScheduleClassBean::{"uid":"7"})",
       R"({"uid":"7","classId":"l00py001","clsIsComp":0,"clsTotalTime":0,"clsTotalTimes":0,"clsScoreAvg":0,)"
       R"("clsUnlockExp":0,"clsCurrentTotalExp":0,"clsMedalExp":0,"clsTotalExp":0,"clsCanGetCoin":0})"},
      {R"(updateClsSchedule::{"uid":"7","classId":"l00py001","clsTotalTimes":2.0,"clsTotalTime":600000,)"
       R"("clsScoreAvg":74,"clsCurrentTotalExp":66})",
       "1"},
      {R"(updateClsSchedule::{"uid":"7","classId":"l00py001","clsTotalTimes":87.5})", kNone, "clsTotalTimes"},
      {R"(updateClsSchedule::{"uid":7,"classId":"l00py001"})", kNone, "uid: expected a text"},
      {R"(updateClsSchedule::{"uid":"7","classId":"l00py001","clsTotalTime":1e19})", kNone, "clsTotalTime"},
      {"updateClsSchedule::", kNone, "no record"},
      {"updateClsSchedule::null", kNone, "no record"},
      {"updateClsSchedule", kNone, "missing argument"},
      {"updateClsSchedule::[]", kNone, "object"},
      {R"(getScheduleClassBean::{"uid":"7"})",
       R"({"uid":"7","classId":"l00py001","clsIsComp":0,"clsTotalTime":600000,"clsTotalTimes":2,"clsScoreAvg":74,)"
       R"("clsUnlockExp":0,"clsCurrentTotalExp":0,"clsMedalExp":0,"clsTotalExp":66,"clsCanGetCoin":0})"},
      {R"(getUnLockExp::{"clsTotalTimes":2,"clsTotalTime":600000,"clsScoreAvg":74})", "100"},
      {R"(getCurrentTotalExp::{"clsTotalTimes":2,"clsTotalTime":630000,"clsScoreAvg":74})", "101"},
      {R"(getClassLock::{"clsTotalTimes":2,"clsTotalTime":600000,"clsScoreAvg":73})", "0"},
      {R"(queryClassLock::{"clsTotalTimes":2,"clsTotalTime":600000,"clsScoreAvg":74})", "1"},
      {R"(getUnLockExp::{"clsScoreAvg":-5})", "-5"},
      {"getClassLock::", kNone, "no record"},
      // chapter progress
      {R"(updateChSchedule::{"uid":"7","classId":"l00py001","chId":"ch1","chTotalTimes":1,"chScoreHighest":80})",
       "1"},
      {R"(getScheduleChapterBean::{"uid":"7","chapterId":"ch1"})",
       R"({"uid":"7","classId":"l00py001","chId":"ch1","chIsComp":0,"chTotalTime":0,"chTotalTimes":1,)"
       R"("chCanGetCoin":0,"chScoreHighest":80})"},
      {R"(getScheduleChapterBean::{"uid":"7"})", kNone, "chapterId"},
      {R"(queryChapterComp::{"uid":"7","chapterId":"ch1"})", "1"},
      {R"(getChapterComp::{"chId":"ch1","chScoreHighest":79})", "0"},
      {R"(getChCanGetCoin::{"uid":"7","chId":"ch1"})", "12"},
      {R"(allChapterComplete::{"classID":"l00py001","uid":"7"})", "0"},
      {R"(updateChSchedule::{"uid":"7","classId":"l00py001","chId":"ch1","chIsComp":1,"chTotalTimes":1})", "1"},
      {R"(allChapterComplete::{"classID":"l00py001","uid":"7"})", "1"},
      {R"(allChapterComplete::{"classId":"l00py001","uid":"7"})", kNone, "classID"},
      // records and coins
      {R"(updateClsRec::{"uid":"7","classId":"l00py001","clsStartTime":1,"clsEndTime":2,"clsStudyTime":1})", "1"},
      {R"(updateChRec::{"uid":"7","clsId":"l00py001","chId":"ch1","playId":"p1","chCoin":6})", "1"},
      {R"(updateChRec::{"uid":"7","clsId":"l00py001","chId":"ch1","playId":"p2","chCoin":6.5})", kNone, "chCoin"},
      {R"(updateChGetCoin::{"uid":"7","clsId":"l00py001","chId":"ch1","chEndTime":2,"chCoin":6})", "1"},
      {"updateChGetCoin::", kNone, "no record"},
      {"updateRecWrong::" + Wrong("q1"), "1"},
      {"updateWrongBean::[" + Wrong("q2") + "," + Wrong("q3") + "]", "1"},
      {"updateWrongBean::[" + Wrong("q4") + R"(,{"chWrongTimes":0.5},)" + Wrong("q5") + "]", kNone, "[1].chWrongTimes: "},
      {"updateWrongBean::[]", "1"},
      {"updateWrongBean::null", kNone, "array"},
      {"updateWrongBean::", kNone, "malformed JSON"},
      {R"(updateTotalCoin::{"uid":"7","coin":30})", "1"},
      {R"(updateTotalCoin::{"uid":"7","coin":30.5})", kNone, "coin"},
      {R"(updateTotalCoin::{"uid":"7"})", kNone, "coin"},
      // analytics
      {R"(UmEvent::{"eventId":"lesson_start"})", "1"},
      {R"(UmEvent::{"eventId":"lesson_start","classId":"l00py001"})", "1"},
      {"UmEvent::{}", "0"},
      {R"(UmEvent::{"classId":"l00py001"})", "0"},
      {"UmEvent::", "0"},
      {"UmEvent::null", "0"},
      {R"(UmEvent::{"eventId":5})", kNone, "eventId"},
      // clearing the rules
      {"setAlgorithmSysBean::null", "1"},
      {"getAlgorithmSysBean::", ""},
      {R"(getChCanGetCoin::{"times":2,"chId":"ch1"})", kNone, "no rule set"},
  });

  // Only the commands that answered "1" wrote anything.
  EXPECT_EQ(Query("SELECT uid, u_cls_total_times, u_cls_current_total_exp, u_cls_max_exp, _count FROM update_class"),
            (Rows{{"7", "2", "66", "0", "0"}}));
  // The second updateChSchedule named no chScoreHighest, so the 80 of the first is now 0: an
  // update writes the whole record, with defaults for what the message leaves out. It changes the
  // row in place, so there is still one.
  EXPECT_EQ(Query("SELECT u_ch_is_comp, u_ch_score_highest, _count FROM update_ch"), (Rows{{"1", "0", "0"}}));
  EXPECT_EQ(Query("SELECT play_id, u_ch_coin FROM rec_ch"), (Rows{{"p1", "6"}}));
  // A bad entry stops the list there; the entries before it were written.
  EXPECT_EQ(Query("SELECT study_id FROM rec_wrong ORDER BY _id"), (Rows{{"q1"}, {"q2"}, {"q3"}, {"q4"}}));
  EXPECT_EQ(Query("SELECT coin_total FROM baby_info"), (Rows{{"30"}}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM rec_class"), "1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ch_coin"), "1");
}

// The bit is expected in UpdateFlag whether or not the write succeeds, so it tells that an update
// was asked for, not that it was stored.
TEST_F(CommandTableTest, EachUpdateCommandSetsItsOwnBitEvenWhenTheWriteFails) {
  struct Case {
    std::string msg;
    // A power of two for each kind of update; 0 marks commands that must leave the flag alone.
    std::int32_t bit;
  };
  const std::vector<Case> cases = {
      {R"(updateClsSchedule::{"uid":"7","classId":"l00py001"})", 1},
      {R"(updateClsRec::{"uid":"7","classId":"l00py001"})", 2},
      {R"(updateChSchedule::{"uid":"7","classId":"l00py001","chId":"ch1"})", 4},
      {R"(updateChRec::{"uid":"7","clsId":"l00py001","chId":"ch1"})", 8},
      {"updateRecWrong::" + Wrong("q1"), 16},
      {"updateWrongBean::[" + Wrong("q2") + "]", 32},
      {R"(updateTotalCoin::{"uid":"7","coin":3})", 64},
      {R"(updateChGetCoin::{"uid":"7","clsId":"l00py001","chId":"ch1"})", 0},
      {R"(getScheduleClassBean::{"uid":"7"})", 0},
  };
  for (const bool open : {true, false}) {
    if (!open) DBUtil::Dispose();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.msg + (open ? "" : " (database closed)"));
      // UpdateFlag outlives the call, so a bit left by the case before would spoil this one's
      // result.
      VexilDB::UpdateFlag = 0;
      const VexilReply r = Send(c.msg);
      EXPECT_EQ(r.ok(), open) << r.error;
      EXPECT_EQ(VexilDB::UpdateFlag, c.bit);
    }
  }
  // 127 is 1 + 2 + 4 + 8 + 16 + 32 + 64, the seven update bits together, so that later tests do
  // not start from the 0 of the last case.
  VexilDB::UpdateFlag = 127;
  DBUtil::Init(dir_.path(), 0);
}

TEST_F(CommandTableTest, DeeplyNestedArgumentsFailAsErrorsInEveryForm) {
  // A million levels would exhaust the stack of a parser that recurses without a limit, so the
  // refusal has to come as an ordinary error. The brackets are balanced, which leaves depth as the
  // only fault in the text.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const std::string usual = std::string(50, '[') + std::string(50, ']');
  Run({
      {"updateClsSchedule::" + deep, kNone, "nested too deeply"},
      {R"(updateClsSchedule::{"uid":)" + deep + "}", kNone, "nested too deeply"},
      {R"(getCoinNum::{"chStudyTimes":)" + deep + R"(,"chId":"ch1"})", kNone, "nested too deeply"},
      {"updateWrongBean::[" + deep + "]", kNone, "nested too deeply"},
      {R"(UmEvent::{"eventId":)" + deep + "}", kNone, "nested too deeply"},
      {"setAlgorithmSysBean::{\"chMap\":{\"ch1\":" + deep + "}}", kNone, "nested too deeply"},
      // Within the limit the error names the field and the kind of value, not the value.
      {R"(updateClsSchedule::{"uid":)" + usual + "}", kNone, "uid: expected a text, found an array"},
      {"updateWrongBean::[" + usual + "]", kNone, "[0]: expected an object, found an array"},
      {R"(UmEvent::{"eventId":)" + usual + "}", kNone, "eventId: expected a text, found an array"},
      {"getCoinNum::" + usual, kNone, "must be a JSON object, found an array"},
  });
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM update_class"), "0");
}

// Commands that need the tables report the closed database as an error. An empty getChCanGetCoin
// and a UmEvent still answer, so they must not come to depend on it.
TEST_F(CommandTableTest, CommandsFailWithoutAnOpenDatabase) {
  DBUtil::Dispose();
  Run({
      {R"(updateClsSchedule::{"uid":"7"})", kNone, "not open"},
      {"setAlgorithmSysBean::{}", kNone, "not open"},
      {"getChCanGetCoin::{}", "0"},
      {R"(UmEvent::{"eventId":"x"})", "1"},
  });
  DBUtil::Init(dir_.path(), 0);
}

}  // namespace
}  // namespace com::vantrel::pelmora::DataBase::test
