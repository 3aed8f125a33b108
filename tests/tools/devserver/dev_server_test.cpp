/*
 * Runs the development server in the test process and talks to it over HTTP as the app would, with
 * forms posted to its paths and replies mapped to the app's own response types. A reply's result
 * is 1 for success, 0 for a refused request and -1 when uid and token don't belong together. The
 * /__control paths set faults and settings and give back the recorded requests. Each sign-in
 * replaces the account's token, so a form built from an earlier sign-in must be given the new
 * token before it is posted again.
 */
#include "tests/tools/devserver/dev_server_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

using net::FormFields;
using net::Json;

class DevServerTest : public DevServerFixture {};

// Holds just the phone number. Tests that sign in or bind add the verificationCode themselves.
FormFields Phone(const char* phone) {
  FormFields f;
  f.Set(QStringLiteral("phone"), QString::fromLatin1(phone));
  return f;
}

TEST_F(DevServerTest, SignsInByLoggedSmsCodeOnce) {
  const net::LoginResponse first = SignIn("13800000001");
  ASSERT_EQ(first.result, 1) << first.description.toStdString();
  ASSERT_TRUE(first.info);
  EXPECT_GT(first.info->uid, 0);
  EXPECT_EQ(first.info->phone, QStringLiteral("13800000001"));
  EXPECT_EQ(first.info->token.size(), 32);
  // The reply carries the field, but the password in it stays empty.
  EXPECT_TRUE(first.info->password.isEmpty());
  EXPECT_EQ(first.info->needComplementInfo, 1);
  EXPECT_EQ(first.is_init_account, 1);

  // The code is spent by the sign-in.
  FormFields again = Phone("13800000001");
  // No new code has been requested since SignIn, so this is the code that was already used.
  again.Set(QStringLiteral("verificationCode"), QString::fromStdString(SmsCode("13800000001")));
  EXPECT_EQ(PostAndMap<net::LoginResponse>("user/vcode/loginOrRegister", again).result, 0);

  // A second sign-in finds the same account and replaces its token.
  const net::LoginResponse second = SignIn("13800000001");
  ASSERT_TRUE(second.info);
  EXPECT_EQ(second.info->uid, first.info->uid);
  EXPECT_EQ(second.is_init_account, 0);
  EXPECT_NE(second.info->token, first.info->token);
  // The first token fails with -1 as soon as the second sign-in has replaced it. The account is
  // the same, so the token alone makes the difference.
  EXPECT_EQ(PostAndMap<net::PageInfoResponse>("user/getSubject", UserForm(first)).result, -1);
  EXPECT_EQ(PostAndMap<net::PageInfoResponse>("user/getSubject", UserForm(second)).result, 1);
}

TEST_F(DevServerTest, WrongSmsCodeIsRefusedAndCodeDiesAfterFiveTries) {
  ASSERT_EQ(PostAndMap<net::Response>("user/anon/getVerificationCode", Phone("13800000002")).result, 1);
  const std::string code = SmsCode("13800000002");
  ASSERT_EQ(code.size(), 4u);
  const QString wrong = QString::fromStdString(code == "000000" ? "111111" : "000000");
  // Each wrong try is refused with 0 and a description, and five of them use the code up.
  for (int i = 0; i < 5; ++i) {
    FormFields f = Phone("13800000002");
    f.Set(QStringLiteral("verificationCode"), wrong);
    const auto reply = PostAndMap<net::LoginResponse>("user/vcode/loginOrRegister", f);
    EXPECT_EQ(reply.result, 0);
    EXPECT_FALSE(reply.description.isEmpty());
  }
  FormFields right = Phone("13800000002");
  right.Set(QStringLiteral("verificationCode"), QString::fromStdString(code));
  // The sixth try has the right code and still fails, which shows that the count of tries and not
  // the value decides here.
  EXPECT_EQ(PostAndMap<net::LoginResponse>("user/vcode/loginOrRegister", right).result, 0);
  // A phone number with letters in it gets no code at all.
  EXPECT_EQ(PostAndMap<net::Response>("user/anon/getVerificationCode", Phone("12ab")).result, 0);
}

TEST_F(DevServerTest, EveryUserRequestChecksUidAndTokenTogether) {
  const net::LoginResponse a = SignIn("13800000003");
  const net::LoginResponse b = SignIn("13800000004");
  ASSERT_TRUE(a.info && b.info);
  const std::vector<std::string> userPaths = {
      "user/vcode/bindPhone",          "user/updateUserInfo",      "user/getSubject",
      "das/coin/getUserTotalCoin",     "das/getClassProgress",     "das/updateClassProgress",
      "das/uploadClassStudyLog",       "pux_wheat/wheatAction_uploadMarketWheat.do",
      "clazz/getClassList",            "common/popup/getPopupWindow"};
  // Both halves are valid, but for different accounts. A server that checked the token without its
  // uid would let this form through.
  FormFields crossed;  // a's id with b's token
  crossed.Set(QStringLiteral("uid"), QString::number(a.info->uid));
  crossed.Set(QStringLiteral("token"), b.info->token);
  FormFields noToken;
  noToken.Set(QStringLiteral("uid"), QString::number(a.info->uid));
  FormFields noUid;
  noUid.Set(QStringLiteral("token"), a.info->token);
  for (const auto& path : userPaths) {
    for (const FormFields& bad : {crossed, noToken, noUid}) {
      // The forms carry none of the other fields these paths use, such as a phone number for
      // bindPhone. The answer is still -1 and not 0, so uid and token are checked first.
      EXPECT_EQ(PostAndMap<net::Response>(path, bad).result, -1) << path;
    }
  }
  // The counterpart: a's own uid with a's own token is accepted, so the refusals above come from
  // the pairing.
  EXPECT_EQ(PostAndMap<net::GoldInfoResponse>("das/coin/getUserTotalCoin", UserForm(a)).result, 1);
}

