/*
 * Runs an HTTP server that plays the app's back end on a developer's machine. Each POST is
 * recorded, may be answered by a fault set for its path, and otherwise goes through a table of
 * handlers that work on the store and return JSON. Each GET that no control route takes is
 * recorded and checked for faults the same way, then answered from the content folder or, failing
 * that, by a built-in page. Control routes, open to loopback peers, read the records and set
 * faults and settings. Start() opens the store, installs the routes and listens on a thread of its
 * own; Stop() wakes waiting replies and joins it.
 */
#include "tools/devserver/dev_server.h"

#include "tools/devserver/dev_pages.h"
#include "tools/devserver/dev_store.h"
#include "tools/devserver/form_body.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

namespace devserver {

namespace fs = std::filesystem;

namespace {

// Start() uses this to keep control requests out of the log. The control routes spell the same
// prefix out, so both must change together.
constexpr char kControlPrefix[] = "/__control/";
constexpr char kJsonType[] = "application/json; charset=utf-8";
// In milliseconds, like NowMs(): 5 * 60 * 1000 = 300000.
constexpr std::int64_t kSmsCodeLifetimeMs = 5 * 60 * 1000;
constexpr int kDefaultStallSeconds = 8;
constexpr int kDefaultDripMs = 1000;
constexpr std::size_t kEndlessChunk = 64 * 1024;
// A one-key or number-check token the development server accepts: this prefix and the phone
// number that the operator vouches for. Real operator tokens cannot be checked here.
constexpr char kDevOperatorTokenPrefix[] = "devkey:";

constexpr char kSignedOutText[] = "账号已在其他设备登录";
constexpr char kBadCodeText[] = "验证码错误";
constexpr char kBadPhoneText[] = "手机号格式不正确";
constexpr char kBadDataText[] = "数据格式错误";
constexpr char kBadParamText[] = "参数错误";

// Wall-clock milliseconds since the epoch, because the values are stored and sent to the app as
// times; a steady clock would mean nothing outside this process.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Recorded bodies and uploaded fields can hold bytes that are not valid UTF-8. By default dump()
// throws on them; the replace handler writes a replacement character instead, so the reply still
// goes out.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The base of the API's replies. The handlers use result 1 for success, 0 for a refusal with its
// reason in the description, and -1 when the caller is not signed in.
Json Reply(int result, const std::string& description = std::string()) {
  Json j = Json::object();
  j["result"] = result;
  j["description"] = description;
  j["systemTime"] = NowMs();
  return j;
}

// A decimal 64-bit integer and nothing else; anything beyond the range is no number.
std::optional<std::int64_t> ParseInt(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no plus sign. "-5" gives -5 and "007" gives 7, while ""
  // fails with an error and "12a" is refused because reading stops before the end.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Six to twenty ASCII digits, so a plus sign, blanks or dashes make a number invalid.
bool IsPhone(const std::string& phone) {
  return phone.size() >= 6 && phone.size() <= 20 &&
         std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The last form is how an IPv4 loopback peer appears on an IPv6 socket that also accepts IPv4.
bool IsLoopback(const std::string& addr) {
  return addr == "127.0.0.1" || addr == "::1" || addr == "::ffff:127.0.0.1";
}

// Built as text so that leading zeros survive: the digits 0, 0, 4, 2 give "0042", not 42. Each
// thread has its own device, as requests are handled on several threads.
std::string RandomDigits(int n) {
  static thread_local std::random_device device;
  std::string code;
  for (int i = 0; i < n; ++i) code += static_cast<char>('0' + device() % 10);
  return code;
}

// The value of an integer column of an uploaded row, sent as a JSON integer or a decimal text.
std::optional<std::int64_t> IntValue(const Json& row, const char* key) {
  auto it = row.find(key);
  // A missing or null column counts as 0, while a value that cannot be read gives nullopt; callers
  // refuse the upload on the second, not the first.
  if (it == row.end() || it->is_null()) return 0;
  // This must come before the next test, which is also true for unsigned numbers: a value above
  // INT64_MAX would turn negative in the conversion.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_string()) return ParseInt(it->get<std::string>());
  // Fractions, booleans, arrays and objects end here; even 2.0 is refused.
  return std::nullopt;
}

// The same for a column that the app's reply records read as 32-bit: a value beyond that range,
// once stored, would turn every later sign-in reply of the account into one the app rejects.
std::optional<std::int64_t> Int32Value(const Json& row, const char* key) {
  const auto v = IntValue(row, key);
  // For example, 2147483647 passes and 2147483648 gives nullopt.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return v;
}

// The number 17 becomes "17". A missing or null column gives empty text, not nullopt, so callers
// that need an id must also test for empty.
std::optional<std::string> TextValue(const Json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return std::string();
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  return std::nullopt;
}

// One path's fault. The description is used by mode "failed", the body by mode "body",
// stallSeconds by "stall" and intervalMs by "drip"; delayMs applies to every mode.
struct Fault {
  std::string mode;
  std::string description;
  std::string body;
  int stallSeconds = kDefaultStallSeconds;
  // Held before the fault's answer, so that a reply made now arrives after later ones.
  int delayMs = 0;
  int intervalMs = kDefaultDripMs;
};

// One API call: its decoded fields, with a few typed readers.
struct Call {
  // A reference to the server's request, so a Call must not outlive the handling of that request.
  const httplib::Request& req;
  FieldList fields;
  // Returns the first value when a key is repeated. A missing key and an empty value both give
  // empty text; use Has() where the difference matters.
  std::string Field(const std::string& key) const {
    for (const auto& [k, v] : fields)
      if (k == key) return v;
    return std::string();
  }
  bool Has(const std::string& key) const {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; });
  }
};

}  // namespace

// The server's state, shared by its worker threads. storeMutex guards the store and is held for
// the whole of an API handler. stateMutex guards nextSeq, records, faults and stopping. No code
// here holds both at once, and new code should keep it so or fix an order for them. The api table
// and the port are set before the listening thread starts and are only read after that, so they
// need no lock. The store is null until Start() has opened it.
struct DevServer::Impl {
  Options options;
  std::unique_ptr<DevStore> store;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  std::mutex storeMutex;
  mutable std::mutex stateMutex;
  // Paired with stateMutex and the stopping flag. Waits for delays, stalls and drips use it so
  // that Stop() can cut them short.
  std::condition_variable stopSignal;
  bool stopping = false;
  std::int64_t nextSeq = 1;
  std::vector<RecordedRequest> records;
  std::map<std::string, Fault> faults;

