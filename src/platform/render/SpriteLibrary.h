// Every sprite and animation clip of the game, read from the asset manifest.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/render/Sprite.h"

namespace hd {

class RenderDevice;

class SpriteLibrary {
public:
    // Replaces what was loaded before. With a device the SVGs are rasterised into atlas pages of
    // that device (its earlier pages are dropped); without one only the metadata is read, which
    // is all that logic tests need. Missing files are logged and their sprites skipped; false when
    // the manifest itself cannot be read. With a `cacheFile`, the pages are read from it when it
    // holds them for these sources at this size. Otherwise a sprite is rasterised when it is first
    // drawn, or by the calls below, and the pages are written to the cache once all are in. An SVG
    // that fails to rasterise is logged then, and its sprite draws nothing.
    static bool Load(const std::string& manifestPath, RenderDevice* device, const std::string& cacheFile = {});
    static const Sprite* Find(std::string_view name);
    static const AnimationClip* FindClip(std::string_view name);
    static const nlohmann::json& Manifest();
    // Pointers handed out earlier dangle after this (and after the next Load).
    static void Clear();
    static int SpriteCount();

    // Rasterises sprites not drawn yet, page by page, until `seconds` have passed (one sprite at
    // least): the frames' spare time. True when none is left.
    static bool RasteriseFor(double seconds);
    // Rasterises every sprite left: before anything reads the pages' pixels, and at the end of a
    // run, so that the next start finds the cache.
    static void FinishRasterising();
    // Whether the last Load's rasterising has written the cache file, as the calls above do when
    // the last sprite is in.
    static bool CacheWritten();
    // Threads that FinishRasterising uses: 0 means one per core.
    static void SetRasterThreads(int threads);
};

}  // namespace hd