TEST_F(DevServerTest, RecordsFieldsInOrderByteExact) {
  FormFields sent;
  // In a form body a bare "+" stands for a space and "&" and "=" separate fields, so these values
  // survive only if both sides escape and unescape them.
  sent.Set(QStringLiteral("zeta"), QStringLiteral("a+b"));
  sent.Set(QStringLiteral("alpha"), QStringLiteral("x&y=z"));
  sent.Set(QStringLiteral("key with space"), QStringLiteral(" lead and trail "));
  sent.Set(QStringLiteral("名字"), QStringLiteral("小明 🐼"));
  // An empty value still counts as a field and must keep its place in the list.
  sent.Set(QStringLiteral("empty"), QString());
  // The text "%25" is part of the value. Decoded once it comes back as "100%25 ~*", while a second
  // decoding would turn it into "100% ~*".
  sent.Set(QStringLiteral("percent"), QStringLiteral("100%25 ~*"));
  ASSERT_TRUE(Post("user/anon/getVisiterUserInfo", sent));

  // The filter takes the path without its leading slash, though the record itself shows it with
  // one.
  const Json records = Control("GET", "records?path=user/anon/getVisiterUserInfo");
  ASSERT_EQ(records.size(), 1u);
  const Json& r = records[0];
  EXPECT_EQ(r["method"], "POST");
  EXPECT_EQ(r["path"], "/user/anon/getVisiterUserInfo");
  // The raw body is kept beside the decoded fields, so the encoding and the decoding are checked
  // apart from each other.
  EXPECT_EQ(r["body"].get<std::string>(), sent.ToFormBody().toStdString());
  ASSERT_EQ(r["fields"].size(), sent.size());
  // Compared by position, since the order of the fields has to hold as well as their names and
  // values.
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(r["fields"][i][0].get<std::string>(), sent.Items()[i].first.toStdString());
    EXPECT_EQ(r["fields"][i][1].get<std::string>(), sent.Items()[i].second.toStdString());
  }
  bool contentType = false;
  for (const auto& h : r["headers"])
    if (h[0] == "Content-Type") contentType = h[1] == "application/x-www-form-urlencoded";
  EXPECT_TRUE(contentType);
  // The same record read directly from the server object, without the control path.
  EXPECT_EQ(server_->Records().back().fields.size(), sent.size());

  Control("DELETE", "records");
  EXPECT_TRUE(Control("GET", "records").empty());
}

