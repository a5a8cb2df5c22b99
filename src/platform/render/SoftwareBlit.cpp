// One pass over the destination pixels the copy can reach: each maps back to a texel, and four
// pixels at a time are blended in wide words of 16-bit channels (GCC's vector types, which
// become SSE2, NEON or, where enabled, WebAssembly SIMD), with the same rounding as
// BlendPixel, so that every path gives the same pixels. Four transparent texels cost a load and
// a test, four opaque untinted ones a store; a region of one colour is filled.
#include "platform/render/SoftwareBlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace hd {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "an ARGB8888 pixel's bytes are B, G, R, A in memory");

// Four pixels, as words and as bytes; two pixels widened to a 16-bit lane a channel.
using Quad = uint32_t __attribute__((vector_size(16)));
using QuadBytes = uint8_t __attribute__((vector_size(16)));
using PairBytes = uint8_t __attribute__((vector_size(8)));
using PairLanes = uint16_t __attribute__((vector_size(16)));
constexpr int QuadPixels = 4, Channels = 4, PairLaneCount = sizeof(PairLanes) / sizeof(uint16_t);

struct Modulation {
    uint32_t R, G, B, A;  // 0..255
    bool None() const { return R == 255 && G == 255 && B == 255 && A == 255; }
};

uint32_t Div255(uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }

// Div255 in every lane: each product of two bytes, plus the rounding, stays below 2^16.
PairLanes Div255(PairLanes v) { return (v + 1 + (v >> 8)) >> 8; }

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

// Over() on four pixels without its short cuts, which it needs none of: a texel of alpha 0
// leaves the pixel as it was (Div255(255 x) is x), one of alpha 255 replaces it.
struct WideOver {
    explicit WideOver(const Modulation& m) {
        for (int i = 0; i < PairLaneCount; i += Channels) {
            Tint[i] = static_cast<uint16_t>(m.B);
            Tint[i + 1] = static_cast<uint16_t>(m.G);
            Tint[i + 2] = static_cast<uint16_t>(m.R);
            Tint[i + 3] = static_cast<uint16_t>(m.A);
        }
    }

