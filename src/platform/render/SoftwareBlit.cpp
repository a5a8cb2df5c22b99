// One pass over the destination pixels the copy can reach: each maps back to a texel, fully
// transparent texels cost a load and a test, opaque untinted ones a store; a region of one
// colour is filled.
#include "platform/render/SoftwareBlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace hd {
namespace {

struct Modulation {
    uint32_t R, G, B, A;  // 0..255
    bool None() const { return R == 255 && G == 255 && B == 255 && A == 255; }
};

uint32_t Div255(uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }

[[gnu::always_inline]] inline void Over(uint32_t s, uint32_t& d, const Modulation& m) {
    uint32_t a = Div255((s >> 24) * m.A);
    if (a == 0) return;
    uint32_t r = Div255(((s >> 16) & 0xff) * m.R), g = Div255(((s >> 8) & 0xff) * m.G), b = Div255((s & 0xff) * m.B);
    if (a == 255) {
        d = 0xff000000u | r << 16 | g << 8 | b;
        return;
    }
    uint32_t keep = 255 - a;
    uint32_t dr = (d >> 16) & 0xff, dg = (d >> 8) & 0xff, db = d & 0xff, da = d >> 24;
    d = (a + Div255(da * keep)) << 24 | Div255(r * a + dr * keep) << 16 | Div255(g * a + dg * keep) << 8 |
        Div255(b * a + db * keep);
}

const uint32_t* Row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
}

uint32_t* Row(SDL_Surface* s, int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch); }

SDL_Rect Visible(const SDL_Rect& box, const SDL_Rect& clip, const SDL_Surface* target) {
    SDL_Rect all{0, 0, target->w, target->h}, out;
    if (!SDL_IntersectRect(&box, &clip, &out) || !SDL_IntersectRect(&out, &all, &out)) return {0, 0, 0, 0};
    return out;
}

SDL_Rect Reach(const BlitJob& job, const SDL_Surface* target) {
    const SDL_Rect& d = job.Dst;
    SDL_Rect box = d;
    if (job.Angle != 0) {
        double r = job.Angle * M_PI / 180, c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
        double ex = (c * d.w + s * d.h) / 2 + 1, ey = (s * d.w + c * d.h) / 2 + 1;
        double cx = d.x + d.w / 2.0, cy = d.y + d.h / 2.0;
        box = {static_cast<int>(std::floor(cx - ex)), static_cast<int>(std::floor(cy - ey)),
               static_cast<int>(std::ceil(2 * ex)) + 1, static_cast<int>(std::ceil(2 * ey)) + 1};
    }
    return Visible(box, job.Clip, target);
}

// `columns` null: the texels run on one for one from `from`.
template <bool Tinted>
void Span(const uint32_t* from, const int* columns, uint32_t* to, int n, const Modulation& m) {
    for (int i = 0; i < n; ++i) {
        uint32_t s = columns ? from[columns[i]] : from[i];
        if constexpr (!Tinted) {
            uint32_t a = s >> 24;
            if (a == 0) continue;
            if (a == 255) {
                to[i] = s;
                continue;
            }
        }
        Over(s, to[i], m);
    }
}

// Over() with the source fixed, two channels to a word: red and blue, alpha and green, each
// product below 2^16, so the lanes never carry into each other and the rounding is Div255's.
void BlendRow(uint32_t* to, int n, SDL_Color c) {
    constexpr uint32_t Lanes = 0x00ff00ffu;
    auto div255 = [](uint32_t v) { return ((v + 0x00010001u + ((v >> 8) & Lanes)) >> 8) & Lanes; };
    uint32_t a = c.a, keep = 255 - a;
    uint32_t rb = (c.r * a) << 16 | c.b * a, g = c.g * a;
    for (int i = 0; i < n; ++i) {
        uint32_t d = to[i];
        to[i] = (div255((d & Lanes) * keep + rb) | div255(((d >> 8) & Lanes) * keep + g) << 8) + (a << 24);
    }
}