TEST_F(DevServerTest, FaultModesAnswerAsSet) {
  struct Case {
    const char* mode;
    int status;
    const char* body;     // exact body, or nullptr to check the mapped result instead
    // Counts just where body is nullptr and the status is 200. In the other rows the 0 has no
    // effect.
    int result;
  };
  const Case cases[] = {
      {"http503", 503, nullptr, 0}, {"html", 200, "<html>", 0},   {"null", 200, "null", 0},
      {"emptyArray", 200, "[]", 0}, {"emptyBody", 200, "", 0},    {"signedOut", 200, nullptr, -1},
      {"failed", 200, nullptr, 0},
  };
  const std::string path = "common/anon/puxApp/checkAppUpdate";
  for (const Case& c : cases) {
    // Each round sets a new fault on the same path, which takes the place of the one before. The
    // description is checked for "failed" alone.
    Control("POST", "faults", Json{{"path", path}, {"mode", c.mode}, {"description", "维护中"}}.dump());
    auto res = Post(path, FormFields());
    ASSERT_TRUE(res) << c.mode;
    EXPECT_EQ(res->status, c.status) << c.mode;
    const auto mapped = net::MapReply<net::CheckVersionResponse>(res->body);
    if (c.body) {
      EXPECT_EQ(res->body, c.body) << c.mode;
      // These replies arrive with status 200 but hold no usable object, so the mapping must give
      // no value and an error text instead of an empty response.
      EXPECT_FALSE(mapped) << c.mode;
      EXPECT_FALSE(mapped.error.isEmpty()) << c.mode;
    } else if (c.status == 200) {
      ASSERT_TRUE(mapped) << c.mode;
      EXPECT_EQ(mapped.value->result, c.result) << c.mode;
      EXPECT_FALSE(mapped.value->info) << c.mode;
      if (std::string(c.mode) == "failed") {
        EXPECT_EQ(mapped.value->description, QStringLiteral("维护中"));
      }
    }
  }
  // Other paths are untouched, and "none" clears the path's fault.
  EXPECT_EQ(PostAndMap<net::ApplePayStatusResponse>("common/anon/puxApp/getApplePayStatus", FormFields()).result, 1);
  // Once the fault is cleared, the same path gives its normal answer again.
  Control("POST", "faults", Json{{"path", path}, {"mode", "none"}}.dump());
  EXPECT_EQ(PostAndMap<net::CheckVersionResponse>(path, FormFields()).result, 1);

  // A mode the server doesn't know is answered with 400. client_ is used directly because the test
  // needs to see the status.
  httplib::Result bad = client_->Post("/__control/faults", R"({"path":"x","mode":"sometimes"})", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST_F(DevServerTest, StallOutlastsTheClientTimeoutAndStopWakesIt) {
  Control("POST", "faults", Json{{"path", "user/getSubject"}, {"mode", "stall"}, {"stallSeconds", 30}}.dump());
  // A client of its own, so that the 1 s read timeout does not affect client_.
  httplib::Client impatient("127.0.0.1", server_->Port());
  impatient.set_read_timeout(1, 0);
  const auto started = std::chrono::steady_clock::now();
  auto res = impatient.Post("/user/getSubject", "uid=1&token=x", "application/x-www-form-urlencoded");
  EXPECT_FALSE(res);
  // Read and not a connection error: the server took the request and then let it wait.
  EXPECT_EQ(res.error(), httplib::Error::Read);
  // The bound lies far below the 30 s of the stall, so the client's timeout must have ended the
  // wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // The stalled handler must not hold the server's shutdown for its 30 s.
  const auto stopping = std::chrono::steady_clock::now();
  // The client has gone, but the handler's 30 s are not over. Stop must wake it, or this would
  // take most of that time.
  server_->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
}

// Downloads that never end: a body without end at full speed, and one that drips a byte at a time.
TEST_F(DevServerTest, EndlessAndDrippingBodiesGoOnUntilTheClientOrTheServerStops) {
  // Faults belong to a path, so an endless and a dripping download can be set up side by side.
  Control("POST", "faults", Json{{"path", "packages/common.zip"}, {"mode", "endless"}}.dump());
  Control("POST", "faults", Json{{"path", "packages/l00py001.zip"}, {"mode", "drip"}, {"intervalMs", 100}}.dump());
  struct Case {
    const char* path;
    // The client breaks off once this many bytes have come. atMost then tells a drip from a body
    // sent in one go.
    std::size_t enough;
    std::size_t atMost;
  };
  // 8u << 20 is 8388608 bytes, which a drip could not deliver within the 5 s. The drip needs 3
  // bytes, about 0.3 s at 100 ms each, and may bring at most 12.
  for (const Case& c : {Case{"/packages/common.zip", 8u << 20, SIZE_MAX}, Case{"/packages/l00py001.zip", 3, 12}}) {
    SCOPED_TRACE(c.path);
    std::size_t received = 0;
    const auto started = std::chrono::steady_clock::now();
    // A receiver that returns false makes httplib cancel the transfer, so the result is empty
    // though bytes did arrive.
    auto res = client_->Get(c.path, [&](const char*, size_t length) {
      received += length;
      return received < c.enough;
    });
    EXPECT_FALSE(res) << "the client ended it";
    EXPECT_GE(received, c.enough);
    EXPECT_LE(received, c.atMost);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
  // A drip that is still running does not hold the server's shutdown.
  std::thread reader([&] {
    httplib::Client slow("127.0.0.1", server_->Port());
    // This receiver never asks to stop, so the download ends only when the server does.
    slow.Get("/packages/l00py001.zip", [](const char*, size_t) { return true; });
  });
  // Time for the reader to connect and get its first bytes. Without it Stop could run before there
  // is a download to interrupt.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stopping = std::chrono::steady_clock::now();
  server_->Stop();
  // Joined after Stop, since before it the download would go on and the join would not return.
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
}

TEST_F(DevServerTest, ControlEndpointAnswersLoopbackOnly) {
  QString outside;
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) outside = a.toString();
  // Without such an address a request from elsewhere can't be made on this machine, so the test is
  // skipped and not failed.
  if (outside.isEmpty()) GTEST_SKIP() << "this machine has no non-loopback address";

  devserver::Options options;
  // The fixture's server is already using DataDir(), so this one gets a folder of its own.
  options.dataDir = DataDir() + "-wide";
  options.bindAddress = "0.0.0.0";
  options.log = [](const std::string&) {};
  devserver::DevServer wide(options);
  std::string error;
  ASSERT_TRUE(wide.Start(&error)) << error;
  httplib::Client fromOutside(outside.toStdString(), wide.Port());
  // A connection to the machine's own outside address has that address as its source, so the
  // server sees a caller that is not loopback.
  auto refused = fromOutside.Get("/__control/records");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  // The same caller gets a normal answer from the API, so the 403 concerns the control paths and
  // not the address as such.
  auto api = fromOutside.Post("/common/anon/puxApp/getApplePayStatus", "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(api);
  EXPECT_EQ(api->status, 200);
  httplib::Client local("127.0.0.1", wide.Port());
  // The same server accepts the control request over loopback, although it is bound to all
  // interfaces.
  auto allowed = local.Get("/__control/records");
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 200);
}

TEST_F(DevServerTest, ServesContentFilesAndRefusesTraversal) {
  namespace fs = std::filesystem;
  const fs::path content(ContentDir());
  fs::create_directories(content / "sales");
  std::ofstream(content / "sales" / "index.html") << "<p>活动</p>";
  // Lies in the data folder, outside the content. Its text contains the word the loop below
  // searches each reply for.
  std::ofstream(fs::path(DataDir()) / "secret.txt") << "secret";
  // A link inside the content that leads out of it. Its path has no "..", so a check of the path's
  // text alone would not stop it.
  fs::create_symlink(fs::path(DataDir()), content / "outside");

  auto page = client_->Get("/sales/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>活动</p>");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");

  // The third path spells ".." as %2e%2e, which must be refused after decoding too. The last two
  // name folders, which give neither a listing nor a page.
  for (const char* path : {"/../data/secret.txt", "/sales/../../data/secret.txt", "/%2e%2e/data/secret.txt",
                           "/outside/secret.txt", "/sales/missing.html", "/sales", "/"}) {
    auto res = client_->Get(path);
    ASSERT_TRUE(res) << path;
    // Any error status will do. What matters is that the file's text is not in the body.
    EXPECT_GE(res->status, 400) << path;
    EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
  }
}

TEST_F(DevServerTest, ClassListComesFromTheCatalogueWithServedAddressesAndUpdateFlags) {
  // The three lessons cover the three kinds of address: relative to the server, absolute, and
  // none. Lessons are grouped under the type id, while commonList stands beside the groups.
  const Json catalogue = {
      {"classList",
       {{"104",
         {{{"classId", 7}, {"pkgName", "com.vantrel.l00py001"}, {"resUrl", "lessons/l00py001.zip"}, {"classVersion", 3}},
          {{"classId", 8}, {"pkgName", "com.vantrel.l00py002"}, {"resUrl", "https://cdn.example/p2.zip"}, {"classVersion", 2}},
          {{"classId", 9}, {"pkgName", "com.vantrel.l00py003"}, {"classVersion", 1}}}}}},
      {"commonList", {{{"classId", 1}, {"pkgName", "com.vantrel.common"}, {"resUrl", "lessons/common.zip"}, {"classVersion", 5}}}}};
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // list is requested.
  std::ofstream(std::filesystem::path(ContentDir()) / "classes.json") << catalogue.dump();

  const net::LoginResponse user = SignIn("13800000005");
  FormFields form = UserForm(user);
  form.Set(QStringLiteral("typeId"), QStringLiteral("104"));
  form.Set(QStringLiteral("currentPage"), QStringLiteral("1"));
  // What the app has installed. Its classId is a text such as "l00py001" while the catalogue's is
  // a number such as 7, so the package name is what ties the two together.
  form.Set(QStringLiteral("clazzRecord"),
           QStringLiteral(R"([{"classId":"l00py001","classVersion":2,"classPkgName":"com.vantrel.l00py001"},)"
                          R"({"classId":"l00py002","classVersion":2,"classPkgName":"com.vantrel.l00py002"},)"
                          R"({"classId":"common","classVersion":5,"classPkgName":"com.vantrel.common"}])"));
  // Three lessons at two a page: page 1 holds the ids 7 and 8, page 2 holds 9.
  form.Set(QStringLiteral("pageSize"), QStringLiteral("2"));
  const auto list = PostAndMap<net::LessonListResponse>("clazz/getClassList", form);
  ASSERT_EQ(list.result, 1);
  ASSERT_TRUE(list.info);
  ASSERT_EQ(list.info->classList.size(), 2u);
  const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port());
  // A relative address is completed with the running server's own address and port. The absolute
  // one further down is passed on as it is.
  EXPECT_EQ(list.info->classList[0].resUrl, base + QStringLiteral("lessons/l00py001.zip"));
  EXPECT_EQ(list.info->classList[0].isUpdate, 1);  // version 2 installed, 3 offered
  EXPECT_EQ(list.info->classList[1].resUrl, QStringLiteral("https://cdn.example/p2.zip"));
  EXPECT_EQ(list.info->classList[1].isUpdate, 0);
  ASSERT_EQ(list.info->commonList.size(), 1u);
  // Version 5 is installed and 5 is offered, so there is nothing to update.
  EXPECT_EQ(list.info->commonList[0].isUpdate, 0);
  // Counts all the lessons of the type, not the two on this page, and leaves the common entry out.
  EXPECT_EQ(list.info->page.value.at("totalCount"), 3);

  form.Set(QStringLiteral("currentPage"), QStringLiteral("2"));
  const auto second = PostAndMap<net::LessonListResponse>("clazz/getClassList", form);
  ASSERT_TRUE(second.info);
  ASSERT_EQ(second.info->classList.size(), 1u);
  EXPECT_EQ(second.info->classList[0].classId, 9);
  // A lesson without a package keeps an empty address and does not get the bare server address.
  EXPECT_TRUE(second.info->classList[0].resUrl.isEmpty());
}

// The content the build gathers for the server: both courses' lists name an address for every
// lesson that has a package, the server hands each package out, and each one verifies against the
// development key under the id its entry names.
constexpr std::size_t kLiteracyPackaged = 41;  // the first five units

TEST_F(DevServerTest, TheBuiltCoursesListEveryLessonWithAnAddressAndEveryPackageVerifies) {
  QDirIterator files(QStringLiteral(DEV_CONTENT_ROOT), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString from = files.next();
    // Swaps the root and keeps the rest: DEV_CONTENT_ROOT/lessons/a.zip becomes
    // ContentDir()/lessons/a.zip.
    const QString to = QString::fromStdString(ContentDir()) + from.mid(qsizetype(std::strlen(DEV_CONTENT_ROOT)));
    // QFile::copy does not create folders, so the target's folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
  }
  QTemporaryDir fetched;
  ASSERT_TRUE(fetched.isValid());
  const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port());
  const net::LoginResponse user = SignIn("13800000011");
  // The literacy course lists every lesson of both volumes; only its first lessons have packages.
  struct Course {
    const char* typeId;
    const char* code;
    std::size_t lessons;
    std::size_t packaged;
  };
  for (const Course course : {Course{"104", "l00py", 77, 77}, Course{"102", "l00sz", 946, kLiteracyPackaged}}) {
    SCOPED_TRACE(course.typeId);
    FormFields form = UserForm(user);
    form.Set(QStringLiteral("typeId"), QString::fromLatin1(course.typeId));
    form.Set(QStringLiteral("currentPage"), QStringLiteral("1"));
    // More than the 946 lessons of the longer course, so a single page holds the whole list.
    form.Set(QStringLiteral("pageSize"), QStringLiteral("1000"));
    // An empty record: the app has nothing installed yet.
    form.Set(QStringLiteral("clazzRecord"), QStringLiteral("[]"));
    const auto list = PostAndMap<net::LessonListResponse>("clazz/getClassList", form);
    ASSERT_EQ(list.result, 1);
    ASSERT_TRUE(list.info);
    EXPECT_EQ(list.info->classList.size(), course.lessons);
    std::size_t packaged = 0;
    for (std::size_t i = 0; i < list.info->classList.size(); ++i) {
      // The packaged lessons come first, with no gap.
      const bool hasAddress = !list.info->classList[i].resUrl.isEmpty();
      // Address and position must agree for each lesson. In course 102 the indexes 0 to 40 have an
      // address and those from 41 on have none.
      EXPECT_EQ(hasAddress, i < course.packaged) << i;
      packaged += hasAddress;
    }
    EXPECT_EQ(packaged, course.packaged);
    // A copy cut down to the packaged lessons, which works because they come first without a gap.
    // The common entries are added so that their packages are checked as well.
    auto entries = list.info->classList;
    entries.resize(packaged);
    entries.insert(entries.end(), list.info->commonList.begin(), list.info->commonList.end());
    for (const auto& entry : entries) {
      // The common entry is named "common.sz" after its course; its package is "common".
      const QString id = entry.pkgName.contains(QStringLiteral(".common.")) ? QStringLiteral("common")
                                                                            : entry.pkgName.section(QLatin1Char('.'), -1);
      SCOPED_TRACE(id.toStdString());
      // A course must not list another course's lessons: under 104 each id starts with "l00py" or
      // is "common".
      EXPECT_TRUE(id.startsWith(QLatin1String(course.code)) || id == QStringLiteral("common"));
      // An ASSERT, because the next step cuts off base by its length and would give a meaningless
      // path for any other address.
      ASSERT_TRUE(entry.resUrl.startsWith(base)) << entry.resUrl.toStdString();
      auto res = client_->Get(("/" + entry.resUrl.mid(base.size())).toStdString());
      ASSERT_TRUE(res);
      ASSERT_EQ(res->status, 200);
      const QString zip = fetched.filePath(id + QStringLiteral(".zip"));
      {
        // The block closes the file, which writes out buffered data before the verifying process
        // opens it.
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(res->body.data(), qint64(res->body.size()));
      }
      QProcess verify;
      verify.start(QStringLiteral(LESSON_PACK), {QStringLiteral("verify"), zip, QStringLiteral("--trusted"), QStringLiteral(DEV_KEY_PUB)});
      ASSERT_TRUE(verify.waitForFinished(10000));
      const QString said = QString::fromUtf8(verify.readAllStandardOutput());
      EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().toStdString();
      // The tool's output starts with the package's own id and version, such as "l00py001 version
      // 3". This ties the package to the id and classVersion of its list entry.
      EXPECT_TRUE(said.startsWith(id + QStringLiteral(" version ") + QString::number(entry.classVersion)))
          << said.toStdString();
    }
  }
}

