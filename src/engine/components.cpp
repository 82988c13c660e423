#include "engine/components.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/layout.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/prefab.h"
#include "engine/scene.h"

namespace qd {

using prefab::Read;

// Looks the asset up on first use. A null answer counts as resolved too, so a missing sprite is
// not searched for at each call.
const SpriteAsset* SpriteRef::get() const {
    if (!resolved_) {
        resolved_ = true;
        Engine* e = Engine::CurrentOrNull();
        asset_ = (e && !path_.empty()) ? e->assets.Sprite(path_) : nullptr;
    }
    return asset_;
}

// Takes an asset that is already loaded and skips the lookup. The path follows it, so path() and
// get() agree; the asset must outlive this reference.
void SpriteRef::SetAsset(const SpriteAsset* asset) {
    path_ = asset ? asset->path : std::string();
    asset_ = asset;
    resolved_ = true;
}

namespace {
void ReadSprite(const nlohmann::json& f, SpriteRef& ref) {
    std::string path = ref.path();
    Read(f, "sprite", path);
    // Naming the sprite already held leaves its resolved asset alone.
    if (path != ref.path()) ref.Set(path);
}
}  // namespace

// ---- SpriteRenderer

void SpriteRenderer::Load(const nlohmann::json& f) {
    ReadSprite(f, sprite);
    Read(f, "color", color);
    Read(f, "sortingOrder", sortingOrder);
    Read(f, "size", size);
    Read(f, "pivot", pivot);
    Read(f, "flipX", flipX);
    Read(f, "flipY", flipY);
    // An unknown layer is logged and the present one stays.
    if (auto it = f.find("sortingLayer"); it != f.end()) {
        if (*it == "Effects")
            sortingLayer = SortingLayer::Effects;
        else if (*it == "Default")
            sortingLayer = SortingLayer::Default;
        else
            log::Error("SpriteRenderer: \"sortingLayer\" is \"Default\" or \"Effects\", not {}", it->dump());
    }
}

void SetSortingLayer(Node& root, SortingLayer layer) {
    for (auto& c : root.components())
        if (auto* s = dynamic_cast<SpriteRenderer*>(c.get()))
            s->sortingLayer = layer;
        else if (auto* p = dynamic_cast<ParticleSystem*>(c.get()))
            p->sortingLayer = layer;
    for (auto& child : root.children()) SetSortingLayer(*child, layer);
}

Vec2 SpriteRenderer::DrawSize() const {
    // Both sides must be positive, so a size of (2, 0) falls through to the picture. There a 256
    // by 128 pixel sprite gives 2.56 by 1.28 units.
    if (size.x > 0 && size.y > 0) return size;
    if (const SpriteAsset* a = sprite.get()) return {a->width / 100.0f, a->height / 100.0f};
    return {0, 0};
}

// ---- Text

namespace {
void ReadAlign(const nlohmann::json& f, TextAlign& a, TextVAlign& v) {
    std::string s;
    Read(f, "align", s);
    // An unknown word matches none of these and leaves the alignment as it was.
    if (s == "left") a = TextAlign::Left;
    if (s == "center") a = TextAlign::Center;
    if (s == "right") a = TextAlign::Right;
    s.clear();
    Read(f, "valign", s);
    if (s == "top") v = TextVAlign::Top;
    if (s == "middle") v = TextVAlign::Middle;
    if (s == "bottom") v = TextVAlign::Bottom;
}
}  // namespace

void Text::Load(const nlohmann::json& f) {
    Read(f, "text", text);
    Read(f, "font", font);
    Read(f, "fontSize", fontSize);
    Read(f, "color", color);
    ReadAlign(f, align, valign);
    Read(f, "raycastTarget", raycastTarget);
    Read(f, "sortingOrder", sortingOrder);
    Read(f, "outlineColor", outlineColor);
    Read(f, "outlineWidth", outlineWidth);
}

// ---- RectTransform

void RectTransform::Load(const nlohmann::json& f) {
    Read(f, "anchorMin", anchorMin);
    Read(f, "anchorMax", anchorMax);
    Read(f, "pivot", pivot);
    Read(f, "anchoredPosition", anchoredPosition);
    Read(f, "sizeDelta", sizeDelta);
    // Handled last because Fill() overwrites the anchors, sizeDelta and anchoredPosition read
    // above; the pivot is kept.
    bool fill = false;
    Read(f, "fill", fill);
    if (fill) Fill();
}

// Works up through the parents to a root canvas, whose size comes from the scene and not from its
// own anchors. In a parent of 800 by 600, anchors (0, 0) to (1, 0.5) with sizeDelta (-20, 10) give
// 780 by 310. Without a parent rectangle, sizeDelta alone is the size.
Vec2 RectTransform::Size() const {
    const Node* n = node();
    if (n) {
        if (auto* canvas = n->GetComponent<Canvas>(); canvas && canvas->IsRoot() && n->scene())
            return n->scene()->RootCanvasSize(*canvas);
    }
    const Node* parent = n ? n->parent() : nullptr;
    const Vec2 parentSize = (parent && parent->rect()) ? parent->rect()->Size() : Vec2{0, 0};
    return parentSize * (anchorMax - anchorMin) + sizeDelta;
}

Rect RectTransform::LocalRect() const {
    const Vec2 s = Size();
    // The pivot is the origin: size 200 by 100 with pivot (0.5, 0) starts at (-100, 0).
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

// Finds the anchor point in the parent's local space, measured from the parent's pivot. Between
// spread anchors, this rectangle's own pivot picks the point. For a parent of 400 by 200 with a
// centred pivot, both anchors at (1, 1) give (200, 100).
Vec2 RectTransform::AnchorReference() const {
    const Node* parent = node() ? node()->parent() : nullptr;
    if (!parent || !parent->rect()) return {0, 0};
    const RectTransform* p = parent->rect();
    const Vec2 ps = p->Size();
    const Vec2 pmin{-p->pivot.x * ps.x, -p->pivot.y * ps.y};
    const Vec2 a = anchorMin + (anchorMax - anchorMin) * pivot;
    return pmin + ps * a;
}

void RectTransform::Fill() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

// ---- Canvas

void Canvas::Load(const nlohmann::json& f) {
    Read(f, "sortingOrder", sortingOrder);
    Read(f, "overrideSorting", overrideSorting);
}

bool Canvas::IsRoot() const {
    // Starts at the parent, so the canvas does not count itself. A canvas with no node is a root
    // too.
    for (const Node* n = node() ? node()->parent() : nullptr; n; n = n->parent())
        if (n->GetComponent<Canvas>()) return false;
    return true;
}

const Canvas* Canvas::SortingCanvas() const {
    if (overrideSorting || IsRoot()) return this;
    // node() is not null here, since without one IsRoot() has answered true. The topmost canvas
    // above is a root, so the walk ends at the nearest canvas that overrides sorting or, failing
    // that, at that root.
    for (const Node* n = node()->parent(); n; n = n->parent())
        if (auto* c = n->GetComponent<Canvas>(); c && (c->overrideSorting || c->IsRoot())) return c;
    return this;
}

// ---- CanvasScaler

void CanvasScaler::Load(const nlohmann::json& f) {
    Read(f, "referenceResolution", referenceResolution);
    Read(f, "matchWidthOrHeight", matchWidthOrHeight);
    Read(f, "widestAspect", widestAspect);
}

float CanvasScaler::ScaleFactor(float w, float h) const {
    // Keeps zero sizes out of the logarithms below.
    if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const float lw = std::log2(w / referenceResolution.x);
    const float lh = std::log2(h / referenceResolution.y);
    // Blending logarithms treats doubling and halving as equal and opposite. Twice the reference
    // width and half its height at match 0.5 give 1 and -1, which blend to 0 and a scale of 1; a
    // plain average would give 1.25.
    return std::pow(2.0f, Lerp(lw, lh, std::clamp(matchWidthOrHeight, 0.0f, 1.0f)));
}

// ---- Image, CanvasGroup

void Image::Load(const nlohmann::json& f) {
    ReadSprite(f, sprite);
    Read(f, "color", color);
    Read(f, "raycastTarget", raycastTarget);
    Read(f, "preserveAspect", preserveAspect);
}

void CanvasGroup::Load(const nlohmann::json& f) {
    Read(f, "alpha", alpha);
    Read(f, "interactable", interactable);
    Read(f, "blocksRaycasts", blocksRaycasts);
}

// ---- Button

void Button::Load(const nlohmann::json& f) {
    Read(f, "interactable", interactable);
    Read(f, "pressedScale", pressedScale);
    Read(f, "hoverScale", hoverScale);
    Read(f, "hoverTint", hoverTint);
    Read(f, "pressedTint", pressedTint);
    Read(f, "disabledTint", disabledTint);
}

// Listeners and the pressed and hovered flags are not copied, so a copy needs its own listeners,
// and its next RefreshLook goes by its own state.
std::unique_ptr<Component> Button::Clone() const {
    auto b = std::make_unique<Button>();
    b->interactable = interactable;
    b->pressedScale = pressedScale;
    b->hoverScale = hoverScale;
    b->hoverTint = hoverTint;
    b->pressedTint = pressedTint;
    b->disabledTint = disabledTint;
    // The copied node carries the look shown now; the copy must know the rest values beneath it.
    b->look_ = look_;
    b->restScale_ = restScale_;
    b->shownScale_ = shownScale_;
    b->restColor_ = restColor_;
    b->shownColor_ = shownColor_;
    return b;
}

// Asks the button and the CanvasGroups on its node and above. Being inactive or disabled is left
// to IsInteractable, so disabling the component does not by itself bring the disabled tint.
bool Button::LooksInteractable() const {
    if (!interactable) return false;
    for (const Node* n = node(); n; n = n->parent())
        if (auto* g = n->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
    return true;
}

bool Button::IsInteractable() const { return IsActiveAndEnabled() && LooksInteractable(); }

Color* Button::TintTarget() const {
    // An Image wins over a SpriteRenderer. The pointer leads into that component, so it must not
    // be kept beyond the component's life.
    if (auto* img = node()->GetComponent<Image>()) return &img->color;
    if (auto* sr = node()->GetComponent<SpriteRenderer>()) return &sr->color;
    return nullptr;
}

namespace {
Color Tinted(Color c, Color k) {
    // Multiplies and clamps each channel, alpha included: 0.8 times 0.5 gives 0.4.
    auto ch = [](float v, float f) { return std::clamp(v * f, 0.0f, 1.0f); };
    return {ch(c.r, k.r), ch(c.g, k.g), ch(c.b, k.b), ch(c.a, k.a)};
}
}  // namespace

// Works out each look from the stored rest values, not from what the node shows now, so looks do
// not pile up. With rest scale 1, hover 1.1 and pressed 0.9, going from hovered to pressed gives
// 0.9, not 0.99.
void Button::RefreshLook() {
    if (!node()) return;
    const Look want = !LooksInteractable() ? Look::Disabled
                      : pressed_           ? Look::Pressed
                      : hovered_           ? Look::Hovered
                                           : Look::Rest;
    Color* color = TintTarget();
    // At rest the node's own values are the rest values, so they are captured before a look covers
    // them.
    if (look_ == Look::Rest) {
        restScale_ = node()->localScale();
        if (color) restColor_ = *color;
    } else {
        // Whatever others wrote over our look is what they want at rest.
        if (!(node()->localScale() == shownScale_)) restScale_ = node()->localScale();
        if (color && !(*color == shownColor_)) restColor_ = *color;
    }
    // With the look unchanged, a value written from outside stays on the node and becomes the
    // shown one to compare with next time. If a hovered button is set to scale 2, its rest scale
    // is then 2, and pressing at 0.9 shows 1.8.
    if (want == look_) {
        if (look_ != Look::Rest) {
            shownScale_ = node()->localScale();
            if (color) shownColor_ = *color;
        }
        return;
    }
    look_ = want;
    float scale = 1;
    Color tint = Color::White();
    switch (want) {
        case Look::Rest: break;
        case Look::Hovered: scale = hoverScale, tint = hoverTint; break;
        case Look::Pressed: scale = pressedScale, tint = pressedTint; break;
        case Look::Disabled: tint = disabledTint; break;
    }
    shownScale_ = want == Look::Rest ? restScale_ : restScale_ * scale;
    node()->SetLocalScale(shownScale_);
    if (color) {
        // Rest puts the colour back exactly; even a white tint would clamp a channel above 1.
        shownColor_ = want == Look::Rest ? restColor_ : Tinted(restColor_, tint);
        *color = shownColor_;
    }
}

void Button::Click() {
    // A listener may destroy this button or clear the list: run a copy.
    auto copy = listeners_;
    // Does not ask whether the button is interactable; OnPointerClick does that. A listener added
    // during this loop first runs at the next click, and no member may be used after the loop, as
    // the button may be gone.
    for (auto& fn : copy) fn();
}

void Button::OnDisable() {
    // Without this, a button enabled again could come back looking pressed or hovered.
    pressed_ = hovered_ = false;
    RefreshLook();
}

void Button::OnPointerDown(const PointerEventData&) {
    // Noted even while the button is not interactable, since RefreshLook puts the disabled look
    // first.
    pressed_ = true;
    RefreshLook();
}

void Button::OnPointerUp(const PointerEventData&) {
    pressed_ = false;
    RefreshLook();
}

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) Click();
}

void Button::OnPointerEnter(const PointerEventData&) {
    hovered_ = true;
    RefreshLook();
}

void Button::OnPointerExit(const PointerEventData&) {
    hovered_ = false;
    RefreshLook();
}

// ---- BoxCollider2D

void BoxCollider2D::Load(const nlohmann::json& f) {
    Read(f, "size", size);
    Read(f, "offset", offset);
}

bool BoxCollider2D::ContainsWorld(Vec2 world) const {
    // Tests in the node's local space, so the box follows the node's transform. Edges count as
    // inside: width 2 with offset 0.5 covers x from -0.5 to 1.5.
    const Vec3 local = node()->InverseTransformPoint(Vec3(world, 0));
    const Vec2 d = local.xy() - offset;
    return std::fabs(d.x) <= size.x / 2 && std::fabs(d.y) <= size.y / 2;
}

// ---- Camera

void Camera::Load(const nlohmann::json& f) {
    Read(f, "orthographicSize", orthographicSize);
    std::string r;
    Read(f, "role", r);
    // An unknown role leaves the present one in place.
    if (r == "main") role = Role::Main;
    if (r == "interface") role = Role::Interface;
    if (r == "other") role = Role::Other;
    Read(f, "background", background);
    Read(f, "clear", clear);
}

void Camera::OnEnable() {
    if (Scene* s = node()->scene()) s->cameras_.push_back(this);
}

void Camera::OnDisable() {
    if (Scene* s = node()->scene()) std::erase(s->cameras_, this);
}

namespace {
// Prefers the screen of the camera's own scene, then the engine's scene, then a default
// ScreenInfo.
ScreenInfo ScreenOf(const Camera& c) {
    const Scene* s = c.node() ? c.node()->scene() : nullptr;
    if (s) return s->screen;
    if (Engine* e = Engine::CurrentOrNull()) return e->scene.screen;
    return {};
}
}  // namespace

float Camera::Aspect() const {
    const ScreenInfo s = ScreenOf(*this);
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

float Camera::PixelsPerUnit() const {
    const ScreenInfo s = ScreenOf(*this);
    // orthographicSize is half the visible height in world units: 1280 pixels at size 5 give 128
    // pixels per unit.
    return orthographicSize > 0 ? static_cast<float>(s.height) / (2.0f * orthographicSize) : 1.0f;
}

// Puts the camera's position at the screen centre and flips y, as world y grows upward and screen
// y downward. On 720 by 1280 pixels at 128 per unit, with the camera at the origin, world (1, 2)
// lands at (488, 384). The node's rotation and scale play no part.
Affine Camera::WorldToScreenMatrix() const {
    const ScreenInfo s = ScreenOf(*this);
    const float k = PixelsPerUnit();
    const Vec3 c = node() ? node()->position() : Vec3{};
    Affine m;
    m.a = k;
    m.d = -k;
    m.tx = s.width / 2.0f - k * c.x;
    m.ty = s.height / 2.0f + k * c.y;
    return m;
}

Vec2 Camera::WorldToScreen(Vec3 world) const { return WorldToScreenMatrix().Apply(world).xy(); }

Vec3 Camera::ScreenToWorld(Vec2 screen) const {
    Vec3 w = WorldToScreenMatrix().Inverse().Apply(Vec3(screen, 0));
    // A screen point carries no depth, so the result is put on the z = 0 plane.
    w.z = 0;
    return w;
}

// ---- registry

void RegisterBuiltinComponents() {
    static std::once_flag once;
    // Repeated calls register nothing more, and a thread arriving during the first call waits
    // until it is done.
    std::call_once(once, [] {
        RegisterComponentType<SpriteRenderer>("SpriteRenderer");
        RegisterComponentType<Text>("Text");
        RegisterComponentType<RectTransform>("RectTransform");
        RegisterComponentType<Canvas>("Canvas");
        RegisterComponentType<CanvasScaler>("CanvasScaler");
        RegisterComponentType<Image>("Image");
        RegisterComponentType<CanvasGroup>("CanvasGroup");
        RegisterComponentType<Button>("Button");
        RegisterComponentType<BoxCollider2D>("BoxCollider2D");
        RegisterComponentType<Camera>("Camera");
        RegisterComponentType<RectMask2D>("RectMask2D");
        RegisterComponentType<HorizontalLayoutGroup>("HorizontalLayoutGroup");
        RegisterComponentType<VerticalLayoutGroup>("VerticalLayoutGroup");
    });
}

}  // namespace qd
