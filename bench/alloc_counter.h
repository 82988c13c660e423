// Heap allocations made by this process since it started, counted by the bench binary's own
// operator new; a figure is the difference of two readings around the work measured.
#pragma once

#include <cstdint>

namespace bench {
uint64_t Allocations();
}  // namespace bench