TEST_F(DevServerTest, UploadedProgressAndCoinsComeBack) {
  const net::LoginResponse user = SignIn("13800000006");
  ASSERT_TRUE(user.info);
  const std::string uid = std::to_string(user.info->uid);
  FormFields progress = UserForm(user);
  // 5000000000 is more than 32 bits can hold, so the total time must stay 64 bits wide all the
  // way. The second "ch" row carries the uid 999 although this user sends it.
  const Json data = {
      {"cls",
       {{{"uid", uid}, {"u_cls_id", "l00py001"}, {"u_cls_is_comp", 1}, {"u_cls_total_time", 5000000000LL},
         {"u_cls_total_times", 3}, {"u_cls_coin_can_get", 2}, {"u_cls_score_avg", 90}, {"u_cls_unlock_exp", 10},
         {"u_cls_current_total_exp", 20}, {"u_cls_medal_exp", 30}}}},
      {"ch",
       {{{"uid", uid}, {"u_cls_id", "l00py001"}, {"u_ch_id", "ch1"}, {"u_ch_is_comp", 1}, {"u_ch_total_time", 1200},
         {"u_ch_total_times", 2}, {"u_ch_coin_can_get", 1}, {"u_ch_score_highest", 95}},
        {{"uid", "999"}, {"u_cls_id", "l00py001"}, {"u_ch_id", "ch2"}}}}};
  progress.Set(QStringLiteral("data"), QString::fromStdString(data.dump()));
  EXPECT_EQ(PostAndMap<net::Response>("das/updateClassProgress", progress).result, 1);

  const auto down = PostAndMap<net::GetClassProgressResponse>("das/getClassProgress", UserForm(user));
  ASSERT_TRUE(down.info);
  ASSERT_EQ(down.info->cls.size(), 1u);
  EXPECT_EQ(down.info->cls[0].u_cls_total_time, 5000000000LL);
  // Sent as the number 90 and given back as text, which is the type the app's field has.
  EXPECT_EQ(down.info->cls[0].u_cls_score_avg, QStringLiteral("90"));
  ASSERT_EQ(down.info->ch.size(), 1u);  // the other user's row is not applied
  EXPECT_EQ(down.info->ch[0].u_ch_score_highest, QStringLiteral("95"));
  // The sign-in reply brings the progress along too. This call also replaces the token, so user's
  // is out of date from here on.
  EXPECT_EQ(SignIn("13800000006").cls.size(), 1u);

  FormFields coins = UserForm(user);
  coins.Set(QStringLiteral("data"),
            QString::fromStdString(Json{{"cls_coin",
                                         {{{"uid", uid}, {"u_cls_id", "l00py001"}, {"u_ch_id", "ch1"}, {"u_time", 1}, {"u_ch_coin", 4}},
                                          {{"uid", uid}, {"u_cls_id", "l00py001"}, {"u_ch_id", "ch2"}, {"u_time", 2}, {"u_ch_coin", 3}}}}}
                                       .dump()));
  const net::LoginResponse now = SignIn("13800000006");
  // The form was built from the first sign-in, so its token is replaced by the one that is valid
  // now.
  coins.Set(QStringLiteral("token"), now.info->token);
  EXPECT_EQ(PostAndMap<net::Response>("pux_wheat/wheatAction_uploadMarketWheat.do", coins).result, 1);
  // The coins of the two chapters are added up: 4 + 3 = 7.
  EXPECT_EQ(PostAndMap<net::GoldInfoResponse>("das/coin/getUserTotalCoin", UserForm(now)).info, 7);

  FormFields broken = UserForm(now);
  // "cls" has to be a list of rows. A number in its place is refused with 0, not met with a server
  // error.
  broken.Set(QStringLiteral("data"), QStringLiteral("{\"cls\": 5}"));
  EXPECT_EQ(PostAndMap<net::Response>("das/updateClassProgress", broken).result, 0);
  FormFields log = UserForm(now);
  log.Set(QStringLiteral("data"), QStringLiteral(R"({"ch":[{"uid":"1","play_id":"p"}],"cls":[],"errs":[]})"));
  EXPECT_EQ(PostAndMap<net::Response>("das/uploadClassStudyLog", log).result, 1);
}

