/*
 * Holds the built-in HTML pages in a table keyed by path and hands out a copy of the one asked
 * for. Page() wraps each title and body in the shared style and script; pages with buttons also
 * get an answer line and a field list, which that script fills. The test page goes without them
 * and brings its own answer line and a script that plays the messages listed in the query. The
 * whole table is built on the first lookup.
 */
#include "tools/devserver/dev_pages.h"

#include <map>

namespace devserver {

namespace {

// The shared part of every page: the message buttons and the answer box. The account fields the
// app appends are shown too (their values masked), so a tester can see what the page was given.
constexpr char kScript[] = R"JS(
function send(address) { location.href = address; }
function iosSetCourseInfo(text) {
  var box = document.getElementById('answer');
  if (box) box.textContent = '收到：' + text;
  setTimeout(function () { send('q4escheme://report?got=' + encodeURIComponent(text)); }, 50);
}
function showFields() {
  var out = [];
  new URLSearchParams(location.search).forEach(function (v, k) {
    out.push(k + ' = ' + (k === 'uid' || k === 'token' ? (v ? '***' : '（空）') : v));
  });
  var box = document.getElementById('fields');
  if (box) box.textContent = out.join('\n');
}
window.addEventListener('load', showFields);
)JS";

constexpr char kStyle[] = R"CSS(
body { font-family: "WenQuanYi Micro Hei", "Noto Sans CJK SC", sans-serif; margin: 0; background: #fff8eb; color: #4a3b2c; }
header { background: #ff9f43; color: white; padding: 24px 32px; font-size: 40px; }
main { padding: 24px 32px; font-size: 28px; }
button { font: inherit; font-size: 30px; margin: 10px 12px 10px 0; padding: 14px 28px; border: 0; border-radius: 16px; background: #4aa3df; color: white; }
button.back { background: #7f8c8d; }
pre { background: white; padding: 12px; border-radius: 8px; font-size: 22px; white-space: pre-wrap; }
a { color: #2574a9; }
)CSS";

// Title and body go into the markup unescaped, so callers pass ready HTML; the bodies use this for
// their links and the test script. The shared script defines send(), which the test script calls,
// so it is included even when there are no buttons.
std::string Page(const std::string& title, const std::string& body, bool buttons) {
  std::string html = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                     "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
                     title + "</title><style>" + kStyle + "</style><script>" + kScript +
                     "</script></head><body><header>" + title + "</header><main>";
  // The buttons come first, at the same place on every page.
  if (buttons)
    html += R"HTML(<div>
<button class="back" onclick="send('back://page')">返回</button>
<button onclick="send('q4escheme://openwx')">打开微信</button>
<button onclick="send('q4escheme://tel?phone=4008001234')">拨打客服电话</button>
<button onclick="send('q4escheme://getPosition')">告诉我在哪里</button>
<button onclick="send('q4escheme://logout')">退出登录</button>
</div>)HTML";
  html += body;
  // The ids must match those the shared script looks up. It skips an element that is absent, so a
  // page without them still loads.
  if (buttons) html += R"HTML(<p id="answer"></p><p>页面收到的参数：</p><pre id="fields"></pre>)HTML";
  html += "</main></body></html>";
  return html;
}

constexpr char kTestScript[] = R"JS(
<script>
window.addEventListener('load', function () {
  var q = new URLSearchParams(location.search);
  var list = (q.get('send') || '').split(',').filter(function (s) { return s.length > 0; });
  var go = q.get('go');
  var i = 0;
  function next() {
    if (i < list.length) {
      var m = list[i++];
      var colon = m.indexOf(':');
      var scheme = colon < 0 ? 'q4escheme' : m.substring(0, colon);
      var path = colon < 0 ? m : m.substring(colon + 1);
      if (path === 'tel') path = 'tel?phone=4008001234';
      send(scheme + '://' + path);
      setTimeout(next, 150);
    } else if (go) {
      location.href = go;
    }
  }
  setTimeout(next, 100);
});
</script>)JS";

// The static local is initialised once, even if several threads make the first request together,
// and is const afterwards, so readers need no lock.
const std::map<std::string, std::string>& Pages() {
  static const std::map<std::string, std::string> pages = {
      {"sales/index.html",
       Page("精彩活动",
            "<p>小朋友们的学习活动都在这里。</p><p><a href=\"/sales/detail.html\">查看活动详情</a></p>", true)},
      {"sales/detail.html", Page("活动详情", "<p>每天学习十分钟，坚持七天有奖励。</p>", true)},
      {"cs/index.html", Page("客服中心", "<p>有问题请联系我们，客服工作时间为每天九点到二十一点。</p>", true)},
      {"cs/report.html", Page("投诉与举报", "<p>请告诉我们您遇到的问题，我们会尽快处理。</p>", true)},
      {"com/destroy.html", Page("注销账号", "<p>注销后，孩子的学习记录将无法找回。</p>", true)},
      {"ua-sz.html", Page("用户协议", "<p>欢迎使用本应用。请您仔细阅读以下条款。</p>", true)},
      {"privacy.html", Page("隐私政策", "<p>我们只收集提供服务所必需的信息。</p>", true)},
      {"UserAgreement.html", Page("用户服务协议", "<p>本协议是您与我们之间关于使用本应用的约定。</p>", true)},
      {"test/messages.html", Page("消息测试页", std::string("<p id=\"answer\">等待中</p>") + kTestScript, false)},
  };
  return pages;
}

}  // namespace

// Keys match exactly, so "sales" does not find "sales/index.html".
std::optional<std::string> DevPage(const std::string& path) {
  const auto& pages = Pages();
  const auto it = pages.find(path);
  if (it == pages.end()) return std::nullopt;
  return it->second;
}

}  // namespace devserver
