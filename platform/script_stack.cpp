/*
 * Maps a stack, runs one thread on it, waits for that thread and unmaps the stack.
 * RunOnScriptStack gets its sizes from ScriptStackSizes and publishes the usable range in gLow and
 * gHigh, by which ReleaseScriptStack tells whether its caller is on that stack.
 */
#include "platform/script_stack.h"

#include "platform/script.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace platform {

namespace {

// Native stack bytes per heap byte, and value stack bytes per heap byte, with a margin over the
// measured 13 and 0.9.
constexpr std::int64_t kNativePerHeapByte = 16;
constexpr std::int64_t kValuesPerHeapByte = 1;
constexpr std::size_t kFloor = std::size_t(256) << 20;
constexpr std::size_t kKeepBelowFrame = std::size_t(256) << 10;

std::uintptr_t gLow = 0;
std::uintptr_t gHigh = 0;

struct Job {
  const std::function<int()>* body;
  int result = 0;
};

void* RunJob(void* p) {
  auto* job = static_cast<Job*>(p);
  job->result = (*job->body)();
  return nullptr;
}

}  // namespace

// The default budget of 512 MiB gives 8 GiB of native stack and 512 MiB for values; at 16 MiB or
// less both end at the 256 MiB floor.
ScriptStacks ScriptStackSizes(std::int64_t memoryBudget) {
  const std::int64_t budget = std::max<std::int64_t>(memoryBudget, 0);
  ScriptStacks s;
  s.native = std::max(std::size_t(budget * kNativePerHeapByte), kFloor);
  // The engine reads its value stack size as an int.
  s.values = std::min(std::max(std::size_t(budget * kValuesPerHeapByte), kFloor), std::size_t(INT_MAX) & ~std::size_t(4095));
  return s;
}

int RunOnScriptStack(const std::function<int()>& body) {
  const ScriptStacks sizes = ScriptStackSizes(Script::memoryBudget());
  bool set = false;
  const int given = qEnvironmentVariableIntValue("QV4_JS_MAX_STACK_SIZE", &set);
  // A larger size already in the environment is kept; a missing, unparsable, negative or smaller
  // one is replaced.
  if (!set || given < 0 || std::size_t(given) < sizes.values) qputenv("QV4_JS_MAX_STACK_SIZE", QByteArray::number(qulonglong(sizes.values)));

  const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  std::size_t size = sizes.native;
  void* base = MAP_FAILED;
  // Halves the request until a mapping succeeds, at the default budget from 8 GiB down to 64 MiB.
  for (; size >= kFloor / 4; size /= 2) {
    base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (base != MAP_FAILED) break;
  }
  if (base == MAP_FAILED) {
    std::fprintf(stderr, "pelmora: no address space for the script stack; scripts run on the ordinary stack\n");
    return body();
  }
  if (size < sizes.native)
    std::fprintf(stderr, "pelmora: the script stack is %zu MiB, less than the %zu MiB its memory budget asks for\n",
                 size >> 20, sizes.native >> 20);
  // The lowest page stays unmapped, so running off the end faults instead of writing elsewhere.
  ::mprotect(base, page, PROT_NONE);
  gLow = std::uintptr_t(base) + page;
  gHigh = std::uintptr_t(base) + size;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, base, size);
  // The job and the body it points to must outlive the thread; the join below keeps this frame
  // alive until then.
  Job job{&body};
  pthread_t thread;
  const int made = pthread_create(&thread, &attr, RunJob, &job);
  pthread_attr_destroy(&attr);
  if (made != 0) {
    ::munmap(base, size);
    gLow = gHigh = 0;
    std::fprintf(stderr, "pelmora: cannot start the script thread; scripts run on the ordinary stack\n");
    return body();
  }
  pthread_join(thread, nullptr);
  gLow = gHigh = 0;
  ::munmap(base, size);
  return job.result;
}

void ReleaseScriptStack() {
  const char here = 0;
  const auto at = std::uintptr_t(&here);
  // With both bounds zero every address fails this test, as does a frame on another thread's
  // stack.
  if (at <= gLow || at >= gHigh) return;
  const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  if (at - gLow <= kKeepBelowFrame) return;
  // The stack grows down, so frames in use lie above this end. Dropped pages lose their contents,
  // hence the 256 KiB margin and the rounding down to a page.
  const std::uintptr_t end = (at - kKeepBelowFrame) & ~(page - 1);
  if (end > gLow) ::madvise(reinterpret_cast<void*>(gLow), end - gLow, MADV_DONTNEED);
}

}  // namespace platform
