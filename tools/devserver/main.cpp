// devserver --data DIR [--content DIR] [--port N] [--bind ADDR]
// Prints "port=N" on stdout once it listens; logs (SMS codes included) go to stderr.
#include "tools/devserver/dev_server.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

int Usage(const std::string& problem) {
  std::cerr << "devserver: " << problem << "\n"
            << "usage: devserver --data DIR [--content DIR] [--port N] [--bind ADDR]\n"
            << "  --data DIR      folder of the server's store (created when missing)\n"
            << "  --content DIR   folder of served files: packages, edu-runtime content, pages\n"
            << "  --port N        port to listen on; 0 (the default) picks a free one\n"
            << "  --bind ADDR     address to listen on (default 127.0.0.1)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  devserver::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage("development API server");
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--data") {
      options.dataDir = value;
    } else if (arg == "--content") {
      options.contentDir = value;
    } else if (arg == "--bind") {
      options.bindAddress = value;
    } else if (arg == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) return Usage("bad port " + value);
      options.port = static_cast<int>(port);
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (options.dataDir.empty()) return Usage("--data is required");

  // Handle the stop signals on this thread only; the serving threads inherit the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  devserver::DevServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::cerr << "devserver: " << error << std::endl;
    return 1;
  }
  std::cout << "port=" << server.Port() << std::endl;
  std::cerr << "devserver: serving http://" << options.bindAddress << ":" << server.Port() << "/" << std::endl;

  int received = 0;
  sigwait(&stopSignals, &received);
  server.Stop();
  return 0;
}
