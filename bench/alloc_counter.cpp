#include "alloc_counter.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_news{0};
std::atomic<uint64_t> g_sdl{0};
SDL_malloc_func g_malloc = nullptr;
SDL_calloc_func g_calloc = nullptr;
SDL_realloc_func g_realloc = nullptr;
SDL_free_func g_free = nullptr;

void* Allocate(std::size_t size) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* SDLCALL CountedMalloc(size_t size) {
    g_sdl.fetch_add(1, std::memory_order_relaxed);
    return g_malloc(size);
}
void* SDLCALL CountedCalloc(size_t n, size_t size) {
    g_sdl.fetch_add(1, std::memory_order_relaxed);
    return g_calloc(n, size);
}
void* SDLCALL CountedRealloc(void* p, size_t size) {
    g_sdl.fetch_add(1, std::memory_order_relaxed);
    return g_realloc(p, size);
}
void SDLCALL ForwardFree(void* p) { g_free(p); }
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    const std::size_t rounded = std::max(a, (size + a - 1) / a * a);  // aligned_alloc wants a multiple
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_news.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace qd::bench {

uint64_t AllocationCount() { return g_news.load(std::memory_order_relaxed); }
uint64_t SdlAllocationCount() { return g_sdl.load(std::memory_order_relaxed); }

void InstallSdlAllocCounter() {
    if (g_malloc) return;
    SDL_GetOriginalMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
    SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, ForwardFree);
}

}  // namespace qd::bench
