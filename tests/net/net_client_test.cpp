/*
 * Sends requests through the client to the loopback development server and checks what the caller
 * is told, what is stored and what the shell shows. A typical test sets a fault or setting on the
 * server, starts a request on host_, then pumps Qt's event loop and the engine's frames until a
 * callback, a stored value or a server record shows the result; requests make no progress without
 * that pumping. The signed-in account, preferences, client sources and shell are shared state, so
 * the order in which a test changes them is part of what it checks. Short extra pumps after a
 * result give an unwanted second effect time to appear.
 */
#include "net_client_fixture.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include "net/global_info.h"
#include "net/ios_verify_query.h"
#include "platform/host_bridge.h"
#include "net/server_address.h"
#include "shell/loading_controller.h"
#include "shell/user_prefs.h"
#include "../platform/log_capture.h"

#include <stdexcept>

namespace {

using net::ApiPath::GetClassProgress;
using net::ApiPath::GetCustomerWx;
using net::ApiPath::GetSubject;
using net::ApiPath::GetUserTotalCoin;
using net::HttpUtils;
using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::UserPrefs;

// The subject list stored for `uid`, read as that user.
std::optional<QStringList> PagesOf(const QString& uid) {
  // GetPageInfo takes no user and reads for the stored id, so the id is swapped in and then put
  // back. Tests poll this inside Pump while a request is in flight, and a missing restore would
  // change who is signed in halfway through.
  const QString signedIn = UserPrefs::UserId();
  UserPrefs::SetUserId(uid);
  std::optional<QStringList> pages = UserPrefs::GetPageInfo();
  UserPrefs::SetUserId(signedIn);
  return pages;
}

// A failed transfer gives one of these two texts, and reachability decides which: the same 503
// yields kWeak when the network is reachable and kOffline when it is not.
const QString kWeak = QStringLiteral("网络信号太弱了~");
const QString kOffline = QStringLiteral("网络还没有连接哦~ 请在设置里打开网络");
const QString kWaitText = QStringLiteral("正在请求网络连接, 请稍后...");

// The cases fall into three groups. A transfer that fails gives a network text, no reply and a
// third analytics event. A body that arrives but cannot be mapped gives some other text and no
// reply, yet counts as an ended request. A mapped body gives its reply even when the server
// refuses, with the server's own text as the error.
TEST_F(NetClientTest, EveryWayARequestEndsGivesItsTextAndAReplyOnlyWhenOneMapped) {
  struct Case {
    const char* name;
    const char* mode;  // fault mode of the path; "" answers normally
    bool reachable;
    QString error;     // expected error text; "*" any non-empty text other than the network texts
    bool reply;
    std::vector<std::string> events;
  };
  // Order counts, as the lists are compared whole: the error event comes after the end event, not
  // in place of it.
  const std::vector<std::string> failed = {"begin_http_request", "end_http_request", "error_http_request"};
  const std::vector<std::string> ended = {"begin_http_request", "end_http_request"};
  const std::vector<Case> cases = {
      {"503 reachable", "http503", true, kWeak, false, failed},
      {"503 offline", "http503", false, kOffline, false, failed},
      {"stall past the time-out", "stall", true, kWeak, false, failed},
      {"html page", "html", true, "*", false, ended},
      {"null", "null", true, "*", false, ended},
      {"array", "emptyArray", true, "*", false, ended},
      {"empty body", "emptyBody", true, "*", false, ended},
      {"server refuses", "failed", true, QStringLiteral("没有权限"), true, ended},
      {"success", "", true, QString(), true, ended},
  };
  // Done once before the loop; the analytics are cleared in each case, so the events of this
  // sign-in are not counted.
  SignInVisitor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fault stays on its path until deleted. The "success" case sets none, so without this it
    // would still get the refusal of the case before it.
    Control("DELETE", "faults");
    // The description goes along with each fault mode, but only the refusal is expected to hand it
    // on as the error text.
    if (*c.mode) SetFault(GetClassProgress, c.mode, "没有权限");
    reachability_.SetReachable(c.reachable);
    analytics_.Clear();
    LogCapture log;
    Outcome<net::GetClassProgressResponse> out;
    QElapsedTimer clock;
    clock.start();
    HttpUtils::Post<net::GetClassProgressResponse>(host_, QLatin1String(GetClassProgress),
                                                   HttpUtils::GetClassProgressRequestParams(), Into(out));
    ASSERT_TRUE(Pump([&] { return out.calls > 0; }));
    // Pump returns at the first callback; these 50 ms give a wrongly repeated one time to raise
    // the count above 1.
    PumpFor(50);
    EXPECT_EQ(out.calls, 1);
    if (c.error == QLatin1String("*")) {
      EXPECT_FALSE(out.error.isEmpty());
      EXPECT_NE(out.error, kWeak);
      EXPECT_NE(out.error, kOffline);
    } else {
      EXPECT_EQ(out.error, c.error);
    }
    EXPECT_EQ(out.reply.has_value(), c.reply);
    EXPECT_EQ(EventIds(), c.events);
    // A failed transfer names its address, its status and the reason in the log.
    const QString status = std::string(c.mode) == "http503" ? QStringLiteral("status 503, ") : QStringLiteral("status 0, ");
    const bool logged = log.Contains(QLatin1String(GetClassProgress) + QStringLiteral(" failed: ") + status);
    // The failed event list doubles as the mark of a transport failure: the two 503 cases and the
    // stall must log the line, while the six cases whose transfer ended must not.
    EXPECT_EQ(logged, c.events == failed) << log.Lines().join('\n').toStdString();
    if (std::string(c.mode) == "stall") {
      // The fault stalls for 8 seconds by default, so an end between 4.9 and 7.5 seconds can only
      // come from the client's own time-out and not from the server's late answer.
      EXPECT_GE(clock.elapsed(), 4900);
      EXPECT_LT(clock.elapsed(), 7500);
    }
  }
}

