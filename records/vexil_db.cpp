/*
 * Translates text commands into calls on the study database and its rule object. The constructor
 * registers handlers that capture nothing: when a command arrives, its handler reads the argument,
 * fetches the current database object, calls it and turns the result into reply text. Rule
 * questions go to the object behind Praise(), stored data to DBUtil itself. Unusable input leaves
 * as a JsonError instead of a reply. Commands with an UpdateBit read their argument first, then
 * set the bit, then write.
 */
#include "records/vexil_db.h"

#include <optional>
#include <string>
#include <vector>

#include "records/db_util.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

constexpr char kOk[] = "1";

// Distinct powers of two, so ORing keeps them apart: starting from 0, updateClsSchedule and
// updateRecWrong leave 1 | 16 = 17. All seven together make 127, the value UpdateFlag starts with.
enum UpdateBit : std::int32_t {
  kClsSchedule = 1,
  kClsRec = 2,
  kChSchedule = 4,
  kChRec = 8,
  kRecWrong = 16,
  kWrongBean = 32,
  kTotalCoin = 64,
};

std::string Decimal(std::int32_t v) { return std::to_string(v); }

// The reference points into the caller's optional, which must outlive its use; the handlers meet
// this by passing their own by-value parameter. A missing record throws before the handler has
// changed anything.
template <class T>
const T& Need(const std::optional<T>& record) {
  if (!record) throw JsonError("no record: the argument is empty or null");
  return *record;
}

Json NeedTree(Argument argument) {
  std::optional<Json> tree = ParseTree(argument);
  if (!tree) throw JsonError("no argument object: the argument is empty or null");
  JsonMapper::RequireObject(*tree, "the argument");
  return *std::move(tree);
}

// Fetched anew for each command rather than kept, so a database object replaced between commands
// leaves no stale reference here.
AlgorithmOfPraise& Praise() { return DBUtil::Require().AlgorithmOfPraise(); }

Reply RuleSetJson(const std::optional<AlgorithmSysBean>& rules) {
  if (!rules) return std::string();
  return DumpJson(Json(*rules));
}

// The entries before the first one of the wrong shape, and that entry's error: a bad entry stops
// the list where it stands, like a failing write, and the entries before it are still written.
struct WrongList {
  std::vector<RecWrongBean> beans;
  std::optional<JsonError> bad;
};

// A problem with the argument as a whole throws at once; a malformed entry is returned in `bad`
// instead, so that the caller can write first. Example: with four entries and the third malformed,
// beans holds two, bad holds the error located at [2], and the fourth is not looked at. An empty
// array gives no beans and no error.
WrongList ParseWrongList(Argument argument) {
  if (!argument) throw JsonError("missing argument: the message has no \"::\"");
  const Json list = JsonMapper::Parse(*argument);
  if (!list.is_array()) throw JsonError("the argument must be a JSON array, found " + platform::DescribeJson(list));
  WrongList parsed;
  parsed.beans.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Appended piece by piece: GCC 12 at -O3 takes a literal put in front of a temporary string
    // for an overlapping copy and refuses to build it.
    std::string where(1, '[');
    where += std::to_string(i);
    where += ']';
    try {
      parsed.beans.push_back(platform::ReadJson<RecWrongBean>(list[i], platform::kScriptNumbers, where));
    } catch (const JsonError& e) {
      parsed.bad.emplace(e);
      break;
    }
  }
  return parsed;
}

}  // namespace