TEST_F(DevServerTest, ASubjectSettingOfTheWrongShapeIsRefusedAndChangesNothing) {
  // The three wrong shapes are a text in place of the list, a number inside the list and a text
  // that is no subject code. The first body also carries a correct appVersion, which must not be
  // stored either.
  for (const char* body : {R"({"appVersion": {"appVersion": 3}, "defaultSubjects": "PY@RZ"})",
                           R"({"defaultSubjects": ["PY", 5]})", R"({"defaultSubjects": ["PINYIN"]})"}) {
    httplib::Result res = client_->Post("/__control/settings", body, "application/json");
    ASSERT_TRUE(res) << body;
    EXPECT_EQ(res->status, 400) << body;
    // The answer names the setting at fault, which helps when several are sent in one body.
    EXPECT_NE(res->body.find("defaultSubjects"), std::string::npos) << body;
  }
  FormFields version;
  version.Set(QStringLiteral("versions"), QStringLiteral("1"));
  // The app says it has version 1. Had the refused body's appVersion of 3 been stored, an update
  // would be needed here.
  EXPECT_FALSE(PostAndMap<net::CheckVersionResponse>("common/anon/puxApp/checkAppUpdate", version).info->needUpdate);
  Control("POST", "settings", R"({"defaultSubjects": ["PY", "RZ"]})");
}