  using Handler = Json (Impl::*)(const Call&);
  // Keys have no leading "/", unlike the keys of faults, which match req.path as it is.
  std::map<std::string, Handler> api;

  explicit Impl(Options o) : options(std::move(o)) {}

  // Called from several worker threads, possibly at once, so a log callback must cope with that.
  // API handlers call it while storeMutex is held, so a callback that sends an API request here
  // and waits for the answer would block.
  void Log(const std::string& line) const {
    if (options.log) {
      options.log(line);
    } else {
      std::cerr << line << std::endl;
    }
  }

  // ---- recording and faults ----

  void Record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.body = req.body;
    // The form is parsed, and the rest of the record built, before the lock is taken, so a large
    // body does not hold up other requests.
    if (req.method == "POST") r.fields = ParseFormBody(req.body);
    for (const auto& [k, v] : req.headers) {
      // The HTTP library adds these entries to the headers itself; the client did not send them.
      if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
      r.headers.emplace_back(k, v);
    }
    std::lock_guard lock(stateMutex);
    // The number is taken under the same lock as the append, so the list stays in ascending order
    // of seq even when requests arrive together.
    r.seq = nextSeq++;
    records.push_back(std::move(r));
  }

  // Answers the request the way its path's fault mode says. True when the answer is complete.
  bool ApplyFault(const std::string& path, httplib::Response& res) {
    // Works on a copy, so that the lock is not held while the answer is prepared and a fault
    // changed or cleared meanwhile does not disturb a request already in progress.
    std::optional<Fault> fault;
    {
      std::lock_guard lock(stateMutex);
      auto it = faults.find(path);
      if (it != faults.end()) fault = it->second;
    }
    if (!fault) return false;
    if (fault->delayMs > 0) {
      std::unique_lock lock(stateMutex);
      // The wait releases stateMutex, so other requests go on during the delay. Stopping ends it
      // early, and the mode below is still applied.
      stopSignal.wait_for(lock, std::chrono::milliseconds(fault->delayMs), [&] { return stopping; });
    }
    const std::string& mode = fault->mode;
    if (mode == "http503") {
      res.status = 503;
      res.set_content("Service Unavailable", "text/plain");
    } else if (mode == "stall") {
      std::unique_lock lock(stateMutex);
      const bool stopped = stopSignal.wait_for(lock, std::chrono::seconds(fault->stallSeconds), [&] { return stopping; });
      // A stall that runs its full time returns false, so the caller then handles the request
      // normally: the right answer, only late. The 503 is for a stall cut short by Stop().
      if (!stopped) return false;
      res.status = 503;
    } else if (mode == "html") {
      res.set_content("<html>", "text/html");
    } else if (mode == "null") {
      res.set_content("null", kJsonType);
    } else if (mode == "emptyArray") {
      res.set_content("[]", kJsonType);
    } else if (mode == "emptyBody") {
      res.set_content("", kJsonType);
    } else if (mode == "signedOut") {
      res.set_content(Dump(Reply(-1, kSignedOutText)), kJsonType);
    } else if (mode == "failed") {
      res.set_content(Dump(Reply(0, fault->description)), kJsonType);
    } else if (mode == "body") {
      res.set_content(fault->body, kJsonType);
    } else if (mode == "endless") {
      // The library calls the provider again and again until done() is called or it returns false.
      // Data flows without a pause, so the stop flag is checked before each chunk; without that,
      // Stop() would wait for this reply as long as the client kept reading. A failed write
      // returns false and ends the transfer.
      res.set_chunked_content_provider("application/zip", [this](size_t, httplib::DataSink& sink) {
        if (Stopping()) {
          sink.done();
          return true;
        }
        static const std::string chunk(kEndlessChunk, 'z');
        return sink.write(chunk.data(), chunk.size());
      });
    } else if (mode == "drip") {
      const auto interval = std::chrono::milliseconds(fault->intervalMs);
      // Sends one byte per interval: at the default 1000 ms, a client gets 60 bytes in a minute.
      res.set_chunked_content_provider("application/zip", [this, interval](size_t, httplib::DataSink& sink) {
        std::unique_lock lock(stateMutex);
        if (stopSignal.wait_for(lock, interval, [&] { return stopping; })) {
          // Released before the sink is used, since a write can block on a slow client and would
          // otherwise hold up each request that needs stateMutex.
          lock.unlock();
          sink.done();
          return true;
        }
        lock.unlock();
        return sink.write("d", 1);
      });
    } else {
      // Reached by a mode that has no branch above; the request is then answered normally. A new
      // mode needs both a branch here and an entry in kModes.
      return false;
    }
    return true;
  }

  // Takes stateMutex itself, so it must not be called with that lock held.
  bool Stopping() const {
    std::lock_guard lock(stateMutex);
    return stopping;
  }

  // ---- control endpoint ----

  static Json RecordJson(const RecordedRequest& r) {
    Json fields = Json::array();
    // Pairs are written as two-element arrays, not as object members, so repeated names and their
    // order are kept.
    for (const auto& [k, v] : r.fields) fields.push_back(Json::array({k, v}));
    Json headers = Json::array();
    for (const auto& [k, v] : r.headers) headers.push_back(Json::array({k, v}));
    Json j = Json::object();
    j["seq"] = r.seq;
    j["method"] = r.method;
    j["path"] = r.path;
    j["fields"] = std::move(fields);
    j["body"] = r.body;
    j["headers"] = std::move(headers);
    return j;
  }

