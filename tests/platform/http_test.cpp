/*
 * Tests the HTTP client against a real server on the loopback address, which runs in a thread of
 * its own. SetUp registers one path for each behaviour, such as slow, trickling, endless or
 * failing replies, and then starts the server. Replies arrive as callbacks while the event loop
 * runs, so a test starts a request, spins until its callback has filled an optional, and then
 * checks it. What the handlers record is read from the test's thread and is therefore guarded by a
 * mutex or atomic.
 */
#include "platform/http.h"

#include "tests/platform/loopback_server.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

using platform::Http;
using platform::HttpError;
using platform::HttpReply;
using platform::HttpRequest;
using namespace std::chrono_literals;

namespace {

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = server_.server();
    s.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      // Handlers run on the server's threads while the test reads these fields on its own.
      std::lock_guard lock(mutex_);
      body_ = req.body;
      contentType_ = req.get_header_value("Content-Type");
      sawCookie_ = req.has_header("Cookie");
      res.set_content(R"({"result":1})", "application/json");
    });
    s.Get("/cookie", [](const httplib::Request&, httplib::Response& res) {
      // Path=/ makes the cookie valid for /form as well, so a client that kept it would send it
      // there.
      res.set_header("Set-Cookie", "session=abc; Path=/");
      res.set_content("ok", "text/plain");
    });
    s.Get("/down", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_content("maintenance", "text/plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      // One MiB is more than either limit for error pages in the cases below, so both of them have
      // to cut it.
      res.set_content(std::string(1024 * 1024, 'e'), "text/plain");
    });
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Long enough for a test to give up its request after 50 ms, short enough for the reply to
      // fall within the 600 ms it then waits.
      std::this_thread::sleep_for(300ms);
      res.set_content("late", "text/plain");
    });
    s.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(FileBody(), "application/zip");
    });
    s.Get("/image", [](const httplib::Request&, httplib::Response& res) {
      // Unequal sides make swapped width and height show.
      QImage image(12, 7, QImage::Format_RGB32);
      image.fill(Qt::red);
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      res.set_content(png.toStdString(), "image/png");
    });
    // One byte every 50 ms for up to 1000 chunks is about 50 seconds, far past any limit used
    // here, yet the connection is never silent for long.
    s.Get("/stall", server_.Trickle("x", 50ms));
    s.Post("/stall", server_.Trickle("x", 50ms));
    // Sent in chunks without an announced length, so the client can notice an excess only by
    // counting what arrives.
    s.Get("/big", server_.Trickle(std::string(16 * 1024, 'b'), 20ms));
    s.Post("/flood", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
        // Checking stopping() lets the handler end when the server shuts down, which otherwise
        // would have to wait for it.
        if (server_.stopping() || floodChunks_ >= 1000) {
          sink.done();
          return true;
        }
        ++floodChunks_;
        std::this_thread::sleep_for(5ms);
        const std::string chunk(16 * 1024, 'f');
        // The write reports failure once the client has hung up, and that ends the stream.
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server_.Start();
  }

  // Makes 102400 bytes in a pattern that repeats every 251 bytes, starting 0, 131, 11. As 251 is
  // prime, the pattern never lines up with blocks of a power of two, so a lost or swapped block
  // changes the content. Zero bytes and values above 127 occur too.
  static std::string FileBody() {
    std::string body(100 * 1024, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 131 % 251);
    return body;
  }

  LoopbackServer server_;
  Http http_;
  std::mutex mutex_;
  std::string body_;
  std::string contentType_;
  bool sawCookie_ = false;
  // Counted on a server thread, reset and read on the test's thread.
  std::atomic<int> floodChunks_{0};
};

}  // namespace