TEST_F(DevServerTest, SettingsDriveVersionCheckReviewStatusContactsAndNotices) {
  // Several settings go in one request. The number in "popup.4" is the actionId the app asks with
  // further down.
  Control("POST", "settings",
          Json{{"appVersion", {{"appVersion", 16}, {"content", "新版本"}, {"fullUrl", "https://x.example/app"}}},
               {"applePayStatus", 1},
               {"contacts", {{"wxCode", "qov-help"}, {"qq", nullptr}}},
               {"popup.4", {{"id", 12}, {"url", "sales/index.html"}, {"openMode", 2}, {"intervalTime", 60}}}}
              .dump());
  FormFields version;
  version.Set(QStringLiteral("versions"), QStringLiteral("15"));
  const auto check = PostAndMap<net::CheckVersionResponse>("common/anon/puxApp/checkAppUpdate", version);
  ASSERT_TRUE(check.info);
  // The app's 15 is below the 16 that was set, so it must update. With 16 against 16 below it need
  // not.
  EXPECT_TRUE(check.info->needUpdate);
  EXPECT_EQ(check.info->appVersion, 16);
  EXPECT_EQ(check.info->content, QStringLiteral("新版本"));
  version.Set(QStringLiteral("versions"), QStringLiteral("16"));
  EXPECT_FALSE(PostAndMap<net::CheckVersionResponse>("common/anon/puxApp/checkAppUpdate", version).info->needUpdate);

  const auto review = PostAndMap<net::ApplePayStatusResponse>("common/anon/puxApp/getApplePayStatus", FormFields());
  ASSERT_TRUE(review.info);
  EXPECT_EQ(review.info->value.at("status"), 1);

  const auto contacts = PostAndMap<net::CSWxCodeResponse>("common/anon/vtiger/getCustomerWx", FormFields());
  ASSERT_TRUE(contacts.info);
  EXPECT_EQ(contacts.info->value.at("wxCode"), "qov-help");
  // A null contact is passed on as null and not left out. If the key were missing, at() would
  // throw.
  EXPECT_TRUE(contacts.info->value.at("qq").is_null());

  const net::LoginResponse user = SignIn("13800000007");
  FormFields popup = UserForm(user);
  popup.Set(QStringLiteral("actionId"), QStringLiteral("4"));
  const auto notice = PostAndMap<net::PopupResponse>("common/popup/getPopupWindow", popup);
  ASSERT_TRUE(notice.info);
  EXPECT_EQ(notice.info->id, 12);
  EXPECT_EQ(notice.info->openMode, 2);
  EXPECT_EQ(notice.info->intervalTime, 60);
  EXPECT_GT(notice.systemTime, 0);
  popup.Set(QStringLiteral("actionId"), QStringLiteral("5"));
  // No notice is set for action 5, so the answer is 0 and not the notice of action 4.
  EXPECT_EQ(PostAndMap<net::PopupResponse>("common/popup/getPopupWindow", popup).result, 0);
}

