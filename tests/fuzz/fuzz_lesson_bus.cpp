// The lesson bus over a real study database: the first byte picks a command and the rest is its
// argument, or (for the last pick) the rest is the whole message as a lesson would send it.
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "records/command_table.h"
#include "records/db_util.h"
#include "records/vexil_db.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace com::vantrel::pelmora::DataBase;

constexpr const char* kCommands[] = {
    "setAlgorithmSysBean", "getAlgorithmSysBean", "allChapterComplete", "getChCanGetCoin",
    "getCoinNum",          "getScheduleChapterBean", "getScheduleClassBean", "queryChapterComp",
    "getChapterComp",      "getClassLock",        "queryClassLock",     "getUnLockExp",
    "getCurrentTotalExp",  "updateClsSchedule",   "updateClsRec",       "updateChSchedule",
    "updateChRec",         "updateRecWrong",      "updateWrongBean",    "updateTotalCoin",
    "updateChGetCoin",
};
constexpr std::size_t kPicks = std::size(kCommands) + 1;

// One database for the whole run: opening one per input would measure SQLite's file creation.
struct Bus {
  QTemporaryDir dir;
  CommandTable table;
  std::optional<VexilDB> commands;
  Bus() {
    if (!dir.isValid()) pelmora::fuzz::Violated("no temporary folder");
    DBUtil::Init(dir.path(), 0);
    DBUtil::Instance()->ClassId = "l00py001";
    commands.emplace(table);
  }
  ~Bus() { DBUtil::Dispose(); }
};
Bus* bus = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmora::fuzz::StartApp(false);
  static Bus theBus;
  bus = &theBus;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pick = data[0] % kPicks;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string message;
  if (pick < std::size(kCommands)) {
    message = std::string(kCommands[pick]) + "::";
  }
  message.append(rest);
  const VexilReply reply = bus->table.onVexilMessage(message);
  if (!reply.ok() && reply.text) pelmora::fuzz::Violated("a failed command also answered");
  return 0;
}