TEST_F(HttpTest, FormBodyArrivesByteExactAndInOrder) {
  // Each field probes one rule: "+" and "=" in a value are escaped, so "1+1=2" becomes
  // "1%2B1%3D2"; a blank becomes "%20", not "+"; Chinese is escaped as UTF-8 in keys too; "~._-"
  // stays; an empty value keeps its key and equals sign.
  const Http::Fields fields = {{"phone", "1+1=2"}, {"q", "a&b=c"}, {"sp", "a b"}, {"名", "中文"}, {"keep", "~._-AZaz09"}, {"empty", ""}};
  std::optional<HttpReply> reply;
  auto request = http_.PostForm(nullptr, server_.Url("/form"), fields, [&](const HttpReply& r) { reply = r; });
  ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
  EXPECT_TRUE(reply->Ok()) << reply->errorText.toStdString();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, QByteArray(R"({"result":1})"));
  std::lock_guard lock(mutex_);
  EXPECT_EQ(body_, "phone=1%2B1%3D2&q=a%26b%3Dc&sp=a%20b&%E5%90%8D=%E4%B8%AD%E6%96%87&keep=~._-AZaz09&empty=");
  EXPECT_EQ(contentType_, "application/x-www-form-urlencoded");
}

TEST_F(HttpTest, CookiesAreNeitherKeptNorSent) {
  std::optional<HttpReply> first, second;
  auto a = http_.Get(nullptr, server_.Url("/cookie"), [&](const HttpReply& r) { first = r; });
  ASSERT_TRUE(SpinUntil([&] { return first.has_value(); }));
  // Started only after the first reply is in, from the same client, so a stored cookie would have
  // had its chance to be sent.
  auto b = http_.PostForm(nullptr, server_.Url("/form"), {{"k", "v"}}, [&](const HttpReply& r) { second = r; });
  ASSERT_TRUE(SpinUntil([&] { return second.has_value(); }));
  std::lock_guard lock(mutex_);
  EXPECT_FALSE(sawCookie_);
}

TEST_F(HttpTest, AServerThatKeepsTricklingTimesOutAtTheTotalLimit) {
  std::optional<HttpReply> reply;
  QElapsedTimer clock;
  clock.start();
  // The 600 ms cover the request as a whole. Bytes that keep arriving must not extend them.
  auto request = http_.PostForm(nullptr, server_.Url("/stall"), {{"k", "v"}}, [&](const HttpReply& r) { reply = r; }, 600ms);
  ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }, 5000));
  const qint64 elapsed = clock.elapsed();
  EXPECT_EQ(reply->error, HttpError::Timeout);
  // The 10 ms below the limit allow for a timer that fires slightly early; the upper bound stays
  // far below the server's 50 seconds.
  EXPECT_GE(elapsed, 590);
  EXPECT_LT(elapsed, 3000);
}

TEST_F(HttpTest, AFormReplyPastItsCapFailsAndStopsTheTransfer) {
  EXPECT_EQ(Http::kFormMaxBytes, 16 * 1024 * 1024);
  struct Case {
    const char* name;
    const char* path;
    qint64 maxBytes;
    HttpError expected;
  };
  // The reply of /form is 12 bytes long, so a cap of 5 refuses it and a cap of 12 lets it pass:
  // the cap itself is still allowed. /flood announces no length and passes 40000 with its third
  // chunk, at 49152 bytes.
  const Case cases[] = {
      {"announced length over the cap", "/form", 5, HttpError::TooLarge},
      {"streamed body over the cap", "/flood", 40000, HttpError::TooLarge},
      {"announced length at the cap", "/form", 12, HttpError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    floodChunks_ = 0;
    std::optional<HttpReply> reply;
    auto request = http_.PostForm(nullptr, server_.Url(c.path), {{"k", "v"}}, [&](const HttpReply& r) { reply = r; },
                                  Http::kFormTimeout, c.maxBytes);
    ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->error, c.expected) << reply->errorText.toStdString();
    // Holds for the failed cases too: a reply that is too large may carry a part of its body, but
    // never more than the cap.
    EXPECT_LE(reply->body.size(), c.maxBytes);
  }
  // The client hung up: the server's writes fail long before its thousand chunks.
  SpinFor(300);
  EXPECT_LT(floodChunks_.load(), 100);
}

