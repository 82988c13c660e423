// A playing piece: a few shape blocks in a small grid, resting in a tray slot, dragged by the
// finger over the board, then put down or flown back.
//
// Geometry: the shape node's origin is the centre of the piece's bottom-left map cell; the block
// at piece position (row, col) sits at (col * pitch, row * pitch). In the tray the node rests at
// (middleOffset * downScale) in its slot, so the piece's centre lies on the slot's origin.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "data/map_file.h"
#include "engine/easing.h"
#include "gameplay/block.h"

namespace qd {

class Shape : public ComponentOf<Shape> {
public:
    const char* TypeName() const override { return "Shape"; }

    void Init(int cols, int rows, IntGrid datas, Vec3 originalPos, float downScale, float boardScale,
              Vec2 middleOffset);
    void AddBlock(BlockPtr block, int row, int col, Vec3 localPos);
    // The block at piece position (row, col), row 0 being the bottom row; null when none.
    BlockPtr GetBlock(std::pair<int, int> pos) const;
    void SetItemBlock(BlockPtr block);
    BlockPtr GetItemBlock() const { return itemBlock; }
    const std::map<std::pair<int, int>, BlockPtr>& BlockDict() const { return m_blockDict; }

    // Drag steps; pos is the pointer's screen position.
    void OnDragBegin(Vec3 pos);
    void OnDrag(Vec3 pos);
    void OnDragEnd(Vec3 pos);
    void OnMove(Vec3 pos);

    // The per-frame preview: the target cells and the blocks of every line that would clear.
    void ShowPreview();
    // Fit where the piece now is; records every block's target cell.
    bool CanMatch();
    // Fit with the piece's origin at a world point; changes nothing.
    bool CanMatch(Vec3 TryPutWorldPos) const;
    // The same with the board's world-to-board transform (Board::WorldToBoard) already at hand.
    bool CanMatch(Vec3 TryPutWorldPos, const Affine& worldToBoard) const;
    // The drop, when the finger is lifted.
    void TryPutShape();
    void SetDisableShow(bool active);
    void ResetBlockHighLit();

    void MakeFreeStateScale();
    void MakeMoveStateScale();
    void MakeLockStateScale();
    void MakeBlockScale(float scale);
    void MakeBlockScale(float scale, Ease easeType, double time);

    ItemType CurrentItemType() const { return m_currentItemType; }
    void SetCurrentItemType(ItemType t) { m_currentItemType = t; }

    const ShapeFile* m_shapeFile = nullptr;  // the library's record; never copied
    IntGrid datas;                           // as stored in the file: row 0 is the top row
    Vec3 originalPos;
    int totalCol = 0;
    int totalRow = 0;
    float downScale = 0.65f;
    float boardScale = 1;
    std::vector<BlockPtr> m_blocks;  // bottom row first, each row from the left
    std::map<std::pair<int, int>, BlockPtr> m_blockDict;
    Vec2 middleOffset;
    float moveScale = 0.85f;
    int posIndex = 0;
    BlockPtr itemBlock;
    bool canMatch = false;

private:
    ItemType m_currentItemType = ItemType::Empty;
};

}  // namespace qd
