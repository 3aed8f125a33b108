#include "maps/course_list.h"

#include <QFile>
#include <QFileInfo>

#include "engine/core/application.h"
#include "net/global_info.h"
#include "net/http_utils.h"
#include "net/json_mapping.h"
#include "net/post_request.h"
#include "packages/cache_files.h"
#include "packages/lesson_downloader.h"
#include "packages/lesson_prefs.h"
#include "platform/log.h"
#include "platform/masker.h"
#include "platform/prefs.h"
#include "shell/gzip_utils.h"
#include "shell/public.h"
#include "shell/thread_util.h"
#include "shell/user_prefs.h"

namespace maps {

using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::UserPrefs;
using com::vantrel::pelmora::utils::GZipUtils;
using com::vantrel::starter::ThreadUtil;

namespace {
constexpr char kCommonWaitText[] = "更新下载公共资源...";
constexpr char kCommonProgressText[] = "下载公共资源(%1%)";
constexpr char kCommonInstallText[] = "安装公共资源...";
constexpr char kCommonDownloadFailedTitle[] = "公共资源下载失败";
constexpr char kCommonInstallFailedTitle[] = "公共资源安装失败";

// The cache file's name starts with the user id, which the log never shows.
QString LoggedPath(const QString& path) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  const qsizetype mark = name.lastIndexOf(QLatin1Char('#'));
  const QString uid = mark < 0 ? name : name.left(mark);
  return info.path() + QLatin1Char('/') + platform::Masker::MaskValue(u"uid", uid) +
         (mark < 0 ? QString() : name.mid(mark));
}
}  // namespace

CourseList::CourseList(engine::Component* owner, const Course& course, Refreshed refreshed)
    : owner_(owner), course_(course), code_(QString::fromLatin1(course.code)), refreshed_(std::move(refreshed)) {}

CourseList::~CourseList() {
  *alive_ = false;
  CancelCommon();
}

void CourseList::SetCode(const QString& code) {
  if (!code.isEmpty()) code_ = code;
}

std::optional<QString> CourseList::CacheFile() const {
  return CacheFileName(engine::Application::persistentDataPath(), UserPrefs::UserId(), course_);
}

std::optional<net::LessonListResponse> CourseList::ReadCacheFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) {
    platform::Log::Warning(QStringLiteral("class list cache %1: %2").arg(LoggedPath(path), file.errorString()));
    return std::nullopt;
  }
  QString text = QString::fromUtf8(file.readAll());
  if (text.startsWith(QLatin1String("H4sIA"))) text = GZipUtils::GZipDecompress(text);
  auto mapped = net::MapReply<net::LessonListResponse>(text.toStdString());
  if (!mapped) {
    platform::Log::Warning(
        QStringLiteral("class list cache %1 is unreadable: %2").arg(LoggedPath(path), mapped.error));
    return std::nullopt;
  }
  mapped.value->systemTime = 0;
  return std::move(*mapped.value);
}

void CourseList::GetClassList() {
  const std::optional<QString> path = CacheFile();
  if (!path) {
    Request();
    return;
  }
  auto cached = std::make_shared<std::optional<net::LessonListResponse>>();
  std::weak_ptr<bool> alive = alive_;
  const QString file = *path;
  // The job captures just the path and the shared slot, so it can finish even when this object is
  // gone.
  auto read = [cached, file] { *cached = ReadCacheFile(file); };
  // The cached list is applied before the request starts: both steps follow the one read.
  owner_->StartRoutine(ThreadUtil::WaitForJob(read, [this, alive, cached](std::optional<QString>) {
    auto live = alive.lock();
    if (!live || !*live) return;
    if (*cached && (*cached)->result == net::Response::RESPONSE_OK) {
      cacheShown_ = true;
      packages::LessonDownloader::Instance().LessonListResponse(**cached);
      response_ = std::move(**cached);
      Refresh(*response_);
    }
    Request();
  }));
}

void CourseList::Request() {
  if (!course_.literacy) {
    RequestPage(1, false, nullptr);
    return;
  }
  GetLessonInfoByNetwork(!cacheShown_);
}

void CourseList::GetLessonInfoByNetwork(bool wait) {
  // In the store's review nothing of the request shows, whatever becomes of it.
  RequestPage(1, wait && !net::GlobalInfo::IsAppVerify(), nullptr);
}