TEST_F(HttpTest, AnErrorStatusIsReportedWithStatusAndBody) {
  struct Case {
    const char* path;
    qint64 maxBytes;
    int status;
    QByteArray body;
  };
  // With maxBytes at 0 an error page is still kept, up to 64 KiB. Cutting it doesn't turn the
  // error into TooLarge; the status stays the reason.
  const Case cases[] = {
      {"/down", 0, 503, QByteArray("maintenance")},
      // An error page is kept within the caller's cap too.
      {"/missing", 1000, 404, QByteArray(1000, 'e')},
      {"/missing", 0, 404, QByteArray(64 * 1024, 'e')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<HttpReply> reply;
    auto request = http_.Get(nullptr, server_.Url(c.path), [&](const HttpReply& r) { reply = r; }, {.maxBytes = c.maxBytes});
    ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->error, HttpError::HttpStatus);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->body.size(), c.body.size());
    // Compared inside EXPECT_TRUE after the sizes, so a mismatch doesn't print 64 KiB of text.
    EXPECT_TRUE(reply->body == c.body);
  }
}

TEST_F(HttpTest, TransportFailuresAreToldApart) {
  // Listening for a moment and closing again yields a port number on which nobody answers.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 closedPort = closed.serverPort();
  closed.close();
  struct Case {
    const char* name;
    QUrl url;
    HttpError expected;
  };
  // The second case speaks https to the plain HTTP server, so the connection is made but the
  // handshake fails.
  const Case cases[] = {
      {"nobody listens", QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), HttpError::Refused},
      {"no TLS at the peer", server_.Url("/file", "https"), HttpError::Tls},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<HttpReply> reply;
    auto request = http_.Get(nullptr, c.url, [&](const HttpReply& r) { reply = r; }, {.timeout = 5s});
    ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->error, c.expected) << reply->errorText.toStdString();
    // No HTTP answer was read in either case, so there is no status to report.
    EXPECT_EQ(reply->status, 0);
  }
}

TEST_F(HttpTest, AnOwnerDestroyedMidRequestGetsNoCallback) {
  bool called = false;
  auto owner = std::make_unique<QObject>();
  // The returned handle is a temporary. Without Detach() it would end the request with this
  // statement, and the test would say nothing about the owner.
  http_.Get(owner.get(), server_.Url("/slow"), [&](const HttpReply&) { called = true; }).Detach();
  SpinFor(50);
  owner.reset();
  // Together with the first 50 ms this goes well past the 300 ms the server takes, so a callback
  // that was still due would have come.
  SpinFor(600);
  EXPECT_FALSE(called);
}

TEST_F(HttpTest, ADroppedHandleAbortsItsRequest) {
  bool called = false;
  {
    // There is no owner, so leaving this block and dropping the handle is all that can stop the
    // request.
    auto request = http_.Get(nullptr, server_.Url("/slow"), [&](const HttpReply&) { called = true; });
    SpinFor(50);
    EXPECT_TRUE(request.IsRunning());
  }
  SpinFor(600);
  EXPECT_FALSE(called);
}

// The counterpart of the two tests above: detaching alone must not cancel anything.
TEST_F(HttpTest, ADetachedRequestWithALiveOwnerCompletes) {
  QObject owner;
  std::optional<HttpReply> reply;
  http_.Get(&owner, server_.Url("/slow"), [&](const HttpReply& r) { reply = r; }).Detach();
  ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->body, QByteArray("late"));
}

TEST_F(HttpTest, AFileDownloadArrivesWholeWithProgress) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("l00py001.zip"));
  std::optional<HttpReply> reply;
  qint64 lastReceived = 0;
  auto request = http_.GetFile(
      nullptr, server_.Url("/file"), path, [&](const HttpReply& r) { reply = r; },
      [&](qint64 received, qint64) { lastReceived = received; });
  ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
  ASSERT_TRUE(reply->Ok()) << reply->errorText.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), FileBody());
  // The last progress report has to name the full size, 102400 bytes.
  EXPECT_EQ(lastReceived, qint64(FileBody().size()));
  // The bytes went to the file, so the reply doesn't hold them a second time.
  EXPECT_TRUE(reply->body.isEmpty());
}