TEST_F(NetClientTest, AReplyThatDoesNotFitTheRecordIsAFailureWithoutAReply) {
  SignInVisitor();
  // The subject list's "info" is an array; the coin record wants an integer there.
  Outcome<net::GoldInfoResponse> out;
  // The path and the record type are mismatched on purpose: the body is valid JSON and the
  // transfer succeeds, so only the mapping can fail.
  HttpUtils::Post<net::GoldInfoResponse>(host_, QLatin1String(GetSubject), HttpUtils::GetSyncPageInfoParams(),
                                         Into(out));
  ASSERT_TRUE(Pump([&] { return out.calls > 0; }));
  EXPECT_FALSE(out.reply);
  // The error must name the field that did not fit, so that a mismatch can be traced from its
  // text.
  EXPECT_TRUE(out.error.contains(QLatin1String("info"))) << out.error.toStdString();
}

TEST_F(NetClientTest, FormValuesArriveUnchangedAndInOrder) {
  // Each special character would be changed by a missing escape: a bare & would split the value
  // into two fields, a bare + would be read as a space, and % would start an escape sequence. The
  // second field puts the separators into the key as well.
  const QString value = QStringLiteral("a+b&c=d e 中文%");
  net::FormFields fields;
  fields.Set(QStringLiteral("phone"), value);
  fields.Set(QStringLiteral("z&="), QStringLiteral("+ +"));
  // Added last although it sorts first, so a client that ordered fields by key would fail the
  // comparison below.
  fields.Set(QStringLiteral("alias"), QStringLiteral("小明"));
  Outcome<net::Response> out;
  HttpUtils::Post<net::Response>(host_, QLatin1String(net::ApiPath::GetVerificationCode), fields, Into(out));
  ASSERT_TRUE(Pump([&] { return out.calls > 0; }));
  const auto recorded = RecordedFields(net::ApiPath::GetVerificationCode);
  // Exactly three also shows that the client adds no fields of its own to the form it is given,
  // and it keeps the indexing below in range.
  ASSERT_EQ(recorded.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(recorded[i].first, fields.Items()[i].first.toStdString());
    EXPECT_EQ(recorded[i].second, fields.Items()[i].second.toStdString());
  }
}

