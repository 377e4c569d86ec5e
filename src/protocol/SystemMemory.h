#pragma once
#include <cstddef>
#include <cstdint>

namespace orv {

/// Installed physical memory in bytes; 0 when the system does not say.
uint64_t physicalMemoryBytes();

/// What one waveform chart may hold: a quarter of physical memory (1 GiB when unknown),
/// and never more than a quarter of the address space.
size_t chartMemoryBudget();

}  // namespace orv
