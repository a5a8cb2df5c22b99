// The software copy's short cuts against its pixel-by-pixel path: a fill, and a copy of a region
// of one colour (which is made as a fill), must give what the general copy gives, pixel for
// pixel, and only inside the clip; and the copies made four pixels at a time must give what
// blending each pixel alone gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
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

// A copy whose texel for each pixel is known: upright (scaled and mirrored as asked), or a
// quarter turn of a square copied at its own size.
struct WideCase {
    const char* Name;
    SDL_Rect Src, Dst;
    double Angle;
    bool Mirror, Flip;
};

std::optional<SDL_Point> TexelOf(const WideCase& c, int x, int y) {
    int p = x - c.Dst.x, q = y - c.Dst.y, w = c.Dst.w, h = c.Dst.h;
    if (p < 0 || q < 0 || p >= w || q >= h) return std::nullopt;
    if (c.Angle == 0) {
        if (c.Mirror) p = w - 1 - p;
        if (c.Flip) q = h - 1 - q;
        return SDL_Point{c.Src.x + p * c.Src.w / w, c.Src.y + q * c.Src.h / h};
    }
    int n = w;
    SDL_Point local = c.Angle == 90    ? SDL_Point{q, n - 1 - p}
                      : c.Angle == 180 ? SDL_Point{n - 1 - p, n - 1 - q}
                                       : SDL_Point{n - 1 - q, p};
    return SDL_Point{c.Src.x + local.x, c.Src.y + local.y};
}