// Order matters here: the caller gets the error together with the reply, the account is cleared
// and the dialog shown, and the sign-in scene is asked for only once the dialog is closed.
TEST_F(NetClientTest, SignedOutElsewhereClearsTheAccountShowsTheDialogThenLoadsTheSignInScene) {
  SignInVisitor();
  SetFault(GetClassProgress, "signedOut");
  HttpUtils::Post<net::GetClassProgressResponse>(
      host_, QLatin1String(GetClassProgress), HttpUtils::GetClassProgressRequestParams(),
      [this](const QString& error, const net::GetClassProgressResponse* reply) {
        events_ << QStringLiteral("callback:") + error + (reply ? QStringLiteral("|reply") : QString());
      });
  ASSERT_TRUE(Pump([&] { return events_.size() >= 1; }));
  EXPECT_EQ(events_, QStringList({"callback:账号已在其他设备登录|reply"}));
  EXPECT_EQ(DialogMessage(), QStringLiteral("账号被登出，请重新登录~"));
  EXPECT_TRUE(UserPrefs::UserId().isEmpty());
  EXPECT_TRUE(UserPrefs::Token().isEmpty());
  EXPECT_NE(LoadingController::asyncLoadSceneName(), QStringLiteral("LoginPy"));
  // Dismissed with false here and with true further down: either answer leads to the sign-in
  // scene, because the account is already gone.
  CloseDialog(false);
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), QStringLiteral("LoginPy"));

  // The edition comes from the same defaulted application identifier as the common fields.
  net::HttpUtils::Sources noId = sources_;
  // Only the identifier is emptied. The fault is still set, so the second request is signed out
  // again, and the scene changes from LoginPy to Login2 because of the identifier alone.
  noId.applicationId.clear();
  HttpUtils::SetSources(noId);
  Outcome<net::GetClassProgressResponse> second;
  HttpUtils::Post<net::GetClassProgressResponse>(host_, QLatin1String(GetClassProgress),
                                                 HttpUtils::GetClassProgressRequestParams(), Into(second));
  ASSERT_TRUE(Pump([&] { return second.calls > 0; }));
  CloseDialog(true);
  EXPECT_EQ(LoadingController::asyncLoadSceneName(), QStringLiteral("Login2"));
}

// The same server answer as in the test before, on another path. The caller still gets the text
// and the reply with result -1, but the account stays and no dialog opens, so background syncing
// of the list cannot throw a user out.
TEST_F(NetClientTest, SignedOutAnswerToTheSubjectListSignsNobodyOut) {
  SignInVisitor();
  SetFault(GetSubject, "signedOut");
  Outcome<net::PageInfoResponse> out;
  HttpUtils::Post<net::PageInfoResponse>(host_, QLatin1String(GetSubject), HttpUtils::GetSyncPageInfoParams(),
                                         Into(out));
  ASSERT_TRUE(Pump([&] { return out.calls > 0; }));
  // The dialog check below expects nothing, so the shell first gets some frames in which a dialog
  // could have opened.
  PumpFor(50);
  EXPECT_EQ(out.error, QStringLiteral("账号已在其他设备登录"));
  ASSERT_TRUE(out.reply);
  EXPECT_EQ(out.reply->result, -1);
  EXPECT_EQ(DialogMessage(), QString());
  EXPECT_EQ(UserPrefs::UserId(), uid_);
}

TEST_F(NetClientTest, TheWaitBoxIsUpExactlyWhileTheRequestRuns) {
  struct Case {
    const char* name;
    const char* mode;
    bool wait;
  };
  const std::vector<Case> cases = {
      {"success", "", true},
      {"transport failure", "http503", true},
      {"unreadable body", "html", true},
      {"no wait box asked", "", false},
  };
  auto* message = Shell()->node()->Find(QStringLiteral("LoadingDialog/Content/Message"));
  ASSERT_TRUE(message);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Control("DELETE", "faults");
    if (*c.mode) SetFault(net::ApiPath::CheckAppUpdate, c.mode);
    // Empty until the callback has run, which keeps "not called yet" apart from "called with the
    // box already down"; Pump waits for the first to end and the check below reads the second.
    std::optional<bool> shownAtCallback;
    HttpUtils::CheckAppVersion(
        host_, [&](const QString&, const net::CheckVersionResponse*) { shownAtCallback = WaitShown(); }, c.wait);
    // The box is up as soon as the request has been posted, and down before the callback runs.
    EXPECT_EQ(WaitShown(), c.wait);
    if (c.wait) {
      EXPECT_EQ(message->GetComponent<engine::Text>()->text(), kWaitText);
    }
    ASSERT_TRUE(Pump([&] { return shownAtCallback.has_value(); }));
    EXPECT_FALSE(*shownAtCallback);
    EXPECT_FALSE(WaitShown());
  }
}

