/*
 * Runs a real IosVerifyQuery against the loopback server and checks when it retries, which fields
 * it sends and which flag it stores. Advance moves frame time in small ticks, while Settle spins
 * zero-length ticks in real time until the expected requests are recorded and the last attempt has
 * ended. Check counts answers in answers_, and a successful Settle copies that count to
 * answersBefore_, so the next wait needs a new answer. Faults and settings posted through Control
 * decide how the server replies to later attempts.
 */
#include "net/ios_verify_query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "net/global_info.h"
#include "net/http_utils.h"
#include "platform/prefs.h"
#include "tests/engine/engine_fixture.h"
#include "tests/tools/devserver/dev_server_fixture.h"

using net::IosVerifyQuery;
using net::Json;

// Stands in for the shell object that owns the query.
class QueryHost : public engine::Component {
  Q_OBJECT

 public:
  IosVerifyQuery query;
};

namespace {

class IosVerifyQueryTest : public DevServerFixture {
 protected:
  static constexpr float kStep = 0.05f;

  // The preferences file and both request heads are set before the query exists, so it starts on a
  // temporary store and the local server.
  void SetUp() override {
    DevServerFixture::SetUp();
    ASSERT_TRUE(prefsDir_.isValid());
    platform::Prefs::SetInstanceFile(prefsDir_.filePath(QStringLiteral("prefs.db")));
    platform::Prefs::Instance().DeleteAll();
    net::HttpUtils::Sources sources;
    sources.applicationId = QStringLiteral("com.qov.shizi");
    sources.appVersion = engine::Application::version();
    sources.deviceId = QStringLiteral("device-1");
    net::HttpUtils::SetSources(sources);
    const QString head = QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port());
    net::HttpUtils::SetHeads(head, head);
    net::HttpUtils::Mode(0);
    engine::RegisterAnimTypes();
    engine::RegisterMediaTypes();
    engine_ = std::make_unique<engine::Engine>();
    engine_->scenes().CreateScene(QStringLiteral("Shell"));
    host_ = engine_->CreateNode(QStringLiteral("Public"))->AddComponent<QueryHost>();
  }
  void TearDown() override {
    // The engine goes first, and host_ with it; the server outlives the query.
    engine_.reset();
    DevServerFixture::TearDown();
  }

  // Read from the server's records, which no test here clears, so the count grows through a whole
  // test.
  size_t Attempts() { return Control("GET", "records?path=common/anon/puxApp/getApplePayStatus").size(); }

  // Frame time passes only here; the network gets real time between the frames.
  void Advance(float seconds) {
    // The margin keeps rounding in t from adding a tick at the end: Advance(0.4f) makes 8 ticks.
    for (float t = 0; t < seconds - 1e-4f; t += kStep) {
      engine_->Tick(kStep);
      QCoreApplication::processEvents();
    }
  }
  // Frames without frame time until `attempts` attempts have reached the server and the last one
  // has ended, failed (a retry is pending) or answered. A loopback reply takes milliseconds; the
  // grace period lets a failure that replaces a pending retry land too.
  bool Settle(size_t attempts, bool failed) {
    QElapsedTimer timer;
    timer.start();
    qint64 endedAt = -1;
    while (timer.elapsed() < 5000) {
      engine_->Tick(0);
      QCoreApplication::processEvents();
      // retryPending() can still be true from an earlier failure, so on its own it proves nothing;
      // the attempt count below must be reached too.
      const bool ended = failed ? host_->query.retryPending() : answers_ > answersBefore_;
      if (endedAt < 0 && ended && Attempts() >= attempts) endedAt = timer.elapsed();
      if (endedAt >= 0 && timer.elapsed() - endedAt > 150) {
        answersBefore_ = answers_;
        return true;
      }
      QThread::msleep(2);
    }
    return false;
  }
  void Check() {
    host_->query.Check(host_, [this] { ++answers_; });
  }
  void Fail() { Control("POST", "faults", R"({"path":"common/anon/puxApp/getApplePayStatus","mode":"http503"})"); }

