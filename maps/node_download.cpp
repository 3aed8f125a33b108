/*
 * Turns a tap into an installing toast, a cancel or a new download, depending on what the node's
 * install is doing. The install's events are then translated into widget steps and toasts.
 * Installed ends the sequence, running the node's own follow-up only on success.
 */
#include "maps/node_download.h"

#include "shell/public.h"

namespace maps {

using com::vantrel::pelmora::Public;

namespace {
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
void Run(const std::function<void()>& step) {
  if (step) step();
}
}  // namespace

void NodeDownload::Tap(engine::Component* node, const Lesson& lesson, const QString& id, Widget widget,
                       std::function<void()> installed) {
  // Tested before the download, since a running install is not cancelled by a tap.
  if (install_.IsInstalling()) {
    Public::ShowToast(Text(kInstallingText));
    return;
  }
  if (install_.IsDownloading()) {
    Cancel();
    return;
  }
  // Stored in the member because the handlers below, and Cancel, use it after Tap has returned.
  widget_ = std::move(widget);
  PackageInstall::Events events;
  events.started = [this] { Run(widget_.start); };
  events.progress = [this](float value) {
    if (widget_.progress) widget_.progress(value);
  };
  events.downloadFailed = [this](const QString& error) {
    Run(widget_.hide);
    Public::ShowToast(error);
  };
  events.fileMissing = [] { Public::ShowToast(Text(kFileMissingText)); };
  events.installing = [this] { Run(widget_.installing); };
  events.installed = [this, installed = std::move(installed)](const QString& error) { Installed(error, installed); };
  // Busy is still possible: the store may be installing the same id for someone else.
  if (install_.Begin(node, Public::Instance(), lesson.resUrl, id, std::move(events), lesson) ==
      PackageInstall::Start::Busy)
    Public::ShowToast(Text(kInstallingText));
}

bool NodeDownload::Cancel() {
  if (!install_.Cancel()) return false;
  Run(widget_.hide);
  Public::ShowToast(Text(cancelText_));
  return true;
}

void NodeDownload::Installed(const QString& error, const std::function<void()>& installed) {
  Run(widget_.hide);
  if (!error.isEmpty()) {
    Public::ShowToast(error);
    return;
  }
  Run(installed);
}

}  // namespace maps