void CourseList::RequestPage(int page, bool wait, std::shared_ptr<net::LessonListResponse> joined) {
  const net::FormFields form =
      net::HttpUtils::GetClassData(course_.classType, page, packages::LessonPrefs::GetRecords());
  std::weak_ptr<bool> alive = alive_;
  net::HttpUtils::Post<net::LessonListResponse>(
      owner_, QString::fromLatin1(kClassListPath), form,
      [this, alive, page, wait, joined](const QString& error, const net::LessonListResponse* reply) {
        auto live = alive.lock();
        if (!live || !*live) return;
        if (!error.isEmpty() || reply == nullptr || reply->result != net::Response::RESPONSE_OK) {
          RequestFailed(wait);
          return;
        }
        std::shared_ptr<net::LessonListResponse> whole = joined;
        if (!whole) {
          whole = std::make_shared<net::LessonListResponse>(*reply);
        } else if (reply->info) {
          if (!whole->info) whole->info.emplace();
          auto& lessons = whole->info->classList;
          lessons.insert(lessons.end(), reply->info->classList.begin(), reply->info->classList.end());
        }
        const std::size_t read = whole->info ? whole->info->classList.size() : 0;
        if (MorePagesRemain(*reply, page, read)) {
          RequestPage(page + 1, wait, whole);
          return;
        }
        packages::LessonDownloader::Instance().LessonListResponse(*whole);
        OnFreshList(std::move(*whole));
      },
      wait);
}

void CourseList::RequestFailed(bool wait) {
  // The pinyin map and a literacy map that shows its cached list stay as they are.
  if (!course_.literacy || !wait || net::GlobalInfo::IsAppVerify()) return;
  std::weak_ptr<bool> alive = alive_;
  Public::ShowWindow(QString::fromUtf8(kClassListFailedTitle), QString::fromUtf8(kClassListFailedText),
                     [this, alive, wait](bool ok) {
                       auto live = alive.lock();
                       if (ok && live && *live) GetLessonInfoByNetwork(wait);
                     });
}

void CourseList::OnFreshList(net::LessonListResponse response) {
  if (course_.literacy) {
    Refresh(response);
    CheckCommon(response);
  } else {
    CheckCommon(response);
    Refresh(response);
  }
  CacheClassInfo(&response);
}

void CourseList::Refresh(const net::LessonListResponse& response) {
  auto lessons = BuildLessonMap(response, course_);
  if (!lessons) return;
  records_ = ReadStudyRecords(UserPrefs::UserId());
  unlockPosition_ = ComputeUnlockPosition(&records_, code_);
  if (listApplied_) listApplied_(unlockPosition_);
  NewUnlockPosition();
  Apply(lessons);
}

void CourseList::NewUnlockPosition() {
  if (course_.literacy) {
    auto& prefs = platform::Prefs::Instance();
    prefs.SetInt(UserPrefs::UserId() + QString::fromLatin1(kUnlockPositionKey), unlockPosition_);
    prefs.Save();
  }
  if (unlockMoved_) unlockMoved_(unlockPosition_);
}

void CourseList::Apply(const std::shared_ptr<LessonMap>& lessons) {
  lessons_ = lessons;
  if (refreshed_) refreshed_(lessons_, unlockPosition_);
}

void CourseList::OnSaveClassProgressOk() {
  if (!lessons_) return;
  UpdateLessons();
}

void CourseList::UpdateLessons() {
  records_ = ReadStudyRecords(UserPrefs::UserId());
  unlockPosition_ = ComputeUnlockPosition(&records_, code_);
  NewUnlockPosition();
  Apply(lessons_);
}

void CourseList::CacheClassInfo(const net::LessonListResponse* response) {
  if (response == nullptr || response->result != net::Response::RESPONSE_OK || response->systemTime <= 0) return;
  const std::optional<QString> path = CacheFile();
  if (!path) return;
  packages::CacheFiles::Save(*path, net::ToJson(*response));
}

void CourseList::RefreshCache() {
  if (!response_) return;
  if (lessons_ && response_->info) {
    for (Lesson& entry : response_->info->classList) {
      // The key is the last part of the package name, "c" for "a.b.c". Different packages can
      // share that part, so the full name is compared too. An update mark is only cleared here,
      // never set.
      const Lesson* held = FindLesson(*lessons_, entry.pkgName.section(QLatin1Char('.'), -1));
      if (held != nullptr && held->pkgName == entry.pkgName && held->isUpdate == 0) entry.isUpdate = 0;
    }
  }
  CacheClassInfo(&*response_);
}

