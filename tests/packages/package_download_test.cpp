// Package downloads from the development server that never end: they are capped, they time out
// when the server falls silent, and nothing is left on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <httplib.h>

#include "packages/lesson_downloader.h"
#include "platform/json_record.h"
#include "platform/reachability.h"
#include "tests/packages/store_fixture.h"
#include "tests/platform/log_capture.h"
#include "tools/devserver/dev_server.h"

namespace packages::test {
namespace {

// Runs real downloads against a development server that has been told to misbehave. Each case
// posts a fault to the server's control address, fetches the common package through
// LessonDownloader, and checks the text given to the caller, the reason in the log and the emptied
// cache folder. The limits come from the LessonStore settings, which are changed before the first
// fetch. The last test checks how the default limits are derived, without downloading.
class PackageDownloadTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    devserver::Options options;
    options.dataDir = dirs_.filePath("devserver").toStdString();
    options.contentDir = dirs_.filePath("content").toStdString();
    // An empty function silences the server's own log.
    options.log = [](const std::string&) {};
    server_ = std::make_unique<devserver::DevServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    platform::Reachability::SetCurrent(&reachability_);
  }
  void TearDown() override {
    platform::Reachability::SetCurrent(nullptr);
    server_.reset();
    StoreTest::TearDown();
  }
  // Returns only after the server has accepted the fault, so the next fetch is sure to meet it.
  void Fault(const platform::Json& fault) {
    httplib::Client client("127.0.0.1", server_->Port());
    auto res = client.Post("/__control/faults", fault.dump(), "application/json");
    ASSERT_TRUE(res && res->status == 200);
  }
  std::optional<QString> Fetch(int ms = 8000) {
    bool done = false;
    std::optional<QString> error;
    host_->StartRoutine(LessonDownloader::Download(
        QStringLiteral("http://127.0.0.1:%1/packages/common.zip").arg(server_->Port()), "common.zip",
        [&](std::optional<QString> e, QString) {
          error = e;
          done = true;
        },
        {}));
    EXPECT_TRUE(Until([&] { return done; }, ms));
    return error;
  }

  std::unique_ptr<devserver::DevServer> server_;
  platform::ScriptedReachability reachability_;
};

TEST_F(PackageDownloadTest, DownloadsThatNeverEndAreCutOffAndLeaveNothing) {
  LessonStore::Settings settings = LessonStore::Instance().GetSettings();
  // 1 << 20 is 1,048,576, the number expected in the log for the endless body.
  settings.downloadMaxBytes = 1 << 20;
  settings.downloadIdleTimeout = std::chrono::milliseconds(300);
  LessonStore::Instance().SetSettings(settings);
  struct Case {
    const char* label;
    platform::Json fault;
    const char* text;
    const char* logged;
  };
  // The cap yields the text for a damaged package and the idle limit the one for a weak network.
  // The drip does send bytes, but 2,000 ms apart, so the 300 ms limit ends it as it does the
  // silent server.
  const std::vector<Case> cases{
      {"an endless body", {{"path", "packages/common.zip"}, {"mode", "endless"}}, LessonDownloader::kDamaged,
       "more than 1048576 bytes"},
      {"a drip slower than the idle time", {{"path", "packages/common.zip"}, {"mode", "drip"}, {"intervalMs", 2000}},
       LessonDownloader::kWeakNetwork, "no byte within 300 ms"},
      {"a server that says nothing", {{"path", "packages/common.zip"}, {"mode", "stall"}, {"stallSeconds", 30}},
       LessonDownloader::kWeakNetwork, "no byte within 300 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fault(c.fault);
    // A new capture for each case keeps a line logged by an earlier one from satisfying the check.
    LogCapture log;
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(Fetch(), QString::fromUtf8(c.text));
    // Well above the 300 ms idle limit and well below the 30-second stall, so passing shows that
    // the client ended the download.
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_TRUE(log.Contains(QString::fromUtf8(c.logged))) << log.Lines().join('\n').toStdString();
    // Hidden files are listed too, so a partial download under a hidden name would also be found.
    EXPECT_EQ(QDir(dirs_.filePath("cache")).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
}

TEST_F(PackageDownloadTest, TheCapIsTheUnpackingCapUnlessSetAndTheIdleTimeIsHalfAMinute) {
  const LessonStore::Settings defaults = LessonStore::DefaultSettings();
  // With no download cap set, the limit on total unpacked bytes applies; a set value such as 1234
  // replaces it.
  EXPECT_EQ(defaults.DownloadCap(), defaults.limits.maxTotalBytes);
  EXPECT_EQ(defaults.downloadIdleTimeout, std::chrono::seconds(30));
  LessonStore::Settings set = defaults;
  set.downloadMaxBytes = 1234;
  EXPECT_EQ(set.DownloadCap(), 1234);
}

}  // namespace
}  // namespace packages::test