TEST_F(NetClientTest, AHostThatGoesAwayGetsNoCallbackAndTakesDownItsWaitBox) {
  struct Case {
    const char* name;
    bool destroy;  // else deactivate
    bool stall;    // else the answer has arrived but the routine has not looked yet
  };
  const std::vector<Case> cases = {
      {"destroyed while waiting", true, true},
      {"deactivated while waiting", false, true},
      {"destroyed with the answer in hand", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Control("DELETE", "faults");
    // The server answers after 2 seconds and the pump below lasts 2.5, so the late answer falls
    // inside the time watched and would reach the callback if the request still had one.
    if (c.stall) SetFault(net::ApiPath::CheckAppUpdate, "stall", "", 2);
    auto* screen = engine_->CreateNode(QStringLiteral("Screen"))->AddComponent<RequestHost>();
    engine_->Tick(1.f / 60);
    int calls = 0;
    HttpUtils::CheckAppVersion(
        screen, [&calls](const QString&, const net::CheckVersionResponse*) { ++calls; }, true);
    EXPECT_TRUE(WaitShown());
    if (!c.stall) {
      QElapsedTimer t;
      // Only Qt's events are processed here and the engine is not ticked: the answer can arrive,
      // but the routine that would pick it up gets no frame. Using PumpFor would let it finish and
      // call back before the host is destroyed.
      t.start();
      while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (c.destroy) {
      engine_->Destroy(screen->node());
    } else {
      screen->node()->SetActive(false);
    }
    // One frame after the host is gone the box must be down already, long before a stalled answer
    // could arrive.
    engine_->Tick(1.f / 60);
    EXPECT_FALSE(WaitShown());
    PumpFor(c.stall ? 2500 : 200);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(WaitShown());
  }
}

// A callback must be ready to run twice. The first call gets an empty error and the reply, and
// throws; the second gets "screen is gone" and a null reply. The second does not throw here, and
// the pump afterwards shows that no third call follows.
TEST_F(NetClientTest, ACallbackThatThrowsIsCalledOnceMoreWithItsMessageAndNoReply) {
  std::vector<std::pair<QString, bool>> calls;
  HttpUtils::CheckAppVersion(host_, [&calls](const QString& error, const net::CheckVersionResponse* reply) {
    calls.emplace_back(error, reply != nullptr);
    if (calls.size() == 1) throw std::runtime_error("screen is gone");
  });
  ASSERT_TRUE(Pump([&] { return calls.size() >= 2; }));
  PumpFor(50);
  EXPECT_EQ(calls, (std::vector<std::pair<QString, bool>>{{QString(), true}, {QStringLiteral("screen is gone"), false}}));
}

// By default a request is one line: which path answered and how much. The body, the form and
// the analytics events are debug detail, shown when the debug level is asked for.
TEST_F(NetClientTest, ARequestIsOneInfoLineAndItsDetailIsDebug) {
  SignInVisitor();
  // As the app runs by default.
  QLoggingCategory::setFilterRules(QStringLiteral("pelmora.debug=false"));
  // Started after the sign-in, whose own request line would otherwise make two.
  LogCapture log;
  int answered = 0;
  HttpUtils::Post<net::GetClassProgressResponse>(host_, QLatin1String(GetClassProgress),
                                                 HttpUtils::GetClassProgressRequestParams(),
                                                 [&](const QString&, const auto*) { ++answered; });
  ASSERT_TRUE(Pump([&] { return answered == 1; }));
  const QStringList lines = log.Lines();
  ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
  // Anchored at both ends so that no form or body text can trail the line; the first digit class
  // also refuses a count of zero bytes.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^request to /das/getClassProgress answered: [1-9][0-9]* bytes$"))
                  .match(lines[0])
                  .hasMatch())
      << lines[0].toStdString();
  // Filter rules hold for the whole process. Left in place, they would hide the debug lines that
  // the next test reads.
  QLoggingCategory::setFilterRules(QString());
}

TEST_F(NetClientTest, LogLinesMaskCredentialsAndTestModeLogsTheNamedRequests) {
  // Started before the sign-in here, because the visitor's reply carries both the token and the
  // uid that must be masked.
  LogCapture log;
  SignInVisitor();
  const QString head = HttpUtils::UrlHead();
  const QString replyLine = [&] {
    for (const QString& line : log.Lines())
      if (line.contains(QStringLiteral("<<返回:") + head + QLatin1String(net::ApiPath::GetVisiterUserInfo)))
        return line;
    return QString();
  }();
  // An empty line would pass the two checks for missing text below without proving anything, so
  // the line has to be found first.
  ASSERT_FALSE(replyLine.isEmpty());
  EXPECT_TRUE(replyLine.contains(QStringLiteral("\"token\":\"***\""))) << replyLine.toStdString();
  EXPECT_FALSE(replyLine.contains(token_));
  // Looked for together with its key, since the bare digits of a uid could also turn up elsewhere
  // in the body.
  EXPECT_FALSE(replyLine.contains(QStringLiteral("\"uid\":") + uid_));

  auto requestLines = [&] {
    QStringList lines;
    for (const QString& line : log.Lines())
      if (line.contains(QStringLiteral(">>请求"))) lines << line;
    return lines;
  };
  int answered = 0;
  auto count = [&answered](const QString&, const auto*) { ++answered; };
  HttpUtils::CheckAppVersion(host_, count);
  ASSERT_TRUE(Pump([&] { return answered == 1; }));
  EXPECT_TRUE(requestLines().isEmpty());

  // In mode 0 the request above left no request line; mode 1 turns these lines on, but only for
  // certain requests.
  HttpUtils::Mode(1);
  HttpUtils::CheckAppVersion(host_, count);
  HttpUtils::GetPopupWindow(host_, 4, count);
  HttpUtils::Post<net::GetClassProgressResponse>(host_, QLatin1String(GetClassProgress),
                                                 HttpUtils::GetClassProgressRequestParams(), count);
  // The count runs on from the first request: one in mode 0 and three in mode 1 make four.
  ASSERT_TRUE(Pump([&] { return answered == 4; }));
  const QStringList lines = requestLines();
  // Three requests were sent in mode 1 but only two are logged: class progress is not one of the
  // named requests. The head read in mode 0 still matches because the fixture gives both modes the
  // same one.
  ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral(">>请求") + head + QLatin1String(net::ApiPath::CheckAppUpdate) +
                                  QStringLiteral(":\r\ndeviceTypes:android\r\n")))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains(QStringLiteral("uid:***\r\ntoken:***\r\nactionId:4\r\n"))) << lines[1].toStdString();
  EXPECT_FALSE(lines[1].contains(token_));
}

