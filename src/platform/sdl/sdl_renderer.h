// Draws a scene's draw list with an SDL renderer: world sprites and texts through the main camera,
// then the canvases, in list order. Items are mapped by their affine transform, so rotation,
// mirroring and non-uniform scale all draw as they should.
#pragma once

#include <SDL.h>

#include <vector>

#include "engine/scene.h"
#include "platform/sdl/sdl_sprites.h"
#include "platform/sdl/sdl_text.h"

namespace qd {

class SdlRenderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears to the main camera's background and draws the scene; does not present.
    void Draw(const Scene& scene, AssetStore& assets);

    // Draws the texture over the item rectangle `local` mapped by `toScreen` (local y up, screen y
    // down), tinted by `color`.
    void DrawQuad(SDL_Texture* texture, const Affine& toScreen, const Rect& local, Color color,
                  bool flipX = false, bool flipY = false);

    SpriteTextures& sprites() { return sprites_; }

private:
    void DrawText(const DrawItem& item, AssetStore& assets);

    SDL_Renderer* renderer_;
    SDL_Texture* white_ = nullptr;  // one pixel, for flat-colour rectangles
    SpriteTextures sprites_;
    TextPictures texts_;
    std::vector<DrawItem> items_;
};

}  // namespace qd
