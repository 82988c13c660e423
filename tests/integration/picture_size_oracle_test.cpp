// Every shipped SVG has the natural size SDL_image's own SVG reader gives it: the size the game
// lays a sprite out by is the size the picture is drawn at.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/assets.h"

namespace qd {
namespace {

TEST(PictureSize, ShippedSvgsAgreeWithSdlImage) {
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QUADRILLE_SOURCE_ASSETS)) {
        if (entry.path().extension() != ".svg") continue;
        float w = 0, h = 0;
        ASSERT_TRUE(AssetStore::ReadPictureSize(entry.path(), &w, &h)) << entry.path();
        SDL_Surface* picture = IMG_Load(entry.path().c_str());
        ASSERT_NE(picture, nullptr) << entry.path() << ": " << IMG_GetError();
        EXPECT_EQ(picture->w, static_cast<int>(std::ceil(w))) << entry.path();
        EXPECT_EQ(picture->h, static_cast<int>(std::ceil(h))) << entry.path();
        SDL_FreeSurface(picture);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace qd
