// Words are measured with the run's font and broken greedily; each line is rasterised as
// runs of one style, composited with straight alpha so that run colours stay exact.
#include "platform/render/TextCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/render/SdlColor.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {

// A string that cannot be measured counts as zero wide, so layout carries on instead of stopping.
int TextWidth(TTF_Font* font, const std::string& text) {
    int w = 0, h = 0;
    return TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0 ? w : 0;
}

// A glyph costs about 0.1 ms to hint and rasterise, a font and size about 0.5 ms to open.
constexpr std::chrono::microseconds WarmBudget{1500};

// Prepare and Render both get their size here, so a warmed font has the same key as the one drawn
// later. The result is at least 1: a size of 18 at scale 1.5 gives 27, while 0.3 at scale 1 rounds
// to 0 and becomes 1.
int PixelSize(const TextStyle& style, float scale) {
    return std::max(1, static_cast<int>(std::lround(style.FontSize * scale)));
}

// f(character) for each UTF-8 character, continuation bytes kept with their lead byte; line
// breaks have no glyph.
template <class F>
void ForEachCharacter(std::string_view text, F&& f) {
    for (std::size_t i = 0; i < text.size();) {
        // Starting one past the lead byte guarantees progress even on a stray continuation byte;
        // the two bytes C3 A9 are passed on as one character.
        std::size_t j = i + 1;
        while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
        if (text[i] != '\n') f(text.substr(i, j - i));
        i = j;
    }
}

// Splits into words, stretches of spaces and single line breaks.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        // Each token holds at least one byte, which Layout relies on when it looks at the front.
        // "a  b\n" becomes "a", two spaces, "b" and "\n".
        std::size_t j = i + 1;
        if (text[i] != '\n') {
            bool space = text[i] == ' ';
            while (j < text.size() && text[j] != '\n' && (text[j] == ' ') == space) ++j;
        }
        tokens.push_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

// Run points into the caller's vector of runs, which must stay alive and unmoved until the lines
// are rasterised.
struct Piece {
    const TextRun* Run;
    std::string Text;
};
using Line = std::vector<Piece>;
using FontFor = std::function<TTF_Font*(bool bold)>;

// Works back across pieces, since the spaces at a line's end may belong to several runs. A line of
// nothing but spaces ends up empty, yet still takes its height in the block.
void TrimTrailingSpaces(Line& line) {
    while (!line.empty()) {
        std::string& t = line.back().Text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (!t.empty()) return;
        line.pop_back();
    }
}

// Straight-alpha "over" of two ARGB8888 surfaces; overlapping glyph boxes keep their colour.
void BlendOver(const SDL_Surface* src, SDL_Surface* dst, int dx, int dy) {
    for (int y = 0; y < src->h; ++y) {
        int ty = dy + y;
        if (ty < 0 || ty >= dst->h) continue;
        auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + ty * dst->pitch);
        for (int x = 0; x < src->w; ++x) {
            int tx = dx + x;
            Uint32 sp = s[x];
            Uint32 sa = sp >> 24;
            // Skipping clear source pixels also keeps oa above zero for the division below.
            if (tx < 0 || tx >= dst->w || sa == 0) continue;
            Uint32 dp = d[tx];
            // The destination keeps the share of its alpha that the source leaves. Source alpha
            // 128 over an opaque pixel gives da = 127 and oa = 255, so a channel of 200 over 100
            // becomes (200 * 128 + 100 * 127) / 255 = 150. Over an empty pixel da is 0 and the
            // source colour comes through unchanged.
            Uint32 da = (dp >> 24) * (255 - sa) / 255;
            Uint32 oa = sa + da;
            Uint32 out = oa << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                Uint32 c = (((sp >> shift) & 255) * sa + ((dp >> shift) & 255) * da) / oa;
                out |= c << shift;
            }
            d[tx] = out;
        }
    }
}

// Greedy line breaking; a word wider than the whole line gets a line of its own.
std::vector<Line> Layout(const std::vector<TextRun>& runs, const FontFor& fontFor, int wrapPx) {
    std::vector<Line> lines(1);
    int lineWidth = 0;
    bool wrapped = false;
    for (const TextRun& run : runs) {
        TTF_Font* font = fontFor(run.Bold);
        // An empty list leads Rasterise to a null surface, so a missing weight gives no block at
        // all rather than part of the text.
        if (!font) return {};
        for (std::string& token : Tokens(run.Text)) {
            if (token == "\n") {
                TrimTrailingSpaces(lines.back());
                lines.emplace_back();
                lineWidth = 0;
                wrapped = false;
                continue;
            }
            bool isSpace = token.front() == ' ';
            if (isSpace && wrapped && lineWidth == 0) continue;  // no indent after a wrap
            // Measured before the token may be moved into a piece below.
            int w = TextWidth(font, token);
            // Only words wrap: spaces may run past the edge and are trimmed if the next word moves
            // down. With wrapPx 100 and 70 used, a word of 30 still fits and one of 40 wraps.
            // Requiring a used width keeps an overlong first word from leaving an empty line above
            // it.
            if (wrapPx > 0 && !isSpace && lineWidth > 0 && lineWidth + w > wrapPx) {
                TrimTrailingSpaces(lines.back());
                lines.emplace_back();
                lineWidth = 0;
                wrapped = true;
            }
            Line& line = lines.back();
            // Tokens of the same run are joined, compared by address, so that each stretch of one
            // style is rendered in a single call.
            if (!line.empty() && line.back().Run == &run) {
                line.back().Text += token;
            } else {
                line.push_back({&run, std::move(token)});
            }
            lineWidth += w;
        }
    }
    TrimTrailingSpaces(lines.back());
    return lines;
}

