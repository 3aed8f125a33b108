/*
 * Converts the rule set and its chapters to and from JSON. One visitor per bean pairs the JSON
 * keys with the fields, and both directions run through it, so reading and writing share the same
 * names. The chapter map is handled apart from the visitors, because its keys are chapter ids
 * rather than fixed names.
 */
#include "records/algorithm_sys_bean.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

// B is deduced as const when writing and non-const when reading, so a single list serves both; a
// field added here is read and written at once.
template <class B, class F>
void VisitChapter(B& b, F&& f) {
  f("sysLockTimeChStudy", b.sysLockTimeChStudy);
  f("sysChLockScore", b.sysChLockScore);
  f("sysChStudyTimes", b.sysChStudyTimes);
  f("sysChDifficulty", b.sysChDifficulty);
  f("sysChId", b.sysChId);
  f("sysClsId", b.sysClsId);
  f("sysChDifficultyCoin", b.sysChDifficultyCoin);
  f("sysChMinCoin", b.sysChMinCoin);
  f("sysChMaxCoin", b.sysChMaxCoin);
  f("id", b.id);
}

template <class B, class F>
void VisitClass(B& b, F&& f) {
  f("id", b.id);
  f("k1", b.k1);
  f("k2", b.k2);
  f("k3", b.k3);
  f("k4", b.k4);
  f("k5", b.k5);
  f("k6", b.k6);
  f("k7", b.k7);
  f("k8", b.k8);
  f("k9", b.k9);
  f("sysClsLockScore", b.sysClsLockScore);
  f("sysLockTimeClsStudy", b.sysLockTimeClsStudy);
  f("sysClsStudyTimes", b.sysClsStudyTimes);
  f("sysCoinX", b.sysCoinX);
  f("sysDifficulty", b.sysDifficulty);
  f("sysKeynote", b.sysKeynote);
  f("sysLeaveTime", b.sysLeaveTime);
  f("sysClsId", b.sysClsId);
  f("coin", b.coin);
  f("timeExp", b.timeExp);
  f("timesExp", b.timesExp);
  f("scoreExp", b.scoreExp);
  f("timeUpper", b.timeUpper);
  f("timesUpper", b.timesUpper);
  f("scoreUpper", b.scoreUpper);
  f("unLockExp", b.unLockExp);
}

}  // namespace

void from_json(const Json& j, AlgorithmChBean& bean) {
  JsonMapper::RequireObject(j, "a chapter rule");
  bean = {};
  VisitChapter(bean, [&](std::string_view key, auto& field) { JsonMapper::Read(j, key, field); });
}

void to_json(Json& j, const AlgorithmChBean& bean) {
  j = Json::object();
  VisitChapter(bean, [&](std::string_view key, const auto& field) { j[std::string(key)] = field; });
}

void from_json(const Json& j, AlgorithmSysBean& bean) {
  JsonMapper::RequireObject(j, "a rule set");
  // The reset also empties chMap, so a reused bean keeps no chapters from an earlier read, even
  // when the return below is taken.
  bean = {};
  VisitClass(bean, [&](std::string_view key, auto& field) { JsonMapper::Read(j, key, field); });
  auto chapters = j.find("chMap");
  if (chapters == j.end() || chapters->is_null()) return;
  JsonMapper::RequireObject(*chapters, "\"chMap\"");
  for (const auto& [chId, entry] : chapters->items()) {
    AlgorithmChBean chapter;
    // A null entry still adds its chapter, with default values, so a lookup by that id succeeds
    // instead of reporting it as unknown.
    if (!entry.is_null()) {
      try {
        from_json(entry, chapter);
      } catch (const JsonError& e) {
        throw JsonError("chapter \"" + chId + "\": " + e.what());
      }
    }
    bean.chMap[chId] = std::move(chapter);
  }
}

void to_json(Json& j, const AlgorithmSysBean& bean) {
  j = Json::object();
  VisitClass(bean, [&](std::string_view key, const auto& field) { j[std::string(key)] = field; });
  // Starting from an object makes an empty map come out as {} rather than null.
  Json chapters = Json::object();
  for (const auto& [chId, chapter] : bean.chMap) chapters[chId] = chapter;
  j["chMap"] = std::move(chapters);
}

}  // namespace com::vantrel::pelmora::DataBase
