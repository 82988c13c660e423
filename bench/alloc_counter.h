// Heap allocations made by this benchmark binary: every operator new is counted (the binary's
// replacement of the global one lives in alloc_counter.cpp), and SDL's own mallocs are counted
// apart through SDL's memory hooks once InstallSdlAllocCounter has run.
#pragma once

#include <cstdint>

namespace qd::bench {

// operator new calls so far (our code and the C++ library on its behalf).
uint64_t AllocationCount();
// SDL_malloc, SDL_calloc and SDL_realloc calls so far (SDL, SDL_image, SDL_ttf, SDL_mixer).
uint64_t SdlAllocationCount();
// Routes SDL's allocations through the counter; call before SDL starts.
void InstallSdlAllocCounter();

}  // namespace qd::bench
