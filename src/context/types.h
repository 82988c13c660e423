// The small enumerations every layer shares: item types, board layouts, drawing layers, coin
// needs, where a coin window was opened, pop-up kinds and shape-supply phases.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qd {

// The content of a block. A value above Normal is a special item; for the iced forms, the value
// minus 1 is the same item with one ice layer fewer.
enum class ItemType : int {
    Empty = 0,
    Normal = 1,
    NormalIce = 2,
    NormalIce2 = 3,
    Star = 4,
    StarIce = 5,
    StarIce2 = 6,
    Magnet = 7,
    MagnetIce = 8,
    MagnetIce2 = 9,
    Boom = 10,
    BoomIce = 11,
    BoomIce2 = 12,
    Color = 13,
    ColorPurple = 14,
    ColorGreen = 15,
    ColorOrange = 16,
    ColorRed = 17,
};
constexpr int kItemTypeCount = 18;

// "StarIce" for ItemType::StarIce; "" for a value outside the enumeration.
std::string_view ItemTypeName(ItemType t);
std::optional<ItemType> ParseItemType(std::string_view name);
constexpr bool IsValidItemType(int v) { return v >= 0 && v < kItemTypeCount; }

enum class BoardType : int { _88 = 8, _99 = 9, _1010 = 10 };

// Sprite drawing orders; 4 (no name) is the hammer preview.
enum class GameLayer : int {
    defaultLayer = 0,
    shadowLayer = 1,
    lockShapeLayer = 2,
    freeShapeLayer = 3,
    topLayer = 5
};
constexpr int kHammerPreviewLayer = 4;

enum class AdNeedType : int { gold = 0, prop_c = 1, prop_h = 2, resurrection = 3, resurrection_gold = 4 };

enum class UiPosition : int { home = 0, game = 1, list = 2, daily = 3 };
std::string_view UiPositionName(UiPosition p);

enum class CommonTipType : int { None = 0, JustTip = 1, OutOfMoveTip = 2, FailTip = 3, SuccessTip = 4 };

// The phase of the shape supply; a round is one tray.
enum class RefreshShpeN : int { SimpleShape = 0, _1 = 1, _15 = 2, _30 = 3 };

}  // namespace qd
