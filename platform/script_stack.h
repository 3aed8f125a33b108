#pragma once
// The stacks of the thread that runs scripts.
//
// The script engine recurses natively, without a depth check, in some of its built-in operations:
// turning nested arrays into text (toString, toLocaleString, join, and sort through them),
// following a chain of proxies, compiling a nested regular expression. Script can build such a
// structure as deep as its memory allows, so no fixed depth is safe on an ordinary 8 MiB stack,
// and a check in script is no help where the recursion never passes through script. What holds is
// to size the two stacks the engine recurses on, the thread's native stack and the engine's own
// value stack, in proportion to the memory budget that the watchdog enforces: the deepest
// structure that fits in the budget cannot exhaust them. Measured on this engine, one level of
// nesting costs at least 98 bytes of heap (a proxy with a shared handler; an array costs 130),
// and at most 1.3 KiB of native stack (an array turned into text; a proxy takes 0.4 KiB) and
// 90 bytes of value stack. The sizes keep a margin over those ratios.
//
// Both are reserved address space: only the pages a deep recursion touches become memory, and
// ReleaseScriptStack gives those back.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

struct ScriptStacks {
  std::size_t native = 0;
  std::size_t values = 0;
};
ScriptStacks ScriptStackSizes(std::int64_t memoryBudget);

// Runs `body` on a thread with the script stacks for the current memory budget and returns its
// result; from main, before any Qt object exists, so that this thread becomes the application's
// main thread. Where the address space cannot be reserved, smaller stacks are tried, and at last
// `body` runs on the calling thread; the log says so.
int RunOnScriptStack(const std::function<int()>& body);

// Hands back the pages of the script thread's native stack below the caller's frame: a deep
// recursion's pages stay resident until then. Nothing on any other thread.
void ReleaseScriptStack();

}  // namespace platform
