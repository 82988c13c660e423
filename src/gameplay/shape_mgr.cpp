/*
 * Resolves the names and numbers of the global table to shape files, then draws from the resulting
 * lists. The lists hold pointers into the library's own map, so the library must be loaded before
 * the constructor runs and its entries must stay in place afterwards. The random draws use the
 * engine's random source.
 */
#include "gameplay/shape_mgr.h"

#include <algorithm>

#include "data/excel_config.h"
#include "data/map_file_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace qd {

namespace {
float WeightOf(const ShapeFile& f, RefreshShpeN t) {
    switch (t) {
        case RefreshShpeN::_1: return f.n1;
        case RefreshShpeN::_15: return f.n2;
        case RefreshShpeN::_30: return f.n3;
        // Simple shapes carry no phase weight, so they count as 0 here.
        default: return 0;
    }
}
constexpr RefreshShpeN kPhases[] = {RefreshShpeN::_1, RefreshShpeN::_15, RefreshShpeN::_30};
}  // namespace

ShapeMgr::ShapeMgr() {
    // Indexing creates an empty list for each key. GetOneSimple reads with at(), which throws on a
    // missing key, so this has to come before the early return for a missing table.
    for (RefreshShpeN t : {RefreshShpeN::SimpleShape, RefreshShpeN::_1, RefreshShpeN::_15, RefreshShpeN::_30})
        allShapeRate[t];
    auto& library = MapFileMgr<ShapeFile>::Instance().allLevelFile;
    allLevelFile = &library;
    const Table* tables = ExcelConfig::Instance().Config();
    if (!tables || tables->global.empty()) {
        log::Error("ShapeMgr: the global table is not loaded; no shapes can be drawn");
        return;
    }
    const globalDefine& g = tables->Getglobal();
    for (const std::string& piece : g.SimpleStep()) {
        auto it = library.find(piece);
        if (it == library.end()) {
            log::Error("ShapeMgr: simple shape \"{}\" is not a loaded shape file", piece);
            continue;
        }
        allShapeRate[RefreshShpeN::SimpleShape].push_back(&it->second);
    }
    for (auto& [key, file] : library) {
        auto id = ParseDecimalInt(key);
        if (!id) continue;
        for (RefreshShpeN t : kPhases)
            if (WeightOf(file, t) > 0) allTempShapeRate[t].push_back(*id);
    }
    // A shape needs both a place in SimpleList and a positive weight in the phase. The lists
    // follow the table's order, and a number listed twice enters twice, which doubles its share of
    // the draw.
    for (int id : g.SimpleList().value_or(std::vector<int>{}))
        for (RefreshShpeN t : kPhases) {
            auto& temp = allTempShapeRate[t];
            if (std::find(temp.begin(), temp.end(), id) == temp.end()) continue;
            auto it = library.find(std::to_string(id));
            if (it != library.end()) allShapeRate[t].push_back(&it->second);
        }
}

const ShapeFile* ShapeMgr::Ran(RefreshShpeN refreshType, float k) {
    const auto& list = allShapeRate[refreshType];
    // With weights 3000 and 7000 and k = 1, r = 3000 gives the first file and r = 3001 the second.
    // With k = 0.5 the sum ends at 5000, so r = 6000 reaches the error line and gets the first
    // file.
    const int r = Engine::Current().random.Range(1, 10001);
    float sum = 0;
    // A call with SimpleShape skips the draw and ends in the fallback below; RanSimple is the
    // random draw for those.
    if (refreshType != RefreshShpeN::SimpleShape)
        for (const ShapeFile* f : list) {
            sum += WeightOf(*f, refreshType) * k;
            if (sum >= static_cast<float>(r)) return f;
        }
    log::Error("没有随出来 {} {} {}", r, k, sum);
    return list.empty() ? nullptr : list.front();
}

const ShapeFile* ShapeMgr::RanSimple() {
    const auto& list = allShapeRate[RefreshShpeN::SimpleShape];
    if (list.empty()) return nullptr;
    // The upper bound is exclusive, so the index stays below the size; the check for an empty list
    // must come first.
    return list[static_cast<size_t>(Engine::Current().random.Range(0, static_cast<int>(list.size())))];
}

const ShapeFile* ShapeMgr::GetOneSimple() const {
    const auto& list = allShapeRate.at(RefreshShpeN::SimpleShape);
    return list.empty() ? nullptr : list.front();
}

}  // namespace qd
