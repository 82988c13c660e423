// The one cell record of the game: a board cell, an item lying on the board, or a cell of a shape
// piece; and BlockBehav, the component on every block's node.
//
// Records are shared (BlockPtr): the board's cells, the shapes and the level registries may all
// hold one, and a record outlives its node when needed (a cleared block flying to its counter).
// A record reaches its node only through behav(), which is null once the node is gone.
#pragma once

#include <memory>
#include <string>

#include "context/types.h"
#include "engine/components.h"
#include "engine/node.h"

namespace qd {

class BlockBehav;
struct SpriteAsset;

struct Block;
using BlockPtr = std::shared_ptr<Block>;

struct Block {
    int col = 0;
    int row = 0;
    Vec3 localPos;
    bool isFill = false;  // board cells only: something lies on this cell
    NodeRef node;         // the block's scene node
    BlockBehav* m_blockBehav = nullptr;
    int targetRow = 0;
    int targetCol = 0;
    BlockPtr targetBlock;  // board cells only: the block lying on this cell
    int boomStep = 5;
    ItemType m_itemType = ItemType::Empty;

    // The visual, or null when its node has been destroyed.
    BlockBehav* behav() const { return node ? m_blockBehav : nullptr; }
    Node* sceneNode() const { return node.get(); }

    void SetBoomStep(int num);
    void SwitchItem(const SpriteAsset* sprite, ItemType type);
    void InitSprite(const SpriteAsset* sprite);
    ItemType GetItemType() const { return m_itemType; }
    int GetItemTypeInt() const { return static_cast<int>(m_itemType); }
    void SetMapPos(int r, int c) {
        targetRow = r;
        targetCol = c;
    }
};

class BlockBehav : public ComponentOf<BlockBehav> {
public:
    const char* TypeName() const override { return "BlockBehav"; }
    void Awake() override;

    // Every operation but SetNumber does nothing without a sprite renderer.
    void SwitchSprite(const SpriteAsset* sprite);
    void SetLayer(int layer);
    void SetLayer(GameLayer layer) { SetLayer(static_cast<int>(layer)); }
    // Alpha 0.8 when active; alpha 1 when not, unless the block is dimmed.
    void SetHighLit(bool active);
    // Dimmed (alpha 0.5) or not (alpha 1).
    void SetDisableShow(bool active);
    // The clear: the tile turns into the bright flash picture (opaque, untinted) before it shrinks.
    void SetBlack();
    static constexpr const char* kClearFlashSprite = "Sprites/Effects/ClearFlash";
    void ShowPreview(bool enable);
    // Shows the number on the countdown text, which stays visible from then on.
    void SetNumber(int number);
    // Swells by 15 % in 0.1 s, shrinks away in 0.25 s, then calls complete and destroys the node.
    void Kill(std::function<void()> complete = nullptr);

    std::weak_ptr<Block> m_block;
    Text* numberText = nullptr;
    SpriteRenderer* sp = nullptr;
    bool isDisableShow = false;
    int boomNumber = 0;
};

}  // namespace qd
