/*
 * Converts the five study records to and from JSON through one shared list of keys per record.
 * Each from_json or to_json overload calls FromJson or ToJson, which passes a lambda to Visit, and
 * Visit calls it once per field with the key and a reference to the field. A key changed in Visit
 * therefore changes for reading and writing together.
 */
#include "records/study_beans.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

// B is a const type when ToJson calls, so const is stripped before the types are compared. The
// order of the calls is the order in which keys are added to the written object.
template <class B, class F>
void Visit(B& b, F&& f) {
  using T = std::remove_const_t<B>;
  if constexpr (std::is_same_v<T, ScheduleClassBean>) {
    f("uid", b.uid);
    f("classId", b.classId);
    f("clsIsComp", b.clsIsComp);
    f("clsTotalTime", b.clsTotalTime);
    f("clsTotalTimes", b.clsTotalTimes);
    f("clsScoreAvg", b.clsScoreAvg);
    f("clsUnlockExp", b.clsUnlockExp);
    f("clsCurrentTotalExp", b.clsCurrentTotalExp);
    f("clsMedalExp", b.clsMedalExp);
    f("clsTotalExp", b.clsTotalExp);
    f("clsCanGetCoin", b.clsCanGetCoin);
  } else if constexpr (std::is_same_v<T, ScheduleChapterBean>) {
    f("uid", b.uid);
    f("classId", b.classId);
    f("chId", b.chId);
    f("chIsComp", b.chIsComp);
    f("chTotalTime", b.chTotalTime);
    f("chTotalTimes", b.chTotalTimes);
    f("chCanGetCoin", b.chCanGetCoin);
    f("chScoreHighest", b.chScoreHighest);
  } else if constexpr (std::is_same_v<T, RecClassBean>) {
    f("uid", b.uid);
    f("classId", b.classId);
    f("clsStartTime", b.clsStartTime);
    f("clsEndTime", b.clsEndTime);
    f("clsStudyTime", b.clsStudyTime);
  } else if constexpr (std::is_same_v<T, RecChapterBean>) {
    f("uid", b.uid);
    f("clsId", b.clsId);
    f("chId", b.chId);
    f("playId", b.playId);
    f("chStartTime", b.chStartTime);
    f("chEndTime", b.chEndTime);
    f("chIsExist", b.chIsExist);
    f("chScore", b.chScore);
    f("chWrongTimes", b.chWrongTimes);
    f("chCoin", b.chCoin);
  } else {
    // A record type without a branch of its own stops the build here instead of being treated as a
    // RecWrongBean.
    static_assert(std::is_same_v<T, RecWrongBean>);
    f("uid", b.uid);
    f("playId", b.playId);
    f("classId", b.classId);
    f("chId", b.chId);
    f("studyId", b.studyId);
    f("chWrongTimes", b.chWrongTimes);
    f("wrongTime", b.wrongTime);
  }
}

template <class B>
void FromJson(const Json& j, B& bean, const char* what) {
  JsonMapper::RequireObject(j, what);
  // Clearing first keeps values of a reused bean from showing through where a key is absent.
  // Fields are filled in place, so an exception at a later key leaves the earlier ones already
  // set.
  bean = {};
  Visit(bean, [&](std::string_view key, auto& field) { JsonMapper::Read(j, key, field); });
}

template <class B>
void ToJson(Json& j, const B& bean) {
  j = Json::object();
  Visit(bean, [&](std::string_view key, const auto& field) { j[std::string(key)] = field; });
}

}  // namespace

void from_json(const Json& j, ScheduleClassBean& b) { FromJson(j, b, "a class progress record"); }
void to_json(Json& j, const ScheduleClassBean& b) { ToJson(j, b); }
void from_json(const Json& j, ScheduleChapterBean& b) { FromJson(j, b, "a chapter progress record"); }
void to_json(Json& j, const ScheduleChapterBean& b) { ToJson(j, b); }
void from_json(const Json& j, RecClassBean& b) { FromJson(j, b, "a class study record"); }
void to_json(Json& j, const RecClassBean& b) { ToJson(j, b); }
void from_json(const Json& j, RecChapterBean& b) { FromJson(j, b, "a chapter play record"); }
void to_json(Json& j, const RecChapterBean& b) { ToJson(j, b); }
void from_json(const Json& j, RecWrongBean& b) { FromJson(j, b, "a wrong-answer record"); }
void to_json(Json& j, const RecWrongBean& b) { ToJson(j, b); }

}  // namespace com::vantrel::pelmora::DataBase
