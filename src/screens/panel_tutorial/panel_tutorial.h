// The tutorial window: a pointing hand sliding, over and over, from tray slot 1 to the guide's
// target cell (resting while the player holds a piece), an optional caption centred on the screen
// just above the board's clear rectangle, and a mask that darkens everything but two clip areas (a
// circle round the slot, a rectangle on the board). Nothing in it takes a touch, so presses reach
// the tray and the board below.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/tween.h"
#include "screens/simple_window.h"

namespace qd {

class LocalizationText;

class Panel_Tutorial : public SimpleWindow<Panel_Tutorial, UIWindowType::Top, UIWindowBgMaskMode::None> {
public:
    static constexpr const char* kName = "Panel_Tutorial";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Tutorial/Panel_Tutorial";
    static constexpr const char* kMagnetCaption =
        "Can be eliminated when two magnets are in the same row or column.";
    static constexpr const char* kColorCaption =
        "Each time a block is placed, the color block will randomly change a color.";
    // The caption plate's lower edge stands this far above the board's clear rectangle.
    static constexpr float kCaptionGap = 10;

    void OnInit() override;
    void OnWindowLateUpdate() override;
    void OnAndroidBackDown() override {}  // a guide is finished by playing it, not closed

    void Reset();
    void OnHandMove(Vec3 start, Vec3 end, bool showDiBan, float dibanY);
    void OnHandEnd() { Reset(); }

    // What the mask draws now, in rectangles of this window: plain dark pieces, and the square of
    // the ring (dark but for the circle inside it). Nothing while no hand is shown.
    struct MaskLayout {
        std::vector<Rect> darks;
        std::optional<Rect> ring;
    };
    MaskLayout Mask() const {
        MaskLayout out;
        Mask(out);
        return out;
    }
    // The same into `out`, whose storage the window keeps from frame to frame.
    void Mask(MaskLayout& out) const;
    // A screen point as a point of this window.
    Vec2 ScreenToLocal(Vec2 screen) const;

    MaskLayout mask_;  // laid every frame
    TweenId handMoveSequence = 0;
    Node* m_hand = nullptr;
    Image* m_handImg = nullptr;
    Node* m_diban = nullptr;
    LocalizationText* m_tutorialText = nullptr;
    Node* m_mask = nullptr;

private:
    // The screen point of a world position (main camera) as a point of this window.
    Vec3 WorldToLocal(Vec3 world) const;
    Vec2 UiRootToLocal(float x, float y) const;
    // The rectangle with its edges on whole screen pixels, each then moved on by a nudge (screen
    // pixels, right and down): nudgeLow for the left and top edges, nudgeHigh for the others.
    Rect SnapToPixels(Rect r, float nudgeLow = 0, float nudgeHigh = 0) const;
    void PlayHandLoop();
    void LayMask();
    void PlaceCaption();
    // Stops the hand while a piece is held and starts it again when the piece is back.
    void RestHandWhileDragging();

    Vec3 handStart_{}, handEnd_{};
    bool handResting_ = false;
    std::vector<Node*> darks_;  // the mask's rectangles, made as needed
    Node* ring_ = nullptr;      // the dark square with the circle cut out
};

}  // namespace qd