TEST_F(NetClientTest, ContactsAreStoredUnderTheirKeysAndAnnouncedOnce) {
  // One value of each kind: text is stored as it is, the number 12345 becomes the text "12345",
  // and null leaves its key unset. All three together cause a single broadcast.
  Control("POST", "settings", R"({"contacts": {"wxCode": "pelmora-cs", "qq": null, "line": 12345}})");
  HttpUtils::GetCSWxCode(host_);
  ASSERT_TRUE(Pump([&] { return host_->wxCodeUpdates > 0; }));
  PumpFor(50);
  EXPECT_EQ(host_->wxCodeUpdates, 1);
  const platform::Prefs& prefs = platform::Prefs::Instance();
  EXPECT_EQ(prefs.GetString(QStringLiteral("QovwxCode")), QStringLiteral("pelmora-cs"));
  EXPECT_EQ(prefs.GetString(QStringLiteral("Qovline")), QStringLiteral("12345"));
  EXPECT_FALSE(prefs.HasKey(QStringLiteral("Qovqq")));

  // A refused answer changes nothing and announces nothing; no host sends nothing.
  SetFault(GetCustomerWx, "failed", "busy");
  // Clears the record of the first request; otherwise the wait below would end at once, before the
  // refused request had reached the server.
  Control("DELETE", "records");
  HttpUtils::GetCSWxCode(host_);
  ASSERT_TRUE(Pump([&] { return !RecordedFields(GetCustomerWx).empty(); }));
  // A record shows that the request arrived, not that its answer has been handled, so the client
  // gets more time before the unchanged values are checked.
  PumpFor(200);
  HttpUtils::GetCSWxCode(nullptr);
  PumpFor(100);
  EXPECT_EQ(Control("GET", std::string("records?path=") + GetCustomerWx).size(), 1u);
  EXPECT_EQ(host_->wxCodeUpdates, 1);
  EXPECT_EQ(prefs.GetString(QStringLiteral("QovwxCode")), QStringLiteral("pelmora-cs"));
}

