// Renders every sprite in assets/sprites/manifest.json into one labelled PNG, rasterised as the game does.
// Built with the project (target contact_sheet); tools/contact_sheet.sh builds and runs it.
// Run from the repo root: contact_sheet [out.png] [name-prefix] [zoom]
//   defaults: docs/contact-sheet.png, every sprite, zoom 1 (zoom > 1 rasterises larger, for close inspection)
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Builds the sheet in two passes, because its height is known only once the cells are placed. The
// first pass reads the manifest, keeps the sprites whose names match the prefix, and rasterises
// each with its label into a cell that records the space both need. The layout then gives the
// cells their positions and returns the total height, and the second pass draws them onto one
// surface that is saved as a PNG. A sprite that can't be loaded is reported and left out, and the
// exit code tells of it at the end.
constexpr int kSheetWidth = 2400;
constexpr int kPad = 14;
constexpr int kLabelGap = 4;
constexpr SDL_Color kLabel{255, 255, 255, 255};

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Owns its two surfaces, so it can be moved but not copied. The size covers the image and the
// label below it; the position stays 0 until layout() sets it.
struct Cell {
    std::string name;
    SurfacePtr image{nullptr, SDL_FreeSurface};
    SurfacePtr label{nullptr, SDL_FreeSurface};
    int x = 0, y = 0, w = 0, h = 0;
};

// Draws the SVG straight at the target size, so a larger zoom gives sharper art instead of
// enlarged pixels. The result is null if the file can't be opened or parsed, and the caller must
// check it.
SurfacePtr rasterise(const std::string& file, int w, int h) {
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return {nullptr, SDL_FreeSurface};
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    // The SVG loader doesn't close the stream, so it is closed here whether or not loading worked.
    SDL_RWclose(rw);
    return {s, SDL_FreeSurface};
}

// Shelf packing: left to right, a new row when the next cell does not fit.
int layout(std::vector<Cell>& cells) {
    int x = kPad, y = kPad, row = 0;
    for (auto& c : cells) {
        // Three cells 1000 wide: the first sits at 14, the second at 1028 and ends at 2028, the
        // third would start at 2042 and end at 3042, past 2400, so it wraps. The second condition
        // keeps a cell wider than the sheet from leaving an empty row before it.
        if (x + c.w > kSheetWidth && x > kPad) {
            x = kPad;
            // row holds the tallest cell of the row so far, so the next row clears all of them.
            y += row + kPad;
            row = 0;
        }
        c.x = x;
        c.y = y;
        x += c.w + kPad;
        row = std::max(row, c.h);
    }
    // Adds the last row, which no wrap has counted, and a bottom margin. With no cells the result
    // is 14 + 0 + 14 = 28.
    return y + row + kPad;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "docs/contact-sheet.png";
    const std::string prefix = argc > 2 ? argv[2] : "";
    // atof gives 0 for text that isn't a number, so such input ends up at the 0.1 minimum, as do
    // zero and negative values.
    const double zoom = argc > 3 ? std::max(0.1, std::atof(argv[3])) : 1.0;

    std::ifstream in("assets/sprites/manifest.json");
    if (!in) {
        std::fprintf(stderr, "run from the repo root: assets/sprites/manifest.json not found\n");
        return 1;
    }
    const auto manifest = nlohmann::json::parse(in);

    if (SDL_Init(0) != 0 || TTF_Init() != 0 || (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "init failed: %s\n", SDL_GetError());
        return 1;
    }
    TTF_Font* font = TTF_OpenFont("assets/fonts/Lato-Bold.ttf", 15);
    if (!font) {
        std::fprintf(stderr, "font: %s\n", TTF_GetError());
        return 1;
    }

    std::vector<Cell> cells;
    int failures = 0;
    for (const auto& sp : manifest["sprites"]) {
        const std::string name = sp["name"];
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; an empty prefix matches every name.
        if (name.rfind(prefix, 0) != 0) continue;
        // Rounds to the nearest pixel: 33 px at zoom 1.5 is 49.5, plus 0.5 gives 50.
        const int w = static_cast<int>(sp["px"][0].get<int>() * zoom + 0.5);
        const int h = static_cast<int>(sp["px"][1].get<int>() * zoom + 0.5);
        Cell c;
        c.name = name;
        c.image = rasterise("assets/sprites/" + sp["file"].get<std::string>(), w, h);
        if (!c.image) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), IMG_GetError());
            ++failures;
            continue;
        }
        c.label.reset(TTF_RenderUTF8_Blended(font, name.c_str(), kLabel));
        // Taken from the surface, not from the requested size. A label that failed to render
        // counts as 0, and the sprite is still shown.
        c.w = std::max(c.image->w, c.label ? c.label->w : 0);
        c.h = c.image->h + kLabelGap + (c.label ? c.label->h : 0);
        cells.push_back(std::move(c));
    }

    const int height = layout(cells);
    SurfacePtr sheet{SDL_CreateRGBSurfaceWithFormat(0, kSheetWidth, height, 32, SDL_PIXELFORMAT_RGBA32),
                     SDL_FreeSurface};
    SDL_FillRect(sheet.get(), nullptr, SDL_MapRGBA(sheet->format, 74, 124, 58, 255));
    const Uint32 frame = SDL_MapRGBA(sheet->format, 62, 106, 48, 255);
    for (auto& c : cells) {
        // a faint frame marks the image bounds, so clipped art is easy to spot
        SDL_Rect box{c.x + (c.w - c.image->w) / 2 - 1, c.y - 1, c.image->w + 2, c.image->h + 2};
        SDL_FillRect(sheet.get(), &box, frame);
        SDL_Rect inner{box.x + 1, box.y + 1, c.image->w, c.image->h};
        // Refilling the inside with the background colour leaves a one-pixel outline, and
        // transparent parts of the sprite show the background, not the frame colour.
        SDL_FillRect(sheet.get(), &inner, SDL_MapRGBA(sheet->format, 74, 124, 58, 255));
        SDL_BlitSurface(c.image.get(), nullptr, sheet.get(), &inner);
        if (c.label) {
            // The blit uses only the position of this rectangle, so its size can stay 0.
            SDL_Rect at{c.x + (c.w - c.label->w) / 2, c.y + c.image->h + kLabelGap, 0, 0};
            SDL_BlitSurface(c.label.get(), nullptr, sheet.get(), &at);
        }
    }
    if (IMG_SavePNG(sheet.get(), out.c_str()) != 0) {
        std::fprintf(stderr, "save %s: %s\n", out.c_str(), IMG_GetError());
        return 1;
    }
    std::printf("%zu sprites -> %s (%dx%d)%s\n", cells.size(), out.c_str(), kSheetWidth, height,
                failures ? ", some failed" : "");
    TTF_CloseFont(font);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    // Non-zero even though the sheet was written, so a calling script notices missing sprites.
    return failures ? 1 : 0;
}
