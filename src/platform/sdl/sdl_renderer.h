// Draws a scene's draw list with an SDL renderer: world sprites and texts through the main camera,
// then the canvases, in list order. Items are mapped by their affine transform, so rotation,
// mirroring and non-uniform scale all draw as they should.
//
// A frame is first turned into a list of renderer calls (which texture, where, in which colour,
// under which clip); the calls are then made. A frame whose calls equal the last submitted
// frame's would draw the same picture, which lets the platform keep the picture on screen.
//
// Most of a frame in motion lies still under what moves: the backdrop, the board, the blocks on
// it, the interface around them. The calls that were in the frame before, and that no newer call
// before them in the list reaches, are the still layer: drawn once, in their order, into a texture
// of the screen's size, and then copied in one opaque copy a frame while they stay the same. Only
// the other calls are made anew, on top, in their order. Every pixel so sees the calls that cover
// it in their own order, and the layer is drawn in the screen's own pixel format: the picture is
// the one the calls would draw one by one.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene.h"
#include "platform/sdl/sdl_sprites.h"
#include "platform/sdl/sdl_text.h"

namespace qd {

class SdlRenderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer, size_t spriteBudgetBytes = SpriteTextures::kDefaultBudget);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Turns the scene into this frame's renderer calls, drawing nothing yet.
    void Prepare(const Scene& scene, AssetStore& assets);
    // True when the prepared frame would draw other pixels than the last submitted one (or none
    // was submitted yet).
    bool Changed() const;
    // Clears to the main camera's background and makes the prepared calls; does not present.
    void Submit();
    // Prepare, then Submit.
    void Draw(const Scene& scene, AssetStore& assets);

    SpriteTextures& sprites() { return sprites_; }
    TextPictures& texts() { return texts_; }
    // Forgets the still layer (a lost or rescaled picture may have taken its pixels); the next
    // frames make it anew.
    void DropLayer() { layer_.valid = false; }
    // Off: every call is made every frame (a reference to hold the layer against).
    void UseStillLayer(bool on) {
        useLayer_ = on;
        layer_.valid = false;
    }
    // Times the still layer was drawn so far; calls of the last submitted frame it drew.
    uint64_t layersDrawn() const { return layersDrawn_; }
    size_t layeredCalls() const { return layer_.valid ? layer_.calls.size() : 0; }

private:
    // The calls of the collected draw list.
    void PrepareCalls(AssetStore& assets);

    // One renderer call. Copy: v = destination x, y, w, h and the angle; Geometry: v = four
    // vertices of x, y, u, v. Drawn under its clip rectangle, when it has one.
    struct Call {
        enum class Op : uint8_t { Copy, Geometry };
        Op op = Op::Copy;
        uint8_t flip = 0;
        bool opaque = false;  // an opaque texture at full alpha: copied without blending
        bool clipped = false;
        std::array<Uint8, 4> color{};
        std::array<int, 4> clip{};  // x, y, w, h
        uint64_t textureId = 0;
        SDL_Texture* texture = nullptr;
        std::array<float, 16> v{};
        bool operator==(const Call&) const = default;
    };
    struct Frame {
        std::array<Uint8, 3> background{};
        int width = 0, height = 0;
        std::vector<Call> calls;
    };

    // Adds the calls that draw the texture over the item rectangle `local` mapped by `toScreen`
    // (local y up, screen y down), tinted by `color`.
    // The call made, or null when there is nothing to draw.
    Call* Quad(SDL_Texture* texture, uint64_t textureId, const Affine& toScreen, const Rect& local,
               Color color, bool flipX = false, bool flipY = false);
    void Text(const DrawItem& item, AssetStore& assets);
    // Makes the call, setting its clip first when it differs from the last call's.
    void Make(const Call& call);
    void ResetClip();
    // Parts the prepared calls into still_ and moving_.
    void Part();
    // Draws still_ into the layer's texture; false when none can be had.
    bool DrawLayer();
    // True when the layer can stand for its calls in the prepared frame; over_ then holds the
    // calls to draw over it.
    bool LayerHolds();
    struct Box;
    static Box BoxOf(const Call& call);
    bool Overlaps(const Box& box) const;  // with any of movingBoxes_

    // A layer of one call is no cheaper than the call.
    static constexpr size_t kMinLayerCalls = 2;
    // Frames the still calls stay the same before a layer is made anew to hold them all.
    static constexpr int kSettledFrames = 30;
    // Calls a new layer must take off the top of every frame to be made before then.
    static constexpr size_t kMinLayerGain = 8;

    struct Layer {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::array<Uint8, 3> background{};
        std::vector<Call> calls;
        bool valid = false;
    };
    struct Box {
        float x0, y0, x1, y1;
    };

    SDL_Renderer* renderer_;
    SDL_Texture* white_ = nullptr;  // one pixel, for flat-colour rectangles
    SpriteTextures sprites_;
    TextPictures texts_;
    std::vector<DrawItem> items_;
    Frame prepared_, submitted_;
    bool anySubmitted_ = false;
    // The clip of the item being prepared; the clip set while calls are made.
    bool itemClipped_ = false, clipping_ = false;
    std::array<int, 4> itemClip_{}, clip_{};
    // This frame's parting, the last frame's still calls, the submitted frame's calls by hash; all
    // keep their storage from frame to frame.
    std::vector<Call> still_, moving_, lastStill_, over_;
    int stillFrames_ = 0;
    std::vector<Box> movingBoxes_;
    std::vector<std::pair<uint64_t, uint32_t>> submittedByHash_;
    Layer layer_;
    bool useLayer_ = true;
    uint64_t layersDrawn_ = 0;
};

}  // namespace qd
