/*
 * Converts item types to names and back, and names the UI positions, from fixed tables that own
 * their text.
 */
#include "context/types.h"

#include <array>

namespace qd {

namespace {
// Indexed by the numeric ItemType value, so the order must match the enum: entry 5 is "StarIce".
constexpr std::array<std::string_view, kItemTypeCount> kItemNames{
    "Empty",    "Normal", "NormalIce",   "NormalIce2", "Star",        "StarIce",
    "StarIce2", "Magnet", "MagnetIce",   "MagnetIce2", "Boom",        "BoomIce",
    "BoomIce2", "Color",  "ColorPurple", "ColorGreen", "ColorOrange", "ColorRed",
};
}  // namespace

std::string_view ItemTypeName(ItemType t) {
    const int v = static_cast<int>(t);
    // The range check comes before the indexing, so a number cast from outside the enum gives
    // empty text.
    return IsValidItemType(v) ? kItemNames[static_cast<size_t>(v)] : std::string_view();
}

std::optional<ItemType> ParseItemType(std::string_view name) {
    for (size_t i = 0; i < kItemNames.size(); ++i)
        if (kItemNames[i] == name) return static_cast<ItemType>(i);
    // The match is exact and case-sensitive; "star" finds nothing.
    return std::nullopt;
}

std::string_view UiPositionName(UiPosition p) {
    switch (p) {
        case UiPosition::home: return "home";
        case UiPosition::game: return "game";
        case UiPosition::list: return "list";
        case UiPosition::daily: return "daily";
    }
    return "";
}

}  // namespace qd
