#pragma once
// The download-and-install sequence as a lesson node of either map runs it on a tap: the toasts,
// the steps of the node's progress widget, a second tap cancelling. Each node gives its widget's
// steps, its cancel text and what it does once the store has the package.
#include <QString>
#include <functional>

#include "maps/course_rules.h"
#include "maps/package_install.h"

namespace maps {

class NodeDownload {
 public:
  static constexpr char kDownloadText[] = "下载...";
  static constexpr char kInstallText[] = "安装课程...";
  static constexpr char kInstallingText[] = "正在安装课程...";
  static constexpr char kFileMissingText[] = "安装失败，文件不存在！";

  // The node's progress widget, in the steps the sequence drives it through.
  struct Widget {
    std::function<void()> start;  // shown at 0, with kDownloadText
    std::function<void(float)> progress;
    std::function<void()> installing;  // shown, with kInstallText
    std::function<void()> hide;
  };

  explicit NodeDownload(const char* cancelText) : cancelText_(cancelText) {}

  // While an install runs, says so; while a download runs, cancels it; otherwise downloads
  // `lesson` as `id` on `node` and installs it on the shell, so that the install completes while
  // the map is gone for a lesson. `installed` follows a successful install.
  void Tap(engine::Component* node, const Lesson& lesson, const QString& id, Widget widget,
           std::function<void()> installed);
  // Stops a running download, hides the widget and shows the cancel text; false when none ran.
  bool Cancel();

  bool IsDownloading() const { return install_.IsDownloading(); }
  bool IsInstalling() const { return install_.IsInstalling(); }
  void ForgetInstall() { install_.ForgetInstall(); }

 private:
  void Installed(const QString& error, const std::function<void()>& installed);

  const char* cancelText_;
  Widget widget_;
  PackageInstall install_;
};

}  // namespace maps
