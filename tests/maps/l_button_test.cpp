// The pinyin lesson node's state machine with the shell's real overlays, a loopback server and
// real signed packages: download with progress, cancel, a failed install, the delete dialog, drags.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "maps/course_list.h"
#include "maps/l_button.h"
#include "packages/lesson_prefs.h"
#include "platform/analytics.h"
#include "packages/lesson_store.h"
#include "platform/reachability.h"
#include "shell/progress_bar.h"
#include "tests/packages/package_fixture.h"
#include "tests/platform/log_capture.h"
#include "tests/platform/loopback_server.h"
#include "tests/shell/shell_fixture.h"

namespace maps {
namespace {

// Stands in the map's controller object and records the messages the nodes send it.
class MessageLog : public engine::Component {
  Q_OBJECT
 public:
  // Q_INVOKABLE lets Qt's meta-object system call these methods by name, so their spelling is part
  // of the contract. Each appends its own name, which lets a test check the order of the messages
  // as well as which ones came.
  Q_INVOKABLE void StopAudio() { messages << "StopAudio"; }
  Q_INVOKABLE void PlayLockAudio() { messages << "PlayLockAudio"; }
  Q_INVOKABLE void RefreshCache() { messages << "RefreshCache"; }
  // Collects for the whole test. A test that wants to judge one later step has to clear it first,
  // as the long-press test does after its install.
  QStringList messages;
};

// Sets up one lesson node with real collaborators: the shell's overlays, a LessonStore that writes
// to a temporary directory, a CourseList and a local HTTP server. A test calls Offer to hand the
// node a lesson, drives it with Tap or raw pointer events, and waits with Live until the state
// settles. LessonStore, Reachability and the application paths are process-wide, so SetUp points
// them at this fixture before the button exists. TearDown waits for the store to be idle before it
// puts back the store's settings and clears the reachability hook.
class LButtonTest : public com::vantrel::pelmora::test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(dirs_.isValid());
    engine::Application::setPersistentDataPath(dirs_.filePath("persistent"));
    engine::Application::setTemporaryCachePath(dirs_.filePath("cache"));
    QDir().mkpath(dirs_.filePath("persistent/lessons/common"));
    QDir().mkpath(dirs_.filePath("cache"));
    // An empty file is enough to have the common package present on disk. It must exist before
    // CheckCommon runs, because the server has no handler for /common.zip to fetch it from.
    QFile commonDll(dirs_.filePath("persistent/lessons/common/common.dll"));
    ASSERT_TRUE(commonDll.open(QIODevice::WriteOnly));
    commonDll.close();
    QFile pub(dirs_.filePath("trusted.pub"));
    ASSERT_TRUE(pub.open(QIODevice::WriteOnly));
    pub.write(key_.PublicPem());
    pub.close();
    // The store is a singleton shared with other tests, so its settings are kept here and restored
    // in TearDown.
    saved_ = packages::LessonStore::Instance().GetSettings();
    packages::LessonStore::Instance().SetSettings({{dirs_.filePath("trusted.pub")}, {}});

    packages::test::PackageContents contents;
    contents.files["l00py001.dll"] = QByteArray("lesson code");
    // Twenty parts named part0 to part19, filled with 'a' to 't', bring the content to 20 * 40000
    // = 800000 bytes.
    for (int i = 0; i < 20; ++i) contents.files["part" + std::to_string(i)] = QByteArray(40000, char('a' + i));
    packages::test::WritePackage(dirs_.filePath("good.zip"), contents, key_);
    // The contents object is reused, so the second package differs from the good one just in this
    // entry. Both texts are 11 bytes long, so a comparison of sizes alone would not notice the
    // change.
    contents.tampered["l00py001.dll"] = QByteArray("other code!");
    packages::test::WritePackage(dirs_.filePath("tampered.zip"), contents, key_);
    Serve("/good.zip", "good.zip");
    Serve("/tampered.zip", "tampered.zip");
    // The body is 4096 's' bytes, not a package, so this path suits tests that cancel the download
    // and not ones that wait for an install.
    server_.server().Get("/slow.zip", server_.Trickle(std::string(4096, 's'), std::chrono::milliseconds(5)));
    server_.Start();
    // A stop that comes before the server listens would wait for ever.
    ASSERT_TRUE(SpinUntil([&] { return server_.server().is_running(); }));
    // The store of this pointer is global while the object is a member of the fixture, so TearDown
    // has to clear it before the fixture is destroyed.
    platform::Reachability::SetCurrent(&reachability_);

