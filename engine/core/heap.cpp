/*
 * Wraps glibc's malloc_trim; with another C library the call does nothing.
 */
#include "engine/core/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace engine
