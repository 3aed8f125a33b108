#pragma once
// The development API server: a stand-in for the app's API server on the developer's machine and
// in tests. It answers every API path of the app with a small SQLite store, serves the files of a
// content folder (lesson and common packages, edu-runtime content, the page host's pages), records
// every request and offers per-path fault modes through a control endpoint that only answers
// loopback peers.
//
// API requests are form posts to "/" + API path. Control endpoint, under "/__control/":
//   GET    records[?path=P]  the recorded requests, oldest first: seq, method, path, fields (ordered
//                            [key, value] pairs as decoded), body (raw), headers
//   DELETE records           forget the records
//   POST   faults            {"path": P, "mode": M, "description": D, "body": B, "stallSeconds": S,
//                            "delayMs": W, "intervalMs": I}; mode "none" clears the path's fault; W ms
//                            are waited before the fault's answer
//   DELETE faults            clear every fault
//   POST   settings          {key: value, ...} replaces server settings
// Fault modes: "http503", "stall" (answers after S seconds, default 8, past the client's 5 s),
// "html" ("<html>"), "null", "emptyArray" ("[]"), "emptyBody" (""), "signedOut" (result -1),
// "failed" (result 0 with D), "body" (B as it is: a reply the real server would not give), and for
// downloads "endless" (a body that never ends, as fast as the client takes it) and "drip" (one byte
// every I milliseconds, default 1000, for ever). Faults apply to served files (GET) as to API paths.
// Settings: "appVersion" (object of version-check fields; "needUpdate" is worked out from the
// caller's "versions"), "applePayStatus" (the store-review status value, default "0"),
// "contacts" (object of contact ids), "defaultSubjects" (subject codes of new accounts),
// "popup.<actionId>" (the notice of that action id).
// The page host's and the product site's pages are built in (dev_pages.h); other files come from
// the content folder.
// Class lists come from "classes.json" in the content folder (see ClassList in dev_server.cpp).
// Operator sign-in cannot be checked here: an access token "devkey:" + phone signs that phone in.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

struct Options {
  std::string dataDir;                 // holds the store file "devserver.sqlite"
  std::string contentDir;              // served files; may be empty or missing
  std::string bindAddress = "127.0.0.1";
  int port = 0;                        // 0 picks a free port
  std::function<void(const std::string&)> log;  // one line per call; stderr when unset
};

struct RecordedRequest {
  std::int64_t seq = 0;
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class DevServer {
 public:
  explicit DevServer(Options options);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Opens the store, binds and starts serving on a thread of its own. False with a message in
  // *error when the store or the address cannot be used.
  bool Start(std::string* error);
  // The bound port (after Start).
  int Port() const;
  // Stops serving, wakes stalled requests and joins the serving thread.
  void Stop();

  std::vector<RecordedRequest> Records() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