VexilDB::VexilDB(CommandTable& t) {
  using S = ScheduleClassBean;
  using C = ScheduleChapterBean;

  // The typed form of RegisterHandler hands over a decoded bean or an empty optional; the untyped
  // form leaves reading the argument to the handler.
  t.RegisterHandler<AlgorithmSysBean>("setAlgorithmSysBean", [](std::optional<AlgorithmSysBean> rules) -> Reply {
    Praise().setAlgorithmSysBean(std::move(rules));
    return kOk;
  });
  t.RegisterHandler("getAlgorithmSysBean", [](Argument a) -> Reply {
    std::optional<Json> tree = ParseTree(a);
    // An absent argument is a valid request here, for the rules without a class id, which is why
    // NeedTree is not used.
    if (!tree) return RuleSetJson(Praise().getAlgorithmSysBean());
    return RuleSetJson(Praise().getAlgorithmSysBean(JsonMapper::RequireText(*tree, "classId")));
  });
  t.RegisterHandler("allChapterComplete", [](Argument a) -> Reply {
    const Json tree = NeedTree(a);
    const std::string classId = JsonMapper::RequireText(tree, "classID");
    const std::string uid = JsonMapper::RequireText(tree, "uid");
    return DBUtil::Require().AllChapterComplete(classId, uid) ? "1" : "0";
  });
  t.RegisterHandler("getChCanGetCoin", [](Argument a) -> Reply {
    const Json tree = NeedTree(a);
    // uid wins over times: an argument with both is answered by uid, and times is not read. With
    // neither, the answer is "0" and chId is not asked for.
    if (tree.contains("uid")) {
      const std::string uid = JsonMapper::RequireText(tree, "uid");
      const std::string chId = JsonMapper::RequireText(tree, "chId");
      return Decimal(DBUtil::Require().GetChCanGetCoin(std::string_view(uid), chId));
    }
    if (tree.contains("times")) {
      const std::int32_t times = JsonMapper::RequireInt32(tree, "times");
      const std::string chId = JsonMapper::RequireText(tree, "chId");
      return Decimal(DBUtil::Require().GetChCanGetCoin(times, chId));
    }
    return "0";
  });
  t.RegisterHandler("getCoinNum", [](Argument a) -> Reply {
    const Json tree = NeedTree(a);
    const std::int32_t times = JsonMapper::RequireInt32(tree, "chStudyTimes");
    const std::string chId = JsonMapper::RequireText(tree, "chId");
    return Decimal(Praise().getCoinNum(times, chId));
  });
  t.RegisterHandler("getScheduleChapterBean", [](Argument a) -> Reply {
    const Json tree = NeedTree(a);
    const std::string uid = JsonMapper::RequireText(tree, "uid");
    const std::string chapterId = JsonMapper::RequireText(tree, "chapterId");
    return DumpJson(Json(DBUtil::Require().GetScheduleChapterBean(uid, chapterId)));
  });
  t.RegisterHandler("getScheduleClassBean", [](Argument a) -> Reply {
    const Json tree = NeedTree(a);
    const std::string uid = JsonMapper::RequireText(tree, "uid");
    return DumpJson(Json(DBUtil::Require().GetScheduleClassBean(uid)));
  });
  t.RegisterHandler("queryChapterComp", [](Argument a) -> Reply {
    const Json tree = NeedTree(a);
    const std::string uid = JsonMapper::RequireText(tree, "uid");
    const std::string chapterId = JsonMapper::RequireText(tree, "chapterId");
    return Decimal(DBUtil::Require().QueryChapterComp(uid, chapterId));
  });
  t.RegisterHandler<C>("getChapterComp",
                       [](std::optional<C> b) -> Reply { return Decimal(Praise().getChapterComp(Need(b))); });
  t.RegisterHandler<S>("getClassLock",
                       [](std::optional<S> b) -> Reply { return Decimal(Praise().getClassLock(Need(b))); });
  // Takes the same bean as getClassLock, but the database object answers instead of the rules.
  t.RegisterHandler<S>("queryClassLock",
                       [](std::optional<S> b) -> Reply { return Decimal(DBUtil::Require().QueryClassLock(Need(b))); });
  t.RegisterHandler<S>("getUnLockExp",
                       [](std::optional<S> b) -> Reply { return Decimal(Praise().getUnLockExp(Need(b))); });
  t.RegisterHandler<S>("getCurrentTotalExp",
                       [](std::optional<S> b) -> Reply { return Decimal(Praise().getCurrentTotalExp(Need(b))); });

  t.RegisterHandler<S>("updateClsSchedule", [](std::optional<S> b) -> Reply {
    // The order matters, here and in the commands below that set a bit: Need throws before the bit
    // is set, so a missing record changes nothing, while a failing write leaves the bit set.
    const S& bean = Need(b);
    UpdateFlag |= kClsSchedule;
    DBUtil::Require().UpdateClsSchedule(bean, true);
    return kOk;
  });
  t.RegisterHandler<RecClassBean>("updateClsRec", [](std::optional<RecClassBean> b) -> Reply {
    const RecClassBean& bean = Need(b);
    UpdateFlag |= kClsRec;
    DBUtil::Require().UpdateClsRec(bean);
    return kOk;
  });
  t.RegisterHandler<C>("updateChSchedule", [](std::optional<C> b) -> Reply {
    const C& bean = Need(b);
    UpdateFlag |= kChSchedule;
    DBUtil::Require().UpdateChSchedule(bean, true);
    return kOk;
  });
  t.RegisterHandler<RecChapterBean>("updateChRec", [](std::optional<RecChapterBean> b) -> Reply {
    const RecChapterBean& bean = Need(b);
    UpdateFlag |= kChRec;
    DBUtil::Require().UpdateChRec(bean);
    return kOk;
  });
  t.RegisterHandler<RecWrongBean>("updateRecWrong", [](std::optional<RecWrongBean> b) -> Reply {
    const RecWrongBean& bean = Need(b);
    UpdateFlag |= kRecWrong;
    DBUtil::Require().UpdateRecWrong(bean);
    return kOk;
  });
  t.RegisterHandler("updateWrongBean", [](Argument a) -> Reply {
    const WrongList list = ParseWrongList(a);
    UpdateFlag |= kWrongBean;
    DBUtil::Require().UpdateWrongBean(list.beans);
    // Thrown only after the write, so the sender gets an error although the entries before the bad
    // one were handed on for writing. If the write itself throws, that error goes out and this one
    // is not reported.
    if (list.bad) throw *list.bad;
    return kOk;
  });
  t.RegisterHandler("updateTotalCoin", [](Argument a) -> Reply {
    const Json tree = NeedTree(a);
    // Both fields are read before the bit is set, so an unreadable coin value leaves UpdateFlag
    // alone.
    const std::string uid = JsonMapper::RequireText(tree, "uid");
    const std::int32_t coin = JsonMapper::RequireInt32(tree, "coin");
    UpdateFlag |= kTotalCoin;
    DBUtil::Require().UpdateTotalCoin(uid, coin);
    return kOk;
  });
  t.RegisterHandler<RecChapterBean>("updateChGetCoin", [](std::optional<RecChapterBean> b) -> Reply {
    DBUtil::Require().UpdateChGetCoin(Need(b));
    return kOk;
  });
}

}  // namespace com::vantrel::pelmora::DataBase
