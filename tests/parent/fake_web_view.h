#pragma once
// A scripted page view in place of the browser, for tests that need no real page.
#include <QStringList>
#include <QUrl>

#include <vector>

#include "platform/webview.h"

namespace parent::test {

// A page view that tells the test what it was asked, as lines of `log` ("load URL", "back",
// "stop", "clear cache", "clear cookies", "script TEXT", "shown", "hidden", "gone"). A test makes
// the page send a message with Send().
class FakeWebView : public platform::WebView {
 public:
  explicit FakeWebView(QStringList* log) : log_(log) {}
  ~FakeWebView() override { *log_ << QStringLiteral("gone"); }
  void Load(const QUrl& url) override {
    *log_ << QStringLiteral("load ") + url.toString(QUrl::FullyEncoded);
    loads.push_back(url);
    history.push_back(url);
  }
  QUrl Url() const override { return history.empty() ? QUrl() : history.back(); }
  bool CanGoBack() const override { return history.size() > 1; }
  void GoBack() override {
    *log_ << QStringLiteral("back");
    if (history.size() > 1) history.pop_back();
  }
  void Stop() override { *log_ << QStringLiteral("stop"); }
  void RunJavaScript(const QString& script) override { *log_ << QStringLiteral("script ") + script; }
  void ClearCache() override { *log_ << QStringLiteral("clear cache"); }
  void ClearCookies() override { *log_ << QStringLiteral("clear cookies"); }
  void SetFrame(const QRectF& r) override { frame = r; }
  void SetVisible(bool v) override {
    if (v != visible) *log_ << (v ? QStringLiteral("shown") : QStringLiteral("hidden"));
    visible = v;
  }
  bool IsVisible() const override { return visible; }

  // The page that shows now sends `address`.
  void Send(const QString& address) { emit Message(QUrl(address), Url()); }
  void SendFrom(const QString& address, const QString& from) { emit Message(QUrl(address), QUrl(from)); }
  // The page follows a link of its own.
  void Follow(const QString& address) { history.push_back(QUrl(address)); }

  std::vector<QUrl> loads;
  std::vector<QUrl> history;
  QRectF frame;
  bool visible = false;

 private:
  QStringList* log_;
};

}  // namespace parent::test
