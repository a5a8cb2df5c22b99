// Rasterising is the slow part of start-up, so the atlas pages are kept in a cache file, made again
// only when what they were made from changes; then the first frame waits only for the sprites it
// draws, and the rest are rasterised in the frames' spare time (see AtlasFiller).
#include "platform/render/SpriteLibrary.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/render/AtlasCache.h"
#include "platform/render/AtlasFiller.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/storage/Fingerprint.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {

constexpr int PageSize = 2048;
constexpr int Padding = 1;  // filled with the image's own edge, so that filtering never reaches a neighbour

using nlohmann::json;

struct Library {
    json manifest = json::object();
    std::deque<Sprite> sprites;
    std::map<std::string, const Sprite*, std::less<>> spritesByName;
    std::deque<AnimationClip> clips;
    std::map<std::string, const AnimationClip*, std::less<>> clipsByName;
    int rasterThreads = 0;
    std::unique_ptr<AtlasFiller> filler;  // while sprites of the pages are still to be rasterised
    bool cacheWritten = false;
};

Library& Lib() {
    static Library lib;
    return lib;
}

struct Entry {
    Sprite Meta;
    std::string Path;
    int PxW = 0, PxH = 0;
};

json ListOf(const json& manifest, const char* key) {
    auto it = manifest.find(key);
    return it != manifest.end() && it->is_array() ? *it : json::array();
}

bool IsPair(const json& j) { return j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number(); }

std::optional<Entry> ReadEntry(const json& j, const std::filesystem::path& folder) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("file") ||
        !j["file"].is_string() || !IsPair(j.value("size", json())) || !IsPair(j.value("px", json()))) {
        return std::nullopt;
    }
    Entry s;
    s.Meta.Name = j["name"].get<std::string>();
    s.Path = (folder / j["file"].get<std::string>()).string();
    s.Meta.Size = {j["size"][0].get<float>(), j["size"][1].get<float>()};
    s.PxW = j["px"][0].get<int>();
    s.PxH = j["px"][1].get<int>();
    if (IsPair(j.value("pivot", json()))) s.Meta.Pivot = {j["pivot"][0].get<float>(), j["pivot"][1].get<float>()};
    const json& border = j.value("border", json());
    if (border.is_array() && border.size() == 4) {
        for (int i = 0; i < 4; ++i) s.Meta.Border[i] = border[i].is_number() ? border[i].get<float>() : 0;
    }
    s.Meta.W = s.PxW;
    s.Meta.H = s.PxH;
    if (s.PxW <= 0 || s.PxH <= 0) return std::nullopt;
    return s;
}

std::vector<Entry> ReadEntries(const json& manifest, const std::filesystem::path& folder) {
    std::vector<Entry> entries;
    json list = ListOf(manifest, "sprites");
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::optional<Entry> entry = ReadEntry(list[i], folder);
        if (entry) {
            entries.push_back(std::move(*entry));
        } else {
            Log::Error("sprites: entry " + std::to_string(i) + " of the manifest is malformed, skipped");
        }
    }
    return entries;
}

// Sprites are rasterised for the output they are drawn to, so that a sprite drawn at its natural
// size is copied pixel for pixel: interface sprites (about a pixel per canvas unit in the
// manifest) at the output's scale, field sprites at the default camera's density when that is a
// little above the manifest's. Never above the manifest's own size at a 1080-line output.
void FitToOutput(std::vector<Entry>& entries, float outputScale) {
    float s = std::min(outputScale, 1.0f);
    constexpr float FieldDensity = ScreenShape::ReferenceHeight / (2 * Camera::DefaultOrthographicSize);
    for (Entry& e : entries) {
        float density = static_cast<float>(e.PxW) / std::max(e.Meta.Size.x, 1e-6f);
        float towards = density < 8 ? 1 / density : FieldDensity / density;
        float k = s * (towards >= 1 && towards <= 1.25f ? towards : 1);
        int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(e.PxW) * k)));
        int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(e.PxH) * k)));
        float kx = static_cast<float>(w) / static_cast<float>(e.PxW), ky = static_cast<float>(h) / static_cast<float>(e.PxH);
        for (int i : {0, 2}) e.Meta.Border[i] *= kx;
        for (int i : {1, 3}) e.Meta.Border[i] *= ky;
        e.PxW = e.Meta.W = w;
        e.PxH = e.Meta.H = h;
    }
}

