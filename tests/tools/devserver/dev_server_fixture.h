/*
 * Runs a server inside the test process over a temporary folder and lets tests talk to it over
 * HTTP. A test posts forms and maps the JSON replies to typed structs, or sets up and inspects the
 * server through its control paths. Sign-in runs through the log: the server's callback appends
 * lines to log_ under logMutex_, and the code found there goes back in the login request. SetUp
 * has to finish before a request helper is used, since it creates the client.
 */
#pragma once
// A development server on an ephemeral loopback port, with a client and its log at hand.
#include "net/form_fields.h"
#include "net/json_mapping.h"
#include "net/reply_records.h"
#include "tools/devserver/dev_server.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DevServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath(QStringLiteral("content"));
    devserver::Options options;
    options.dataDir = DataDir();
    options.contentDir = ContentDir();
    // The server may log from its own threads while a test reads the lines, so both sides take
    // logMutex_.
    options.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    server_ = std::make_unique<devserver::DevServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(10, 0);
  }

  // Members are destroyed in reverse order, so log_ and logMutex_ would go before server_, whose
  // log callback uses both. Dropping the server here ends it while they still exist.
  void TearDown() override { server_.reset(); }

  std::string DataDir() const { return dir_.filePath(QStringLiteral("data")).toStdString(); }
  std::string ContentDir() const { return dir_.filePath(QStringLiteral("content")).toStdString(); }

  httplib::Result Post(const std::string& path, const net::FormFields& fields) {
    const QByteArray body = fields.ToFormBody();
    return client_->Post(("/" + path).c_str(), body.constData(), static_cast<size_t>(body.size()),
                         "application/x-www-form-urlencoded");
  }

  // A missing or unmappable reply marks the test as failed without stopping it and yields a
  // default T, so the caller's own checks still run.
  template <class T>
  T PostAndMap(const std::string& path, const net::FormFields& fields) {
    auto res = Post(path, fields);
    EXPECT_TRUE(res) << path;
    if (!res) return T{};
    auto mapped = net::MapReply<T>(res->body);
    EXPECT_TRUE(mapped) << path << ": " << mapped.error.toStdString() << " in " << res->body;
    return mapped ? *mapped.value : T{};
  }

  // The last SMS code the server logged for phone.
  std::string SmsCode(const std::string& phone) {
    std::lock_guard lock(logMutex_);
    // A plain search: std::regex trips GCC's uninitialised-use warning in sanitized optimised builds.
    const std::string prefix = "SMS code for " + phone + ": ";
    std::string code;
    // The loop has no break, so the newest matching line wins. In "SMS code for 13800000001: 4821"
    // the prefix takes 26 characters, so begin is 26, end is npos and the rest of the line, 4821,
    // is the code.
    for (const auto& l : log_) {
      const size_t at = l.find(prefix);
      if (at == std::string::npos) continue;
      const size_t begin = at + prefix.size();
      const size_t end = l.find_first_not_of("0123456789", begin);
      if (end != begin) code = l.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    return code;
  }

  // Each call asks for a fresh code and gives the account a new token, so a form built from an
  // earlier login of the same phone is no longer accepted.
  net::LoginResponse SignIn(const std::string& phone) {
    net::FormFields ask;
    ask.Set(QStringLiteral("phone"), QString::fromStdString(phone));
    EXPECT_EQ(PostAndMap<net::Response>("user/anon/getVerificationCode", ask).result, 1);
    net::FormFields login;
    login.Set(QStringLiteral("phone"), QString::fromStdString(phone));
    login.Set(QStringLiteral("verificationCode"), QString::fromStdString(SmsCode(phone)));
    return PostAndMap<net::LoginResponse>("user/vcode/loginOrRegister", login);
  }

  static net::FormFields UserForm(const net::LoginResponse& login) {
    net::FormFields f;
    f.Set(QStringLiteral("uid"), QString::number(login.info ? login.info->uid : 0));
    f.Set(QStringLiteral("token"), login.info ? login.info->token : QString());
    return f;
  }

  net::Json Control(const std::string& method, const std::string& path, const std::string& body = "{}") {
    httplib::Result res = method == "GET"      ? client_->Get(("/__control/" + path).c_str())
                          : method == "DELETE" ? client_->Delete(("/__control/" + path).c_str())
                                               : client_->Post(("/__control/" + path).c_str(), body, "application/json");
    EXPECT_TRUE(res && res->status == 200) << method << " " << path;
    // Parsing without exceptions turns a malformed body into a discarded value, and a missing
    // reply gives null; neither counts as an array.
    return res ? net::Json::parse(res->body, nullptr, false) : net::Json();
  }

  // The fields of the last request recorded for path, as the server decoded them.
  std::vector<std::pair<std::string, std::string>> RecordedFields(const std::string& path) {
    const net::Json records = Control("GET", "records?path=" + path);
    std::vector<std::pair<std::string, std::string>> fields;
    if (!records.is_array() || records.empty()) return fields;
    for (const auto& pair : records.back()["fields"]) fields.emplace_back(pair[0], pair[1]);
    return fields;
  }

  QTemporaryDir dir_;
  std::unique_ptr<devserver::DevServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};