  // Must run before InstallApi(). Routes are tried in the order they were added, and the catch-all
  // POST and GET patterns there would otherwise take control requests, record them and answer them
  // as app traffic.
  void InstallControl() {
    // Returns true when the request may go on; otherwise it has already filled in the 403, and the
    // route must return without touching the response. It captures nothing, so each route keeps
    // its own copy.
    auto guard = [](const httplib::Request& req, httplib::Response& res) {
      if (IsLoopback(req.remote_addr)) return true;
      res.status = 403;
      res.set_content("the control endpoint answers loopback peers only", "text/plain");
      return false;
    };
    server.Get("/__control/records", [this, guard](const httplib::Request& req, httplib::Response& res) {
      if (!guard(req, res)) return;
      // Empty when the query has no "path", which lists everything. A filter works with or without
      // the leading "/": "user/getSubject" and "/user/getSubject" select the same records.
      const std::string only = req.get_param_value("path");
      Json list = Json::array();
      std::lock_guard lock(stateMutex);
      for (const auto& r : records)
        if (only.empty() || r.path == only || r.path == "/" + only) list.push_back(RecordJson(r));
      res.set_content(Dump(list), kJsonType);
    });
    server.Delete("/__control/records", [this, guard](const httplib::Request& req, httplib::Response& res) {
      if (!guard(req, res)) return;
      std::lock_guard lock(stateMutex);
      // Numbering carries on after this: nextSeq is not reset, so a client can tell new records
      // from those it read before.
      records.clear();
      res.set_content("{}", kJsonType);
    });
    server.Post("/__control/faults", [this, guard](const httplib::Request& req, httplib::Response& res) {
      if (!guard(req, res)) return;
      // With exceptions turned off, malformed text gives a discarded value, which fails the
      // is_object() test below and becomes a 400.
      const Json j = Json::parse(req.body, nullptr, false);
      static const std::vector<std::string> kModes = {"none",      "http503", "stall", "html",    "null", "emptyArray",
                                                      "emptyBody", "signedOut", "failed", "body", "endless", "drip"};
      // The order of the tests matters: on a const JSON object, operator[] must not be used with a
      // key that is absent, so contains() comes before each lookup.
      if (!j.is_object() || !j.contains("path") || !j["path"].is_string() || !j.contains("mode") ||
          !j["mode"].is_string() ||
          std::find(kModes.begin(), kModes.end(), j["mode"].get<std::string>()) == kModes.end()) {
        res.status = 400;
        res.set_content("expected {\"path\": text, \"mode\": one of none, http503, stall, html, null, "
                        "emptyArray, emptyBody, signedOut, failed, body, endless, drip}",
                        "text/plain");
        return;
      }
      std::string path = j["path"].get<std::string>();
      // Brought to the form of req.path, which ApplyFault() looks up: "user/getSubject" becomes
      // "/user/getSubject".
      if (!path.empty() && path[0] != '/') path = "/" + path;
      Fault fault;
      fault.mode = j["mode"].get<std::string>();
      if (j.contains("description") && j["description"].is_string()) fault.description = j["description"];
      if (j.contains("body") && j["body"].is_string()) fault.body = j["body"];
      // Out-of-range times are pulled to the nearest limit, not refused: 900 seconds becomes 600.
      // A value that is missing or not an integer keeps the default.
      if (j.contains("stallSeconds") && j["stallSeconds"].is_number_integer())
        fault.stallSeconds = std::clamp(j["stallSeconds"].get<int>(), 0, 600);
      if (j.contains("delayMs") && j["delayMs"].is_number_integer())
        fault.delayMs = std::clamp(j["delayMs"].get<int>(), 0, 60000);
      if (j.contains("intervalMs") && j["intervalMs"].is_number_integer())
        fault.intervalMs = std::clamp(j["intervalMs"].get<int>(), 1, 600000);
      std::lock_guard lock(stateMutex);
      // Mode "none" removes the entry, and does nothing if the path had no fault. Any other mode
      // replaces the whole fault, so options of the earlier one do not carry over.
      if (fault.mode == "none") {
        faults.erase(path);
      } else {
        faults[path] = fault;
      }
      res.set_content("{}", kJsonType);
    });
    server.Delete("/__control/faults", [this, guard](const httplib::Request& req, httplib::Response& res) {
      if (!guard(req, res)) return;
      std::lock_guard lock(stateMutex);
      faults.clear();
      res.set_content("{}", kJsonType);
    });
    server.Post("/__control/settings", [this, guard](const httplib::Request& req, httplib::Response& res) {
      if (!guard(req, res)) return;
      const Json j = Json::parse(req.body, nullptr, false);
      if (!j.is_object()) {
        res.status = 400;
        res.set_content("expected a JSON object of settings", "text/plain");
        return;
      }
      if (const std::string why = SettingsError(j); !why.empty()) {
        res.status = 400;
        res.set_content(why, "text/plain");
        return;
      }
      std::lock_guard lock(storeMutex);
      // Takes storeMutex, not stateMutex, because settings live in the store that API handlers
      // read; no handler sees half of a request's settings applied.
      for (const auto& [key, value] : j.items()) store->PutSetting(key, value);
      res.set_content("{}", kJsonType);
    });
  }

  // The settings whose shape the answers depend on are checked before any is stored, so a
  // mistyped request changes nothing.
  static std::string SettingsError(const Json& settings) {
    // Other settings are stored in whatever shape they arrive, and the handlers that read them
    // deal with that. An empty array passes here, since all_of is true for no elements. The length
    // is counted in bytes.
    if (auto it = settings.find("defaultSubjects"); it != settings.end()) {
      const bool codes = it->is_array() && std::all_of(it->begin(), it->end(), [](const Json& code) {
        return code.is_string() && code.get_ref<const std::string&>().size() == 2;
      });
      if (!codes) return "defaultSubjects: expected an array of two-letter subject codes, such as [\"PY\", \"RZ\"]";
    }
    return {};
  }

  // ---- files ----