// The bytes of a regular file (a FIFO would hold the start up), in as few calls as it takes: the key
// reads every SVG at every start, and in the browser each file call goes through the page's script.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    constexpr std::size_t ReadBytes = 64 * 1024;
    bytes.clear();
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[ReadBytes]);  // left unfilled: fread fills what is used
    std::size_t got = 0;
    do {
        got = std::fread(chunk.get(), 1, ReadBytes, file);
        bytes.insert(bytes.end(), chunk.get(), chunk.get() + got);
    } while (got == ReadBytes);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// What the pages were made from: the rasteriser, the pages' layout, and every sprite's name,
// raster size (the density) and SVG.
uint64_t CacheKey(const std::vector<Entry>& entries) {
    Fingerprint key;
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    const SDL_version* image = IMG_Linked_Version();
    for (const SDL_version* v : {static_cast<const SDL_version*>(&sdl), image}) {
        for (Uint8 part : {v->major, v->minor, v->patch}) key.Add(uint64_t{part});
    }
    for (uint64_t v : {uint64_t{PageSize}, uint64_t{Padding}, uint64_t{AtlasCache::PixelFormat()}}) key.Add(v);
    std::vector<uint8_t> svg;
    for (const Entry& e : entries) {
        key.Add(e.Meta.Name.size());
        key.Add(std::span(reinterpret_cast<const uint8_t*>(e.Meta.Name.data()), e.Meta.Name.size()));
        key.Add(static_cast<uint64_t>(e.PxW));
        key.Add(static_cast<uint64_t>(e.PxH));
        // What cannot be read counts as a file of its own: it fails to rasterise, so no cache keeps it.
        bool read = ReadWhole(e.Path, svg);
        key.Add(read ? svg.size() : ~uint64_t{0});
        key.Add(svg);
    }
    return key.Value();
}

std::vector<AtlasCache::Bounds> BoundsOf(const std::vector<Entry>& entries) {
    std::vector<AtlasCache::Bounds> bounds;
    for (const Entry& e : entries) bounds.push_back({e.PxW, e.PxH});
    return bounds;
}

// The sprite's place: its box on the device's page `page`.
void PutAt(Sprite& m, int page, const AtlasCache::Place& place) {
    m.Page = page;
    m.X = place.X;
    m.Y = place.Y;
    m.W = place.W;
    m.H = place.H;
}

// Hands the pages over to the device and the sprites their places; returns which sprites made it.
std::vector<bool> Upload(std::vector<Entry>& entries, AtlasCache::Contents atlas, RenderDevice& device) {
    std::vector<int> pageIds;
    for (AtlasCache::Page& page : atlas.Pages) {
        pageIds.push_back(page ? device.AddPage(page.release()) : -1);
    }
    std::vector<bool> made(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AtlasCache::Place& place = atlas.Places[i];
        made[i] = place.Page >= 0 && pageIds[static_cast<std::size_t>(place.Page)] >= 0;
        if (made[i]) PutAt(entries[i].Meta, pageIds[static_cast<std::size_t>(place.Page)], place);
    }
    return made;
}

// The library's sprite for each entry, null for those left out.
std::vector<Sprite*> AddSprites(std::vector<Entry>& entries, const std::vector<bool>& made) {
    Library& lib = Lib();
    std::vector<Sprite*> added(entries.size(), nullptr);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!made[i]) continue;
        if (lib.spritesByName.count(entries[i].Meta.Name)) {
            Log::Error("sprites: " + entries[i].Meta.Name + " is listed twice, the first one is kept");
            continue;
        }
        Sprite& s = lib.sprites.emplace_back(std::move(entries[i].Meta));
        lib.spritesByName.emplace(s.Name, &s);
        added[i] = &s;
    }
    return added;
}

// No usable cache: the pages go to the device at once, empty, and each sprite is rasterised into
// its place when it is first drawn or in the frames' spare time.
void StartFilling(std::vector<Entry>& entries, RenderDevice& device, std::optional<AtlasCache> cache) {
    std::vector<AtlasFiller::Image> images;
    for (const Entry& e : entries) images.push_back({e.Meta.Name, e.Path, e.PxW, e.PxH});
    auto filler = std::make_unique<AtlasFiller>(std::move(images), PageSize, Padding, device, std::move(cache));
    std::vector<bool> made(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        AtlasCache::Place place = filler->PlaceOf(i);
        made[i] = place.Page >= 0;
        PutAt(entries[i].Meta, place.Page, place);
    }
    std::vector<Sprite*> added = AddSprites(entries, made);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (added[i]) filler->Track(i, added[i]);
    }
    Lib().filler = std::move(filler);
}

