// The built-in components: sprites, texts, interface rectangles and canvases, images, buttons,
// canvas groups, 2D box colliders and cameras.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace qd {

struct SpriteAsset;

// How a sprite or image refers to its picture: by resource path, resolved lazily through the
// current engine's asset store (a missing picture draws nothing).
class SpriteRef {
public:
    SpriteRef() = default;
    explicit SpriteRef(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    void Set(std::string path) {
        path_ = std::move(path);
        resolved_ = false;
    }
    // Points straight at a loaded picture (null clears it).
    void SetAsset(const SpriteAsset* asset);
    bool empty() const { return path_.empty(); }
    const SpriteAsset* get() const;

private:
    std::string path_;
    mutable const SpriteAsset* asset_ = nullptr;
    mutable bool resolved_ = false;
};

// Where a world picture is drawn, both through the main camera: Default under the interface (the
// board, its pieces and its effects), Effects over every window (what flies to a counter on a
// window: reward coins, collected items), like the scene's second effects camera.
enum class SortingLayer { Default, Effects };

// A picture in the world, drawn through the main camera; within its sorting layer a higher
// sortingOrder is drawn above.
class SpriteRenderer : public ComponentOf<SpriteRenderer> {
public:
    const char* TypeName() const override { return "SpriteRenderer"; }
    void Load(const nlohmann::json& f) override;

    SpriteRef sprite;
    Color color;
    SortingLayer sortingLayer = SortingLayer::Default;  // "sortingLayer": "Effects" in a prefab
    int sortingOrder = 0;
    Vec2 size{0, 0};  // world units; (0, 0) means the picture's natural size at 100 px per unit
    Vec2 pivot{0.5f, 0.5f};
    bool flipX = false, flipY = false;

    // The drawn size in local units.
    Vec2 DrawSize() const;
};

// Moves every sprite of a tree (its root included, inactive nodes too) to a sorting layer.
void SetSortingLayer(Node& root, SortingLayer layer);

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

// A text. Under a canvas it is laid out in its node's rectangle (sizes in canvas units); in the
// world it is centred on its node (sizes in world units, fontSize / 100 per line).
class Text : public ComponentOf<Text> {
public:
    const char* TypeName() const override { return "Text"; }
    void Load(const nlohmann::json& f) override;

    std::string text;
    std::string font;  // resource path of a font; empty for the game's default font
    float fontSize = 40;
    Color color = Color::Black();
    TextAlign align = TextAlign::Center;
    TextVAlign valign = TextVAlign::Middle;
    bool raycastTarget = false;
    int sortingOrder = 0;  // world texts only
    Color outlineColor = Color::Clear();
    float outlineWidth = 0;
};

// An interface rectangle, laid out from its parent's rectangle the usual way: the anchors pick a
// region of the parent, pivot is the node's own origin within its rectangle, anchoredPosition is
// the pivot's offset from the anchors' reference point, sizeDelta grows the anchored region.
// Setting the node's local position moves anchoredPosition, so tweens work on interface nodes too.
class RectTransform : public ComponentOf<RectTransform> {
public:
    const char* TypeName() const override { return "RectTransform"; }
    void Load(const nlohmann::json& f) override;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    Vec2 Size() const;
    // The rectangle in the node's local space (origin at the pivot).
    Rect LocalRect() const;
    // Where anchoredPosition (0, 0) puts the pivot, in the parent's local space.
    Vec2 AnchorReference() const;
    // Stretch over the whole parent.
    void Fill();
};

// Groups interface elements for drawing and hit tests. A canvas with no canvas above it is a root
// canvas: its rectangle is the screen divided by its scaler's factor, and it is placed in front of
// the interface camera. A nested canvas with overrideSorting draws with its own sortingOrder.
class Canvas : public ComponentOf<Canvas> {
public:
    const char* TypeName() const override { return "Canvas"; }
    void Load(const nlohmann::json& f) override;

    int sortingOrder = 0;
    bool overrideSorting = false;

    bool IsRoot() const;
    // The canvas whose sorting order applies to this one.
    const Canvas* SortingCanvas() const;
    int EffectiveOrder() const { return SortingCanvas()->sortingOrder; }
};

// Scales a root canvas: factor = 2^lerp(log2(w / refW), log2(h / refH), match).
class CanvasScaler : public ComponentOf<CanvasScaler> {
public:
    const char* TypeName() const override { return "CanvasScaler"; }
    void Load(const nlohmann::json& f) override;

    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;
    // The root canvas is at most this wide for its height, centred on a wider screen (a portrait
    // interface in a landscape window); 0: as wide as the screen.
    float widestAspect = 0;

    float ScaleFactor(float screenW, float screenH) const;
};

// An interface picture stretched over its node's rectangle; with no sprite, a flat colour.
class Image : public ComponentOf<Image> {
public:
    const char* TypeName() const override { return "Image"; }
    void Load(const nlohmann::json& f) override;