  void ServeFile(const httplib::Request& req, httplib::Response& res) {
    // Drops the leading "/", so a request for "/" itself leaves an empty name and is answered with
    // 400.
    const std::string rel = req.path.substr(1);
    const fs::path relPath(rel);
    // The name must be a plain relative path. A leading "/" is refused because joining an absolute
    // path to the root would discard the root. Any "." or ".." part is refused too, so
    // "a/../b.html" gets 400 even though it would stay inside the folder.
    const bool unsafe = rel.empty() || rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos ||
                        rel[0] == '/' || std::any_of(relPath.begin(), relPath.end(), [](const fs::path& part) {
                          return part == ".." || part == ".";
                        });
    if (unsafe || options.contentDir.empty()) {
      res.status = unsafe ? 400 : 404;
      return;
    }
    std::error_code ec;
    // Resolved on each request, so a content folder created after the server started is picked up
    // without a restart.
    const fs::path root = fs::canonical(options.contentDir, ec);
    if (ec) {
      res.status = 404;
      return;
    }
    const fs::path file = fs::canonical(root / rel, ec);
    // A link inside the folder must not lead out of it.
    const auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // The paths are compared part by part, not as text. With the root /srv/content, a link that
    // resolves to /srv/content2/a.png stops at the second part, so rootEnd is not the end and the
    // answer is 404. ec is tested first because a file that does not exist leaves an empty path.
    if (ec || rootEnd != root.end() || !fs::is_regular_file(file)) {
      res.status = 404;
      return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The status is not set here, so the GET route sees something other than 404 and leaves the
    // built-in pages aside.
    res.set_content(bytes.str(), ContentType(file));
  }

  static std::string ContentType(const fs::path& file) {
    static const std::map<std::string, std::string> kTypes = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".json", kJsonType}, {".txt", "text/plain; charset=utf-8"}, {".png", "image/png"},
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".svg", "image/svg+xml"},
        {".zip", "application/zip"}, {".mp3", "audio/mpeg"}, {".mp4", "video/mp4"}};
    std::string ext = file.extension().string();
    // "A.PNG" is looked up as ".png". The character is taken as unsigned because tolower() is
    // undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    auto it = kTypes.find(ext);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
  }

  // ---- API ----

  void InstallApi() {
    // Each path maps to a member function that runs with storeMutex held and returns the whole
    // reply. A handler must therefore not lock that mutex again, and the others wait while it
    // runs.
    api = {
        {"user/anon/getVerificationCode", &Impl::SendCode},
        {"user/vcode/loginOrRegister", &Impl::LoginByCode},
        {"user/anon/check/loginOrRegister", &Impl::LoginByOperator},
        {"user/vcode/bindPhone", &Impl::BindPhone},
        {"user/anon/thirdPathLogin", &Impl::ThirdPathLogin},
        {"user/anon/getVisiterUserInfo", &Impl::VisitorLogin},
        {"user/updateUserInfo", &Impl::UpdateUserInfo},
        {"user/getSubject", &Impl::Subjects},
        {"common/anon/puxApp/checkAppUpdate", &Impl::CheckAppUpdate},
        {"common/anon/puxApp/getApplePayStatus", &Impl::ApplePayStatus},
        {"common/anon/vtiger/getCustomerWx", &Impl::Contacts},
        {"das/coin/getUserTotalCoin", &Impl::CoinTotal},
        {"das/getClassProgress", &Impl::ClassProgress},
        {"das/updateClassProgress", &Impl::UpdateClassProgress},
        {"das/uploadClassStudyLog", &Impl::UploadStudyLog},
        {"pux_wheat/wheatAction_uploadMarketWheat.do", &Impl::UploadCoins},
        {"clazz/getClassList", &Impl::ClassList},
        {"common/popup/getPopupWindow", &Impl::Popup},
    };
    server.Post(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      // Comes after recording and before the lookup, so faulted requests appear in the records and
      // a fault also works on a path that has no handler.
      if (ApplyFault(req.path, res)) return;
      auto it = api.find(req.path.substr(1));
      if (it == api.end()) {
        res.status = 404;
        res.set_content(Dump(Reply(0, "unknown request path")), kJsonType);
        return;
      }
      Call call{req, ParseFormBody(req.body)};
      Json reply;
      try {
        // Held while the handler runs, which lets a handler read, decide and write as one step;
        // two first sign-ins with the same phone cannot both find no account. The lock ends with
        // the block, before the reply is turned into text.
        std::lock_guard lock(storeMutex);
        reply = (this->*(it->second))(call);
      } catch (const std::exception& e) {
        Log("devserver: " + req.path + " failed: " + e.what());
        // An exception from a handler or the store ends here, so one bad call costs a 500 with a
        // JSON body and the server goes on.
        res.status = 500;
        res.set_content(Dump(Reply(0, "server error")), kJsonType);
        return;
      }
      res.set_content(Dump(reply), kJsonType);
    });
    server.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      if (ApplyFault(req.path, res)) return;
      ServeFile(req, res);
      // A page of the content folder stands in for the built-in one of the same path.
      if (res.status != 404) return;
      if (const auto page = DevPage(req.path.substr(1))) {
        // Replaces the 404 left by ServeFile(); without it the page would go out as an error.
        res.status = 200;
        res.set_content(*page, "text/html; charset=utf-8");
      }
    });
  }

  // The signed-in user of a call: "uid" and "token" must name a user and that user's current token.
  std::optional<User> Authed(const Call& call) {
    const auto uid = ParseInt(call.Field("uid"));
    // The range is checked before the cast: 4294967297 would otherwise become 1 and stand for
    // another user. Callers may rely on the uid being above 0, as OwnRow() does.
    if (!uid || *uid <= 0 || *uid > INT32_MAX) return std::nullopt;
    if (!store->TokenMatches(static_cast<std::int32_t>(*uid), call.Field("token"))) return std::nullopt;
    return store->UserById(static_cast<std::int32_t>(*uid));
  }

  Json UserInfo(const User& u, const Call& call) {
    Json j = Json::object();
    // 1 asks the app for the missing profile: the alias is empty and the account is not a
    // visitor's. needBindPhone below follows the same pattern with the phone.
    j["needComplementInfo"] = u.alias.empty() && !u.visitor ? 1 : 0;
    j["age"] = u.age;
    j["birthday"] = u.birthday;
    j["headThumb"] = "";
    j["idCard"] = "";
    j["openId"] = u.openId;
    j["isOnline"] = 1;
    j["uid"] = u.uid;
    j["password"] = "";
    for (const char* key : {"obj1", "obj2", "obj3", "obj4", "obj5", "obj6", "obj7"}) j[key] = "";
    j["email"] = "";
    j["alias"] = u.alias;
    j["id"] = u.uid;
    // Echoed from the current call, not read from the account.
    j["channelId"] = call.Field("channels");
    j["deviceType"] = call.Field("deviceTypes");
    j["kernel"] = 0;
    j["sex"] = u.sex;
    j["updateTime"] = u.updateTime;
    j["createTime"] = u.createTime;
    j["phone"] = u.phone;
    j["thirdPath"] = u.thirdPath;
    j["name"] = "";
    j["realName"] = "";
    j["verificationCode"] = "";
    j["token"] = u.token;
    j["category"] = 0;
    j["isIos"] = 0;
    j["status"] = 1;
    j["needBindPhone"] = u.phone.empty() && !u.visitor ? 1 : 0;
    return j;
  }

  Json LoginReply(std::int32_t uid, bool created, const Call& call) {
    // The user is read again because callers have just changed the token or the phone, and copies
    // they hold date from before that. The uid must exist, as the result is dereferenced
    // unchecked.
    const User u = *store->UserById(uid);
    Json info = UserInfo(u, call);
    Json j = Reply(1);
    j["is_init_account"] = created ? 1 : 0;
    j["level"] = Json::array();
    j["cls"] = store->ClassRows(uid);
    j["ch"] = store->ChapterRows(uid);
    // Appears both here and inside "info", and must be copied before info is moved on the next
    // line.
    j["needComplementInfo"] = info["needComplementInfo"];
    j["info"] = std::move(info);
    return j;
  }

  // Signs the phone's account in, creating it on first use.
  Json SignInPhone(const std::string& phone, const Call& call) {
    bool created = false;
    std::optional<User> user = store->UserByPhone(phone);
    if (!user) {
      user = store->CreateUser(phone, "", "", "", "", NowMs());
      created = true;
    }
    // Done for new and existing accounts alike, and before LoginReply(), which reads the token
    // back from the store.
    store->IssueToken(user->uid);
    Log("devserver: signed in user " + std::to_string(user->uid) + (created ? " (new account)" : ""));
    return LoginReply(user->uid, created, call);
  }

  Json SendCode(const Call& call) {
    const std::string phone = call.Field("phone");
    if (!IsPhone(phone)) return Reply(0, kBadPhoneText);
    // Four digits: the app's code page takes exactly four.
    const std::string code = RandomDigits(4);
    // Saved with the time at which it ends, not the time it was made.
    store->SaveSmsCode(phone, code, NowMs() + kSmsCodeLifetimeMs);
    // No message is sent from here; this log line is where a tester reads the code.
    Log("devserver: SMS code for " + phone + ": " + code);
    return Reply(1);
  }

  Json LoginByCode(const Call& call) {
    const std::string phone = call.Field("phone");
    if (!IsPhone(phone)) return Reply(0, kBadPhoneText);
    // The number's form is checked first, so a malformed phone is refused without touching the
    // stored codes.
    if (!store->TakeSmsCode(phone, call.Field("verificationCode"), NowMs())) return Reply(0, kBadCodeText);
    return SignInPhone(phone, call);
  }

  Json LoginByOperator(const Call& call) {
    const std::string token = call.Field("accessToken");
    const std::string prefix = kDevOperatorTokenPrefix;
    // "devkey:123456" vouches for "123456". A token without the prefix gives empty text, which
    // IsPhone() refuses below.
    const std::string vouched = token.rfind(prefix, 0) == 0 ? token.substr(prefix.size()) : std::string();
    const std::string phone = call.Field("phone");
    // The phone field is optional, but when it is sent it must equal the number in the token.
    if (!IsPhone(vouched) || (!phone.empty() && phone != vouched)) return Reply(0, "一键登录失败");
    return SignInPhone(vouched, call);
  }

  Json BindPhone(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    const std::string phone = call.Field("phone");
    if (!IsPhone(phone)) return Reply(0, kBadPhoneText);
    // Checked before the owner lookup, so only a caller with a valid code for the number learns
    // that it belongs to another account.
    if (!store->TakeSmsCode(phone, call.Field("verificationCode"), NowMs())) return Reply(0, kBadCodeText);
    const auto owner = store->UserByPhone(phone);
    // Binding the number the account already has is allowed. No new token is issued here, so the
    // caller stays signed in with the one it used.
    if (owner && owner->uid != user->uid) return Reply(0, "该手机号已绑定其他账号");
    store->SetPhone(user->uid, phone, NowMs());
    return LoginReply(user->uid, false, call);
  }

  Json ThirdPathLogin(const Call& call) {
    const std::string openId = call.Field("openId");
    const std::string thirdPath = call.Field("thirdPath");
    if (openId.empty() || thirdPath.empty()) return Reply(0, kBadParamText);
    bool created = false;
    // The account is found by both values together; the same openId under another thirdPath is
    // looked up separately. The alias sent is used only when the account is created.
    std::optional<User> user = store->UserByOpenId(openId, thirdPath);
    if (!user) {
      user = store->CreateUser("", openId, thirdPath, call.Field("alias"), "", NowMs());
      created = true;
    }
    store->IssueToken(user->uid);
    return LoginReply(user->uid, created, call);
  }

  Json VisitorLogin(const Call& call) {
    const std::string device = call.Field("deviceImei");
    std::optional<User> user = device.empty() ? std::nullopt : store->VisitorByDevice(device);
    // A known device gets its earlier account back. Without a device id the lookup is skipped, so
    // each such call creates a new account, with the text "visitor" in place of the id.
    if (!user) user = store->CreateUser("", "", "", "", device.empty() ? "visitor" : device, NowMs());
    const std::string token = store->IssueToken(user->uid);
    Json info = Json::object();
    info["uid"] = user->uid;
    // Uses the value just returned, because the user copy was read before the token was issued.
    info["token"] = token;
    info["needComplementInfo"] = 0;
    info["phone"] = user->phone;
    Json j = Reply(1);
    j["info"] = std::move(info);
    return j;
  }

  Json UpdateUserInfo(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    // An optional that stays empty marks a field the caller did not send. Has() makes the
    // difference: an alias sent empty is passed on as empty text, one not sent is passed as
    // nullopt.
    std::optional<std::int32_t> sex, age;
    std::optional<std::string> alias;
    std::optional<std::int64_t> birthday;
    if (call.Has("sex")) {
      const auto v = ParseInt(call.Field("sex"));
      if (!v || (*v != 1 && *v != 2)) return Reply(0, kBadParamText);
      sex = static_cast<std::int32_t>(*v);
    }
    if (call.Has("age")) {
      const auto v = ParseInt(call.Field("age"));
      if (!v || *v < 0 || *v > 100) return Reply(0, kBadParamText);
      age = static_cast<std::int32_t>(*v);
    }
    if (call.Has("alias")) alias = call.Field("alias");
    if (call.Has("birthday")) {
      birthday = ParseInt(call.Field("birthday"));
      if (!birthday) return Reply(0, kBadParamText);
    }
    // The single write comes after all checks, so a request with a good sex and an age of 101
    // changes nothing.
    store->UpdateProfile(user->uid, sex, age, alias, birthday, NowMs());
    return Reply(1);
  }

  Json Subjects(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    Json j = Reply(1);
    j["info"] = store->Subjects(user->uid);
    return j;
  }

  Json CheckAppUpdate(const Call& call) {
    Json info = Json::object();
    info["id"] = 1;
    info["appName"] = "Pelmora";
    info["appSize"] = 0;
    info["appVersion"] = 0;
    info["downloadUrl"] = "";
    info["coverUrl"] = "";
    info["uploadUser"] = 0;
    info["updateTime"] = 0;
    info["status"] = 1;
    info["content"] = "";
    info["forceUpdate"] = 0;
    info["appChannel"] = 0;
    info["openSubject"] = "";
    info["showSubjectTime"] = 0;
    info["fullUrl"] = "";
    // A setting can replace the listed fields and nothing else; unknown keys are dropped. As
    // needUpdate is added after this step, a configured value for it has no effect.
    if (auto configured = store->Setting("appVersion"); configured && configured->is_object())
      for (const auto& [key, value] : configured->items())
        if (info.contains(key)) info[key] = value;
    const auto client = ParseInt(call.Field("versions"));
    const auto latest = info["appVersion"].is_number_integer() ? info["appVersion"].get<std::int64_t>() : 0;
    // With appVersion 12, a client sending versions=11 gets true and one sending 12 gets false. A
    // missing or unreadable version also gives false, as does an appVersion that is not an
    // integer, which counts as 0.
    info["needUpdate"] = client && latest > *client;
    Json j = Reply(1);
    j["info"] = std::move(info);
    return j;
  }

  Json ApplePayStatus(const Call&) {
    Json j = Reply(1);
    // The default is the text "0", not the number; a configured value is passed on with its own
    // type.
    j["info"] = Json::object({{"status", store->Setting("applePayStatus").value_or(Json("0"))}});
    return j;
  }

  Json Contacts(const Call&) {
    Json j = Reply(1);
    Json contacts = store->Setting("contacts").value_or(Json::object({{"wxCode", "pelmora-dev"}}));
    // A setting that is not an object becomes an empty object, so "info" has the same shape in
    // each reply.
    j["info"] = contacts.is_object() ? contacts : Json::object();
    return j;
  }

  Json CoinTotal(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    Json j = Reply(1);
    // Keeps the total within what a 32-bit reader can hold: 3000000000 is sent as 2147483647 and a
    // negative total as 0.
    j["info"] = std::clamp<std::int64_t>(store->CoinTotal(user->uid), 0, INT32_MAX);
    return j;
  }

  Json ClassProgress(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    Json j = Reply(1);
    j["info"] = Json::object({{"cls", store->ClassRows(user->uid)}, {"ch", store->ChapterRows(user->uid)}});
    return j;
  }

  // The "data" field of an upload: a JSON object whose listed keys hold arrays of row objects.
  static std::optional<Json> UploadData(const Call& call, std::initializer_list<const char*> keys) {
    Json data = Json::parse(call.Field("data"), nullptr, false);
    if (!data.is_object()) return std::nullopt;
    for (const char* key : keys) {
      // A missing list counts as empty, so {} is a valid upload. A key that is present but not an
      // array, or an array with anything but objects in it, makes the whole upload invalid.
      if (!data.contains(key)) data[key] = Json::array();
      if (!data[key].is_array()) return std::nullopt;
      for (const auto& row : data[key])
        if (!row.is_object()) return std::nullopt;
    }
    return data;
  }

  // Whether an uploaded row belongs to the uploader; rows of other users are logged, not applied.
  static bool OwnRow(const Json& row, std::int32_t uid) {
    const auto rowUid = IntValue(row, "uid");
    // A row without a uid reads as 0, which cannot match, since a signed-in uid is above 0.
    return rowUid && *rowUid == uid;
  }

  Json UpdateClassProgress(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    const auto data = UploadData(call, {"cls", "ch"});
    if (!data) return Reply(0, kBadDataText);
    // Rows are collected here and written at the end, so one bad row late in the upload leaves the
    // stored progress untouched.
    std::vector<std::pair<std::string, Json>> classRows;
    std::vector<std::tuple<std::string, std::string, Json>> chapterRows;
    for (const auto& row : (*data)["cls"]) {
      // Skipped before its other columns are read, so a malformed row of another user does not
      // spoil the upload.
      if (!OwnRow(row, user->uid)) continue;
      Json out = Json::object();
      out["uid"] = user->uid;
      const auto clsId = TextValue(row, "u_cls_id");
      if (!clsId || clsId->empty()) return Reply(0, kBadDataText);
      out["u_cls_id"] = *clsId;
      for (const char* key : {"u_cls_is_comp", "u_cls_total_time", "u_cls_total_times", "u_cls_coin_can_get"}) {
        // The total time may use 64 bits; the other three must fit in 32. The string_view makes
        // this a comparison of text, not of pointers.
        const auto v = std::string_view(key) == "u_cls_total_time" ? IntValue(row, key) : Int32Value(row, key);
        if (!v) return Reply(0, kBadDataText);
        out[key] = *v;
      }
      for (const char* key : {"u_cls_score_avg", "u_cls_unlock_exp", "u_cls_current_total_exp", "u_cls_medal_exp"}) {
        const auto v = IntValue(row, key);
        if (!v) return Reply(0, kBadDataText);
        // These columns go back to the app as text, so a number 85 and a text "85" are both stored
        // as "85".
        out[key] = std::to_string(*v);
      }
      // std::move is only a cast here; out is emptied when the pair is built, after the id has
      // been copied from it, so the order of the arguments does no harm.
      classRows.emplace_back(out["u_cls_id"].get<std::string>(), std::move(out));
    }
    for (const auto& row : (*data)["ch"]) {
      if (!OwnRow(row, user->uid)) continue;
      Json out = Json::object();
      out["uid"] = user->uid;
      const auto chId = TextValue(row, "u_ch_id");
      const auto clsId = TextValue(row, "u_cls_id");
      // A chapter is stored under its class and chapter ids together, so both must be present and
      // not empty.
      if (!chId || chId->empty() || !clsId || clsId->empty()) return Reply(0, kBadDataText);
      out["u_ch_id"] = *chId;
      const auto done = Int32Value(row, "u_ch_is_comp");
      const auto time = IntValue(row, "u_ch_total_time");
      if (!done || !time) return Reply(0, kBadDataText);
      out["u_ch_is_comp"] = *done;
      out["u_ch_total_time"] = *time;
      out["u_cls_id"] = *clsId;
      const auto times = Int32Value(row, "u_ch_total_times");
      const auto score = IntValue(row, "u_ch_score_highest");
      const auto coin = Int32Value(row, "u_ch_coin_can_get");
      if (!times || !score || !coin) return Reply(0, kBadDataText);
      out["u_ch_total_times"] = *times;
      out["u_ch_score_highest"] = std::to_string(*score);
      out["u_ch_coin_can_get"] = *coin;
      // Class id first, then chapter id, the order in which the loop below unpacks them. Both are
      // texts, so the compiler would not notice a swap.
      chapterRows.emplace_back(*clsId, *chId, std::move(out));
    }
    for (const auto& [clsId, row] : classRows) store->PutClassRow(user->uid, clsId, row);
    for (const auto& [clsId, chId, row] : chapterRows) store->PutChapterRow(user->uid, clsId, chId, row);
    return Reply(1);
  }

  Json UploadStudyLog(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    const auto data = UploadData(call, {"ch", "cls", "errs"});
    if (!data) return Reply(0, kBadDataText);
    const std::int64_t now = NowMs();
    // The rows are stored as they came, under the signed-in user whatever uid they carry. All rows
    // of an upload share one time.
    for (const auto& row : (*data)["ch"]) store->AppendStudyLog(user->uid, "rec_ch", row, now);
    for (const auto& row : (*data)["cls"]) store->AppendStudyLog(user->uid, "rec_class", row, now);
    for (const auto& row : (*data)["errs"]) store->AppendStudyLog(user->uid, "rec_wrong", row, now);
    return Reply(1);
  }

  Json UploadCoins(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    const auto data = UploadData(call, {"cls_coin"});
    if (!data) return Reply(0, kBadDataText);
    std::int64_t gained = 0;
    for (const auto& row : (*data)["cls_coin"]) {
      const auto coins = IntValue(row, "u_ch_coin");
      // Unlike in UpdateClassProgress(), every row is checked here, including other users' rows,
      // because all of them are logged. The limit per row also keeps the sum far from overflowing.
      if (!coins || *coins < 0 || *coins > 100000) return Reply(0, kBadDataText);
      // An own row of 5 and another user's row of 7 add 5 to the total, and both are logged below.
      if (OwnRow(row, user->uid)) gained += *coins;
    }
    // Nothing is stored before this point, so a refused upload leaves neither log rows nor coins.
    const std::int64_t now = NowMs();
    for (const auto& row : (*data)["cls_coin"]) store->AppendStudyLog(user->uid, "ch_coin", row, now);
    store->AddCoins(user->uid, gained);
    return Reply(1);
  }

  // The address that the caller used to reach this server, for package addresses in class lists.
  std::string BaseAddress(const Call& call) const {
    const std::string host = call.req.get_header_value("Host");
    // The header ends up inside addresses sent to the app, so just the characters of a host name,
    // a port or a bracketed IPv6 address are let through. Anything else, or no header, falls back
    // to the bound address and port.
    const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '.' || c == ':' || c == '-' || c == '[' || c == ']';
    });
    return "http://" + (plain ? host : options.bindAddress + ":" + std::to_string(port)) + "/";
  }

  // One catalogue entry in reply form: every field of a class-list entry, in order.
  static Json LessonEntry(const Json& entry, const std::string& base, const std::map<std::string, std::int64_t>& installed) {
    // The default also sets the type: an entry's value is kept if it is text where the default is
    // text, or an integer where it is a number. A classVersion of "3" therefore becomes 0, and the
    // get() calls below cannot meet a wrong type.
    static const std::vector<std::pair<const char*, Json>> kFields = {
        {"classId", 0},       {"classCover", ""},      {"className", ""},   {"pkgName", ""},
        {"lessions", 0},      {"title", ""},           {"resUrl", ""},      {"classVersion", 0},
        {"minSuportVersion", 0}, {"isUpdate", 0},      {"playType", 0},     {"updateTime", 0},
        {"classResType", ""}, {"classGameEngineType", ""}};
    Json out = Json::object();
    for (const auto& [key, def] : kFields) {
      auto it = entry.find(key);
      const bool fits = it != entry.end() && (def.is_string() ? it->is_string() : it->is_number_integer());
      out[key] = fits ? *it : def;
    }
    const std::string res = out["resUrl"].get<std::string>();
    if (!res.empty() && res.rfind("http", 0) != 0) out["resUrl"] = base + res;
    const std::string pkg = out["pkgName"].get<std::string>();
    // The part after the last dot: "com.demo.L12" gives "L12", and a name without a dot is used
    // whole. This, not the entry's classId, is compared with the ids the caller reports.
    const std::string id = pkg.substr(pkg.rfind('.') == std::string::npos ? 0 : pkg.rfind('.') + 1);
    auto rec = installed.find(id);
    // Version 3 installed against 4 in the catalogue gives 1. A class the caller does not report
    // gives 0, and an isUpdate written in the catalogue is overwritten either way.
    out["isUpdate"] = rec != installed.end() && rec->second < out["classVersion"].get<std::int64_t>() ? 1 : 0;
    return out;
  }

  // Class lists come from "classes.json" in the content folder:
  //   {"classList": {"<typeId>": [entry, ...]}, "commonList": [entry, ...], "classLockInfo": text}
  // A relative "resUrl" is served by this server. An entry asks for a new download ("isUpdate" 1)
  // when the caller's "clazzRecord" reports an older version of it.
  Json ClassList(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    Json catalogue = Json::object();
    if (!options.contentDir.empty()) {
      // Read on each call, so edits show at once. A missing file leaves the catalogue empty and
      // the call succeeds with empty lists; a file that cannot be parsed is a failure.
      std::ifstream in(fs::path(options.contentDir) / "classes.json", std::ios::binary);
      if (in) {
        catalogue = Json::parse(in, nullptr, false);
        if (!catalogue.is_object()) {
          Log("devserver: classes.json in the content folder is not a JSON object");
          return Reply(0, "课程目录无法读取");
        }
      }
    }
    std::map<std::string, std::int64_t> installed;
    // Optional information: if it is missing or malformed, nothing counts as installed. Records of
    // the wrong shape are skipped one by one, and the last one wins when an id is repeated.
    const Json records = Json::parse(call.Field("clazzRecord"), nullptr, false);
    if (records.is_array())
      for (const auto& r : records)
        if (r.is_object() && r.contains("classId") && r["classId"].is_string() && r.contains("classVersion") &&
            r["classVersion"].is_number_integer())
          installed[r["classId"].get<std::string>()] = r["classVersion"].get<std::int64_t>();

    const std::string base = BaseAddress(call);
    const std::string typeId = call.Field("typeId");
    const std::int64_t page = std::max<std::int64_t>(1, ParseInt(call.Field("currentPage")).value_or(1));
    // At least 1, so the divisions below cannot divide by zero.
    const std::int64_t pageSize = std::clamp<std::int64_t>(ParseInt(call.Field("pageSize")).value_or(365), 1, 10000);
    Json all = Json::array();
    if (catalogue.contains("classList") && catalogue["classList"].is_object() &&
        catalogue["classList"].contains(typeId) && catalogue["classList"][typeId].is_array())
      all = catalogue["classList"][typeId];
    Json classList = Json::array();
    const std::int64_t total = static_cast<std::int64_t>(all.size());
    // A page past the end starts at the end; its offset is never multiplied out.
    const std::int64_t first = page - 1 <= total / pageSize ? (page - 1) * pageSize : total;
    // With 25 entries and a page size of 10, page 3 starts at 20 and gives the last 5, and page 4
    // starts at 25 and gives none. Entries that are not objects are left out but still take up a
    // place and count in the total.
    for (std::int64_t i = first; i < total && i < first + pageSize; ++i)
      if (all[static_cast<std::size_t>(i)].is_object())
        classList.push_back(LessonEntry(all[static_cast<std::size_t>(i)], base, installed));
    Json commonList = Json::array();
    if (catalogue.contains("commonList") && catalogue["commonList"].is_array())
      for (const auto& entry : catalogue["commonList"])
        if (entry.is_object()) commonList.push_back(LessonEntry(entry, base, installed));

    Json info = Json::object();
    const auto lockInfo = catalogue.find("classLockInfo");
    info["classLockInfo"] = lockInfo != catalogue.end() && lockInfo->is_string() ? *lockInfo : Json("");
    info["loginOrRegisterConfigInfo"] = Json::array();
    info["page"] = Json::object({{"currentPage", page},
                                 {"pageSize", pageSize},
                                 {"totalCount", total},
                                 {"totalPage", (total + pageSize - 1) / pageSize}});
    info["classList"] = std::move(classList);
    info["commonList"] = std::move(commonList);
    Json j = Reply(1);
    j["info"] = std::move(info);
    return j;
  }

  // Notices are the settings "popup.<actionId>", each an object with the notice's fields.
  Json Popup(const Call& call) {
    const auto user = Authed(call);
    if (!user) return Reply(-1, kSignedOutText);
    const auto action = ParseInt(call.Field("actionId"));
    if (!action) return Reply(0, kBadParamText);
    // The key is built from the parsed number, so "007" and "7" find the same setting, "popup.7".
    const auto notice = store->Setting("popup." + std::to_string(*action));
    if (!notice || !notice->is_object()) return Reply(0, "没有通知");
    Json info = Json::object();
    // Absent fields get defaults, so a notice may be configured with just its content.
    info["id"] = notice->value("id", 0);
    info["content"] = notice->value("content", "");
    info["imgUrl"] = notice->value("imgUrl", "");
    info["url"] = notice->value("url", "");
    info["openMode"] = notice->value("openMode", 0);
    info["intervalTime"] = notice->value("intervalTime", std::int64_t{0});
    Json j = Reply(1);
    j["info"] = std::move(info);
    return j;
  }
};