TEST_F(NetClientTest, SubjectListIsStoredForTheUserItWasAskedFor) {
  HttpUtils::SyncPageInfo(host_);  // nobody signed in: nothing is sent
  SignInVisitor();
  const QString asked = uid_;
  HttpUtils::SyncPageInfo(host_);
  const QString other = QStringLiteral("424242");
  // The id changes while the request is in flight. The list must be filed under the id held when
  // it was asked for; filing it under the current id would give this account the other one's
  // subjects.
  UserPrefs::SetUserId(other);  // another account signs in before the answer
  ASSERT_TRUE(Pump([&] { return PagesOf(asked).has_value(); }));
  EXPECT_EQ(*PagesOf(asked), QStringList({"PY", "RZ", "SX", "SW", "YY"}));
  EXPECT_FALSE(PagesOf(other));
  // The single record also proves that the call made before anyone signed in sent nothing.
  EXPECT_EQ(Control("GET", std::string("records?path=") + GetSubject).size(), 1u);

  // An empty list stores nothing.
  Control("POST", "settings", R"({"defaultSubjects": []})");
  // Another device id signs in as another visitor, one with no list stored yet; the first
  // visitor's list would hide whether the empty answer stored something.
  sources_.deviceId = QStringLiteral("device-2");
  HttpUtils::SetSources(sources_);
  SignInVisitor();
  HttpUtils::SyncPageInfo(host_);
  // The records were not cleared, so the first visitor's request still counts and this one makes
  // two.
  ASSERT_TRUE(Pump([&] { return Control("GET", std::string("records?path=") + GetSubject).size() == 2u; }));
  PumpFor(200);
  EXPECT_FALSE(PagesOf(uid_));
}

// The total is the largest of three numbers: server total plus coins not yet uploaded, the
// lessons' stars, and the stored total. In the first case 10 + 5 = 15 beats 12 and 0; in the last,
// 50 beats 3 + 1 = 4.
TEST_F(NetClientTest, CoinTotalIsTheLargestKnownTotalOfTheUserItWasAskedFor) {
  struct Case {
    int server, notUploaded, lessonStars, stored;
    int total;
  };
  const std::vector<Case> cases = {
      {10, 5, 12, 0, 15},  // server total plus coins not yet uploaded
      {0, 0, 0, 0, 0},
      {3, 0, 20, 0, 20},   // the lessons' own count
      {3, 1, 0, 50, 50},   // the stored total of that user
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // A fresh visitor for each case, so coins uploaded in an earlier case do not add to this one's
    // server total.
    sources_.deviceId = QStringLiteral("coin-device-%1").arg(n++);
    HttpUtils::SetSources(sources_);
    SignInVisitor();
    if (c.server > 0) {
      int uploaded = 0;
      const net::Json rows = net::Json::array({{{"uid", uid_.toInt()}, {"u_ch_coin", c.server}}});
      HttpUtils::Post<net::Response>(host_, QLatin1String(net::ApiPath::UploadMarketWheat),
                                     HttpUtils::GetUpdateGetCoinData(rows),
                                     [&](const QString& error, const net::Response*) {
                                       EXPECT_TRUE(error.isEmpty()) << error.toStdString();
                                       ++uploaded;
                                     });
      ASSERT_TRUE(Pump([&] { return uploaded == 1; }));
    }
    const QString asked = uid_;
    // User 7 is a decoy with far larger numbers: mixing its 900 or its stored 1000 into the result
    // would lift the total above any expected value.
    notUploaded_ = {{asked, c.notUploaded}, {"7", 900}};
    UserPrefs::SaveGoldNumber(asked, c.stored);
    UserPrefs::SaveGoldNumber(QStringLiteral("7"), 1000);
    // This key carries no user id, so it is written again in each case; the 12 left from the first
    // case would otherwise win over the zeros of the second.
    platform::Prefs::Instance().SetInt(QStringLiteral("allStarCount"), c.lessonStars);
    std::vector<std::pair<QString, int>> called;
    HttpUtils::GetUserGold(host_, [&called](const QString& uid, int total) { called.emplace_back(uid, total); });
    UserPrefs::SetUserId(QStringLiteral("7"));  // the answer belongs to the user it was asked for
    ASSERT_TRUE(Pump([&] { return !called.empty(); }));
    EXPECT_EQ(called, (std::vector<std::pair<QString, int>>{{asked, c.total}}));
    EXPECT_EQ(UserPrefs::GetGoldNumber(asked), c.total);
    EXPECT_EQ(UserPrefs::GetGoldNumber(QStringLiteral("7")), 1000);
  }
}