TEST_F(HttpTest, FailedDownloadsLeaveNoFile) {
  QTemporaryDir dir;
  // Shared by all the cases, so a file left by one of them shows in the listing at the end.
  const QString path = dir.filePath(QStringLiteral("l00py002.zip"));

  {
    SCOPED_TRACE("aborted after the first bytes");
    // Declared before the call because the progress callback refers to it and aborts the transfer
    // from inside that callback.
    HttpRequest request;
    bool called = false;
    request = http_.GetFile(nullptr, server_.Url("/big"), path, [&](const HttpReply&) { called = true; },
                            [&](qint64 received, qint64) {
                              if (received > 0) request.Abort();
                            });
    // An aborted request makes no final callback, so the handle is the only thing to wait on.
    ASSERT_TRUE(SpinUntil([&] { return !request.IsRunning(); }));
    SpinFor(100);
    EXPECT_FALSE(called);
  }
  struct Case {
    const char* name;
    const char* path;
    qint64 maxBytes;
    HttpError expected;
  };
  // /file announces 102400 bytes and can be refused before any are stored. /big has to be stopped
  // midway, when some are already written.
  const Case cases[] = {
      {"over the byte cap", "/file", 1000, HttpError::TooLarge},
      {"over the byte cap while streaming", "/big", 40000, HttpError::TooLarge},
      {"error status", "/down", 0, HttpError::HttpStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<HttpReply> reply;
    auto request = http_.GetFile(nullptr, server_.Url(c.path), path, [&](const HttpReply& r) { reply = r; }, {},
                                 {.maxBytes = c.maxBytes});
    ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->error, c.expected);
  }
  SpinFor(50);
  // Hidden files are listed as well, so a leftover partial file under a dotted name would show.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(HttpTest, AFileDownloadThatFallsSilentTimesOutAndOneThatKeepsComingDoesNot) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("common.zip"));
  // Trickle sleeps before each chunk, so /hush is silent for 600 ms at a time, over the idle limit
  // of 200 ms. /steady takes about 600 ms in all, three times the limit, but its gaps are only 30
  // ms.
  server_.server().Get("/hush", server_.Trickle("h", 600ms, 3));
  server_.server().Get("/steady", server_.Trickle("s", 30ms, 20));
  struct Case {
    const char* path;
    HttpError expected;
  };
  for (const Case& c : {Case{"/hush", HttpError::Timeout}, Case{"/steady", HttpError::None}}) {
    SCOPED_TRACE(c.path);
    std::optional<HttpReply> reply;
    QElapsedTimer took;
    took.start();
    auto request = http_.GetFile(nullptr, server_.Url(c.path), path, [&](const HttpReply& r) { reply = r; }, {},
                                 {.idleTimeout = 200ms});
    ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->error, c.expected) << reply->errorText.toStdString();
    // Receiving all of /hush would take 1800 ms, so staying under 1500 shows that the client gave
    // up early.
    EXPECT_LT(took.elapsed(), 1500);
  }
  SpinFor(50);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"common.zip"});
}

TEST_F(HttpTest, ImagesDecodeAndOtherBodiesAreRefused) {
  std::optional<HttpReply> reply;
  QImage image;
  auto a = http_.GetImage(nullptr, server_.Url("/image"), [&](const HttpReply& r, const QImage& i) { reply = r; image = i; }, 2s);
  ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
  EXPECT_TRUE(reply->Ok());
  EXPECT_EQ(image.size(), QSize(12, 7));

  // Emptied so that the second wait doesn't end at once on the first reply.
  reply.reset();
  // This path answers 200 with the text "ok": fine as HTTP, but not decodable.
  auto b = http_.GetImage(nullptr, server_.Url("/cookie"), [&](const HttpReply& r, const QImage& i) { reply = r; image = i; }, 2s);
  ASSERT_TRUE(SpinUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->error, HttpError::NotAnImage);
  // The callback hands over a null image on failure, which replaces the 12 by 7 one from before.
  EXPECT_TRUE(image.isNull());
}
