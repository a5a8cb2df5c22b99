// The software copy's short cuts against its pixel-by-pixel path: a fill, and a copy of a region
// of one colour (which is made as a fill), must give what the general copy gives, pixel for
// pixel, and only inside the clip.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/render/SoftwareBlit.h"

namespace hd {
namespace {

struct Surface {
    explicit Surface(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {}
    ~Surface() { SDL_FreeSurface(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    uint32_t* Pixels() const { return static_cast<uint32_t*>(s->pixels); }
    SDL_Surface* s;
};

constexpr int W = 48, H = 40;
const SDL_Rect Clip{3, 0, 30, 30};

class SoftwareBlitTest : public ::testing::Test {
protected:
    // The left half of `rect` takes texel 0 of a two-texel image through the general path, as
    // the other texel differs; `rect` is wider than the surface, so the half reaches past x 33.
    void CopyThroughGeneralPath(uint32_t texel, SDL_Color tint, SDL_Rect rect) {
        Surface pair(2, 1);
        pair.Pixels()[0] = texel;
        pair.Pixels()[1] = ~texel;
        Blit({pair.s, {0, 0, 2, 1}, {rect.x, rect.y, rect.w * 2, rect.h}, 0, false, false, tint, Clip}, general.s);
    }
    void Reset() {
        for (uint32_t& p : before) p = random();
        std::copy(before.begin(), before.end(), general.Pixels());
        std::copy(before.begin(), before.end(), shortCut.Pixels());
    }
    // Pixels that differ inside the left half, and pixels the short cut touched outside it.
    std::pair<int, int> Compare(SDL_Rect half) const {
        int differ = 0, outside = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                int i = y * W + x;
                bool inside = x >= std::max(half.x, Clip.x) && x < std::min(half.x + half.w, Clip.x + Clip.w) &&
                              y >= std::max(half.y, Clip.y) && y < std::min(half.y + half.h, Clip.y + Clip.h);
                if (inside) differ += general.Pixels()[i] != shortCut.Pixels()[i];
                outside += !inside && shortCut.Pixels()[i] != before[i];
            }
        }
        return {differ, outside};
    }

    std::mt19937 random{7};
    std::vector<uint32_t> before = std::vector<uint32_t>(W * H);
    Surface general{W, H}, shortCut{W, H};
};

TEST_F(SoftwareBlitTest, FillsAndOneColourCopiesBlendLikeTheGeneralCopy) {
    const SDL_Rect half{-5, 6, 40, 50};
    const SDL_Color tints[] = {{0, 0, 0, 115},     {255, 255, 255, 1}, {12, 200, 77, 128},
                               {255, 0, 255, 254}, {30, 60, 90, 255},  {30, 60, 90, 0}};
    const uint32_t texels[] = {0xffffffffu, 0x80c04020u, 0x00ffffffu, 0xff102030u};
    for (SDL_Color tint : tints) {
        SCOPED_TRACE(int{tint.a});
        Reset();
        CopyThroughGeneralPath(0xffffffffu, tint, half);
        Fill(half, tint, Clip, shortCut.s);
        EXPECT_EQ(Compare(half), std::pair(0, 0)) << "fill";
        for (uint32_t texel : texels) {
            Reset();
            CopyThroughGeneralPath(texel, tint, half);
            Surface one(3, 2);
            for (int i = 0; i < 6; ++i) one.Pixels()[i] = texel;
            Blit({one.s, {0, 0, 3, 2}, half, 0, false, false, tint, Clip}, shortCut.s);
            EXPECT_EQ(Compare(half), std::pair(0, 0)) << std::hex << texel;
        }
    }
}

}  // namespace
}  // namespace hd
