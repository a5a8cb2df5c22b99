// Rich text laid out and rasterised at output resolution, kept per widget until it changes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "platform/render/Painter.h"

namespace hd {

class TextCache {
public:
    struct Block {
        SDL_Texture* Texture = nullptr;  // null when there is nothing to show
        int W = 0, H = 0;                // output pixels
        SDL_Surface* Pixels = nullptr;   // ARGB8888, kept only for drawing off screen
    };

    // With `keepPixels`, each block keeps its pixels too, for copies made without SDL.
    TextCache(SDL_Renderer* renderer, bool keepPixels);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The text of `key` at `scale` output pixels per screen unit; laid out again only when
    // the runs, the style, the wrap width or the scale differ from the last call.
    const Block& Get(uint64_t key, const std::vector<TextRun>& runs, float rectWidth, const TextStyle& style,
                     float scale, double now);
    // Drops the text of widgets not drawn since `before`.
    void Evict(double before);
    // Queues the fonts that the text would need at `scale`, in both weights, with the glyphs of
    // the text and then of printable ASCII, for WarmStep.
    void Prepare(const std::vector<TextRun>& runs, const TextStyle& style, float scale);
    // About one and a half milliseconds of the queued work: fonts opened and glyphs rasterised into their
    // font's glyph cache. The first drawing of a text (a new font size, hinting every glyph)
    // costs milliseconds; drawing it warm costs a fraction of one.
    void WarmStep();
    bool Warming() const;
    int Renders() const { return renders_; }

private:
    struct Entry {
        std::vector<TextRun> Runs;
        TextStyle Style;
        int WrapPx = 0;
        float Scale = 0;
        Block Result;
        double LastUsed = 0;
    };
    using FontKey = std::pair<bool, int>;  // bold, pixel size
    // UTF-8 characters, each whole: those of prepared labels, the rest of printable ASCII, and
    // those already warm.
    struct Glyphs {
        std::set<std::string, std::less<>> Needed, Likely, Done;
        uint64_t Queued = 0;  // when Needed last grew: the latest scene's go first
        bool AsciiQueued = false;
    };
    std::pair<const FontKey, Glyphs>* NextToWarm();
    TTF_Font* Font(bool bold, int px);
    Block Render(const std::vector<TextRun>& runs, const TextStyle& style, int wrapPx, float scale);
    static void Release(Block& block);

    SDL_Renderer* renderer_;
    bool keepPixels_;
    std::map<FontKey, TTF_Font*> fonts_;
    std::map<FontKey, Glyphs> warm_;
    uint64_t prepares_ = 0;
    std::unordered_map<uint64_t, Entry> entries_;
    int renders_ = 0;
    bool fontMissingLogged_ = false;
};

}  // namespace hd