    template <bool Tinted>
    [[gnu::always_inline]] Quad Blend(Quad s, Quad d) const {
        auto sb = reinterpret_cast<QuadBytes>(s), db = reinterpret_cast<QuadBytes>(d);
        PairBytes low = Pair<Tinted>(__builtin_shufflevector(sb, sb, 0, 1, 2, 3, 4, 5, 6, 7),
                                     __builtin_shufflevector(db, db, 0, 1, 2, 3, 4, 5, 6, 7));
        PairBytes high = Pair<Tinted>(__builtin_shufflevector(sb, sb, 8, 9, 10, 11, 12, 13, 14, 15),
                                      __builtin_shufflevector(db, db, 8, 9, 10, 11, 12, 13, 14, 15));
        return reinterpret_cast<Quad>(
            __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    }

    template <bool Tinted>
    [[gnu::always_inline]] PairBytes Pair(PairBytes s, PairBytes d) const {
        PairLanes sl = __builtin_convertvector(s, PairLanes), dl = __builtin_convertvector(d, PairLanes);
        if constexpr (Tinted) sl = Div255(sl * Tint);
        PairLanes a = __builtin_shufflevector(sl, sl, 3, 3, 3, 3, 7, 7, 7, 7);
        // The alpha lane keeps a + Div255(da keep), as Over() computes it.
        constexpr PairLanes Colour = {0xffff, 0xffff, 0xffff, 0, 0xffff, 0xffff, 0xffff, 0};
        PairLanes out = Div255((sl & Colour) * a + dl * (255 - a)) + (a & ~Colour);
        return __builtin_convertvector(out, PairBytes);
    }

    PairLanes Tint;
};

Quad Load(const uint32_t* p) {
    Quad q;
    std::memcpy(&q, p, sizeof q);
    return q;
}

void Store(uint32_t* p, Quad q) { std::memcpy(p, &q, sizeof q); }

// The alpha bytes of four pixels, tested as two 64-bit words.
constexpr uint64_t AlphaBytes = 0xff000000ff000000u;
struct Alphas {
    explicit Alphas(Quad q) { std::memcpy(words, &q, sizeof words); }
    bool AllClear() const { return ((words[0] | words[1]) & AlphaBytes) == 0; }
    bool AllOpaque() const { return (words[0] & words[1] & AlphaBytes) == AlphaBytes; }
    uint64_t words[2];
};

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
void Span(const uint32_t* from, const int* columns, uint32_t* to, int n, const Modulation& m, const WideOver& wide) {
    int i = 0;
    for (; i + QuadPixels <= n; i += QuadPixels) {
        Quad s = columns ? Quad{from[columns[i]], from[columns[i + 1]], from[columns[i + 2]], from[columns[i + 3]]}
                         : Load(from + i);
        Alphas alphas(s);
        if (alphas.AllClear()) continue;
        if (!Tinted && alphas.AllOpaque()) {
            Store(to + i, s);
            continue;
        }
        Store(to + i, wide.Blend<Tinted>(s, Load(to + i)));
    }
    for (; i < n; ++i) Over(columns ? from[columns[i]] : from[i], to[i], m);
}

// Over() with the source fixed, two channels to a lane: red and blue, alpha and green, each
// product below 2^16, so the lanes never carry into each other and the rounding is Div255's.
template <class Word>
Word BlendWord(Word d, uint32_t a, uint32_t rb, uint32_t g) {
    constexpr uint32_t Lanes = 0x00ff00ffu;
    auto div255 = [](Word v) { return ((v + 0x00010001u + ((v >> 8) & Lanes)) >> 8) & Lanes; };
    uint32_t keep = 255 - a;
    return (div255((d & Lanes) * keep + rb) | div255(((d >> 8) & Lanes) * keep + g) << 8) + (a << 24);
}

void BlendRow(uint32_t* to, int n, SDL_Color c) {
    uint32_t a = c.a, rb = (c.r * a) << 16 | c.b * a, g = c.g * a;
    int i = 0;
    for (; i + QuadPixels <= n; i += QuadPixels) Store(to + i, BlendWord(Load(to + i), a, rb, g));
    for (; i < n; ++i) to[i] = BlendWord(to[i], a, rb, g);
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

// Steps along a row, [First, End).
struct Steps {
    int First, End;
    Steps Meet(Steps o) const { return {std::max(First, o.First), std::min(End, o.End)}; }
};

// Where a row meets the image along one axis: the steps that may lie inside (a step more on
// each side, and far more than the rounding of the summed steps), and those that surely do.
struct Crossing {
    Steps Reach, Inside;
};

int Floor(double x) {
    int i = static_cast<int>(x);
    return i - (x < i);
}

int Ceil(double x) {
    int i = static_cast<int>(x);
    return i + (x > i);
}

// The steps i of `count` at which start + step i lies in [0, size); `inverse` is 1 / step.
Crossing Within(double start, double step, double inverse, int size, int count) {
    constexpr double Slack = 1e-6, Flat = 1e-9;
    if (std::abs(step) < Flat) {
        auto all = [count](bool in) { return in ? Steps{0, count} : Steps{0, 0}; };
        return {all(start >= -Slack && start < size + Slack), all(start >= Slack && start < size - Slack)};
    }
    double a = -start * inverse, b = (size - start) * inverse, slack = Slack * std::abs(inverse);
    if (a > b) std::swap(a, b);
    // Far outside the row, any step off it will do.
    double low = -2, high = count + 2.0;
    auto clamp = [&](double x) { return std::clamp(x, low, high); };
    auto inRow = [count](int i) { return std::clamp(i, 0, count); };
    return {{inRow(Floor(clamp(a - slack)) - 1), inRow(Ceil(clamp(b + slack)) + 1)},
            {inRow(Ceil(clamp(a + slack)) + 1), inRow(Floor(clamp(b - slack)))}};
}

void SpanOf(const uint32_t* from, const int* columns, uint32_t* to, int n, const Modulation& m, const WideOver& wide) {
    if (m.None()) {
        Span<false>(from, columns, to, n, m, wide);
    } else {
        Span<true>(from, columns, to, n, m, wide);
    }
}

}  // namespace

uint32_t BlendPixel(uint32_t texel, uint32_t pixel, SDL_Color tint) {
    Over(texel, pixel, {tint.r, tint.g, tint.b, tint.a});
    return pixel;
}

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
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0 || job.Tint.a == 0) return;
    SDL_Rect area = Reach(job, target);
    if (area.w <= 0 || area.h <= 0) return;
    Modulation m{job.Tint.r, job.Tint.g, job.Tint.b, job.Tint.a};
    WideOver wide(m);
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
            SpanOf(from, across, Row(target, y) + area.x, area.w, m, wide);
        }
        return;
    }
    // Each row's texels are gathered first and then blended as one span, which starts and ends
    // where the row meets the image; the steps along the row are summed as they always were,
    // so that each pixel takes the texel it took, and only pixels near the image's edges are
    // tested against them.
    thread_local std::vector<uint32_t> texels;
    texels.resize(static_cast<std::size_t>(area.w));
    double r = job.Angle * M_PI / 180, c = std::cos(r), s = std::sin(r);
    double cx = dst.x + dst.w / 2.0, cy = dst.y + dst.h / 2.0;
    double kx = static_cast<double>(src.w) / dst.w, ky = static_cast<double>(src.h) / dst.h;
    double inverseC = 1 / c, inverseS = 1 / s;
    // The texel at the image's own offset (iu, iv), mirrored and flipped as asked.
    int pitch = job.Image->pitch / static_cast<int>(sizeof(uint32_t));
    const uint32_t* origin =
        Row(job.Image, job.Flip ? src.y + src.h - 1 : src.y) + (job.Mirror ? src.x + src.w - 1 : src.x);
    int across = job.Mirror ? -1 : 1, down = job.Flip ? -pitch : pitch;
    for (int y = area.y; y < area.y + area.h; ++y) {
        double dx = area.x + 0.5 - cx, dy = y + 0.5 - cy;
        // Back through the turn: the image's own offset from its top-left corner, stepped along the row.
        double u = c * dx + s * dy + dst.w / 2.0, v = -s * dx + c * dy + dst.h / 2.0;
        Crossing alongU = Within(u, c, inverseC, dst.w, area.w), alongV = Within(v, -s, -inverseS, dst.h, area.w);
        Steps reach = alongU.Reach.Meet(alongV.Reach);
        Steps inside = alongU.Inside.Meet(alongV.Inside).Meet(reach);
        if (inside.End <= inside.First) inside = {reach.End, reach.End};
        auto fetch = [&](int i) {
            texels[static_cast<std::size_t>(i)] =
                origin[static_cast<int>(v * ky) * down + static_cast<int>(u * kx) * across];
        };
        auto fetchTested = [&](int i) {
            if (u < 0 || v < 0 || u >= dst.w || v >= dst.h) {
                texels[static_cast<std::size_t>(i)] = 0;
            } else {
                fetch(i);
            }
        };
        int i = 0;
        for (; i < reach.First; ++i) {
            u += c;
            v -= s;
        }
        for (; i < inside.First; ++i, u += c, v -= s) fetchTested(i);
        for (; i < inside.End; ++i, u += c, v -= s) fetch(i);
        for (; i < reach.End; ++i, u += c, v -= s) fetchTested(i);
        if (reach.End > reach.First) {
            SpanOf(texels.data() + reach.First, nullptr, Row(target, y) + area.x + reach.First, reach.End - reach.First,
                   m, wide);
        }
    }
}

}  // namespace hd
