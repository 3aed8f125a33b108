// The coin counter against the development server: the stored total at once, the server's when
// it answers, again on every enable, and nothing for a counter that is gone.
#include "net_client_fixture.h"

#include "engine/ui/engine_components.h"
#include "engine/ui/text.h"
#include "net/net_components.h"
#include "net/user_gold_manager.h"
#include "shell/user_prefs.h"

#include <QDir>
#include <QFile>

namespace {

using com::vantrel::pelmora::UserPrefs;
using net::ApiPath::GetUserTotalCoin;
using net::HttpUtils;
using net::UserGoldManager;

// Signs in a visitor, stores a total of 7 for that user and makes the text that the counters write
// to. Earn raises the server's total, Counter makes a working counter, and Asked tells how many
// requests for the total the server has recorded.
class UserGoldManagerTest : public NetClientTest {
 protected:
  void SetUp() override {
    NetClientTest::SetUp();
    SignInVisitor();
    // 7 differs from the server totals used below, 40 and 1045, so the text shows which source it
    // came from.
    UserPrefs::SaveGoldNumber(uid_, 7);
    coins_ = engine_->CreateNode(QStringLiteral("Coins"))->AddComponent<engine::Text>();
  }

  // Adds coins to the signed-in user's total on the server.
  void Earn(int coins) {
    // The callback captures this local by reference, so Earn pumps until it has run before
    // returning.
    int uploaded = 0;
    const net::Json rows = net::Json::array({{{"uid", uid_.toInt()}, {"u_ch_coin", coins}}});
    HttpUtils::Post<net::Response>(host_, QLatin1String(net::ApiPath::UploadMarketWheat),
                                   HttpUtils::GetUpdateGetCoinData(rows),
                                   [&](const QString& error, const net::Response*) {
                                     EXPECT_TRUE(error.isEmpty()) << error.toStdString();
                                     ++uploaded;
                                   });
    ASSERT_TRUE(Pump([&] { return uploaded == 1; }));
  }
  // A counter on its own object, which is enabled once the counter knows its text.
  engine::Node* Counter() {
    engine::Node* n = engine_->CreateNode(QStringLiteral("Counter"));
    // Inactive while the component is added and given its text; otherwise enabling could come
    // before setCoinText.
    n->SetActive(false);
    n->AddComponent<UserGoldManager>()->setCoinText(coins_);
    n->SetActive(true);
    return n;
  }
  size_t Asked() { return Control("GET", std::string("records?path=") + GetUserTotalCoin).size(); }

  engine::Text* coins_ = nullptr;
};

TEST_F(UserGoldManagerTest, ShowsTheStoredTotalThenTheServersOnEveryEnable) {
  Earn(40);
  // Clears the recorded requests, so Asked counts from zero.
  Control("DELETE", "records");
  engine::Node* counter = engine_->CreateNode(QStringLiteral("Counter"));
  counter->SetActive(false);
  counter->AddComponent<UserGoldManager>()->setCoinText(coins_);
  // Giving an inactive counter its text neither writes to it nor sends a request.
  EXPECT_EQ(coins_->text(), QString());
  EXPECT_EQ(Asked(), 0u);

  counter->SetActive(true);
  EXPECT_EQ(coins_->text(), "7");
  ASSERT_TRUE(Pump([&] { return coins_->text() == "40"; }));
  EXPECT_EQ(Asked(), 1u);

  // The server adds up uploads: 40 + 1005 = 1045.
  Earn(1005);
  counter->SetActive(false);
  counter->SetActive(true);
  EXPECT_EQ(coins_->text(), "40");  // the stored total, which the last answer updated, until the answer
  ASSERT_TRUE(Pump([&] { return coins_->text() == "1045"; }));
  EXPECT_EQ(Asked(), 2u);
}

TEST_F(UserGoldManagerTest, AnAnswerAfterTheCounterIsGoneTouchesNothing) {
  Earn(40);
  engine::Node* counter = Counter();
  EXPECT_EQ(coins_->text(), "7");
  // Enabling has already sent the request; the counter is removed before the test waits for the
  // answer.
  engine_->Destroy(counter);
  engine_->Tick(1.f / 60);
  ASSERT_TRUE(Pump([&] { return UserPrefs::GetGoldNumber(uid_) == 40; }));  // the host still took the answer
  // Pumps a little longer, so that a late write to the text would show up in the check below.
  PumpFor(50);
  EXPECT_EQ(coins_->text(), "7");
}

TEST_F(UserGoldManagerTest, WithoutARequestHostOnlyTheStoredTotalShows) {
  engine_->Destroy(Shell()->node());
  engine_->Tick(1.f / 60);
  Control("DELETE", "records");
  Counter();
  // Nothing is expected to happen, so there is no condition to wait for; a fixed time gives a
  // stray request the chance to appear.
  PumpFor(200);
  EXPECT_EQ(coins_->text(), "7");
  EXPECT_EQ(Asked(), 0u);
}

TEST_F(UserGoldManagerTest, SceneDocumentsCreateItByNameWithItsText) {
  // Both registrations come before LoadScene, because the document names its component types, Text
  // and UserGoldManager, as strings.
  engine::RegisterEngineComponents();
  net::RegisterNetComponents();
  const QString assets = dir_.filePath(QStringLiteral("assets"));
  QDir().mkpath(assets + QStringLiteral("/scenes"));
  engine::Application::setAssetsPath(assets);
  QFile doc(assets + QStringLiteral("/scenes/Coins.json"));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.write(R"({ "nodes": [
    { "name": "Label", "components": [ { "type": "Text" } ] },
    { "name": "Counter", "components": [ { "type": "UserGoldManager", "coinText": { "ref": "Label" } } ] } ] })");
  // Closing flushes the document to disk before LoadScene reads it.
  doc.close();
  ASSERT_EQ(engine_->scenes().LoadScene(QStringLiteral("Coins"), engine::LoadSceneMode::Additive), QString());
  engine_->Tick(1.f / 60);
  engine::Node* label = engine_->scenes().Find(QStringLiteral("Label"));
  ASSERT_TRUE(label);
  auto* text = label->GetComponent<engine::Text>();
  ASSERT_TRUE(text);
  // The ref names the Label node, yet coinText must hold the Text component on it.
  EXPECT_EQ(engine_->scenes().Find(QStringLiteral("Counter"))->GetComponent<UserGoldManager>()->coinText(), text);
  ASSERT_TRUE(Pump([&] { return text->text() == "7"; }));
}

}  // namespace