TEST_F(DevServerTest, ProfileSubjectsVisitorAndStoreAccountFlows) {
  const net::LoginResponse user = SignIn("13800000008");
  FormFields profile = UserForm(user);
  profile.Set(QStringLiteral("sex"), QStringLiteral("2"));
  profile.Set(QStringLiteral("age"), QStringLiteral("3"));
  profile.Set(QStringLiteral("alias"), QStringLiteral("小红"));
  profile.Set(QStringLiteral("birthday"), QStringLiteral("1577836800000"));
  EXPECT_EQ(PostAndMap<net::Response>("user/updateUserInfo", profile).result, 1);
  // Signing in again shows what was stored and gives a new token, which the profile form needs
  // before it is used once more.
  const net::LoginResponse after = SignIn("13800000008");
  ASSERT_TRUE(after.info);
  EXPECT_EQ(after.info->alias, QStringLiteral("小红"));
  EXPECT_EQ(after.info->sex, 2);
  EXPECT_EQ(after.info->birthday, 1577836800000LL);
  // A new account starts with 1 here, and the completed profile turns it to 0.
  EXPECT_EQ(after.info->needComplementInfo, 0);
  profile.Set(QStringLiteral("token"), after.info->token);
  // The token is valid now, so the 0 below is about the sex field, which must be a number.
  profile.Set(QStringLiteral("sex"), QStringLiteral("boy"));
  EXPECT_EQ(PostAndMap<net::Response>("user/updateUserInfo", profile).result, 0);

  const auto subjects = PostAndMap<net::PageInfoResponse>("user/getSubject", UserForm(after));
  EXPECT_FALSE(subjects.info.empty());

  FormFields device;
  device.Set(QStringLiteral("deviceImei"), QStringLiteral("device-1"));
  const auto visitor = PostAndMap<net::TouristsResponse>("user/anon/getVisiterUserInfo", device);
  ASSERT_TRUE(visitor.info);
  // The same device id leads back to the same visitor account and does not make a second one.
  EXPECT_EQ(PostAndMap<net::TouristsResponse>("user/anon/getVisiterUserInfo", device).info->uid, visitor.info->uid);

  FormFields store;
  store.Set(QStringLiteral("openId"), QStringLiteral("ABCDEF"));
  store.Set(QStringLiteral("thirdPath"), QStringLiteral("6"));
  const auto third = PostAndMap<net::LoginResponse>("user/anon/thirdPathLogin", store);
  ASSERT_TRUE(third.info);
  // A store account begins without a phone. Binding one with a code from SMS clears the flag.
  EXPECT_EQ(third.info->needBindPhone, 1);
  ASSERT_EQ(PostAndMap<net::Response>("user/anon/getVerificationCode", Phone("13800000009")).result, 1);
  FormFields bind = UserForm(third);
  bind.Set(QStringLiteral("phone"), QStringLiteral("13800000009"));
  bind.Set(QStringLiteral("verificationCode"), QString::fromStdString(SmsCode("13800000009")));
  const auto bound = PostAndMap<net::LoginResponse>("user/vcode/bindPhone", bind);
  ASSERT_TRUE(bound.info);
  EXPECT_EQ(bound.info->needBindPhone, 0);
  EXPECT_EQ(bound.info->phone, QStringLiteral("13800000009"));

  FormFields oneKey;
  // The server takes the phone from the part after "devkey:". With the phone field empty, that
  // part alone decides, and the account is the one made at the start of the test.
  oneKey.Set(QStringLiteral("accessToken"), QStringLiteral("devkey:13800000008"));
  oneKey.Set(QStringLiteral("phone"), QString());
  EXPECT_EQ(PostAndMap<net::LoginResponse>("user/anon/check/loginOrRegister", oneKey).info->uid, user.info->uid);
  // A phone that differs from the one in the access token is refused.
  oneKey.Set(QStringLiteral("phone"), QStringLiteral("13800000001"));
  EXPECT_EQ(PostAndMap<net::LoginResponse>("user/anon/check/loginOrRegister", oneKey).result, 0);
}

TEST_F(DevServerTest, NumbersBeyondTheirRangeGetAnAnswerNotAServerError) {
  const net::LoginResponse user = SignIn("13800000011");
  ASSERT_TRUE(user.info);
  struct Case {
    const char* path;
    const char* field;
    const char* value;
    int result;
  };
  // 9999999999999999999 is above 9223372036854775807, the largest signed 64-bit value. A uid like
  // that counts as a failed sign-in check (-1), a birthday or an actionId is refused (0), and a
  // page size is still answered (1).
  const Case cases[] = {
      {"user/updateUserInfo", "birthday", "9999999999999999999", 0},
      {"user/getSubject", "uid", "9999999999999999999", -1},
      {"common/popup/getPopupWindow", "actionId", "-9999999999999999999", 0},
      {"clazz/getClassList", "pageSize", "9999999999999999999", 1},
      // (page - 1) * pageSize lies beyond 64 bits.
      {"clazz/getClassList", "currentPage", "4611686018427387905", 1},
      {"clazz/getClassList", "currentPage", "9223372036854775807", 1},
  };
  // With a page size of 2, page 4611686018427387905 starts at 4611686018427387904 * 2 =
  // 9223372036854775808, one more than a signed 64-bit number can hold.
  for (const Case& c : cases) {
    FormFields form = UserForm(user);
    form.Set(QStringLiteral("typeId"), QStringLiteral("104"));
    form.Set(QStringLiteral("pageSize"), QStringLiteral("2"));
    // Set last, so that the case's value takes the place of the ordinary one, as for pageSize and
    // uid.
    form.Set(QString::fromLatin1(c.field), QString::fromLatin1(c.value));
    auto res = Post(c.path, form);
    ASSERT_TRUE(res) << c.path;
    // The status stays 200 in every case, and the refusal is told in the result, where the app
    // looks for it.
    EXPECT_EQ(res->status, 200) << c.path << " " << c.field << "=" << c.value;
    const auto reply = net::MapReply<net::Response>(res->body);
    ASSERT_TRUE(reply) << res->body;
    EXPECT_EQ(reply.value->result, c.result) << c.path << " " << c.field << "=" << c.value;
  }
}

