#pragma once
// The study-database and rule commands of the lesson command bus.
#include <cstdint>

#include "records/command_table.h"

namespace com::vantrel::pelmora::DataBase {

class VexilDB {
 public:
  // Registers the 21 commands on `table`. Each works on DBUtil::Instance() when it runs.
  explicit VexilDB(CommandTable& table);

  // Every update command ORs its bit in before it writes.
  static inline std::int32_t UpdateFlag = 127;
};

}  // namespace com::vantrel::pelmora::DataBase
