// Rasterised atlas pages kept in a file, so that the SVGs are rasterised once instead of at every
// start. The file is untrusted: anything damaged, truncated or made from other sources is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SDL_Surface;

namespace hd {

class AtlasCache {
public:
    struct FreeSurface {
        void operator()(SDL_Surface* surface) const;
    };
    // A surface of PixelFormat() whose rows follow each other with no gap.
    using Page = std::unique_ptr<SDL_Surface, FreeSurface>;
    // Where one sprite of the manifest lies. Page -1: it was not made (a kept atlas has none such).
    struct Place {
        int Page = -1;
        int X = 0, Y = 0, W = 0, H = 0;
    };
    struct Contents {
        std::vector<Page> Pages;
        std::vector<Place> Places;
    };
    // The largest an image may be, per sprite, in the order of the manifest.
    struct Bounds {
        int W = 0, H = 0;
    };

    // `key` stands for everything the pages were made from (sources, sizes, rasteriser).
    AtlasCache(std::string path, uint64_t key, int pageSize) : path_(std::move(path)), key_(key), pageSize_(pageSize) {}

    // The pages, if the file holds them for this key and these sprites; a file that is there but
    // refused is logged. Never trusts a size from the file before checking it against the file's own.
    std::optional<Contents> Read(std::span<const Bounds> sprites) const;
    // Replaces the file as a whole (a temporary file renamed over it); false, logged, on failure.
    bool Write(const Contents& contents) const;

    // Cleared to transparent; null when out of memory.
    static Page NewPage(int width, int height);
    static uint32_t PixelFormat();

private:
    std::string path_;
    uint64_t key_;
    int pageSize_;
};

}  // namespace hd