TEST_F(DevServerTest, ProgressBeyondTheAppsThirtyTwoBitFieldsIsRefusedAndSignInStillWorks) {
  // Not const: each round signs in again and needs the new token for its next upload.
  net::LoginResponse user = SignIn("13800000012");
  ASSERT_TRUE(user.info);
  const std::string uid = std::to_string(user.info->uid);
  struct Case {
    const char* list;
    const char* field;
    Json value;
    int result;
  };
  // The refused values lie just past a limit or would turn harmless if cut down: 2147483648 is one
  // above the 32-bit maximum, 4294967296 leaves 0 in its low 32 bits, and 18446744073709551615
  // reads as -1 when taken as signed. Numbers sent as text are held to the same range. 2147483647
  // is the largest that fits and is accepted.
  const Case cases[] = {
      {"cls", "u_cls_total_times", 2147483648LL, 0},
      {"cls", "u_cls_coin_can_get", "-2147483649", 0},
      {"cls", "u_cls_is_comp", 18446744073709551615ULL, 0},
      {"ch", "u_ch_total_times", 4294967296LL, 0},
      {"ch", "u_ch_coin_can_get", 2147483648LL, 0},
      {"ch", "u_ch_is_comp", "9223372036854775807", 0},
      // The app reads these as 64-bit or as text.
      {"cls", "u_cls_total_time", 9223372036854775807LL, 1},
      {"ch", "u_ch_score_highest", 9223372036854775807LL, 1},
      {"ch", "u_ch_total_times", 2147483647LL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value.dump());
    Json row = {{"uid", uid}, {"u_cls_id", "l00py001"}};
    // A chapter row needs its own id besides the lesson's.
    if (std::string_view(c.list) == "ch") row["u_ch_id"] = "ch1";
    row[c.field] = c.value;
    FormFields progress = UserForm(user);
    // Json::array keeps the single row in a list, whatever the library would make of plain braces
    // around one element.
    progress.Set(QStringLiteral("data"), QString::fromStdString(Json{{c.list, Json::array({row})}}.dump()));
    const auto reply = PostAndMap<net::Response>("das/updateClassProgress", progress);
    EXPECT_EQ(reply.result, c.result);
    if (c.result == 0) {
      EXPECT_FALSE(reply.description.isEmpty());
    }
    // Whatever was accepted, the account's sign-in reply still maps.
    user = SignIn("13800000012");
    // The sign-in reply contains the stored progress, so one number too large for the app's fields
    // would make the whole reply unreadable and lock the account out.
    ASSERT_EQ(user.result, 1);
  }
}

TEST_F(DevServerTest, ASecondServerOnTheSamePortFailsToStart) {
  devserver::Options options;
  // A separate data folder, so that the port is the one thing the two servers compete for.
  options.dataDir = dir_.filePath(QStringLiteral("second")).toStdString();
  options.port = server_->Port();
  options.log = [](const std::string&) {};
  devserver::DevServer second(options);
  std::string error;
  EXPECT_FALSE(second.Start(&error));
  // The message names the port, so the reader can tell what is in the way.
  EXPECT_NE(error.find(std::to_string(server_->Port())), std::string::npos) << error;
}

TEST(DevServerStore, ADamagedStoreFileIsNamedInTheError) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string store = dir.filePath(QStringLiteral("devserver.sqlite")).toStdString();
  // 4096 bytes that are no SQLite database. The stream closes at the end of the statement, before
  // the server opens the file.
  std::ofstream(store) << std::string(4096, 'x');
  devserver::Options options;
  options.dataDir = dir.path().toStdString();
  options.log = [](const std::string&) {};
  devserver::DevServer server(options);
  std::string error;
  EXPECT_FALSE(server.Start(&error));
  // The full path is in the message, so that the damaged file can be found.
  EXPECT_NE(error.find(store), std::string::npos) << error;
}

TEST_F(DevServerTest, StateSurvivesARestartInTheSameDataFolder) {
  const net::LoginResponse user = SignIn("13800000010");
  ASSERT_TRUE(user.info);
  // The first server lets go of the data folder before the second opens it.
  server_->Stop();
  devserver::Options options;
  options.dataDir = DataDir();
  options.log = [](const std::string&) {};
  devserver::DevServer again(options);
  std::string error;
  ASSERT_TRUE(again.Start(&error)) << error;
  // No port is set in the options, so the new server may have another one and client_ can't be
  // used.
  httplib::Client client("127.0.0.1", again.Port());
  const QByteArray body = UserForm(user).ToFormBody();
  auto res = client.Post("/user/getSubject", body.toStdString(), "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  // The uid and token were issued before the restart. A 1 shows that both were kept in the data
  // folder and not just in memory.
  EXPECT_EQ(net::MapReply<net::PageInfoResponse>(res->body).value->result, 1);
}

}  // namespace