  QTemporaryDir prefsDir_;
  std::unique_ptr<engine::Engine> engine_;
  QueryHost* host_ = nullptr;
  int answers_ = 0;
  int answersBefore_ = 0;
};

}  // namespace

TEST_F(IosVerifyQueryTest, FailuresRetryAfterFiveTenAndFifteenSecondsWithOneRetryPending) {
  Fail();
  Check();
  ASSERT_TRUE(Settle(1, true));
  const float delays[] = {5.f, 10.f, 15.f};
  size_t attempts = 1;
  for (float delay : delays) {
    SCOPED_TRACE(delay);
    // For the 5 s delay this looks at 4.8 s, when no new request may exist, and the next step
    // passes the due time at 5.2 s.
    Advance(delay - 0.2f);
    EXPECT_EQ(Attempts(), attempts);
    Advance(0.4f);
    ASSERT_TRUE(Settle(++attempts, true));
  }
  EXPECT_EQ(host_->query.retry(), 4);

  // An attempt failing while a retry is pending replaces it: one retry, timed by the later attempt.
  Check();
  ASSERT_TRUE(Settle(5, true));
  // The fifth failure in a row waits 25 s. Had the fourth failure's retry stayed pending beside
  // it, its shorter delay would have brought a sixth request within these 24.8 s.
  Advance(24.8f);
  EXPECT_EQ(Attempts(), 5u);
  Advance(0.4f);
  ASSERT_TRUE(Settle(6, true));

  // Once the server answers, nothing is pending any more.
  Control("DELETE", "faults");
  // The sixth failure waits 30 s, and with the fault gone this retry is answered.
  Advance(30.2f);
  ASSERT_TRUE(Settle(7, false));
  EXPECT_TRUE(platform::Prefs::Instance().HasKey(net::GlobalInfo::FlagKey()));
}

TEST_F(IosVerifyQueryTest, SendsTheCommonFieldsAlone) {
  Check();
  ASSERT_TRUE(Settle(1, false));
  std::vector<std::string> keys;
  for (const auto& [key, value] : RecordedFields("common/anon/puxApp/getApplePayStatus")) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"deviceTypes", "appNames", "app_pkg_name", "versions", "client_version",
                                            "channels", "deviceImei"}));
}

TEST_F(IosVerifyQueryTest, TheFlagIsOnOnlyForTheTextOne) {
  // The numbers 1 and 1.0 count as the text one, but strings are neither trimmed nor parsed: " 1"
  // and "01" store 0, and so does true.
  const std::pair<Json, int> cases[] = {
      {"1", 1}, {1, 1}, {1.0, 1}, {"0", 0}, {0, 0}, {"true", 0}, {true, 0}, {" 1", 0}, {"01", 0}, {2, 0}, {nullptr, 0},
  };
  size_t attempts = 0;
  for (const auto& [status, stored] : cases) {
    SCOPED_TRACE(status.dump());
    // With the key removed, the default of -1 below tells a stored 0 from nothing stored.
    platform::Prefs::Instance().DeleteKey(net::GlobalInfo::FlagKey());
    Control("POST", "settings", Json{{"applePayStatus", status}}.dump());
    Check();
    ASSERT_TRUE(Settle(++attempts, false));
    Advance(kStep);
    EXPECT_EQ(platform::Prefs::Instance().GetInt(net::GlobalInfo::FlagKey(), -1), stored);
  }
}

TEST_F(IosVerifyQueryTest, ARefusalStoresNothingAndRetries) {
  Control("POST", "faults", R"({"path":"common/anon/puxApp/getApplePayStatus","mode":"failed","description":"x"})");
  Check();
  ASSERT_TRUE(Settle(1, true));
  EXPECT_FALSE(platform::Prefs::Instance().HasKey(net::GlobalInfo::FlagKey()));
}

#include "ios_verify_query_test.moc"