// The tinted colour of a source region whose texels are all alike (the middle of a sliced panel),
// so that the copy can be made as a fill.
std::optional<SDL_Color> UniformColour(const BlitJob& job) {
    const SDL_Rect& src = job.Src;
    uint32_t first = Row(job.Image, src.y)[src.x];
    for (int y = src.y; y < src.y + src.h; ++y) {
        const uint32_t* row = Row(job.Image, y);
        for (int x = src.x; x < src.x + src.w; ++x) {
            if (row[x] != first) return std::nullopt;
        }
    }
    auto mod = [](uint32_t channel, uint8_t by) { return static_cast<uint8_t>(Div255(channel * by)); };
    const SDL_Color& t = job.Tint;
    return SDL_Color{mod((first >> 16) & 0xff, t.r), mod((first >> 8) & 0xff, t.g), mod(first & 0xff, t.b),
                     mod(first >> 24, t.a)};
}

}  // namespace

void Fill(const SDL_Rect& dst, SDL_Color colour, const SDL_Rect& clip, SDL_Surface* target) {
    SDL_Rect area = Visible(dst, clip, target);
    if (area.w <= 0 || area.h <= 0 || colour.a == 0) return;
    if (colour.a == 255) {
        SDL_FillRect(target, &area, 0xff000000u | uint32_t{colour.r} << 16 | uint32_t{colour.g} << 8 | colour.b);
        return;
    }
    for (int y = area.y; y < area.y + area.h; ++y) BlendRow(Row(target, y) + area.x, area.w, colour);
}

void Blit(const BlitJob& job, SDL_Surface* target) {
    const SDL_Rect &src = job.Src, &dst = job.Dst;
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) return;
    SDL_Rect area = Reach(job, target);
    if (area.w <= 0 || area.h <= 0) return;
    Modulation m{job.Tint.r, job.Tint.g, job.Tint.b, job.Tint.a};
    // Texel of a destination offset along the image's own axes, mirrored as asked.
    auto texelX = [&](int u) { return src.x + (job.Mirror ? dst.w - 1 - u : u) * src.w / dst.w; };
    auto texelY = [&](int v) { return src.y + (job.Flip ? dst.h - 1 - v : v) * src.h / dst.h; };
    if (job.Angle == 0) {
        if (std::optional<SDL_Color> colour = UniformColour(job)) return Fill(dst, *colour, job.Clip, target);
        thread_local std::vector<int> columns;
        columns.resize(static_cast<std::size_t>(area.w));
        for (int i = 0; i < area.w; ++i) columns[static_cast<std::size_t>(i)] = texelX(area.x + i - dst.x);
        bool straight = src.w == dst.w && !job.Mirror;
        for (int y = area.y; y < area.y + area.h; ++y) {
            const uint32_t* from = Row(job.Image, texelY(y - dst.y));
            const int* across = columns.data();
            if (straight) {
                from += columns[0];
                across = nullptr;
            }
            uint32_t* to = Row(target, y) + area.x;
            if (m.None()) {
                Span<false>(from, across, to, area.w, m);
            } else {
                Span<true>(from, across, to, area.w, m);
            }
        }
        return;
    }
    double r = job.Angle * M_PI / 180, c = std::cos(r), s = std::sin(r);
    double cx = dst.x + dst.w / 2.0, cy = dst.y + dst.h / 2.0;
    double kx = static_cast<double>(src.w) / dst.w, ky = static_cast<double>(src.h) / dst.h;
    for (int y = area.y; y < area.y + area.h; ++y) {
        uint32_t* to = Row(target, y);
        double dx = area.x + 0.5 - cx, dy = y + 0.5 - cy;
        // Back through the turn: the image's own offset from its top-left corner, stepped along the row.
        double u = c * dx + s * dy + dst.w / 2.0, v = -s * dx + c * dy + dst.h / 2.0;
        for (int x = area.x; x < area.x + area.w; ++x, u += c, v -= s) {
            if (u < 0 || v < 0 || u >= dst.w || v >= dst.h) continue;
            int iu = static_cast<int>(u * kx), iv = static_cast<int>(v * ky);
            int tx = src.x + (job.Mirror ? src.w - 1 - iu : iu), ty = src.y + (job.Flip ? src.h - 1 - iv : iv);
            Over(Row(job.Image, ty)[tx], to[x], m);
        }
    }
}

}  // namespace hd
