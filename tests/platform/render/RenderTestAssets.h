// Tiny SVG assets written by the tests themselves, and pixel probes of a headless frame.
#pragma once

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/render/RenderDevice.h"

namespace hd::test {

// A fresh folder under the system temp folder, removed with the object.
class TempAssets {
public:
    // The random number keeps test runs that share a tag apart. Should the name exist all the
    // same, its old contents are removed first, so a test starts with an empty folder.
    explicit TempAssets(const std::string& tag)
        : folder_(std::filesystem::temp_directory_path() /
                  ("hd_render_" + tag + "_" + std::to_string(std::random_device{}()))) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~TempAssets() { std::filesystem::remove_all(folder_); }
    // A copy would share the folder, and whichever object died first would delete it under the
    // other.
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    // Creates missing subfolders, so relative may contain some. The stream is a temporary that
    // closes at the end of its statement, so the file can be read as soon as this returns.
    void Write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories((folder_ / relative).parent_path());
        std::ofstream(folder_ / relative) << text;
    }
    // The file name is fixed: a second call overwrites the first manifest.
    std::string Manifest(const nlohmann::json& manifest) const {
        Write("manifest.json", manifest.dump());
        return (folder_ / "manifest.json").string();
    }
    std::filesystem::path Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// Leaves the svg element open; the caller adds shapes and the closing tag. The view box equals the
// size, so shape coordinates are pixels.
inline std::string SvgOpen(int w, int h) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\">";
}

inline std::string SolidSvg(int w, int h, const std::string& fill) {
    return SvgOpen(w, h) + "<rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" +
           fill + "\"/></svg>";
}

// Top-left red, top-right green, bottom-left blue, bottom-right white: shows flips and turns.
inline std::string QuadrantSvg(int size) {
    // Whole-number division: an odd size would leave a strip uncovered at the right and bottom.
    std::string half = std::to_string(size / 2);
    auto rect = [&](const std::string& x, const std::string& y, const char* fill) {
        return "<rect x=\"" + x + "\" y=\"" + y + "\" width=\"" + half + "\" height=\"" + half + "\" fill=\"" + fill +
               "\"/>";
    };
    return SvgOpen(size, size) + rect("0", "0", "#ff0000") + rect(half, "0", "#00ff00") + rect("0", half, "#0000ff") +
           rect(half, half, "#ffffff") + "</svg>";
}

// Plain ints rather than bytes, so RawPixel can return -1 for a point outside the surface.
struct Rgb {
    int R = 0, G = 0, B = 0;
    bool operator==(const Rgb&) const = default;
};

// Lets a failed expectation print the colours.
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.R << "," << c.G << "," << c.B << ")";
}

inline Rgb RawPixel(const SDL_Surface* s, int x, int y) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return {-1, -1, -1};
    const Uint8* at = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    // Formats under four bytes fill only part of p, so the rest must be zero. Copying also avoids
    // reading a misaligned integer.
    Uint32 p = 0;
    SDL_memcpy(&p, at, s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return {r, g, b};
}

// The output pixel under a logical screen point (y up) of a headless device.
inline Rgb PixelAt(const RenderDevice& device, float screenX, float screenY) {
    // Turns y over, since surface rows run downwards: with a height of 1080 and a scale of 1, y =
    // 300 reads row 780, and y = 0 reads row 1080, just outside. No bar offset is added, so the
    // screen must fill the output.
    float scale = device.OutputScale();
    return RawPixel(device.HeadlessSurface(), static_cast<int>(screenX * scale),
                    static_cast<int>((device.Shape().Size.y - screenY) * scale));
}

// Rounds to the nearest step, so 0.5 gives 128, and drops alpha.
inline Rgb ToRgb(Color c) {
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255))};
}

}  // namespace hd::test
