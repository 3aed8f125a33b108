#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define PELMORA_LEAK_CHECK_AT_END 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_LEAK_CHECK_AT_END 1
#endif
#endif
#ifdef PELMORA_LEAK_CHECK_AT_END
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

// Ends the process once `main` has torn down everything of its own, without the libraries'
// exit-time destructors. Qt Multimedia closes its PulseAudio connection in one of those, while
// PulseAudio's own thread still runs, and that teardown can abort the process
// ("Assertion 'm->io_events_please_scan == 0' failed") after everything had ended well.
// The caller must already have saved what it keeps: no static object of ours is destroyed here.
// Sanitizer builds still run the end-of-process leak check first.
[[noreturn]] inline void EndProcess(int code) {
  std::fflush(nullptr);
#ifdef PELMORA_LEAK_CHECK_AT_END
  __lsan_do_leak_check();
#endif
  std::_Exit(code);
}

}  // namespace platform