// The caller owns the returned surface, null on failure. It is converted where needed because
// BlendOver reads the pixels as ARGB8888 words.
SDL_Surface* RenderPiece(const Piece& piece, const FontFor& fontFor) {
    TTF_Font* font = fontFor(piece.Run->Bold);
    SDL_Surface* s =
        font ? TTF_RenderUTF8_Blended(font, piece.Text.c_str(), ToSdl(piece.Run->Colour.value_or(Color{}))) : nullptr;
    if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = converted;
    }
    return s;
}

// One surface holding every line, each aligned within the widest.
SDL_Surface* Rasterise(const std::vector<Line>& lines, TextAlign align, TTF_Font* regular, const FontFor& fontFor) {
    struct Placed {
        SDL_Surface* Surface;
        int X, Line;
    };
    // Every piece is rendered before any is placed, since alignment needs the width of the widest
    // line. X is the offset within the piece's own line, before alignment.
    std::vector<Placed> placed;
    std::vector<int> widths(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const Piece& piece : lines[i]) {
            if (SDL_Surface* s = RenderPiece(piece, fontFor)) {
                placed.push_back({s, widths[i], static_cast<int>(i)});
                widths[i] += s->w;
            }
        }
    }
    int blockW = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    int skip = TTF_FontLineSkip(regular);
    SDL_Surface* block = nullptr;
    if (blockW > 0) {
        // The last line needs the font's full height, not just the skip: three lines with a skip
        // of 20 and a height of 24 take 2 * 20 + 24 = 64 pixels.
        int blockH = skip * static_cast<int>(lines.size() - 1) + TTF_FontHeight(regular);
        block = SDL_CreateRGBSurfaceWithFormat(0, blockW, blockH, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    for (const Placed& p : placed) {
        if (block) {
            // In a block of 200, a line of 150 has a slack of 50: it starts at 0, 25 or 50 for
            // left, centre or right.
            int slack = blockW - widths[p.Line];
            int offset = align == TextAlign::Left ? 0 : align == TextAlign::Center ? slack / 2 : slack;
            BlendOver(p.Surface, block, p.X + offset, p.Line * skip);
        }
        // Freed even when there is no block to draw into.
        SDL_FreeSurface(p.Surface);
    }
    return block;
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, bool keepPixels) : renderer_(renderer), keepPixels_(keepPixels) {
    TTF_Init();
}

// The textures belong to the renderer, which is only borrowed, so the cache must be destroyed
// before it. Fonts have to be closed before TTF_Quit.
TextCache::~TextCache() {
    for (auto& [key, e] : entries_) Release(e.Result);
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    TTF_Quit();
}

TTF_Font* TextCache::Font(bool bold, int px) {
    // A null is stored before opening, so a font that fails to open is remembered and not tried
    // again on each call.
    auto [it, added] = fonts_.try_emplace({bold, px}, nullptr);
    if (!added) return it->second;
    std::string path = std::string(HD_ASSET_DIR) + (bold ? "/fonts/Lato-Black.ttf" : "/fonts/Lato-Bold.ttf");
    it->second = TTF_OpenFont(path.c_str(), px);
    if (!it->second && !fontMissingLogged_) {
        Log::Error("text: cannot open font " + path + ": " + TTF_GetError());
        fontMissingLogged_ = true;
    }
    return it->second;
}

void TextCache::Prepare(const std::vector<TextRun>& runs, const TextStyle& style, float scale) {
    int px = PixelSize(style, scale);
    ++prepares_;
    // Labels are often filled in when shown, in either weight (the death screen's): the first
    // label of a size queues printable ASCII in both, after the labels' own characters.
    for (bool bold : {false, true}) {
        Glyphs& g = warm_[{bold, px}];
        if (g.AsciiQueued) continue;
        g.AsciiQueued = true;
        for (char c = ' '; c <= '~'; ++c) {
            if (!g.Done.count(std::string_view(&c, 1))) g.Likely.insert(std::string(1, c));
        }
    }
    // A character moves from Likely to Needed, so it is warmed early and only once. Queued marks
    // the set with the latest Prepare that added something to it.
    auto need = [&](Glyphs& g, std::string_view c) {
        if (g.Done.count(c) || g.Needed.count(c)) return;
        if (auto likely = g.Likely.find(c); likely != g.Likely.end()) g.Likely.erase(likely);
        g.Needed.emplace(c);
        g.Queued = prepares_;
    };
    for (const TextRun& run : runs) {
        Glyphs& g = warm_[{run.Bold, px}];
        ForEachCharacter(run.Text, [&](std::string_view c) { need(g, c); });
    }
    // Layout measures with the regular font, so a label in bold needs it open too.
    need(warm_[{false, px}], " ");
}

bool TextCache::Warming() const {
    return std::any_of(warm_.begin(), warm_.end(),
                       [](const auto& w) { return !w.second.Needed.empty() || !w.second.Likely.empty(); });
}

// The labels' own glyphs of the latest scene first, then those of earlier ones, then the rest.
std::pair<const TextCache::FontKey, TextCache::Glyphs>* TextCache::NextToWarm() {
    std::pair<const FontKey, Glyphs>* best = nullptr;
    // Sets with only likely characters rank 0; the added 1 keeps any set with needed ones above
    // them.
    auto rank = [](const Glyphs& g) { return g.Needed.empty() ? 0 : g.Queued + 1; };
    for (auto& w : warm_) {
        if (w.second.Needed.empty() && w.second.Likely.empty()) continue;
        if (!best || rank(w.second) > rank(best->second)) best = &w;
    }
    return best;
}

void TextCache::WarmStep() {
    auto start = std::chrono::steady_clock::now();
    // The budget is checked between pieces of work, so the last one may overrun it.
    while (std::chrono::steady_clock::now() - start < WarmBudget) {
        auto* next = NextToWarm();
        if (!next) return;
        auto& [key, g] = *next;
        // Asked before Font, which adds the key itself.
        bool open = fonts_.count(key) > 0;
        TTF_Font* font = Font(key.first, key.second);
        if (!font) {
            // Without a font these could never be warmed; left queued, they would keep Warming
            // true and be picked again and again.
            g.Needed.clear();
            g.Likely.clear();
            continue;
        }
        if (!open) continue;  // opening was this piece
        std::set<std::string, std::less<>>& from = g.Needed.empty() ? g.Likely : g.Needed;
        auto glyph = from.begin();
        // The surface is thrown away: what counts is that SDL_ttf keeps the glyph cached in the
        // font.
        SDL_FreeSurface(TTF_RenderUTF8_Blended(font, glyph->c_str(), SDL_Color{255, 255, 255, 255}));
        g.Done.insert(from.extract(glyph));
    }
}

TextCache::Block TextCache::Render(const std::vector<TextRun>& runs, const TextStyle& style, int wrapPx, float scale) {
    ++renders_;
    int px = PixelSize(style, scale);
    TTF_Font* regular = Font(false, px);
    if (!regular) return {};
    FontFor fontFor = [this, px](bool bold) { return Font(bold, px); };
    SDL_Surface* surface = Rasterise(Layout(runs, fontFor, wrapPx), style.Align, regular, fontFor);
    if (!surface) return {};
    Block block{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h};
    // A separate copy owned by the block, as the surface itself is freed next.
    if (keepPixels_ && block.Texture) block.Pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (block.Texture) {
        SDL_SetTextureBlendMode(block.Texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(block.Texture, SDL_ScaleModeLinear);
    }
    return block;
}

const TextCache::Block& TextCache::Get(uint64_t key, const std::vector<TextRun>& runs, float rectWidth,
                                       const TextStyle& style, float scale, double now) {
    // Zero means no wrapping to Layout, so a very narrow rectangle is held at 1.
    int wrapPx = style.Wrap ? std::max(1, static_cast<int>(rectWidth * scale)) : 0;
    Entry& e = entries_[key];
    e.LastUsed = now;
    // The key names the entry, not its contents, so any changed input replaces the old block. The
    // inputs are stored even if rendering gave nothing, so a failure is not repeated until one of
    // them changes.
    bool same = e.Scale == scale && e.WrapPx == wrapPx && e.Style == style && e.Runs == runs;
    if (!same) {
        Release(e.Result);
        e.Result = Render(runs, style, wrapPx, scale);
        e.Runs = runs;
        e.Style = style;
        e.WrapPx = wrapPx;
        e.Scale = scale;
    }
    return e.Result;
}

// Entries last used exactly at `before` stay. The textures of blocks that Get returned for the
// others are destroyed here.
void TextCache::Evict(double before) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.LastUsed >= before) {
            ++it;
            continue;
        }
        Release(it->second.Result);
        it = entries_.erase(it);
    }
}

void TextCache::Release(Block& block) {
    if (block.Texture) SDL_DestroyTexture(block.Texture);
    SDL_FreeSurface(block.Pixels);
    // Cleared so that no destroyed texture or freed surface stays reachable through the entry.
    block = {};
}

}  // namespace hd
