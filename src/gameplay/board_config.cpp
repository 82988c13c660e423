/*
 * Turns two JSON text assets into plain settings: the grid's dimensions, and tables of item
 * sprites for two skins. Loading reads the text, parses it without exceptions and copies the known
 * keys. A bad grid layout yields no result, while a bad sprite asset yields an empty config.
 * Sprite lookups ask for the current skin on each call and choose the matching list or table then,
 * so a skin change takes effect without loading again.
 */
#include "gameplay/board_config.h"

#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefab.h"

namespace qd {

std::optional<BoardConfig> BoardConfig::Load(std::string_view path) {
    auto text = Engine::Current().assets.Text(path);
    if (!text) return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which the object test
    // below rejects together with arrays and plain values.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        log::Error("board layout \"{}\" is not a JSON object", path);
        return std::nullopt;
    }
    BoardConfig c;
    prefab::Read(j, "ChessBoard", c.ChessBoard);
    prefab::Read(j, "ChessBoard2", c.ChessBoard2);
    prefab::Read(j, "picPixelSize", c.picPixelSize);
    prefab::Read(j, "BoardScale", c.BoardScale);
    prefab::Read(j, "rowSize", c.rowSize);
    prefab::Read(j, "colSize", c.colSize);
    prefab::Read(j, "GridSize", c.GridSize);
    prefab::Read(j, "wireframeSize", c.wireframeSize);
    prefab::Read(j, "pixelCellSize", c.pixelCellSize);
    prefab::Read(j, "pixelCellOffset", c.pixelCellOffset);
    prefab::Read(j, "startOffset", c.startOffset);
    prefab::Read(j, "pixelPerUnit", c.pixelPerUnit);
    // Only the sum has to be positive, so a negative offset is allowed: 100 and -10 pass and give
    // Board::Pitch() 0.9, while 100 and -100 would give a pitch of 0.
    if (c.rowSize < 1 || c.colSize < 1 || c.pixelCellSize + c.pixelCellOffset <= 0) {
        log::Error("board layout \"{}\" has no cells", path);
        return std::nullopt;
    }
    return c;
}

namespace {
// The result is a view into the argument, so the caller's string must outlive it. "a/b/c" gives
// "c", and a path without a slash comes back whole.
std::string_view FileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void ReadList(const nlohmann::json& j, const char* key, std::string_view source,
              std::vector<const SpriteAsset*>& list, std::array<const SpriteAsset*, kItemTypeCount>& table) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return;
    AssetStore& assets = Engine::Current().assets;
    for (auto& entry : *it) {
        if (!entry.is_string()) continue;
        const std::string path = entry.get<std::string>();
        const SpriteAsset* s = assets.Sprite(path);
        if (!s) continue;
        // Added before the name is checked, so a misnamed or repeated sprite can still be found by
        // name, though not by type.
        list.push_back(s);
        auto type = ParseItemType(FileName(path));
        if (!type) {
            log::Error("item sprites \"{}\": \"{}\" is not named after an item type", source, path);
            continue;
        }
        auto& slot = table[static_cast<size_t>(*type)];
        // The first sprite of a type keeps the slot; later ones are only logged.
        if (slot)
            log::Error("item sprites \"{}\": \"{}\" occurs twice", source, FileName(path));
        else
            slot = s;
    }
}
}  // namespace

ItemConfig ItemConfig::Load(std::string_view path) {
    ItemConfig c;
    auto text = Engine::Current().assets.Text(path);
    if (!text) return c;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        log::Error("item sprites \"{}\" is not a JSON object", path);
        return c;
    }
    ReadList(j, "m_ItemSprite", path, c.m_ItemSprite, c.table_);
    ReadList(j, "m_ItemSprite2", path, c.m_ItemSprite2, c.table2_);
    std::string hammer, hammer2;
    prefab::Read(j, "Hammer", hammer);
    prefab::Read(j, "Hammer2", hammer2);
    if (!hammer.empty()) c.Hammer = Engine::Current().assets.Sprite(hammer);
    if (!hammer2.empty()) c.Hammer2 = Engine::Current().assets.Sprite(hammer2);
    return c;
}

const std::vector<const SpriteAsset*>& ItemConfig::List() const {
    return CurrentSkinID() == 0 ? m_ItemSprite : m_ItemSprite2;
}

const std::array<const SpriteAsset*, kItemTypeCount>& ItemConfig::Table() const {
    return CurrentSkinID() == 0 ? table_ : table2_;
}

const SpriteAsset* ItemConfig::GetSprite(ItemType type) const {
    const int v = static_cast<int>(type);
    // The range test must come before the cast, since a negative value would turn into a huge
    // index.
    return IsValidItemType(v) ? Table()[static_cast<size_t>(v)] : nullptr;
}

const SpriteAsset* ItemConfig::GetSprite(std::string_view spriteName) const {
    for (const SpriteAsset* s : List())
        if (FileName(s->path) == spriteName) return s;
    return nullptr;
}

}  // namespace qd

#include "data/player_data_mgr.h"

namespace qd {

int CurrentSkinID() {
    PlayerDataMgr* m = PlayerDataMgr::InstanceNotAutoCreate();
    return m ? m->UserData().skinID : 0;
}

}  // namespace qd
