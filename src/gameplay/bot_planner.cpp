#include "gameplay/bot_planner.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <unordered_set>

namespace qd {

// ---- LevelGoal

void LevelGoal::Set(ItemType target, int count) {
    if (!IsValidItemType(static_cast<int>(target))) return;
    remaining[static_cast<size_t>(target)] = static_cast<int16_t>(std::clamp(count, -32768, 32767));
    has[static_cast<size_t>(target)] = true;
}

bool LevelGoal::Reached() const {
    for (size_t i = 0; i < has.size(); ++i)
        if (has[i] && remaining[i] > 0) return false;
    return true;
}

bool LevelGoal::Book(const Outcome& o) {
    if (!o.AnyGained()) return false;
    bool any = false;
    for (size_t i = 0; i < has.size(); ++i) {
        if (o.gained[i] <= 0) continue;
        any = true;
        if (has[i]) remaining[i] = static_cast<int16_t>(std::max(0, remaining[i] - o.gained[i]));
    }
    return any && Reached();
}

namespace {

constexpr CellMask kOne = 1;

// Weights of the score. Collecting comes first: a target item is worth more than any clear, a
// clear more than any difference in openness.
constexpr double kWin = 1e7;
constexpr double kFail = -1e7;
constexpr double kDeadPiece = -1e6;  // a piece of this tray that no longer fits anywhere
constexpr double kTargetItem = 2000;
constexpr double kIceLayer = 300;  // progress on an ice target short of its last layer
constexpr double kClear = 250;     // per line or square
constexpr double kCoin = 20;
constexpr double kBombLostTarget = -2500;  // a bomb gone off in a level that needs bombs
constexpr double kBombLost = -150;

struct LayoutBits {
    CellMask all = 0, firstCol = 0, lastCol = 0;
    CellMask fit3 = 0, fit5 = 0;  // where a horizontal run of 3 or 5 may start
    std::array<CellMask, BoardModel::kMaxSide> row{}, col{};
};

LayoutBits BitsOf(const BoardModel& b) {
    LayoutBits l;
    l.all = b.All();
    for (int r = 0; r < b.Rows(); ++r)
        for (int c = 0; c < b.Cols(); ++c) {
            const CellMask bit = b.Bit(r, c);
            if (c == 0) l.firstCol |= bit;
            if (c == b.Cols() - 1) l.lastCol |= bit;
            if (c + 3 <= b.Cols()) l.fit3 |= bit;
            if (c + 5 <= b.Cols()) l.fit5 |= bit;
            l.row[static_cast<size_t>(r)] |= bit;
            l.col[static_cast<size_t>(c)] |= bit;
        }
    return l;
}

const LayoutBits& CachedBits(const BoardModel& b) {
    static const auto table = [] {
        std::array<LayoutBits, (BoardModel::kMaxSide + 1) * (BoardModel::kMaxSide + 1)> t{};
        for (int r = 1; r <= BoardModel::kMaxSide; ++r)
            for (int c = 1; c <= BoardModel::kMaxSide; ++c)
                t[static_cast<size_t>(r * (BoardModel::kMaxSide + 1) + c)] = BitsOf(BoardModel(r, c, false));
        return t;
    }();
    return table[static_cast<size_t>(b.Rows() * (BoardModel::kMaxSide + 1) + b.Cols())];
}

template <typename F>
void ForEachBit(CellMask m, F&& f) {
    for (uint64_t part = static_cast<uint64_t>(m); part; part &= part - 1) f(std::countr_zero(part));
    for (uint64_t part = static_cast<uint64_t>(m >> 64); part; part &= part - 1)
        f(64 + std::countr_zero(part));
}

[[gnu::always_inline]] inline int LowestBit(CellMask m) {
    const auto low = static_cast<uint64_t>(m);
    return low ? std::countr_zero(low) : 64 + std::countr_zero(static_cast<uint64_t>(m >> 64));
}

double Gains(const Outcome& o, const LevelGoal& before) {
    double s = kClear * o.kills.GoldN() + kCoin * o.coins;
    if (o.AnyGained())
        for (size_t i = 0; i < before.has.size(); ++i)
            if (before.has[i] && before.remaining[i] > 0)
                s += kTargetItem * std::min<int>(o.gained[i], before.remaining[i]);
    if (before.Remaining(ItemType::NormalIce2) > 0) s += kIceLayer * o.iceLayers;
    s += (before.Remaining(ItemType::Boom) > 0 ? kBombLostTarget : kBombLost) * o.bombsExploded;
    return s;
}

struct Node {
    BoardModel board;
    LevelGoal goal;
    double gains = 0;  // what the moves so far collected
    double score = 0;  // gains plus the board's openness
    int64_t seq = 0;   // order of generation, for ties
    uint8_t used = 0;  // bit per index into the tray
    uint8_t depth = 0;
    bool won = false;
    bool failed = false;
    std::array<PlannedMove, 3> moves{};
};

bool Better(const Node& a, const Node& b) {
    // Of two wins the one with fewer drops: a level won now is never staked on later drops.
    if (a.won && b.won && a.depth != b.depth) return a.depth < b.depth;
    return a.score > b.score || (a.score == b.score && a.seq < b.seq);
}

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

uint64_t KeyOf(const Node& n) {
    uint64_t h = n.used;
    for (CellMask m : {n.board.FilledMask(), n.board.BlockMask(), n.board.MagnetMask()}) {
        h = Mix(h, static_cast<uint64_t>(m));
        h = Mix(h, static_cast<uint64_t>(m >> 64));
    }
    return Mix(h, std::bit_cast<uint64_t>(n.gains));
}

}  // namespace

namespace {

// The target each item type counts for on the boards of one search: it depends only on the
// colour order, which no placement changes, so the search looks it up instead of asking.
using TargetTable = std::array<ItemType, kItemTypeCount>;

TargetTable TargetsOf(const BoardModel& b) {
    TargetTable t{};
    for (int i = 0; i < kItemTypeCount; ++i) t[static_cast<size_t>(i)] = b.TargetOf(static_cast<ItemType>(i));
    return t;
}

// Bit counts, the board's portable PopCount or the processor's own instruction.
struct PortablePop {
    static int Count(CellMask m) { return PopCount(m); }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define QD_POPCNT_DISPATCH 1
// Inlined only into functions built for the popcnt instruction, where the builtin becomes it.
struct HardwarePop {
    [[gnu::always_inline]] static inline int Count(CellMask m) {
        return __builtin_popcountll(static_cast<uint64_t>(m)) +
               __builtin_popcountll(static_cast<uint64_t>(m >> 64));
    }
};

bool HasPopcnt() {
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
}
#endif

// Openness with the row length known: shifts by a constant cost a third of those by a variable on
// the 128-bit masks, and the search asks this for every board it makes. Cols 0: the board's own.
template <int Cols, class Pop>
[[gnu::always_inline]] inline double OpennessOf(const BoardModel& b, const LevelGoal& goal,
                                                const TargetTable& targets) {
    const LayoutBits& l = CachedBits(b);
    const int cols = Cols ? Cols : b.Cols();
    const CellMask filled = b.FilledMask();
    const CellMask empty = l.all & ~filled;
    // Empty cells with no empty neighbour: only a single cell can ever go there.
    const CellMask neighbours =
        ((empty >> 1) & ~l.lastCol) | ((empty << 1) & ~l.firstCol) | (empty >> cols) | (empty << cols);
    const int holes = Pop::Count(empty & ~neighbours & l.all);
    // Changes between filled and empty along rows and columns: a ragged board is hard to fill.
    const int ragged = Pop::Count((filled ^ (filled >> 1)) & ~l.lastCol & l.all) +
                       Pop::Count((filled ^ (filled >> cols)) & (l.all >> cols)) +
                       Pop::Count(empty & l.firstCol) + Pop::Count(empty & l.lastCol);
    const CellMask h3 = empty & (empty >> 1) & (empty >> 2) & l.fit3;
    const int room3 = Pop::Count(h3 & (h3 >> cols) & (h3 >> 2 * cols));
    const int room5h = Pop::Count(empty & (empty >> 1) & (empty >> 2) & (empty >> 3) & (empty >> 4) & l.fit5);
    const int room5v =
        Pop::Count(empty & (empty >> cols) & (empty >> 2 * cols) & (empty >> 3 * cols) & (empty >> 4 * cols));

    double s = -60.0 * holes - 8.0 * ragged - 4.0 * Pop::Count(filled);
    s += room3 ? 6.0 * std::min(room3, 8) : -500.0;
    s += room5h ? 3.0 * std::min(room5h, 6) : -300.0;
    s += room5v ? 3.0 * std::min(room5v, 6) : -300.0;

    const bool needBombs = goal.Remaining(ItemType::Boom) > 0;
    // A plain loop, not ForEachBit: a lambda would be built without the popcnt target.
    for (CellMask m = b.SpecialMask(); m; m &= m - 1) {
        const int i = LowestBit(m);
        const int r = i / cols, c = i % cols;
        const ItemType t = b.TypeAt(i);
        if (t == ItemType::Boom && b.BombStepAt(i) != BoardModel::kUnregistered) {
            // Bombs near their end are to be cleared first.
            const int left = std::clamp(b.BombStepAt(i), 0, 5);
            s -= (needBombs ? 250.0 : 40.0) * (5 - left);
        }
        const ItemType target = targets[static_cast<size_t>(t)];
        if (target == ItemType::Empty || goal.Remaining(target) <= 0) continue;
        // A wanted item in a nearly full line is nearly collected.
        const int rowFill = Pop::Count(filled & l.row[static_cast<size_t>(r)]);
        const int colFill = Pop::Count(filled & l.col[static_cast<size_t>(c)]);
        s += 60.0 * (rowFill * rowFill + colFill * colFill) / (cols * cols);
    }
    return s;
}

template <class Pop>
[[gnu::always_inline]] inline double OpennessBySize(const BoardModel& b, const LevelGoal& goal,
                                                    const TargetTable& targets) {
    switch (b.Cols()) {
        case 8: return OpennessOf<8, Pop>(b, goal, targets);
        case 9: return OpennessOf<9, Pop>(b, goal, targets);
        case 10: return OpennessOf<10, Pop>(b, goal, targets);
        default: return OpennessOf<0, Pop>(b, goal, targets);
    }
}

double OpennessPortable(const BoardModel& b, const LevelGoal& goal, const TargetTable& targets) {
    return OpennessBySize<PortablePop>(b, goal, targets);
}

#ifdef QD_POPCNT_DISPATCH
// A fifth of the search's time is spent counting bits; the instruction is on every x86-64
// processor of the last fifteen years, but not in the baseline the game is built for.
[[gnu::target("popcnt")]] double OpennessPopcnt(const BoardModel& b, const LevelGoal& goal,
                                                const TargetTable& targets) {
    return OpennessBySize<HardwarePop>(b, goal, targets);
}
#endif

double OpennessWith(const BoardModel& b, const LevelGoal& goal, const TargetTable& targets) {
#ifdef QD_POPCNT_DISPATCH
    if (HasPopcnt()) return OpennessPopcnt(b, goal, targets);
#endif
    return OpennessPortable(b, goal, targets);
}

}  // namespace

double BotPlanner::Openness(const BoardModel& b, const LevelGoal& goal, BitCount how) {
    const TargetTable targets = TargetsOf(b);
    return how == BitCount::Portable ? OpennessPortable(b, goal, targets) : OpennessWith(b, goal, targets);
}

TrayPlan BotPlanner::Plan(const BoardModel& board, std::span<const TrayPiece> tray,
                          const LevelGoal& goal) const {
    TrayPlan plan;
    const int n = static_cast<int>(std::min<size_t>(tray.size(), 3));
    if (n == 0) return plan;

    // Identical pieces are interchangeable: only the first unused one of a kind is tried.
    std::array<int, 3> twinOf{0, 1, 2};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (tray[static_cast<size_t>(i)].piece == tray[static_cast<size_t>(j)].piece) {
                twinOf[static_cast<size_t>(i)] = j;
                break;
            }

    int64_t leaves = 1;
    for (int i = 0; i < n; ++i)
        leaves *= std::max<int64_t>(PopCount(board.FitMask(tray[static_cast<size_t>(i)].piece)), 1) * (i + 1);
    const size_t width =
        leaves <= options_.exhaustiveLeaves ? std::numeric_limits<size_t>::max() : options_.beamWidth;

    const TargetTable targets = TargetsOf(board);
    Node root{board, goal};
    root.score = OpennessWith(board, goal, targets);
    std::vector<Node> frontier{root};
    std::vector<Node> next;
    std::unordered_set<uint64_t> seen;
    std::optional<Node> best;
    int64_t seq = 0;
    auto offerLeaf = [&](const Node& leaf) {
        if (!best || Better(leaf, *best)) best = leaf;
    };
    // Keeps the `width` best children; a child equal to a kept one (same cells, pieces and gains)
    // is dropped so that the beam holds different boards.
    auto keep = [&](Node&& child) {
        const uint64_t key = KeyOf(child);
        if (seen.contains(key)) return;
        if (next.size() < width) {
            seen.insert(key);
            next.push_back(std::move(child));
            return;
        }
        auto worst = std::min_element(next.begin(), next.end(),
                                      [](const Node& a, const Node& b) { return Better(b, a); });
        if (!Better(child, *worst)) return;
        seen.insert(key);
        *worst = std::move(child);
    };

    for (int depth = 0; depth < n && !frontier.empty(); ++depth) {
        next.clear();
        seen.clear();
        for (const Node& parent : frontier) {
            bool expanded = false;
            for (int i = 0; i < n; ++i) {
                if (parent.used & (1u << i)) continue;
                const int twin = twinOf[static_cast<size_t>(i)];
                if (twin != i && !(parent.used & (1u << twin))) continue;
                const Piece& piece = tray[static_cast<size_t>(i)].piece;
                // Positions from the bottom row up, each row from the left.
                ForEachBit(parent.board.FitMask(piece), [&](int at) {
                    const int r = at / board.Cols() - piece.MinRow(), c = at % board.Cols() - piece.MinCol();
                    expanded = true;
                    ++plan.nodes;
                    Node child = parent;
                    child.seq = seq++;
                    child.used = static_cast<uint8_t>(parent.used | 1u << i);
                    child.depth = static_cast<uint8_t>(depth + 1);
                    child.moves[static_cast<size_t>(depth)] = {tray[static_cast<size_t>(i)].slot, r, c};
                    Outcome o = child.board.Place(piece, r, c);
                    const LevelGoal before = child.goal;
                    child.won = child.goal.Book(o);
                    if (!child.won) {
                        const Outcome settled = child.board.Settle();
                        o.Add(settled);
                        child.won = child.goal.Book(settled);
                    }
                    child.gains += Gains(o, before);
                    double penalty = 0;
                    if (!child.won) {
                        // The game's failure test: no remaining piece fits with its origin on the board.
                        bool rest = false, placeable = false;
                        for (int j = 0; j < n; ++j) {
                            if (child.used & (1u << j)) continue;
                            const Piece& p = tray[static_cast<size_t>(j)].piece;
                            rest = true;
                            const CellMask fits = child.board.FitMask(p);
                            if (!fits)
                                penalty += kDeadPiece;
                            else if (!placeable)
                                placeable = child.board.PlaceableSomewhere(p, fits);
                        }
                        child.failed = rest && !placeable;
                    }
                    child.score = child.gains + penalty + OpennessWith(child.board, child.goal, targets) +
                                  (child.won ? kWin : 0) + (child.failed ? kFail : 0);
                    if (child.won || child.failed || child.depth == n) {
                        offerLeaf(child);
                        return;
                    }
                    keep(std::move(child));
                });
            }
            // A tray whose remaining pieces fit only with their origin off the board ends here.
            if (!expanded && depth > 0) offerLeaf(parent);
        }
        std::sort(next.begin(), next.end(), Better);
        frontier.swap(next);
    }
    if (!best) return plan;
    plan.moves.assign(best->moves.begin(), best->moves.begin() + best->depth);
    plan.wins = best->won;
    plan.fails = best->failed;
    plan.score = best->score;
    return plan;
}

// ---- CasualPlanner

CasualPlanner::CasualPlanner(uint64_t seed, Options o) : options_(o), random_(seed) {}

std::optional<PlannedMove> CasualPlanner::Next(const BoardModel& board, std::span<const TrayPiece> tray,
                                               const LevelGoal& goal) {
    struct Candidate {
        PlannedMove move;
        double score = 0;
    };
    std::optional<Candidate> best, second;
    const TargetTable targets = TargetsOf(board);
    for (size_t i = 0; i < tray.size(); ++i) {
        const Piece& piece = tray[i].piece;
        // A twin of an earlier piece has the same drops.
        bool twin = false;
        for (size_t j = 0; j < i; ++j) twin |= tray[j].piece == piece;
        if (twin) continue;
        ForEachBit(board.FitMask(piece), [&](int at) {
            const int r = at / board.Cols() - piece.MinRow(), c = at % board.Cols() - piece.MinCol();
            BoardModel after = board;
            LevelGoal left = goal;
            Outcome o = after.Place(piece, r, c);
            bool won = left.Book(o);
            if (!won) {
                const Outcome settled = after.Settle();
                o.Add(settled);
                won = left.Book(settled);
            }
            const Candidate cand{{tray[i].slot, r, c},
                                 Gains(o, goal) + OpennessWith(after, left, targets) + (won ? kWin : 0)};
            if (!best || cand.score > best->score) {
                second = best;
                best = cand;
            } else if (!second || cand.score > second->score) {
                second = cand;
            }
        });
    }
    if (!best) return std::nullopt;
    // The draw is made for every drop, so one drop's choice does not shift the draws of the next.
    const bool misjudged = random_.Value() < options_.secondBest;
    return misjudged && second ? second->move : best->move;
}

}  // namespace qd