TEST_F(NetClientTest, CoinTotalNeedsAStoredAccountAndAHost) {
  Control("DELETE", "records");
  // Each of the three calls lacks one thing: here the user id, then the token, then the host. None
  // of them may reach the server.
  HttpUtils::GetUserGold(host_);
  UserPrefs::SetUserId(QStringLiteral("5"));
  HttpUtils::GetUserGold(host_);  // no token
  UserPrefs::SetToken(QStringLiteral("t"));
  HttpUtils::GetUserGold(nullptr);
  PumpFor(100);
  EXPECT_TRUE(Control("GET", std::string("records?path=") + GetUserTotalCoin).empty());
}

TEST_F(NetClientTest, UnansweredReviewFlagReadsStartOneQueryAtATime) {
  const std::string path = net::ApiPath::GetApplePayStatus;
  const auto attempts = [&] { return Control("GET", "records?path=" + path).size(); };
  SetFault(path, "http503");
  EXPECT_FALSE(net::GlobalInfo::IsAppVerify());
  ASSERT_TRUE(Pump([&] { return net::IosVerifyQuery::Shared().retryPending(); }));
  // This read happens while a retry is waiting. It reports false and starts no second query, so
  // the server has still seen one attempt.
  EXPECT_FALSE(net::GlobalInfo::IsAppVerify());
  EXPECT_EQ(attempts(), 1u);

  // The retry answers; an answered flag starts nothing more.
  Control("DELETE", "faults");
  // The stored key is the sign that the flag was answered; the value returned by a read cannot
  // show it, as an unanswered flag also reads false.
  ASSERT_TRUE(Pump([] { return platform::Prefs::Instance().HasKey(net::GlobalInfo::FlagKey()); }));
  PumpFor(100);
  EXPECT_EQ(attempts(), 2u);

  // With an argument the call sets the flag, without one it reads it. The value is kept under the
  // app version as its key, here "2.3.15".
  net::GlobalInfo::IsAppVerify(true);
  engine::Application::setPlatform(QStringLiteral("iPhone"));
  EXPECT_TRUE(net::GlobalInfo::IsAppVerify());
  EXPECT_EQ(platform::Prefs::Instance().GetInt(QStringLiteral("2.3.15")), 1);
  net::GlobalInfo::IsAppVerify(false);
  EXPECT_FALSE(net::GlobalInfo::IsAppVerify());
  engine::Application::setPlatform(QStringLiteral("Android"));
  net::GlobalInfo::IsAppVerify(true);
  EXPECT_FALSE(net::GlobalInfo::IsAppVerify());  // only an iPhone is ever in review
  PumpFor(100);
  EXPECT_EQ(attempts(), 2u);
}

// A query that cannot go on must not keep every later read from asking again.
TEST_F(NetClientTest, AReviewQueryWithoutItsHostLetsTheNextReadAskAgain) {
  const std::string path = net::ApiPath::GetApplePayStatus;
  const auto attempts = [&] { return Control("GET", "records?path=" + path).size(); };
  // The tick completes the destruction; only after it is the shell instance gone, which the next
  // BootShell and the reads in between rely on.
  const auto stopShell = [&] {
    engine_->Destroy(Shell()->node());
    engine_->Tick(1.f / 60);
    ASSERT_FALSE(Shell());
  };

  // No shell yet: nothing is sent.
  stopShell();
  EXPECT_FALSE(net::GlobalInfo::IsAppVerify());
  PumpFor(100);
  EXPECT_EQ(attempts(), 0u);

  // A shell whose attempt fails and which goes while its retry waits.
  BootShell();
  SetFault(path, "http503");
  EXPECT_FALSE(net::GlobalInfo::IsAppVerify());
  ASSERT_TRUE(Pump([&] { return net::IosVerifyQuery::Shared().retryPending(); }));
  EXPECT_EQ(attempts(), 1u);
  // The shell goes while the retry is pending. If the query went on counting as running, the later
  // reads would wait for a retry that has no host left.
  stopShell();

  // A shell that cannot run requests: its object is inactive.
  BootShell();
  Shell()->node()->SetActive(false);
  EXPECT_FALSE(net::GlobalInfo::IsAppVerify());
  PumpFor(100);
  // Still the one attempt from before: neither the abandoned retry nor the read with an inactive
  // shell has sent anything.
  EXPECT_EQ(attempts(), 1u);

  // The next read with a live shell asks, and the answer is kept.
  Control("DELETE", "faults");
  Shell()->node()->SetActive(true);
  // The read itself still returns false, as it only starts the query; the answer shows up later as
  // the stored key.
  EXPECT_FALSE(net::GlobalInfo::IsAppVerify());
  ASSERT_TRUE(Pump([] { return platform::Prefs::Instance().HasKey(net::GlobalInfo::FlagKey()); }));
  EXPECT_EQ(attempts(), 2u);
}

}  // namespace

