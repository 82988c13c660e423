// The player record's JSON form.
#include "data/player.h"

#include <nlohmann/json.hpp>

#include "data/json_fields.h"

namespace qd {

using nlohmann::json;

namespace {

// Reads an object member as a map, each value through `readValue(value, what)`.
template <class V, class ReadValue>
void ReadMap(const json& j, const char* key, std::map<std::string, V>& out, ReadValue readValue) {
    const json* m = json_fields::Member(j, key);
    // An absent member leaves out as it was, while a present but empty object empties it.
    if (!m) return;
    json_fields::RequireObject(*m, std::string("member \"") + key + "\"");
    // Values gather in a local map first, so an exception from readValue leaves out unchanged.
    std::map<std::string, V> values;
    // The second argument names the entry for error texts, in the form m_shapeFileDict["0"].
    for (const auto& [k, v] : m->items())
        values.emplace(k, readValue(v, std::string(key) + "[\"" + k + "\"]"));
    out = std::move(values);
}

}  // namespace

void FromJson(const json& j, Player& out) {
    json_fields::RequireObject(j, "player record");
    json_fields::Read(j, "version", out.version);
    json_fields::Read(j, "skinID", out.skinID);
    json_fields::Read(j, "musicOn", out.musicOn);
    json_fields::Read(j, "voiceOn", out.voiceOn);
    json_fields::Read(j, "coin", out.coin);
    json_fields::Read(j, "passLevel", out.passLevel);
    json_fields::Read(j, "levelID", out.levelID);
    json_fields::Read(j, "claimCoinUnix", out.claimCoinUnix);
    json_fields::Read(j, "firstOpenUnix", out.firstOpenUnix);
    ReadMap(j, "m_tutorialRecord", out.m_tutorialRecord, json_fields::ReadBool);
    if (const json* level = json_fields::Member(j, "m_levelFile")) {
        LevelFile file;
        FromJson(*level, file);
        out.m_levelFile = std::move(file);
    }
    ReadMap(j, "m_shapeFileDict", out.m_shapeFileDict, [](const json& v, const std::string&) {
        ShapeFile shape;
        FromJson(v, shape);
        return shape;
    });
    ReadMap(j, "m_fixedLevelTarget", out.m_fixedLevelTarget, json_fields::ReadInt);
    ReadMap(j, "m_levelStars", out.m_levelStars, json_fields::ReadInt);
    json_fields::Read(j, "m_levelPlacements", out.m_levelPlacements);
}

json ToJson(const Player& p) {
    json shapes = json::object();
    for (const auto& [slot, shape] : p.m_shapeFileDict) shapes[slot] = ToJson(shape);
    return json{
        {"version", p.version},
        {"skinID", p.skinID},
        {"musicOn", p.musicOn},
        {"voiceOn", p.voiceOn},
        {"coin", p.coin},
        {"passLevel", p.passLevel},
        {"levelID", p.levelID},
        {"claimCoinUnix", p.claimCoinUnix},
        {"firstOpenUnix", p.firstOpenUnix},
        {"m_tutorialRecord", p.m_tutorialRecord.empty() ? json::object() : json(p.m_tutorialRecord)},
        {"m_levelFile", p.m_levelFile ? ToJson(*p.m_levelFile) : json(nullptr)},
        {"m_shapeFileDict", std::move(shapes)},
        {"m_fixedLevelTarget", p.m_fixedLevelTarget.empty() ? json::object() : json(p.m_fixedLevelTarget)},
        {"m_levelStars", p.m_levelStars.empty() ? json::object() : json(p.m_levelStars)},
        {"m_levelPlacements", p.m_levelPlacements},
    };
}

ShapeFile TraySnapshotOf(const ShapeFile& libraryShape, const std::optional<TrayItem>& item) {
    ShapeFile copy = libraryShape;
    // Dropped before the item is looked at, so attributes of the source never reach the copy, even
    // when there is no item.
    copy.mapAttribute.reset();
    if (item) {
        copy.mapAttribute.emplace();
        // The key counts rows from the bottom, as getRevertRunTimeMap does, while the copied map
        // counts from the top: in a piece of 2 rows, an item at (0, 1) is stored under "0,1" but
        // lies on the block GetMap(1, 1).
        copy.mapAttribute->SetAttribute(item->row, item->col, LevelAttribute{static_cast<int>(item->type)});
    }
    return copy;
}

}  // namespace qd