    SpriteRef sprite;
    Color color;
    bool raycastTarget = true;
    bool preserveAspect = false;
};

// Multiplies the alpha of everything below it; blocksRaycasts false lets touches through.
class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    const char* TypeName() const override { return "CanvasGroup"; }
    void Load(const nlohmann::json& f) override;

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

struct PointerEventData {
    Vec2 position;  // screen pixels, origin top left
    Vec2 pressPosition;
    Vec2 delta;  // since the last event
    Node* target = nullptr;
};

// Implemented by components that take pointer events from the interface event system: the
// press goes to the nearest ancestor of the hit element that wants clicks, drags to the nearest
// that wants drags. A drag that starts on another handler than the press cancels the click.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool WantsClick() const { return false; }
    virtual bool WantsDrag() const { return false; }
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
    // A hovering mouse came over / left the element (mouse only; never on a touch screen).
    virtual void OnPointerEnter(const PointerEventData&) {}
    virtual void OnPointerExit(const PointerEventData&) {}
};

// Clips what is drawn below its node to its node's rectangle (the screen-aligned box around it
// when the node is turned), and keeps touches outside it from reaching the elements below.
// Masks nest: the clip is the intersection of every mask above an element.
class RectMask2D : public ComponentOf<RectMask2D> {
public:
    const char* TypeName() const override { return "RectMask2D"; }
};

// A clickable element. Listeners run in the order added; a listener may remove the button's node.
//
// Its look follows its state: disabled (not interactable, by itself or a CanvasGroup above) wins
// over pressed (held since the press, touch or mouse), which wins over hovered (a mouse over it),
// which wins over rest. Each state multiplies the node's scale and the colour of the node's
// Image (else SpriteRenderer) by its own factors, channels clamped to [0, 1]. The rest values are
// remembered and put back exactly; if someone else sets the scale or colour while a look is
// applied, that value becomes the new rest value. A look change shows from the next LateUpdate
// at the latest (press and hover at once).
class Button : public ComponentOf<Button>, public PointerHandler {
public:
    enum class Look { Rest, Hovered, Pressed, Disabled };

    const char* TypeName() const override { return "Button"; }
    void Load(const nlohmann::json& f) override;
    std::unique_ptr<Component> Clone() const override;  // listeners are not copied

    bool interactable = true;
    float pressedScale = 0.95f;                  // while held; 1 for none
    float hoverScale = 1.03f;                    // while a mouse is over it; 1 for none
    Color hoverTint{1.08f, 1.08f, 1.08f, 1};     // slightly brighter
    Color pressedTint{0.85f, 0.85f, 0.85f, 1};   // slightly darker
    Color disabledTint{0.6f, 0.6f, 0.6f, 0.8f};  // greyed and a little faded

    void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    // Runs the listeners as a click would.
    void Click();
    bool IsInteractable() const;
    // The look last applied.
    Look CurrentLook() const { return look_; }
    // Applies the look of the current state now (the LateUpdate does it every frame).
    void RefreshLook();

    void Start() override { RefreshLook(); }
    void LateUpdate() override { RefreshLook(); }
    void OnDisable() override;

    bool WantsClick() const override { return IsInteractable(); }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnPointerClick(const PointerEventData&) override;
    void OnPointerEnter(const PointerEventData&) override;
    void OnPointerExit(const PointerEventData&) override;

private:
    bool LooksInteractable() const;
    Color* TintTarget() const;

    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false, hovered_ = false;
    Look look_ = Look::Rest;
    // The values at rest, and what this button last wrote (to notice writes by others).
    Vec3 restScale_ = Vec3::One(), shownScale_ = Vec3::One();
    Color restColor_, shownColor_;
};

// A box in its node's local space, for the 2D ray cast.
class BoxCollider2D : public ComponentOf<BoxCollider2D> {
public:
    const char* TypeName() const override { return "BoxCollider2D"; }
    void Load(const nlohmann::json& f) override;

    Vec2 size{1, 1};
    Vec2 offset{0, 0};

    bool ContainsWorld(Vec2 world) const;
};

// An orthographic camera looking down -z at its node's position. orthographicSize is half the
// visible height in world units. Screen coordinates are pixels, origin top left, y down.
class Camera : public ComponentOf<Camera> {
public:
    enum class Role { Main, Interface, Other };
    const char* TypeName() const override { return "Camera"; }
    void Load(const nlohmann::json& f) override;

    void OnEnable() override;
    void OnDisable() override;

    float orthographicSize = 9.6f;
    Role role = Role::Main;
    Color background = Color::Black();
    bool clear = true;

    float Aspect() const;
    // Pixels per world unit on the current screen.
    float PixelsPerUnit() const;
    Vec3 ScreenToWorld(Vec2 screen) const;
    Vec2 WorldToScreen(Vec3 world) const;
    // The map from world coordinates to screen pixels.
    Affine WorldToScreenMatrix() const;
};

// Registers the built-in component types with the prefab loader (idempotent).
void RegisterBuiltinComponents();

}  // namespace qd
