// The drag preview's kill-set computation and the move-availability check allocate nothing once
// they have run: counted by this binary's operator new while a flag is up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "gameplay/gameplay_fixture_game.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Plain allocations of the whole test binary pass through here; they are counted only while a
// test holds the flag up.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace qd {
namespace {

class Counting {
public:
    Counting() {
        g_allocations = 0;
        g_counting = true;
    }
    ~Counting() { g_counting = false; }
    long Count() const { return g_allocations.load(); }
};

TEST(NoAlloc, TheCounterSeesAnAllocation) {
    Counting counting;
    auto* p = new std::vector<int>(100);
    const long seen = counting.Count();
    delete p;
    EXPECT_GE(seen, 1);
}

TEST(NoAlloc, KillSetAndAvailabilityAllocateNothingAfterTheFirstCall) {
    test::Content content;
    // Half full, with magnet pairs linking a row and a column, ice, and a full row and square.
    content.Level(1,
                  {"#.#.#.#.#", ".#.#M#.#.", "#.#.#.#.#", "M#.#.#.#M", "#.#.#.#.#", "###i#.#.#", "#########",
                   "###.#.#.#", "###.#M#.#"},
                  "4,1");
    test::Game game(content, {11, 8, 9});
    Board& board = game.board();
    board.PreCheckKill();
    board.PreCheckShapeMatch();
    ASSERT_GT(board.KillBlocks().size(), 0u);
    const size_t kills = board.KillBlocks().size();
    Counting counting;
    for (int i = 0; i < 100; ++i) {
        board.PreCheckKill();
        board.PreCheckShapeMatch();
    }
    const long seen = counting.Count();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(board.KillBlocks().size(), kills);
}

}  // namespace
}  // namespace qd
