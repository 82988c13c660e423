// The probability model of the shape supply: the simple shapes and one weighted list per phase,
// built once from the global table and the shape library.
#pragma once

#include <map>
#include <vector>

#include "context/context.h"
#include "context/types.h"
#include "data/map_file.h"

namespace qd {

class ShapeMgr : public Singleton<ShapeMgr> {
public:
    // Builds the lists; runs on first use (the first tray), after the shape files are loaded.
    ShapeMgr();

    // A weighted draw from the phase's list: r uniform in 1..10000, the first file whose cumulated
    // weight x k reaches r. When none does: an error line and the list's first file. Null only
    // when the list is empty.
    const ShapeFile* Ran(RefreshShpeN refreshType, float k);
    // A uniform draw from the simple shapes; null when there are none.
    const ShapeFile* RanSimple();
    const ShapeFile* GetOneSimple() const;

    std::map<RefreshShpeN, std::vector<const ShapeFile*>> allShapeRate;
    std::map<RefreshShpeN, std::vector<int>> allTempShapeRate;
    const std::map<std::string, ShapeFile>* allLevelFile = nullptr;
};

}  // namespace qd
