// Drawing the scene's draw list with SDL_Renderer.
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qd {

namespace {
// Clamping comes first because a value such as 1.2 would give 306 and wrap to 50 in eight bits.
// 0.5 becomes 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
// Texts that would be taller than this on screen are skipped by DrawText.
constexpr int kMaxTextPx = 512;
}  // namespace

// The single white pixel lets plain rectangles go through DrawQuad like pictures: tinted white is
// simply the requested colour.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer), sprites_(renderer), texts_(renderer) {
    white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    const Uint32 pixel = 0xFFFFFFFF;
    SDL_UpdateTexture(white_, nullptr, &pixel, 4);
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
}

SdlRenderer::~SdlRenderer() { SDL_DestroyTexture(white_); }

void SdlRenderer::DrawQuad(SDL_Texture* texture, const Affine& m, const Rect& local, Color color, bool flipX,
                           bool flipY) {
    // Local y runs upwards while a picture's rows run down, so the top left corner is at `y + h`
    // and the column edge points towards negative y.
    const Vec3 topLeft = m.Apply({local.x, local.y + local.h, 0});
    const Vec2 ex = m.ApplyVector({local.w, 0});   // where the texture's rows run
    const Vec2 ey = m.ApplyVector({0, -local.h});  // where its columns run, top to bottom
    const float w = Length(ex), h = Length(ey);
    // Skips quads too thin to see, and keeps a zero length out of the steps below.
    if (w < 0.01f || h < 0.01f || color.a <= 0) return;
    const SDL_Color c{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
    const float dot = ex.x * ey.x + ex.y * ey.y;
    // The dot product is w * h times the cosine of the angle between the edges, so this accepts
    // corners within about 0.06 degrees of square, whatever the quad's size.
    if (std::fabs(dot) <= 1e-3f * w * h) {
        // A rectangle, perhaps rotated or mirrored.
        const bool mirrored = ex.x * ey.y - ex.y * ey.x < 0;
        // A rotation cannot express a mirror image, so mirroring becomes a vertical flip on top of
        // the angle of `ex`. For a left-right mirror `ex` points left: the angle is 180 degrees,
        // and with the vertical flip only left and right end up swapped. A requested flipY cancels
        // against it.
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | ((flipY != mirrored) ? SDL_FLIP_VERTICAL : 0);
        const float angle = std::atan2(ex.y, ex.x) * 180.0f / std::numbers::pi_v<float>;
        // SDL turns the picture about the centre of `dst`, so the unrotated rectangle is laid
        // around the quad's true centre.
        const float cx = topLeft.x + (ex.x + ey.x) / 2, cy = topLeft.y + (ex.y + ey.y) / 2;
        const SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, angle, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // Sheared (a non-uniform scale above a rotation): two textured triangles.
    const float u0 = flipX ? 1.0f : 0.0f, v0 = flipY ? 1.0f : 0.0f;
    const float u1 = 1 - u0, v1 = 1 - v0;
    auto vertex = [&](float x, float y, float u, float v) { return SDL_Vertex{{x, y}, c, {u, v}}; };
    const SDL_Vertex quad[4] = {
        vertex(topLeft.x, topLeft.y, u0, v0),
        vertex(topLeft.x + ex.x, topLeft.y + ex.y, u1, v0),
        vertex(topLeft.x + ex.x + ey.x, topLeft.y + ex.y + ey.y, u1, v1),
        vertex(topLeft.x + ey.x, topLeft.y + ey.y, u0, v1),
    };
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    // The vertices already carry the colour. Modulation stays on a texture between draws, so a
    // value left by the branch above would tint the picture a second time.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_RenderGeometry(renderer_, texture, quad, 4, indices, 6);
}

// Renders the text at its real pixel size, then maps the picture back to local units for DrawQuad.
// A 40-unit font at 1.5 pixels per unit gives 60 px and a `unit` of 0.667, so a box 300 units wide
// wraps at about 450 pixels.
void SdlRenderer::DrawText(const DrawItem& item, AssetStore& assets) {
    const Text& t = *item.text;
    // Measured along the local vertical, so rotation does not change the text size.
    const float pxPerLocal = Length(item.toScreen.ApplyVector({0, 1}));
    const float emLocal = t.fontSize * item.textScale;
    const int px = static_cast<int>(std::lround(emLocal * pxPerLocal));
    if (px < 1 || px > kMaxTextPx) return;
    const float unit = emLocal / static_cast<float>(px);  // local units per picture pixel
    // A box without width means no wrapping limit is passed on.
    const int wrap = item.local.w > 0 ? static_cast<int>(item.local.w / unit) : 0;
    const int outline = static_cast<int>(std::lround(t.outlineWidth * item.textScale * pxPerLocal));

    const auto fill = texts_.Get(assets, t, px, wrap, 0);
    if (!fill.texture) return;
    const float w = fill.width * unit, h = fill.height * unit;
    const Rect& r = item.local;
    // Text larger than its box is not shrunk; it spills over on the side away from the alignment,
    // or on both when centred.
    const float x = t.align == TextAlign::Left    ? r.x
                    : t.align == TextAlign::Right ? r.x + r.w - w
                                                  : r.x + (r.w - w) / 2;
    const float y = t.valign == TextVAlign::Bottom ? r.y
                    : t.valign == TextVAlign::Top  ? r.y + r.h - h
                                                   : r.y + (r.h - h) / 2;
    if (outline > 0 && t.outlineColor.a > 0) {
        if (const auto edge = texts_.Get(assets, t, px, wrap, outline); edge.texture) {
            // The outline picture is wider by the outline on each side; centre it on the glyphs.
            const float ow = edge.width * unit, oh = edge.height * unit;
            Color c = t.outlineColor;
            // Dividing out the text's own alpha leaves the fade: an item alpha of 0.4 over a text
            // alpha of 0.8 fades the outline to 0.5. A fully transparent text would divide by
            // zero, so its outline keeps its own alpha.
            c.a *= t.color.a > 0 ? item.color.a / t.color.a : 1;  // the canvas-group fade
            DrawQuad(edge.texture, item.toScreen, {x - (ow - w) / 2, y - (oh - h) / 2, ow, oh}, c);
        }
    }
    // Drawn after the outline so the glyphs cover its inner part.
    DrawQuad(fill.texture, item.toScreen, {x, y, w, h}, item.color);
}

// Clears to the main camera's background, or to black without a clearing camera, then paints the
// items in list order, so later ones cover earlier ones.
void SdlRenderer::Draw(const Scene& scene, AssetStore& assets) {
    Color background = Color::Black();
    if (const Camera* main = scene.MainCamera(); main && main->clear) background = main->background;
    SDL_SetRenderDrawColor(renderer_, Channel(background.r), Channel(background.g), Channel(background.b),
                           255);
    SDL_RenderClear(renderer_);

    scene.CollectDrawList(items_);
    bool clipping = false;
    SDL_Rect clip{};
    for (const DrawItem& item : items_) {
        if (item.clipped) {
            // Edges rounded to the nearest pixel line, as the quads' own edges are.
            const int x0 = static_cast<int>(std::lround(item.clip.x)),
                      y0 = static_cast<int>(std::lround(item.clip.y));
            // The size is the difference of two rounded edges, not a rounded width: x = 10.4 and w
            // = 5.2 run from 10 to 16, 6 pixels, where rounding the width alone would give 5 and
            // leave a gap.
            const SDL_Rect r{x0, y0, static_cast<int>(std::lround(item.clip.x + item.clip.w)) - x0,
                             static_cast<int>(std::lround(item.clip.y + item.clip.h)) - y0};
            // Neighbouring items often share a clip, so SDL is told only when the rectangle
            // changes.
            if (!clipping || !SDL_RectEquals(&r, &clip)) SDL_RenderSetClipRect(renderer_, &r);
            clipping = true;
            clip = r;
        } else if (clipping) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            clipping = false;
        }
        switch (item.kind) {
            case DrawItem::Kind::Sprite: {
                // The edge lengths after the transform give the sprite's size on screen, whatever
                // its rotation. A null texture skips the item.
                const Vec2 ex = item.toScreen.ApplyVector({item.local.w, 0});
                const Vec2 ey = item.toScreen.ApplyVector({0, item.local.h});
                if (SDL_Texture* t = sprites_.Get(*item.sprite, Length(ex), Length(ey)))
                    DrawQuad(t, item.toScreen, item.local, item.color, item.flipX, item.flipY);
                break;
            }
            case DrawItem::Kind::Rect: DrawQuad(white_, item.toScreen, item.local, item.color); break;
            case DrawItem::Kind::Text: DrawText(item, assets); break;
        }
    }
    // The clip would otherwise stay on the renderer into the next Draw, which starts with
    // `clipping` false and would not lift it for unclipped items.
    if (clipping) SDL_RenderSetClipRect(renderer_, nullptr);
    // Both caches end their frame only after the last draw, as the textures they handed out are in
    // use until then.
    sprites_.EndFrame();
    texts_.EndFrame();
}

}  // namespace qd
