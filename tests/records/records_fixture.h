#pragma once
// A study database opened on a temporary folder, and a second, independent connection for
// looking at the file the way the next start of the app would.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "records/db_util.h"

namespace com::vantrel::pelmora::DataBase::test {

using Rows = std::vector<std::vector<std::string>>;

// Runs `sql` on its own connection to `path`; NULL reads as "NULL".
inline Rows RawQuery(const QString& path, const std::string& sql) {
  sqlite3* db = nullptr;
  Rows rows;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path.toStdString();
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
  } else {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const auto* text = sqlite3_column_text(stmt, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

class StudyDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    DBUtil::Init(dir_.path(), 0);
    ASSERT_NE(DBUtil::Instance(), nullptr);
  }
  void TearDown() override { DBUtil::Dispose(); }

  DBUtil& Db() { return *DBUtil::Instance(); }
  QString File() const { return dir_.path() + "/vantrel0.db"; }
  Rows Query(const std::string& sql) const { return RawQuery(File(), sql); }
  std::string Scalar(const std::string& sql) const {
    Rows rows = Query(sql);
    return rows.empty() || rows[0].empty() ? "" : rows[0][0];
  }

  QTemporaryDir dir_;
};

}  // namespace com::vantrel::pelmora::DataBase::test

#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "records/message_receiver.h"
#include "records/sing_sound.h"

namespace com::vantrel::pelmora::DataBase::test {

// The persistent receiver and SingSound on their scene objects, over an open study database.
class LessonBusTest : public StudyDbTest {
 protected:
  void SetUp() override {
    StudyDbTest::SetUp();
    engine_ = std::make_unique<engine::Engine>();
    engine_->scenes().CreateScene("Splash");
    engine_->CreateNode("MessageReceiver")->AddComponent<MessageReceiver>();
    engine_->CreateNode("SingSound")->AddComponent<SingSound>();
    engine_->Tick(1.f / 60);
    ASSERT_NE(MessageReceiver::Instance(), nullptr);
  }
  void TearDown() override {
    engine_.reset();
    StudyDbTest::TearDown();
  }
  VexilReply Send(std::optional<std::string_view> msg) { return MessageReceiver::Instance()->onVexilMessage(msg); }

  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace com::vantrel::pelmora::DataBase::test
