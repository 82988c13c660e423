#include "gameplay/block.h"

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/prefab.h"

namespace qd {

void Block::SetBoomStep(int num) {
    boomStep = num;
    if (BlockBehav* b = behav()) b->SetNumber(num);
}

void Block::SwitchItem(const SpriteAsset* sprite, ItemType type) {
    m_itemType = type;
    if (BlockBehav* b = behav()) b->SwitchSprite(sprite);
}

void Block::InitSprite(const SpriteAsset* sprite) {
    if (BlockBehav* b = behav()) b->SwitchSprite(sprite);
}

void BlockBehav::Awake() {
    sp = node()->GetComponent<SpriteRenderer>();
    if (Node* t = node()->Find("Number")) numberText = t->GetComponent<Text>();
    // A prefab without a "Number" child may carry the text on its own node; with neither, the
    // pointer stays null.
    if (!numberText) numberText = node()->GetComponent<Text>();
}

void BlockBehav::SwitchSprite(const SpriteAsset* sprite) {
    if (sp) sp->sprite.SetAsset(sprite);
}

void BlockBehav::SetLayer(int layer) {
    if (sp) sp->sortingOrder = layer;
    if (numberText) numberText->sortingOrder = layer;
}

void BlockBehav::SetHighLit(bool active) {
    if (!sp) return;
    if (active)
        sp->color.a = 0.8f;
    else if (!isDisableShow)
        sp->color.a = 1.0f;
}

void BlockBehav::SetDisableShow(bool active) {
    if (!sp) return;
    isDisableShow = active;
    sp->color.a = active ? 0.5f : 1.0f;
}

void BlockBehav::SetBlack() {
    // A cleared tile flashes bright while it shrinks: an opaque black tint read as a hole in the
    // board, on the navy board as on the maple one.
    if (!sp) return;
    if (const SpriteAsset* flash = Engine::Current().assets.Sprite(kClearFlashSprite))
        sp->sprite.SetAsset(flash);
    sp->color = Color::White();
}

void BlockBehav::ShowPreview(bool enable) {
    if (!sp) return;
    sp->SetEnabled(enable);
    sp->sortingOrder = 0;
}

void BlockBehav::SetNumber(int number) {
    // The number is kept even when there is no text to show it.
    boomNumber = number;
    if (!numberText) return;
    numberText->text = std::to_string(number);
    numberText->node()->SetActive(true);
    numberText->SetEnabled(true);
}

void BlockBehav::Kill(std::function<void()> complete) {
    Node* n = node();
    NodeRef ref(n);
    // A short swell before it goes: the cleared line pulses once, then shrinks away.
    Sequence gone(n);
    gone.Append(tween::Scale(n, n->localScale() * 1.15f, 0.1).SetEase(Ease::OutQuad))
        .Append(tween::Scale(n, Vec3{0, 0, 0}, 0.25).SetEase(Ease::InQuad))
        .AppendCallback([ref, complete] {
            if (complete) complete();
            if (Node* alive = ref.get()) alive->Destroy();
        });
    Engine::Current().tweens.Play(std::move(gone));
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::BlockBehav)
