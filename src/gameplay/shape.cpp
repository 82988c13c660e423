#include "gameplay/shape.h"

#include "engine/engine.h"
#include "engine/prefab.h"
#include "framework/resources/sound_manager.h"
#include "gameplay/board.h"
#include "gameplay/tutorial_mgr.h"

namespace qd {

namespace {
Board& TheBoard() { return *Board::instance(); }
}  // namespace

void Shape::Init(int cols, int rows, IntGrid d, Vec3 orig, float down, float bScale, Vec2 middle) {
    totalCol = cols;
    totalRow = rows;
    datas = std::move(d);
    originalPos = orig;
    downScale = down;
    boardScale = bScale;
    middleOffset = middle;
}

void Shape::AddBlock(BlockPtr block, int row, int col, Vec3 localPos) {
    block->localPos = localPos;
    // The map takes its copy of the pointer before the vector takes the block by move; the other
    // way round the map would hold null. Adding a second block at the same (row, col) replaces the
    // map entry, while m_blocks keeps both.
    m_blockDict[{row, col}] = block;
    m_blocks.push_back(std::move(block));
}

BlockPtr Shape::GetBlock(std::pair<int, int> pos) const {
    auto it = m_blockDict.find(pos);
    return it == m_blockDict.end() ? nullptr : it->second;
}

void Shape::SetItemBlock(BlockPtr block) {
    // The type is read before the move empties the parameter; a null block sets the type back to
    // Empty.
    m_currentItemType = block ? block->GetItemType() : ItemType::Empty;
    itemBlock = std::move(block);
}

void Shape::MakeBlockScale(float scale) {
    Tweens& tweens = Engine::Current().tweens;
    for (auto& b : m_blocks)
        if (Node* n = b->behav() ? b->sceneNode() : nullptr) {
            // A scale tween still running, such as the 0.3 s one from the start of a drag, would
            // go on overwriting the scale set here.
            tweens.Kill(n);
            n->SetLocalScale({scale, scale, scale});
        }
}

void Shape::MakeBlockScale(float scale, Ease easeType, double time) {
    Tweens& tweens = Engine::Current().tweens;
    for (auto& b : m_blocks)
        if (Node* n = b->sceneNode()) {
            tweens.Kill(n);
            tweens.Play(tween::Scale(n, scale, time).SetEase(easeType));
        }
}

void Shape::MakeFreeStateScale() {
    node()->SetLocalScale({downScale, downScale, downScale});
    MakeBlockScale(boardScale);
}

void Shape::MakeMoveStateScale() {
    node()->SetLocalScale(Vec3::One());
    // With the node at scale one the blocks keep the board's spacing and only shrink in place:
    // with the defaults to 1 * 0.85 = 0.85. OutBack overshoots that value before it settles.
    MakeBlockScale(boardScale * moveScale, Ease::OutBack, 0.3);
}

void Shape::MakeLockStateScale() {
    node()->SetLocalScale(Vec3::One());
    MakeBlockScale(boardScale);
}

void Shape::OnDragBegin(Vec3 pos) {
    // The guide dims all but its path; the piece in the finger stays lit over the dim.
    if (TutorialMgr::Instance().IsTutorialShown()) SetSortingLayer(*node(), SortingLayer::Effects);
    MakeMoveStateScale();
    OnMove(pos);
}

void Shape::OnMove(Vec3 pos) {
    Camera* cam = Engine::Current().scene.MainCamera();
    if (!cam) return;
    const Vec3 w = cam->ScreenToWorld(pos.xy());
    // The piece's origin is held 2 units above the pointer's world point and shifted sideways by
    // middleOffset.x; z is kept, so dragging never changes the depth.
    node()->SetPosition({w.x + middleOffset.x, w.y + 2.0f, node()->position().z});
}

void Shape::OnDrag(Vec3 pos) {
    OnMove(pos);
    ShowPreview();
}

void Shape::OnDragEnd(Vec3) {
    SetSortingLayer(*node(), SortingLayer::Default);
    TryPutShape();
}

bool Shape::CanMatch() {
    Board& board = TheBoard();
    const Vec3 scale = node()->localScale();
    // The fit is tested at full size whatever the node's present scale: at 0.65 a block with
    // localPos.x of 1 would be looked up 0.65 from the origin. Both ways out put the old scale
    // back.
    node()->SetLocalScale(Vec3::One());
    const Affine world = node()->WorldMatrix();
    for (auto& b : m_blocks) {
        const Vec3 p = world.Apply(b->localPos);
        const auto [row, col] = board.locatePosition(p.xy());
        if (!board.CanMatch(row, col)) {
            node()->SetLocalScale(scale);
            return false;
        }
        // Targets are written as the loop goes, so after a false result some blocks hold new cells
        // and the others old ones. Use them only after true.
        b->SetMapPos(row, col);
    }
    node()->SetLocalScale(scale);
    return true;
}

bool Shape::CanMatch(Vec3 TryPutWorldPos) const {
    return CanMatch(TryPutWorldPos, TheBoard().WorldToBoard());
}

bool Shape::CanMatch(Vec3 TryPutWorldPos, const Affine& worldToBoard) const {
    const Board& board = TheBoard();
    for (auto& b : m_blocks) {
        // The local position is added to the point as it is, without the node's scale or rotation,
        // so this tests the piece at full size wherever its node now stands.
        const auto [row, col] = board.locatePosition((TryPutWorldPos + b->localPos).xy(), worldToBoard);
        if (!board.CanMatch(row, col)) return false;
    }
    return true;
}

void Shape::ShowPreview() {
    Board& board = TheBoard();
    board.ResetPreview();
    ResetBlockHighLit();
    if (!CanMatch()) {
        canMatch = false;
        return;
    }
    canMatch = true;
    board.ShowDropPreview(*this);
}

void Shape::TryPutShape() {
    Board& board = TheBoard();
    // This is the verdict of the last ShowPreview, and PutBlock works with blocks whose target
    // cells come from that same test.
    if (canMatch) {
        MakeLockStateScale();
        for (auto& b : m_blocks) board.PutBlock(b, true);
        if (auto* box = node()->GetComponent<BoxCollider2D>()) box->SetEnabled(false);
        board.PutShape(this);
        board.ConsumeShape();
        SoundManager::Instance().PlaySound2D("SetBlock", 1);
        board.ResetPreview();
        return;
    }
    // A refused drop sets the tray position and scale at once, without a tween.
    node()->SetPosition(originalPos);
    MakeFreeStateScale();
    ResetBlockHighLit();
    SoundManager::Instance().PlaySound2D("ReturnBlock", 1);
    board.ResetPreview();
}

void Shape::SetDisableShow(bool active) {
    for (auto& b : m_blocks)
        if (BlockBehav* behav = b->behav()) behav->SetDisableShow(active);
}

void Shape::ResetBlockHighLit() {
    for (auto& b : m_blocks)
        if (BlockBehav* behav = b->behav()) behav->SetHighLit(false);
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::Shape)
