/*
 * Tests the rules that turn study time, plays and scores into coins, experience, unlocking and
 * chapter completion, along with the JSON rule sets behind them. A rule set reaches
 * AlgorithmOfPraise as an AlgorithmSysBean: the calculations use the one made live with
 * setAlgorithmSysBean, while getAlgorithmSysBean with a class id only reads a file and returns it.
 * The worked values run from a table in which each row changes one shared base set. The remaining
 * tests cover missing rules, exact JSON round trips, file lookup by class id and the number ranges
 * of fields.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>

#include "records/algorithm_of_praise.h"

namespace com::vantrel::pelmora::DataBase::test {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
// Used as a study time, this checks that the 64-bit input is limited before the result is narrowed
// to 32 bits.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// The numbers are easy to follow by hand. In ch1 a first play pays 10 x 1.5 = 15 coins, the
// minimum is 10 x 0.5 = 5, a minute is worth 2 experience, a play 3 and a score point 1, and
// unlocking takes 100.
Json BaseRules() {
  return Json::parse(R"({
    "coin": 10, "k6": true, "k7": true, "sysCoinX": 0.8,
    "timeExp": 2, "timesExp": 3, "scoreExp": 1, "timeUpper": 30, "timesUpper": 5, "unLockExp": 100,
    "chMap": {"ch1": {"sysChDifficulty": 1.5, "sysChMinCoin": 0.5, "sysChLockScore": 80}}
  })");
}

// The total time is in milliseconds: 60000 counts as one minute in the rules below.
ScheduleClassBean Class(std::int64_t totalTime, std::int32_t plays, std::int32_t score) {
  ScheduleClassBean b;
  b.clsTotalTime = totalTime;
  b.clsTotalTimes = plays;
  b.clsScoreAvg = score;
  return b;
}

ScheduleChapterBean Chapter(const char* id, std::int32_t highest) {
  ScheduleChapterBean b;
  b.chId = id;
  b.chScoreHighest = highest;
  return b;
}

// One row of the table: the base rules are patched, converted to a bean, optionally tweaked, and
// the result of rule is compared with expected.
struct RuleCase {
  const char* what;
  Json patch;                                       // merged over BaseRules()
  std::function<void(AlgorithmSysBean&)> tweak;     // values JSON cannot carry
  std::function<std::int32_t(const AlgorithmOfPraise&)> rule;
  std::int32_t expected;
};

using P = const AlgorithmOfPraise&;
// One experience per minute, nothing for plays or score, and a cap far out of reach, so the result
// is the number of minutes counted.
const Json kTimeOnly = {{"timeExp", 1}, {"timesExp", 0}, {"scoreExp", 0}, {"timeUpper", 100000}};

// Coins are cut to whole numbers at the end: two plays give 15 x 0.8 x 0.8 = 9.6, paid as 9. After
// twenty plays the product is far below 1, so the minimum of 5 is paid. With k7 off the plays are
// ignored, and with k6 off the difficulty is.
TEST(AlgorithmOfPraise, WorkedValues) {
  // Unlocking counts whole minutes and caps minutes and plays; the total does neither in these
  // cases. 90000 ms give 1 x 2 = 2 for unlocking but 1.5 x 2 = 3 for the total, and 9 plays give 5
  // x 3 = 15 against 9 x 3 = 27. Ten minutes, 2 plays and score 74 give 20 + 6 + 74 = 100, exactly
  // enough to unlock; score 73 falls one short.
  const std::vector<RuleCase> cases = {
      // coins: 1.5 x 10 x 0.8^plays, never below 0.5 x 10
      {"first play", {}, nullptr, [](P p) { return p.getCoinNum(0, "ch1"); }, 15},
      {"after two plays, truncated", {}, nullptr, [](P p) { return p.getCoinNum(2, "ch1"); }, 9},
      {"many plays pay the minimum", {}, nullptr, [](P p) { return p.getCoinNum(20, "ch1"); }, 5},
      {"no factor: plays do not matter", {{"k7", false}}, nullptr, [](P p) { return p.getCoinNum(5, "ch1"); }, 15},
      {"no difficulty", {{"k6", false}}, nullptr, [](P p) { return p.getCoinNum(0, "ch1"); }, 10},
      {"minimum above the computed coins",
       {{"chMap", {{"ch1", {{"sysChDifficulty", 1.5}, {"sysChMinCoin", 2.0}}}}}},
       nullptr, [](P p) { return p.getCoinNum(0, "ch1"); }, 20},
      // experience
      {"3,599,999 ms count 59 minutes", kTimeOnly, nullptr,
       [](P p) { return p.getUnLockExp(Class(3599999, 0, 0)); }, 59},
      {"60,000 ms count 1 minute", kTimeOnly, nullptr, [](P p) { return p.getUnLockExp(Class(60000, 0, 0)); }, 1},
      {"minutes capped", {}, nullptr, [](P p) { return p.getUnLockExp(Class(3600000, 0, 0)); }, 60},
      {"plays capped for unlocking", {}, nullptr, [](P p) { return p.getUnLockExp(Class(0, 9, 0)); }, 15},
      {"plays not capped for the total", {}, nullptr, [](P p) { return p.getCurrentTotalExp(Class(0, 9, 0)); }, 27},
      {"score never capped", {{"scoreUpper", 100}}, nullptr, [](P p) { return p.getUnLockExp(Class(0, 0, 500)); },
       500},
      {"total counts 1.5 minutes", {}, nullptr, [](P p) { return p.getCurrentTotalExp(Class(90000, 0, 0)); }, 3},
      {"unlocking counts whole minutes", {}, nullptr, [](P p) { return p.getUnLockExp(Class(90000, 0, 0)); }, 2},
      {"all three parts", {}, nullptr, [](P p) { return p.getUnLockExp(Class(600000, 2, 40)); }, 40 + 20 + 6},
      // unlock and completion
      {"unlock at exactly the needed experience", {}, nullptr,
       [](P p) { return p.getClassLock(Class(600000, 2, 74)); }, 1},
      {"one experience short", {}, nullptr, [](P p) { return p.getClassLock(Class(600000, 2, 73)); }, 0},
      {"highest score equal to the lock score", {}, nullptr, [](P p) { return p.getChapterComp(Chapter("ch1", 80)); },
       1},
      {"highest score below it", {}, nullptr, [](P p) { return p.getChapterComp(Chapter("ch1", 79)); }, 0},
      // values beyond 32 bits saturate instead of wrapping
      {"huge score product", {{"scoreExp", kMax}}, nullptr, [](P p) { return p.getUnLockExp(Class(0, 0, kMax)); },
       kMax},
      {"huge negative score product", {{"scoreExp", kMax}}, nullptr,
       [](P p) { return p.getUnLockExp(Class(0, 0, kMin)); }, kMin},
      {"three huge parts", {{"scoreExp", kMax}, {"timeExp", kMax}, {"timesExp", kMax}, {"timeUpper", kMax},
                            {"timesUpper", kMax}},
       nullptr, [](P p) { return p.getUnLockExp(Class(kMax64, kMax, kMax)); }, kMax},
      {"longest study time, total", {{"timeExp", kMax}}, nullptr,
       [](P p) { return p.getCurrentTotalExp(Class(kMax64, 0, 0)); }, kMax},
      {"coin factor beyond float", {{"sysCoinX", 1e300}}, nullptr, [](P p) { return p.getCoinNum(1, "ch1"); }, kMax},
      {"coin factor beyond float, first play", {{"sysCoinX", 1e300}}, nullptr,
       [](P p) { return p.getCoinNum(0, "ch1"); }, 15},
      {"negative factor pays the minimum", {{"sysCoinX", -0.8}}, nullptr, [](P p) { return p.getCoinNum(1, "ch1"); },
       5},
      {"difficulty NaN pays the minimum", {},
       [](AlgorithmSysBean& r) { r.chMap["ch1"].sysChDifficulty = std::nan(""); },
       [](P p) { return p.getCoinNum(0, "ch1"); }, 5},
      {"infinite difficulty", {}, [](AlgorithmSysBean& r) { r.chMap["ch1"].sysChDifficulty = -INFINITY; },
       [](P p) { return p.getCoinNum(0, "ch1"); }, 5},
      {"huge negative minimum", {{"k6", false}, {"chMap", {{"ch1", {{"sysChMinCoin", -1e300}}}}}}, nullptr,
       [](P p) { return p.getCoinNum(0, "ch1"); }, 10},
  };
  // The extreme rows expect a defined result for each input: products beyond 32 bits stop at kMax
  // or kMin, and a NaN or negative infinite difficulty pays the minimum. A factor of 1e300 with no
  // plays still pays 15, because its power of zero is 1.
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    Json rules = BaseRules();
    // An empty patch is a null value, and merge_patch would replace the whole rule set with it, so
    // it is skipped.
    if (!c.patch.is_null()) rules.merge_patch(c.patch);
    AlgorithmSysBean bean = rules.get<AlgorithmSysBean>();
    // The tweak comes after the conversion, so it can put NaN or infinity straight into the bean.
    if (c.tweak) c.tweak(bean);
    // The data folder can stay empty because the rules are set directly and no file is read.
    AlgorithmOfPraise praise("");
    praise.setAlgorithmSysBean(bean);
    EXPECT_EQ(c.rule(praise), c.expected);
  }
}

TEST(AlgorithmOfPraise, RulesNeedALiveRuleSetAndAKnownChapter) {
  AlgorithmOfPraise praise("");
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"getUnLockExp", [&] { praise.getUnLockExp(Class(0, 1, 0)); }},
      {"getClassLock", [&] { praise.getClassLock(Class(0, 1, 0)); }},
      {"getCurrentTotalExp", [&] { praise.getCurrentTotalExp(Class(0, 1, 0)); }},
      {"getChapterComp", [&] { praise.getChapterComp(Chapter("ch1", 1)); }},
      {"getCoinNum", [&] { praise.getCoinNum(0, "ch1"); }},
  };
  // Nothing has been made live yet, so each rule must throw instead of calculating with default
  // values.
  for (const auto& [what, call] : calls) EXPECT_THROW(call(), RuleError) << what;

  Json rules = BaseRules();
  rules["k6"] = false;
  praise.setAlgorithmSysBean(rules.get<AlgorithmSysBean>());
  EXPECT_THROW(praise.getCoinNum(0, "ch9"), RuleError) << "the minimum is looked up even without difficulty";
  EXPECT_THROW(praise.getChapterComp(Chapter("ch9", 100)), RuleError);
  EXPECT_EQ(praise.getUnLockExp(Class(0, 1, 0)), 3) << "class rules need no chapter";

  // An empty optional takes the live rule set away, which brings back the state at the start of
  // the test.
  praise.setAlgorithmSysBean(std::nullopt);
  EXPECT_THROW(praise.getUnLockExp(Class(0, 1, 0)), RuleError);
}

TEST(AlgorithmOfPraise, ARuleSetComesBackAsItWasSent) {
  // The comparison is on the text, so it fixes field order and number form too. ch2 stands before
  // ch1 to show that chapters keep their order and are not sorted, 3.0 must not become 3, and
  // 9000000000 needs a 64-bit field.
  const std::string text =
      R"({"id":"r1","k1":true,"k2":false,"k3":true,"k4":false,"k5":true,"k6":true,"k7":false,"k8":true,"k9":false,)"
      R"("sysClsLockScore":60,"sysLockTimeClsStudy":9000000000,"sysClsStudyTimes":3,"sysCoinX":0.8,)"
      R"("sysDifficulty":1.25,"sysKeynote":2.5,"sysLeaveTime":123,"sysClsId":"l00py001","coin":10,"timeExp":2,)"
      R"("timesExp":3,"scoreExp":1,"timeUpper":30,"timesUpper":5,"scoreUpper":100,"unLockExp":100,)"
      R"("chMap":{"ch2":{"sysLockTimeChStudy":5,"sysChLockScore":80,"sysChStudyTimes":1,"sysChDifficulty":1.5,)"
      R"("sysChId":"ch2","sysClsId":"l00py001","sysChDifficultyCoin":4,"sysChMinCoin":0.5,"sysChMaxCoin":3.0,)"
      R"("id":"e2"},"ch1":{"sysLockTimeChStudy":0,"sysChLockScore":0,"sysChStudyTimes":0,"sysChDifficulty":0.0,)"
      R"("sysChId":"","sysClsId":"","sysChDifficultyCoin":0,"sysChMinCoin":0.0,"sysChMaxCoin":0.0,"id":""}}})";
  EXPECT_EQ(Json(JsonMapper::Parse(text).get<AlgorithmSysBean>()).dump(), text);
}

TEST(AlgorithmOfPraise, RuleFilesOfAClass) {
  QTemporaryDir root;
  const QString data = root.filePath("data");
  QDir().mkpath(data + "/l00py001");
  QDir().mkpath(data + "/bad");
  QDir().mkpath(data + "/fraction");
  QDir().mkpath(root.filePath("outside"));
  // A failed ASSERT leaves only this lambda, not the test, so the test would go on without the
  // file.
  auto write = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // This file also shows that 12.0 fills an integer field, since it has no fraction, and that a
  // chapter may leave out all its fields.
  write(data + "/l00py001/SystemConfiguration.json", "\xEF\xBB\xBF{\"coin\": 12.0, \"chMap\": {\"ch1\": {}}}");
  write(data + "/bad/SystemConfiguration.json", "{\"coin\": ");
  write(data + "/fraction/SystemConfiguration.json", "{\"coin\": 12.5}");
  // This file and the next one are bait for the unsafe ids below. "../outside" would find the coin
  // value 99, and an empty id or "l00py001/.." would find 98, so those refusals cannot pass merely
  // because no file is there.
  write(root.filePath("outside/SystemConfiguration.json"), "{\"coin\": 99}");
  write(data + "/SystemConfiguration.json", "{\"coin\": 98}");

  AlgorithmOfPraise praise(data);
  std::optional<AlgorithmSysBean> rules = praise.getAlgorithmSysBean("l00py001");
  ASSERT_TRUE(rules.has_value()) << "a byte-order mark is accepted";
  EXPECT_EQ(rules->coin, 12);
  EXPECT_EQ(rules->chMap.size(), 1u);
  EXPECT_FALSE(praise.getAlgorithmSysBean().has_value()) << "reading a file does not make it live";

  // A class without a file gives an empty optional, unlike a file with bad content, which throws.
  EXPECT_FALSE(praise.getAlgorithmSysBean("l00py002").has_value());
  EXPECT_FALSE(praise.readTextFromSDCard("l00py002").has_value());
  // An id must be a single folder name. Backslashes are refused as well, although they separate
  // folders only on some systems.
  for (const char* unsafe : {"", "../outside", "..", "l00py001/..", "a/b", "..\\outside", "x\\y"}) {
    EXPECT_FALSE(praise.getAlgorithmSysBean(unsafe).has_value()) << unsafe;
  }
  // The JSON stops in the middle of a value, and the syntax error must reach the caller as
  // JsonError.
  EXPECT_THROW(praise.getAlgorithmSysBean("bad"), JsonError);
  try {
    praise.getAlgorithmSysBean("fraction");
    // Reached only when the call above did not throw.
    ADD_FAILURE() << "a fraction filled an integer";
  } catch (const JsonError& e) {
    // The message has to name the field and the expected type, so that the faulty entry in a rule
    // file can be found.
    EXPECT_NE(std::string(e.what()).find("coin: expected a 32-bit integer"), std::string::npos) << e.what();
  }
}

TEST(AlgorithmOfPraise, NumbersFromScriptsMustFitTheirFields) {
  struct Case {
    const char* json;
    bool ok;
  };
  // Many rows sit right at a limit. -2147483648 is the lowest 32-bit value and passes, while
  // 2147483648 is one too high. 9223372036854775807 is the highest 64-bit value, and the next
  // number fails. Whole values written with a decimal point pass if they fit; strings and
  // fractions are refused for integers, and null is accepted.
  const std::vector<Case> cases = {
      {R"({"coin": 87.0})", true},          {R"({"coin": 87.5})", false},
      {R"({"coin": "87"})", false},         {R"({"coin": 2147483648})", false},
      {R"({"coin": -2147483648})", true},   {R"({"coin": -2147483649.0})", false},
      {R"({"coin": 1e400})", false},        {R"({"coin": null})", true},
      {R"({"sysLeaveTime": 9007199254740993})", true},
      {R"({"sysLeaveTime": 9223372036854775807})", true},
      {R"({"sysLeaveTime": 9223372036854775808})", false},
      {R"({"sysLeaveTime": 9.3e18})", false}, {R"({"sysLeaveTime": -9223372036854775808.0})", true},
      {R"({"k6": 1})", false},              {R"({"sysCoinX": "0.8"})", false},
      {R"({"id": 5})", false},              {R"({"chMap": []})", false},
      {R"({"chMap": {"ch1": {"sysChLockScore": 0.5}}})", false},
      {R"([1])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    bool ok = true;
    try {
      // Parsing and conversion share the try block, so a number the parser itself rejects and one
      // that does not fit its field both count as refused.
      JsonMapper::Parse(c.json).get<AlgorithmSysBean>();
    } catch (const JsonError&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.ok);
  }
  // This number is 2^53 + 1, which a double cannot hold; a detour through floating point would
  // give 9007199254740992.
  EXPECT_EQ(JsonMapper::Parse(R"({"sysLeaveTime": 9007199254740993})").get<AlgorithmSysBean>().sysLeaveTime,
            9007199254740993) << "64-bit integers keep every digit";
}

}  // namespace
}  // namespace com::vantrel::pelmora::DataBase::test