namespace {

TEST_F(NetClientTest, ServerOptionPointsBothModesOfApiAndPagesAtOneServer) {
  struct Case {
    QString address;
    bool ok;
    QString head;  // expected API and page head afterwards
  };
  const QString before = HttpUtils::UrlHead();
  const QString release = net::ServerAddress::ReleasePageHead();
  // The refused addresses come first, because a refusal must leave the heads as they were and here
  // that means `before`. The accepted ones follow, one without its closing slash, which is added,
  // and one that already has it.
  const std::vector<Case> cases = {
      {"ftp://127.0.0.1:1/", false, before},
      {"not an address", false, before},
      {"http://127.0.0.1:8123/?x=1", false, before},
      {"http://127.0.0.1:8123", true, "http://127.0.0.1:8123/"},
      {"https://dev.local:7000/", true, "https://dev.local:7000/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    QString error;
    EXPECT_EQ(net::ServerAddress::Use(c.address, &error), c.ok);
    EXPECT_EQ(error.isEmpty(), c.ok);
    for (int mode : {0, 1}) {
      HttpUtils::Mode(mode);
      EXPECT_EQ(HttpUtils::UrlHead(), c.head);
      // Checked only for accepted addresses: `before` is the API head, and the page head need not
      // equal it until one server serves both.
      if (c.head != before) {
        EXPECT_EQ(net::ServerAddress::PageHead(), c.head);
      }
    }
    HttpUtils::Mode(0);
  }
  EXPECT_NE(release, net::ServerAddress::ReleasePageHead());

  // Pages of the page host get the host in front; full addresses stay as they are.
  ASSERT_TRUE(net::ServerAddress::Use(QStringLiteral("http://127.0.0.1:8123")));
  // With or without a leading slash, a page is joined to the host by exactly one slash.
  const std::pair<const char*, const char*> pages[] = {
      {"cs/index.html", "http://127.0.0.1:8123/cs/index.html"},
      {"/sales/index.html", "http://127.0.0.1:8123/sales/index.html"},
      {"https://www.pelmora.example/privacy.html", "https://www.pelmora.example/privacy.html"},
  };
  for (const auto& [page, address] : pages)
    EXPECT_EQ(net::ServerAddress::PageAddress(QString::fromLatin1(page)), QString::fromLatin1(address)) << page;
  // The product site, where the agreements are, moves with the server too.
  EXPECT_EQ(net::ServerAddress::SiteHead(), QStringLiteral("http://127.0.0.1:8123/"));
}

}  // namespace

namespace {

// Three calls must reach the host as three, so an earlier "1" is not reused: once the host fails,
// the result is "0" and the reason goes to the log. Without an argument a default package is asked
// for.
TEST(HttpUtilsHostTest, LaunchingAnotherAppAsksTheHostEveryTimeAndFailsToZero) {
  platform::ScriptedHost host;
  platform::HostBridge::SetCurrent(&host);
  const QString bridge = QLatin1String(platform::HostBridge::kSystemInfoBridge);
  host.Answer(bridge, QStringLiteral("launchOtherApp"), QStringLiteral("1"));
  EXPECT_EQ(HttpUtils::LauncherOtherApp(), QStringLiteral("1"));
  EXPECT_EQ(HttpUtils::LauncherOtherApp(QStringLiteral("com.qov.sw")), QStringLiteral("1"));
  host.Fail(bridge, QStringLiteral("launchOtherApp"), QStringLiteral("no such app"));
  {
    LogCapture log;
    EXPECT_EQ(HttpUtils::LauncherOtherApp(), QStringLiteral("0"));
    EXPECT_TRUE(log.Contains(QStringLiteral("no such app")));
  }
  EXPECT_EQ(host.Calls().size(), 3);
  EXPECT_TRUE(host.Calls()[0].contains(QStringLiteral("com.tencent.mm"))) << host.Calls()[0].toStdString();
  EXPECT_TRUE(host.Calls()[1].contains(QStringLiteral("com.qov.sw")));
  // The bridge was given a pointer to the local host, so it is cleared before that object goes out
  // of scope.
  platform::HostBridge::SetCurrent(nullptr);
}

}  // namespace