DevServer::DevServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Stops first, because the listening thread and its workers use *impl_ and must have ended before
// it is destroyed.
DevServer::~DevServer() { Stop(); }

bool DevServer::Start(std::string* error) {
  Impl& d = *impl_;
  try {
    // The store needs its folder to exist. Exceptions from either step are turned into false and a
    // message, so callers check the result, not for a throw.
    fs::create_directories(d.options.dataDir);
    d.store = std::make_unique<DevStore>((fs::path(d.options.dataDir) / "devserver.sqlite").string());
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  if (!d.options.contentDir.empty() && !fs::is_directory(d.options.contentDir))
    d.Log("devserver: content folder " + d.options.contentDir + " does not exist yet; no files are served");

  // 16 MiB. The library refuses larger bodies itself, before a route sees them.
  d.server.set_payload_max_length(16 * 1024 * 1024);
  d.server.set_logger([&d](const httplib::Request& req, const httplib::Response& res) {
    if (req.path.rfind(kControlPrefix, 0) != 0)
      d.Log("devserver: " + req.method + " " + req.path + " " + std::to_string(res.status));
  });
  d.InstallControl();
  d.InstallApi();
  // cpp-httplib's own socket options add SO_REUSEPORT, which lets a second server listen on the
  // same port and take half of the requests to a store of its own.
  d.server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  // A port of 0 lets the system choose one, and Port() then gives the real number; a failure in
  // either case ends up as -1.
  d.port = d.options.port == 0 ? d.server.bind_to_any_port(d.options.bindAddress)
                               : (d.server.bind_to_port(d.options.bindAddress, d.options.port) ? d.options.port : -1);
  if (d.port <= 0) {
    if (error)
      *error = "cannot listen on " + d.options.bindAddress + ":" + std::to_string(d.options.port) +
               (d.options.port != 0 ? " (is another server using the port?)" : "");
    return false;
  }
  // The port is already bound, so clients can connect from here on. The lambda refers to the Impl,
  // which must stay in place until Stop() has joined the thread.
  d.thread = std::thread([&d] { d.server.listen_after_bind(); });
  // stop() only reaches a server that has begun listening.
  while (!d.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

int DevServer::Port() const { return impl_->port; }

void DevServer::Stop() {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.stateMutex);
    // Set under the lock, so that a reply that has just tested the flag and is about to sleep
    // cannot miss the signal that follows.
    d.stopping = true;
  }
  d.stopSignal.notify_all();
  // False when Start() failed or Stop() has already run, so a second call, such as the
  // destructor's, does nothing more. The join waits for replies in progress, which is why they are
  // woken first.
  if (d.thread.joinable()) {
    d.server.stop();
    d.thread.join();
  }
}

std::vector<RecordedRequest> DevServer::Records() const {
  // The copy is made under the lock, so the caller gets a fixed snapshot while requests go on
  // being recorded.
  std::lock_guard lock(impl_->stateMutex);
  return impl_->records;
}

}  // namespace devserver
