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
    // is all that logic tests need. Missing sprites are logged and skipped; false when the
    // manifest itself cannot be read. With a `cacheFile`, the pages are read from it when it holds
    // them for these sources at this size, and written to it after rasterising otherwise.
    static bool Load(const std::string& manifestPath, RenderDevice* device, const std::string& cacheFile = {});
    static const Sprite* Find(std::string_view name);
    static const AnimationClip* FindClip(std::string_view name);
    static const nlohmann::json& Manifest();
    // Pointers handed out earlier dangle after this (and after the next Load).
    static void Clear();
    static int SpriteCount();

    // Threads that rasterise SVGs: 0 means one per core.
    static void SetRasterThreads(int threads);
};

}  // namespace hd
