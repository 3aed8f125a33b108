#pragma once
// What every fuzz program sets up once per process, before the first input.
#include <cstdio>
#include <cstdlib>

namespace pelmora::fuzz {

// Creates the Qt application object (a QGuiApplication when `gui`), headless, with Qt's message
// output dropped: the log lines of rejected inputs would otherwise cost more than the parsing.
void StartApp(bool gui);

// Ends the run as a crash, so that libFuzzer keeps the input that broke a property.
[[noreturn]] inline void Violated(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

}  // namespace pelmora::fuzz
