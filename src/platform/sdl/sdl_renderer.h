// Draws a scene's draw list with an SDL renderer: world sprites and texts through the main camera,
// then the canvases, in list order. Items are mapped by their affine transform, so rotation,
// mirroring and non-uniform scale all draw as they should.
//
// A frame is first turned into a list of renderer calls (which texture, where, in which colour,
// under which clip); the calls are then made. A frame whose calls equal the last submitted
// frame's would draw the same picture, which lets the platform keep the picture on screen.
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

private:
    // The calls of the collected draw list.
    void PrepareCalls(AssetStore& assets);

    // One renderer call. Copy: v = destination x, y, w, h and the angle; Geometry: v = four
    // vertices of x, y, u, v; Clip: v = x, y, w, h of the clip rectangle.
    struct Call {
        enum class Op : uint8_t { Copy, Geometry, Clip, Unclip };
        Op op = Op::Copy;
        uint8_t flip = 0;
        bool opaque = false;  // an opaque texture at full alpha: copied without blending
        std::array<Uint8, 4> color{};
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

    SDL_Renderer* renderer_;
    SDL_Texture* white_ = nullptr;  // one pixel, for flat-colour rectangles
    SpriteTextures sprites_;
    TextPictures texts_;
    std::vector<DrawItem> items_;
    Frame prepared_, submitted_;
    bool anySubmitted_ = false;
};

}  // namespace qd