TEST(SoftwareBlitWideTest, EveryPathBlendsEachPixelAsAlone) {
    constexpr int ImageW = 40, ImageH = 24;
    // Widths of 1 to 9 leave every count of pixels after the last group of four; the clip and
    // the surface's edge cut spans short on both sides.
    const WideCase cases[] = {
        {"straight", {3, 2, 9, 7}, {5, 4, 9, 7}, 0, false, false},
        {"straight, short", {0, 0, 3, 5}, {30, 1, 3, 5}, 0, false, false},
        {"straight, wide", {1, 1, 37, 20}, {2, 3, 37, 20}, 0, false, false},
        {"straight, past the clip", {1, 1, 37, 20}, {-7, -3, 37, 20}, 0, false, false},
        {"scaled up", {4, 4, 5, 6}, {1, 2, 23, 17}, 0, false, false},
        {"scaled down", {0, 0, 40, 24}, {6, 5, 13, 11}, 0, false, false},
        {"mirrored", {2, 0, 17, 9}, {3, 6, 17, 9}, 0, true, false},
        {"flipped and scaled", {2, 3, 11, 8}, {3, 6, 14, 12}, 0, true, true},
        {"quarter turn", {5, 3, 13, 13}, {4, 4, 13, 13}, 90, false, false},
        {"half turn", {7, 2, 16, 16}, {9, 7, 16, 16}, 180, false, false},
        {"three quarter turn", {0, 5, 9, 9}, {25, 1, 9, 9}, 270, false, false},
    };
    const SDL_Color tints[] = {{255, 255, 255, 255}, {255, 255, 255, 140}, {200, 30, 255, 255}, {90, 180, 20, 77}};
    std::mt19937 random{11};
    Surface image(ImageW, ImageH);
    // Clear, opaque and half-covering texels mixed, so that groups of four hold every mixture.
    for (int i = 0; i < ImageW * ImageH; ++i) {
        uint32_t alpha[] = {0, 0xff, static_cast<uint32_t>(random() & 0xff)};
        image.Pixels()[i] = (alpha[random() % 3] << 24) | static_cast<uint32_t>(random() & 0xffffff);
    }
    for (const WideCase& c : cases) {
        for (SDL_Color tint : tints) {
            SCOPED_TRACE(testing::Message() << c.Name << ", tint alpha " << int{tint.a} << " red " << int{tint.r});
            Surface target(W, H);
            std::vector<uint32_t> before(W * H);
            for (uint32_t& p : before) p = random();
            std::copy(before.begin(), before.end(), target.Pixels());
            Blit({image.s, c.Src, c.Dst, c.Angle, c.Mirror, c.Flip, tint, Clip}, target.s);
            int wrong = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    std::optional<SDL_Point> t = TexelOf(c, x, y);
                    bool inside = t && x >= Clip.x && x < Clip.x + Clip.w && y >= Clip.y && y < Clip.y + Clip.h;
                    uint32_t want = before[y * W + x];
                    if (inside) want = BlendPixel(image.Pixels()[t->y * ImageW + t->x], want, tint);
                    wrong += target.Pixels()[y * W + x] != want;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// The box a turned copy can reach, inside the clip and the surface: its rows are stepped from
// its left edge.
SDL_Rect Reach(const BlitJob& job) {
    const SDL_Rect& d = job.Dst;
    double r = job.Angle * M_PI / 180, c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
    double ex = (c * d.w + s * d.h) / 2 + 1, ey = (s * d.w + c * d.h) / 2 + 1;
    double cx = d.x + d.w / 2.0, cy = d.y + d.h / 2.0;
    SDL_Rect box{static_cast<int>(std::floor(cx - ex)), static_cast<int>(std::floor(cy - ey)),
                 static_cast<int>(std::ceil(2 * ex)) + 1, static_cast<int>(std::ceil(2 * ey)) + 1};
    SDL_Rect all{0, 0, W, H};
    SDL_IntersectRect(&box, &job.Clip, &box);
    SDL_IntersectRect(&box, &all, &box);
    return box;
}

// A turned copy pixel by pixel: every pixel of the reach box steps back through the turn and
// blends the texel it lands on, as the copy did before it gathered rows.
void TurnPixelByPixel(const BlitJob& job, SDL_Rect reach, uint32_t* pixels) {
    const SDL_Rect &src = job.Src, &dst = job.Dst;
    const auto* image = static_cast<const uint32_t*>(job.Image->pixels);
    double r = job.Angle * M_PI / 180, c = std::cos(r), s = std::sin(r);
    double cx = dst.x + dst.w / 2.0, cy = dst.y + dst.h / 2.0;
    double kx = static_cast<double>(src.w) / dst.w, ky = static_cast<double>(src.h) / dst.h;
    for (int y = reach.y; y < reach.y + reach.h; ++y) {
        double dx = reach.x + 0.5 - cx, dy = y + 0.5 - cy;
        double u = c * dx + s * dy + dst.w / 2.0, v = -s * dx + c * dy + dst.h / 2.0;
        for (int x = reach.x; x < reach.x + reach.w; ++x, u += c, v -= s) {
            if (u < 0 || v < 0 || u >= dst.w || v >= dst.h) continue;
            int iu = static_cast<int>(u * kx), iv = static_cast<int>(v * ky);
            int tx = src.x + (job.Mirror ? src.w - 1 - iu : iu), ty = src.y + (job.Flip ? src.h - 1 - iv : iv);
            uint32_t& p = pixels[y * W + x];
            p = BlendPixel(image[ty * job.Image->w + tx], p, job.Tint);
        }
    }
}

TEST(SoftwareBlitWideTest, TurnedCopiesTakeTheTexelsOfThePixelByPixelTurn) {
    struct Turn {
        double Angle;
        SDL_Rect Src, Dst;
        bool Mirror, Flip;
    };
    // Scaled and not, mirrored, flipped, and cut by the clip (x 3 to 33) and the surface (y 40).
    const Turn turns[] = {{17, {0, 0, 20, 14}, {8, 6, 20, 14}, false, false},
                          {45, {2, 1, 15, 15}, {10, 10, 15, 15}, true, false},
                          {133.5, {1, 2, 12, 9}, {12, 14, 22, 17}, false, true},
                          {300, {0, 0, 24, 18}, {-4, 24, 30, 21}, true, true},
                          {-89.99, {3, 3, 7, 19}, {20, 2, 7, 19}, false, false}};
    std::mt19937 random{13};
    Surface image(24, 18);
    for (int i = 0; i < 24 * 18; ++i) {
        uint32_t alpha[] = {0, 0xff, static_cast<uint32_t>(random() & 0xff)};
        image.Pixels()[i] = (alpha[random() % 3] << 24) | static_cast<uint32_t>(random() & 0xffffff);
    }
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.Angle);
        Surface target(W, H);
        std::vector<uint32_t> expected(W * H);
        for (uint32_t& p : expected) p = static_cast<uint32_t>(random());
        std::copy(expected.begin(), expected.end(), target.Pixels());
        BlitJob job{image.s, t.Src, t.Dst, t.Angle, t.Mirror, t.Flip, {230, 140, 255, 200}, Clip};
        Blit(job, target.s);
        TurnPixelByPixel(job, Reach(job), expected.data());
        int wrong = 0;
        for (int i = 0; i < W * H; ++i) wrong += target.Pixels()[i] != expected[i];
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace hd