    controllerObject_ = engine_->CreateNode(LButton::kControllerObject);
    log_ = controllerObject_->AddComponent<MessageLog>();
    list_ = std::make_unique<CourseList>(log_, kPinyin, nullptr);
    net::LessonListResponse response;
    response.result = 1;
    response.info.emplace();
    Lesson common;
    common.pkgName = "com.vantrel.common";
    common.resUrl = server_.Url("/common.zip").toString();
    response.info->commonList = {common};
    list_->CheckCommon(response);
    ASSERT_TRUE(list_->IsCommonOk());

    // The tree is Scroll View, Content, then the lesson node. The node's name, l00py001, is also
    // the key under which Offer lists the lesson and the name of its install directory.
    engine::Node* scroll = engine_->CreateNode("Scroll View");
    scroll_ = scroll->AddComponent<engine::ScrollRect>();
    engine::Node* content = engine_->CreateNode("Content");
    content->SetParent(scroll);
    scroll_->setContent(content);
    node_ = engine_->CreateNode("l00py001");
    node_->SetParent(content);
    node_->AddComponent<engine::Image>();
    // The children are in place before LButton is added, so they can be found however early it
    // looks for them.
    for (const char* child : {"Letter", "Lock", "Done", "Effect", "ProgressBar"}) {
      engine::Node* n = engine_->CreateNode(child);
      n->SetParent(node_);
      if (QLatin1String(child) == QLatin1String("Letter")) n->AddComponent<engine::Image>();
      if (QLatin1String(child) == QLatin1String("ProgressBar")) bar_ = n->AddComponent<ProgressBar>();
    }
    button_ = node_->AddComponent<LButton>();
    // The button gets a plain pointer; list_ keeps the ownership. It is set before the frame
    // below, in which the button starts.
    button_->Controller = list_.get();
    Frames(1);
    ASSERT_TRUE(button_->started());
  }
  void TearDown() override {
    // An install can outlive its node, so the store must finish before the list, the server and
    // the settings go away.
    FramesUntil([] { return packages::LessonStore::Instance().IsIdle(); });
    list_.reset();
    platform::Reachability::SetCurrent(nullptr);
    server_.Stop();
    packages::LessonStore::Instance().SetSettings(saved_);
    ShellTest::TearDown();
  }
  void Serve(const char* path, const QString& file) {
    QFile f(dirs_.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string bytes = f.readAll().toStdString();
    // The handler holds its own copy of the bytes, so answering a request needs neither the file
    // nor this function's locals.
    server_.server().Get(path, [bytes](const httplib::Request&, httplib::Response& res) {
      res.set_content(bytes, "application/zip");
    });
  }
  // A list whose only lesson is this node's, fetched from `path`.
  void Offer(const char* path, int isUpdate = 0, const char* name = "拼音第1课") {
    auto lessons = std::make_shared<LessonMap>();
    Lesson lesson;
    lesson.className = QString::fromUtf8(name);
    lesson.pkgName = "com.vantrel.l00py001";
    lesson.resUrl = server_.Url(path).toString();
    lesson.isUpdate = isUpdate;
    // This is the version a successful install records, hence the 1 the tests expect from
    // LessonPrefs::GetVersion; without a record they expect 0.
    lesson.classVersion = 1;
    lessons->insert("l00py001", lesson);
    // The test and the button share one map, so a change the button makes to the entry can be seen
    // through lessons_.
    lessons_ = lessons;
    button_->Refresh(lessons, 0);
  }
  QString Toast() { return OverlayComponent<engine::Text>("Toast/Text")->text(); }
  bool BarShown() const { return bar_->node()->activeSelf(); }
  bool Installed() const { return QFile::exists(dirs_.filePath("persistent/lessons/l00py001/l00py001.dll")); }
  // Press and release happen with no frame in between, so no time passes that could turn the tap
  // into a long press.
  void Tap() {
    engine::PointerEventData e;
    button_->OnPointerDown(e);
    button_->OnPointerUp(e);
  }
  template <class F>
  bool Live(F done, int ms = 8000) {
    // Pending Qt events are run before the condition is tested, so replies and queued calls for
    // this thread are delivered while the frames advance. Returns false if the condition is not
    // met within the time limit.
    return FramesUntil([&] {
      QCoreApplication::processEvents();
      return done();
    }, ms);
  }

  QTemporaryDir dirs_;
  packages::SigningKey key_ = packages::SigningKey::Generate();
  packages::LessonStore::Settings saved_;
  LoopbackServer server_;
  platform::ScriptedReachability reachability_;
  engine::Node* controllerObject_ = nullptr;
  MessageLog* log_ = nullptr;
  std::unique_ptr<CourseList> list_;
  engine::ScrollRect* scroll_ = nullptr;
  engine::Node* node_ = nullptr;
  ProgressBar* bar_ = nullptr;
  LButton* button_ = nullptr;
  std::shared_ptr<LessonMap> lessons_;
};

TEST_F(LButtonTest, LockedNodesPlayTheLockVoice) {
  EXPECT_EQ(button_->status(), LessonStatus::Lock) << "no list yet";
  EXPECT_TRUE(node_->Find(u"Lock")->activeSelf());
  Tap();
  EXPECT_EQ(log_->messages, QStringList({"StopAudio", "PlayLockAudio"}));
  EXPECT_EQ(Toast(), QString::fromUtf8(LButton::kLockedText));
}

TEST_F(LButtonTest, EveryTapIsCountedByBothAnalyticsClients) {
  platform::Analytics::SetEvents(&analytics_);
  Tap();
  Offer("/good.zip");
  Tap();
  platform::Analytics::SetEvents(nullptr);
  using Record = platform::AnalyticsRecorder::Record;
  std::vector<Record> taps;
  // The recorder may hold other events too, so the clicks are picked out. Two taps then give four
  // records, session before event for each tap.
  for (const Record& r : analytics_.Records())
    if (r.name == "lesson_click") taps.push_back(r);
  const Record session{Record::Client::Session, "lesson_click", {{"ClazzId", "l00py001"}}, {}};
  const Record events{Record::Client::Event, "lesson_click", {}, QString::fromUtf8("点击的课程序号为l00py001")};
  EXPECT_EQ(taps, (std::vector<Record>{session, events, session, events})) << "a locked tap and an open one";
}

// Installed and completed are two looks: the star shows only once the lesson's position is within
// the unlock position, whether or not its package is still installed; never on a locked node.
TEST_F(LButtonTest, ACompletedLessonShowsItsStarAndAnInstalledOneDoesNot) {
  Offer("/good.zip", 1);
  Tap();
  ASSERT_TRUE(Live([&] { return button_->status() == LessonStatus::UnlockDownload; }));
  engine::Node* done = node_->Find(u"Done");
  struct Case {
    const char* name;
    int unlock;
    bool star;
  };
  // The lesson is first on the map, so its position is 1. With unlock 0 the test 1 <= 0 fails and
  // there is no star; with 1 and 5 it holds.
  for (const Case c : {Case{"installed, not yet played", 0, false}, Case{"played to its end", 1, true},
                       Case{"a later lesson played too", 5, true}}) {
    SCOPED_TRACE(c.name);
    button_->Refresh(lessons_, c.unlock);
    EXPECT_EQ(button_->status(), LessonStatus::UnlockDownload);
    EXPECT_EQ(done->activeSelf(), c.star);
    EXPECT_FALSE(node_->Find(u"Lock")->activeSelf());
  }
  // Deleted after it was played: grey again, and still starred.
  ASSERT_TRUE(QDir(dirs_.filePath("persistent/lessons/l00py001")).removeRecursively());
  button_->Refresh(lessons_, 1);
  EXPECT_EQ(button_->status(), LessonStatus::UnlockUndownload);
  EXPECT_TRUE(done->activeSelf());
  // No list, so locked: no star whatever the position says.
  button_->Refresh(std::make_shared<LessonMap>(), 3);
  EXPECT_EQ(button_->status(), LessonStatus::Lock);
  EXPECT_FALSE(done->activeSelf());
}

TEST_F(LButtonTest, DownloadsWithProgressInstallsAndAsksForTheCache) {
  Offer("/good.zip", 1);
  EXPECT_EQ(button_->status(), LessonStatus::UnlockUndownload);
  EXPECT_TRUE(node_->Find(u"Effect")->activeSelf()) << "the next lesson is highlighted";
  EXPECT_FALSE(BarShown());
  Tap();
  EXPECT_TRUE(button_->IsDownloading());
  ASSERT_TRUE(Live([&] { return BarShown(); }));
  ASSERT_TRUE(Live([&] { return button_->status() == LessonStatus::UnlockDownload; }));
  EXPECT_FALSE(BarShown());
  EXPECT_TRUE(Installed());
  EXPECT_EQ(lessons_->value("l00py001").isUpdate, 0) << "the shared entry no longer asks for the update";
  EXPECT_EQ(packages::LessonPrefs::GetVersion("l00py001"), 1);
  // A single RefreshCache also shows that the tap which began the download sent no StopAudio,
  // unlike a tap on a locked node.
  EXPECT_EQ(log_->messages, QStringList({"RefreshCache"}));
  EXPECT_EQ(node_->GetComponent<engine::Image>()->color().r, 1) << "installed nodes are not greyed";
}

TEST_F(LButtonTest, ASecondTapCancelsTheDownloadAndLeavesNothing) {
  Offer("/slow.zip");
  Tap();
  // Waiting for the partial file as well as the bar makes sure the cancel has something to delete;
  // otherwise the check for its absence would prove nothing.
  ASSERT_TRUE(Live([&] { return BarShown() && QFile::exists(dirs_.filePath("cache/l00py001.zip")); }));
  Tap();
  EXPECT_FALSE(button_->IsDownloading());
  EXPECT_EQ(Toast(), QString::fromUtf8(LButton::kCancelText));
  EXPECT_FALSE(BarShown());
  Frames(10);
  EXPECT_FALSE(QFile::exists(dirs_.filePath("cache/l00py001.zip")));
  EXPECT_EQ(button_->status(), LessonStatus::UnlockUndownload);

  // Hiding the map cancels the same way.
  Tap();
  ASSERT_TRUE(Live([&] { return button_->IsDownloading() && BarShown(); }));
  node_->SetActive(false);
  EXPECT_FALSE(button_->IsDownloading());
  EXPECT_EQ(Toast(), QString::fromUtf8(LButton::kCancelText));
}

TEST_F(LButtonTest, AFailedInstallKeepsTheStateAndSaysWhy) {
  LogCapture log;
  Offer("/tampered.zip");
  Tap();
  // Download, install and the store's own work end at different moments, so all the conditions
  // must hold together before the final state is judged.
  ASSERT_TRUE(Live([&] { return !button_->IsDownloading() && !button_->IsInstalling() && !BarShown() &&
                                packages::LessonStore::Instance().IsIdle(); }));
  EXPECT_EQ(button_->status(), LessonStatus::UnlockUndownload);
  EXPECT_FALSE(Installed());
  EXPECT_EQ(Toast(), QString::fromUtf8(packages::LessonDownloader::kDamaged)) << "in words a parent reads";
  EXPECT_TRUE(log.Contains("package install l00py001 failed: l00py001.dll does not match the manifest"))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(log_->messages.isEmpty()) << "nothing recorded, nothing cached";
  EXPECT_EQ(packages::LessonPrefs::GetVersion("l00py001"), 0);
}

TEST_F(LButtonTest, AnInstallThatEndsAfterItsNodeIsGoneIsStillRecorded) {
  Offer("/good.zip");
  Tap();
  // The wait is for the install phase because taking the node away during the download would
  // cancel it. After Destroy, the test no longer uses node_ or button_.
  ASSERT_TRUE(Live([&] { return button_->IsInstalling(); }));
  engine_->Destroy(node_);
  ASSERT_TRUE(Live([] { return packages::LessonStore::Instance().IsIdle(); }));
  EXPECT_TRUE(Installed());
  EXPECT_EQ(packages::LessonPrefs::GetVersion("l00py001"), 1);
  EXPECT_EQ(packages::LessonPrefs::GetPkgName("l00py001"), "com.vantrel.l00py001");
  ASSERT_EQ(packages::LessonPrefs::GetRecords().size(), 1u) << "the next class list reports it";
}

TEST_F(LButtonTest, ALongPressOnAnInstalledNodeDeletesIt) {
  Offer("/good.zip");
  Tap();
  ASSERT_TRUE(Live([&] { return button_->status() == LessonStatus::UnlockDownload; }));
  // The install above has logged its RefreshCache. With the log cleared, the check at the end
  // covers the hold, the release and the deletion alone.
  log_->messages.clear();
  engine::PointerEventData e;
  button_->OnPointerDown(e);
  Seconds(1.1f);
  EXPECT_TRUE(Shown("Dialog"));
  EXPECT_EQ(OverlayComponent<com::vantrel::pelmora::BaseDialog>("Dialog")->message(),
            QString::fromUtf8("你是否要删除该课程\n“拼音第1课”")) << "the lesson it deletes is named";
  button_->OnPointerUp(e);
  Seconds(0.35f);
  OverlayComponent<engine::Button>("Dialog/ButtonOk")->Press();
  Seconds(0.4f);
  EXPECT_FALSE(Shown("Dialog"));
  EXPECT_FALSE(QDir(dirs_.filePath("persistent/lessons/l00py001")).exists());
  EXPECT_EQ(packages::LessonPrefs::GetVersion("l00py001"), 0);
  EXPECT_EQ(button_->status(), LessonStatus::UnlockUndownload);
  EXPECT_TRUE(log_->messages.isEmpty()) << "no tap followed the long press";

  // A lesson the list gives no name is named by its place on the map.
  Offer("/good.zip", 0, "");
  Tap();
  ASSERT_TRUE(Live([&] { return button_->status() == LessonStatus::UnlockDownload; }));
  button_->OnPointerDown(e);
  Seconds(1.1f);
  EXPECT_EQ(OverlayComponent<com::vantrel::pelmora::BaseDialog>("Dialog")->message(),
            QString::fromUtf8("你是否要删除该课程\n“第1课”"));
  button_->OnPointerUp(e);
  Seconds(0.35f);
  OverlayComponent<engine::Button>("Dialog/ButtonOk")->Press();
  Seconds(0.4f);
  ASSERT_EQ(button_->status(), LessonStatus::UnlockUndownload);

  // On a node in another state a long press does nothing, and no tap follows either.
  button_->OnPointerDown(e);
  // The lesson is no longer installed, so an ordinary tap would start a download. That none is
  // running afterwards shows that the release was not taken as a tap.
  Seconds(1.1f);
  button_->OnPointerUp(e);
  Seconds(0.4f);
  EXPECT_FALSE(Shown("Dialog"));
  EXPECT_FALSE(button_->IsDownloading());
}

TEST_F(LButtonTest, DragsGoToTheScrollViewAndAreNoTap) {
  Offer("/good.zip");
  // The fixture does not add this component itself. Events go in through the trigger rather than
  // the button's methods, so the forwarding to the scroll view is tested too.
  auto* trigger = node_->GetComponent<engine::EventTrigger>();
  ASSERT_NE(trigger, nullptr);
  engine::PointerEventData e;
  e.position = {500, 300};
  e.pressPosition = {500, 300};
  trigger->OnPointerDown(e);
  trigger->OnBeginDrag(e);
  EXPECT_TRUE(scroll_->dragging());
  // The pointer moves 100 to the left, from 500 to 400, and delta carries the same step as -100.
  e.position = {400, 300};
  e.delta = {-100, 0};
  trigger->OnDrag(e);
  trigger->OnEndDrag(e);
  EXPECT_FALSE(scroll_->dragging());
  // The release arrives after the drag has ended, so the button must still remember that this
  // press became a drag.
  trigger->OnPointerUp(e);
  EXPECT_FALSE(button_->IsDownloading()) << "a drag is no tap";
}

}  // namespace
}  // namespace maps

#include "l_button_test.moc"
