// The software fill against the software copy: filling with a colour must give what copying an
// opaque white texel tinted with that colour gives, pixel for pixel, and only inside the clip.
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

TEST(SoftwareBlitTest, FillBlendsLikeATintedCopyOfAnOpaqueTexelInsideTheClip) {
    constexpr int W = 48, H = 40;
    Surface white(1, 1), filled(W, H), copied(W, H);
    white.Pixels()[0] = 0xffffffffu;
    const SDL_Rect rect{-5, 6, 40, 50}, clip{3, 0, 30, 30};
    std::mt19937 random(7);
    for (SDL_Color c : {SDL_Color{0, 0, 0, 115}, SDL_Color{255, 255, 255, 1}, SDL_Color{12, 200, 77, 128},
                        SDL_Color{255, 0, 255, 254}, SDL_Color{30, 60, 90, 255}, SDL_Color{30, 60, 90, 0}}) {
        SCOPED_TRACE(int{c.a});
        std::vector<uint32_t> before(W * H);
        for (uint32_t& p : before) p = random();
        std::copy(before.begin(), before.end(), filled.Pixels());
        std::copy(before.begin(), before.end(), copied.Pixels());
        Fill(rect, c, clip, filled.s);
        Blit({white.s, {0, 0, 1, 1}, rect, 0, false, false, c, clip}, copied.s);
        int differ = 0, outsideTouched = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                int i = y * W + x;
                differ += filled.Pixels()[i] != copied.Pixels()[i];
                bool inside = x >= 3 && x < 33 && y >= 6 && y < 30;
                outsideTouched += !inside && filled.Pixels()[i] != before[i];
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(outsideTouched, 0);
    }
}

}  // namespace
}  // namespace hd
