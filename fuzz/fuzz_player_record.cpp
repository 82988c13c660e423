// The player record as the store holds it. A text that reads is written and read back equal, and
// the tray snapshot of each of its pieces keeps the piece and only the item it was given.
#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "data/player.h"
#include "fuzz_support.h"

namespace {

using namespace qd;

void CheckSnapshots(const Player& record) {
    for (const auto& [slot, shape] : record.m_shapeFileDict) {
        const ShapeFile bare = TraySnapshotOf(shape, std::nullopt);
        FUZZ_CHECK(!bare.mapAttribute.has_value());
        FUZZ_CHECK(static_cast<const BaseMapFile&>(bare) == static_cast<const BaseMapFile&>(shape));
        const TrayItem item{shape.GetTotalRow() - 1, 0, ItemType::Boom};
        const ShapeFile carried = TraySnapshotOf(shape, item);
        FUZZ_CHECK(carried.mapAttribute && carried.mapAttribute->mapAttribute.size() == 1);
        const LevelAttribute* a = carried.mapAttribute->GetAttribute(item.row, item.col);
        FUZZ_CHECK(a && a->value == static_cast<int>(ItemType::Boom));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Player record;
    try {
        if (!json_fields::ReadRecordText(fuzz::Text(data, size), "fuzz",
                                         [&](const nlohmann::json& j) { FromJson(j, record); }))
            return 0;
    } catch (const RecordFormatError&) {
        return 0;
    }
    const std::string written = json_fields::Dump(ToJson(record));
    Player back;
    try {
        FUZZ_CHECK(json_fields::ReadRecordText(written, "written",
                                               [&](const nlohmann::json& j) { FromJson(j, back); }));
    } catch (const RecordFormatError& e) {
        FUZZ_CHECK(false, "a written record does not read back: %s", e.what());
    }
    FUZZ_CHECK(back == record, "%s", written.c_str());
    FUZZ_CHECK(json_fields::Dump(ToJson(back)) == written);
    CheckSnapshots(record);
    return 0;
}