void CourseList::CheckCommon(net::LessonListResponse response) {
  response_ = std::move(response);
  RunCommon(DecideCommon(&*response_, CommonCheck::FreshList, IsCommonInstalled()));
}

// The PinyinNode rule decides whether the node may open; if not, the FreshList rule picks what to
// do about it. The answer is false even when that starts a download, so the caller has to ask
// again later. Before any list has come it is false and nothing is started.
bool CourseList::IsCommonOk() {
  const net::LessonListResponse* current = response_ ? &*response_ : nullptr;
  if (DecideCommon(current, CommonCheck::PinyinNode, IsCommonInstalled()) == CommonAction::Ready) return true;
  if (current != nullptr) RunCommon(DecideCommon(current, CommonCheck::FreshList, IsCommonInstalled()));
  return false;
}

bool CourseList::CheckCommonForNode() {
  const net::LessonListResponse* current = response_ ? &*response_ : nullptr;
  const CommonAction action = DecideCommon(current, CommonCheck::LiteracyNode, IsCommonInstalled());
  if (action == CommonAction::Ready) return true;
  RunCommon(action);
  return false;
}

void CourseList::RunCommon(CommonAction action) {
  switch (action) {
    case CommonAction::ToastNoCommon:
      Public::ShowToast(QString::fromUtf8(kNoCommonText));
      break;
    case CommonAction::ToastNoSource:
      Public::ShowToast(QString::fromUtf8(kNoCommonSourceText));
      break;
    case CommonAction::Download:
      // Relies on DecideCommon choosing Download only when response_ holds a common entry, as both
      // are dereferenced here.
      DownloadCommon(*CommonEntry(&*response_));
      break;
    case CommonAction::Ready:
    case CommonAction::Nothing:
      break;
  }
}

void CourseList::ShowCommonWait(const QString& text, bool cancellable) {
  waitShown_ = true;
  Public::Action cancel;
  if (cancellable) {
    std::weak_ptr<bool> alive = alive_;
    cancel = [this, alive] {
      // The shell has taken the box down already.
      auto live = alive.lock();
      if (!live || !*live) return;
      waitShown_ = false;
      CancelCommon();
    };
  }
  Public::ShowWait(text, std::move(cancel));
}

void CourseList::HideCommonWait() {
  if (!waitShown_) return;
  waitShown_ = false;
  Public::HideWait();
}

void CourseList::CancelCommon() {
  common_.Cancel();
  HideCommonWait();
}

void CourseList::DownloadCommon(Lesson common) {
  // A check that comes while the common package is on its way waits for that one.
  if (IsCommonBusy()) return;
  std::weak_ptr<bool> alive = alive_;
  auto live = [alive] {
    auto a = alive.lock();
    return a && *a;
  };
  PackageInstall::Events events;
  events.progress = [this](float value) {
    ShowCommonWait(QString::fromUtf8(kCommonProgressText).arg(qRound(value * 100.0f)), true);
  };
  events.downloadFailed = [this, live, common](const QString& error) {
    HideCommonWait();
    Public::ShowWindow(QString::fromUtf8(kCommonDownloadFailedTitle), error, [this, live, common](bool ok) {
      if (ok && live()) DownloadCommon(common);
    });
  };
  events.fileMissing = [this] {
    HideCommonWait();
    Public::ShowWindow(QString::fromUtf8(kCommonInstallFailedTitle),
                       QString::fromUtf8(packages::LessonDownloader::kNoFile), [](bool) {});
  };
  // The unpacking cannot be stopped halfway, so the box offers no cancel now.
  events.installing = [this] { ShowCommonWait(QString::fromUtf8(kCommonInstallText), false); };
  events.installed = [this, live, common](const QString& error) {
    HideCommonWait();
    if (!error.isEmpty()) {
      Public::ShowWindow(QString::fromUtf8(kCommonInstallFailedTitle), error, [](bool) {});
      return;
    }
    if (!live()) return;
    if (response_ && response_->info && !response_->info->commonList.empty()) {
      response_->info->commonList.front().isUpdate = 0;
    }
    RefreshCache();
  };
  ShowCommonWait(QString::fromUtf8(kCommonWaitText), true);
  const auto started = common_.Begin(owner_, Public::Instance(), common.resUrl, QString::fromLatin1(kCommonId),
                                     std::move(events), common);
  if (started == PackageInstall::Start::Busy) HideCommonWait();
}

}  // namespace maps
