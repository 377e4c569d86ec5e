/*
 * Asks the platform for installed physical memory and derives from it how much one waveform chart
 * may use.
 */
#include "SystemMemory.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace orv {

uint64_t physicalMemoryBytes() {
#if defined(_WIN32)
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  // A failed query reports 0, which the budget treats as unknown.
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#else
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
#endif
}

size_t chartMemoryBudget() {
  const uint64_t physical = physicalMemoryBytes();
  // For example, 16 GiB installed gives a 4 GiB budget; an unknown size gives 1 GiB.
  const uint64_t share = physical > 0 ? physical / 4 : uint64_t(1) << 30;
  // On a 32-bit build this cap is about 1 GiB.
  const uint64_t addressable = uint64_t(SIZE_MAX / 4);
  return static_cast<size_t>(std::min(share, addressable));
}

}  // namespace orv
