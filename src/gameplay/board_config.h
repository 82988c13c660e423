// The board's two layout assets: BoardConfig (one per board size) and ItemConfig (the item
// sprites of both skins). Both are JSON text resources under "Configs/".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/types.h"
#include "engine/math.h"

namespace qd {

struct SpriteAsset;

struct BoardConfig {
    std::string ChessBoard;   // background sprite for skin 0
    std::string ChessBoard2;  // background sprite for every other skin
    int picPixelSize = 121;   // not used by the game
    float BoardScale = 1;
    int rowSize = 8;
    int colSize = 8;
    int GridSize = 121;     // not used by the game
    int wireframeSize = 3;  // not used by the game
    float pixelCellSize = 100;
    float pixelCellOffset = 10;
    Vec2 startOffset;
    float pixelPerUnit = 100;

    // The layout at a resource path; none (with an error line) when missing or malformed.
    static std::optional<BoardConfig> Load(std::string_view path);
};

class ItemConfig {
public:
    // The sprites at a resource path; an empty config (with an error line) when it is missing.
    // A sprite whose file name is no ItemType name, or a name twice in one list, is an error of
    // the asset and is logged and left out of the lookup table.
    static ItemConfig Load(std::string_view path);

    // The current skin's sprite of the type, or null.
    const SpriteAsset* GetSprite(ItemType type) const;
    // The first sprite of the current skin's list with that name, or null.
    const SpriteAsset* GetSprite(std::string_view spriteName) const;
    const SpriteAsset* GetHammer() const { return Hammer; }

    std::vector<const SpriteAsset*> m_ItemSprite;   // skin 0
    std::vector<const SpriteAsset*> m_ItemSprite2;  // every other skin
    const SpriteAsset* Hammer = nullptr;
    const SpriteAsset* Hammer2 = nullptr;

private:
    const std::vector<const SpriteAsset*>& List() const;
    const std::array<const SpriteAsset*, kItemTypeCount>& Table() const;
    std::array<const SpriteAsset*, kItemTypeCount> table_{};
    std::array<const SpriteAsset*, kItemTypeCount> table2_{};
};

// The player's current skin (the record's skinID); 0 before the record is loaded.
int CurrentSkinID();

}  // namespace qd