// A filler whose last image is in has written the cache, if it could, and is done with.
bool Settled() {
    Library& lib = Lib();
    if (!lib.filler || !lib.filler->Done()) return !lib.filler;
    lib.cacheWritten = lib.filler->CacheWritten();
    lib.filler.reset();
    return true;
}

void AddClips(const json& manifest) {
    Library& lib = Lib();
    for (const json& j : ListOf(manifest, "animations")) {
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
            Log::Error("sprites: an animation without a name is skipped");
            continue;
        }
        AnimationClip clip;
        clip.Name = j["name"].get<std::string>();
        if (j.contains("fps") && j["fps"].is_number()) clip.Fps = j["fps"].get<float>();
        if (j.contains("loop") && j["loop"].is_boolean()) clip.Loop = j["loop"].get<bool>();
        for (const json& frame : ListOf(j, "frames")) {
            const Sprite* s = frame.is_string() ? SpriteLibrary::Find(frame.get<std::string>()) : nullptr;
            if (s) {
                clip.Frames.push_back(s);
            } else {
                Log::Error("sprites: animation " + clip.Name + " names a missing frame " + frame.dump());
            }
        }
        const AnimationClip& c = lib.clips.emplace_back(std::move(clip));
        lib.clipsByName.emplace(c.Name, &c);
    }
}

}  // namespace

bool SpriteLibrary::Load(const std::string& manifestPath, RenderDevice* device, const std::string& cacheFile) {
    Clear();
    std::ifstream in(manifestPath);
    json manifest = in ? json::parse(in, nullptr, false) : json();
    if (!in || manifest.is_discarded() || !manifest.is_object()) {
        Log::Error("sprites: cannot read the manifest " + manifestPath);
        return false;
    }
    Lib().manifest = std::move(manifest);
    const json& m = Lib().manifest;
    std::vector<Entry> entries = ReadEntries(m, std::filesystem::path(manifestPath).parent_path());
    if (device) {
        device->ClearPages();
        FitToOutput(entries, device->OutputScale());
        std::optional<AtlasCache> cache;
        if (!cacheFile.empty()) cache.emplace(cacheFile, CacheKey(entries), PageSize);
        std::optional<AtlasCache::Contents> kept = cache ? cache->Read(BoundsOf(entries)) : std::nullopt;
        if (kept) {
            AddSprites(entries, Upload(entries, std::move(*kept), *device));
        } else {
            StartFilling(entries, *device, std::move(cache));
        }
    } else {
        AddSprites(entries, std::vector<bool>(entries.size(), true));
    }
    AddClips(m);
    return true;
}

const Sprite* SpriteLibrary::Find(std::string_view name) {
    auto it = Lib().spritesByName.find(name);
    return it == Lib().spritesByName.end() ? nullptr : it->second;
}

const AnimationClip* SpriteLibrary::FindClip(std::string_view name) {
    auto it = Lib().clipsByName.find(name);
    return it == Lib().clipsByName.end() ? nullptr : it->second;
}

const nlohmann::json& SpriteLibrary::Manifest() { return Lib().manifest; }

void SpriteLibrary::Clear() {
    Library& lib = Lib();
    lib.filler.reset();
    lib.cacheWritten = false;
    lib.manifest = json::object();
    lib.spritesByName.clear();
    lib.sprites.clear();
    lib.clipsByName.clear();
    lib.clips.clear();
}

int SpriteLibrary::SpriteCount() { return static_cast<int>(Lib().sprites.size()); }

void SpriteLibrary::SetRasterThreads(int threads) { Lib().rasterThreads = std::max(0, threads); }

bool SpriteLibrary::RasteriseFor(double seconds) {
    if (Lib().filler) Lib().filler->FillFor(seconds);
    return Settled();
}

void SpriteLibrary::FinishRasterising() {
    Library& lib = Lib();
    if (!lib.filler) return;
    int threads = lib.rasterThreads > 0 ? lib.rasterThreads : static_cast<int>(std::thread::hardware_concurrency());
    lib.filler->FillAll(std::max(1, threads));
    Settled();
}

bool SpriteLibrary::CacheWritten() { return Lib().cacheWritten; }

}  // namespace hd
