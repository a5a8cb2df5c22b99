// Rasterising is the slow part of start-up, so the atlas pages are kept in a cache file, made again
// only when what they were made from changes; then SVGs are rasterised on a pool of threads
// straight into the pages. Texture upload stays on the main thread, which owns the renderer.
#include "platform/render/SpriteLibrary.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/render/Atlas.h"
#include "platform/render/AtlasCache.h"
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

// The SVG at its raster size (aspect kept) in the pages' format; null with `error` set on failure.
SDL_Surface* RasteriseOne(const Entry& entry, std::string* error) {
    SDL_RWops* rw = SDL_RWFromFile(entry.Path.c_str(), "rb");
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, entry.PxW, entry.PxH) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (s && s->format->format != AtlasCache::PixelFormat()) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, AtlasCache::PixelFormat(), 0);
        SDL_FreeSurface(s);
        s = converted;
    }
    if (!s && error) *error = SDL_GetError();
    return s;
}

// Copies the image into its box with a ring of its own edge pixels around it.
void Blit(const SDL_Surface* image, SDL_Surface* page, int x, int y, int w, int h) {
    for (int r = -Padding; r < h + Padding; ++r) {
        int from = std::clamp(r, 0, h - 1);
        auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) + from * image->pitch);
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(page->pixels) + (y + r) * page->pitch) + x;
        std::copy(src, src + w, dst);
        for (int p = 1; p <= Padding; ++p) {
            dst[-p] = src[0];
            dst[w - 1 + p] = src[w - 1];
        }
    }
}

// An atlas page being filled, made by the first worker that needs it.
struct PageBuild {
    std::once_flag Made;
    AtlasCache::Page Page;
    int Height = 0;
};

struct Raster {
    bool Ok = false;
    int W = 0, H = 0;
    std::string Error;
};

std::vector<std::size_t> Sorted(std::size_t n, const std::function<bool(std::size_t, std::size_t)>& before) {
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

// Places every image by its manifest box, which the rasterised image fits in, so that the
// layout is known before any SVG is read.
std::vector<AtlasSlot> Layout(const std::vector<Entry>& entries, ShelfPacker& packer) {
    std::vector<AtlasSlot> slots(entries.size());
    auto tallerFirst = [&](std::size_t a, std::size_t b) {
        return entries[a].PxH != entries[b].PxH ? entries[a].PxH > entries[b].PxH : entries[a].PxW > entries[b].PxW;
    };
    for (std::size_t i : Sorted(entries.size(), tallerFirst)) {
        slots[i] = packer.Insert(entries[i].PxW, entries[i].PxH);
        if (slots[i].Page < 0)
            Log::Error("sprites: " + entries[i].Meta.Name + " is larger than an atlas page, skipped");
    }
    return slots;
}

void RasteriseInto(const Entry& entry, const AtlasSlot& slot, PageBuild& page, Raster& out) {
    SDL_Surface* image = RasteriseOne(entry, &out.Error);
    if (!image) return;
    std::call_once(page.Made, [&] { page.Page = AtlasCache::NewPage(PageSize, page.Height); });
    if (page.Page) {
        out = {true, std::min(image->w, entry.PxW), std::min(image->h, entry.PxH), {}};
        Blit(image, page.Page.get(), slot.X, slot.Y, out.W, out.H);
    }
    SDL_FreeSurface(image);
}

// Rasterises on `threads` workers straight into the pages (the browser build has no threads:
// there this thread does it all). A sprite that failed has no page; a page none of whose images
// was made has no pixels.
AtlasCache::Contents BuildAtlas(const std::vector<Entry>& entries, [[maybe_unused]] int threads) {
    ShelfPacker packer(PageSize, Padding);
    std::vector<AtlasSlot> slots = Layout(entries, packer);
    std::deque<PageBuild> pages(static_cast<std::size_t>(packer.PageCount()));
    for (std::size_t p = 0; p < pages.size(); ++p) pages[p].Height = packer.UsedHeight(static_cast<int>(p));
    std::vector<Raster> rasters(entries.size());
    // The costliest images first, so that no worker is left with a big one at the end.
    std::vector<std::size_t> order = Sorted(entries.size(), [&](std::size_t a, std::size_t b) {
        return entries[a].PxW * entries[a].PxH > entries[b].PxW * entries[b].PxH;
    });
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < order.size();) {
            std::size_t i = order[k];
            if (slots[i].Page >= 0) RasteriseInto(entries[i], slots[i], pages[slots[i].Page], rasters[i]);
        }
        SDL_TLSCleanup();  // SDL's per-thread error text, which it frees itself only for its own threads
    };
#ifdef __EMSCRIPTEN__
    work();
#else
    {
        std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(threads), entries.size());
        std::vector<std::jthread> pool;
        for (std::size_t i = 0; i < workers; ++i) pool.emplace_back(work);
    }
#endif
    AtlasCache::Contents atlas;
    for (PageBuild& page : pages) atlas.Pages.push_back(std::move(page.Page));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Raster& r = rasters[i];
        if (!r.Ok && slots[i].Page >= 0) {
            Log::Error("sprites: cannot load " + entries[i].Meta.Name + " (" + entries[i].Path + "): " + r.Error);
        }
        atlas.Places.push_back(r.Ok ? AtlasCache::Place{slots[i].Page, slots[i].X, slots[i].Y, r.W, r.H}
                                    : AtlasCache::Place{-1, 0, 0, 0, 0});
    }
    return atlas;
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

bool Complete(const AtlasCache::Contents& atlas) {
    return std::all_of(atlas.Places.begin(), atlas.Places.end(), [](const AtlasCache::Place& p) { return p.Page >= 0; });
}

// From the cache when it holds these very pages; else rasterised, and kept when every sprite made it
// (a failure is then logged again at the next start, and a fixed file is picked up).
AtlasCache::Contents AtlasFor(const std::vector<Entry>& entries, const std::string& cacheFile, int threads) {
    if (cacheFile.empty()) return BuildAtlas(entries, threads);
    AtlasCache cache(cacheFile, CacheKey(entries), PageSize);
    std::vector<AtlasCache::Bounds> bounds;
    for (const Entry& e : entries) bounds.push_back({e.PxW, e.PxH});
    if (std::optional<AtlasCache::Contents> kept = cache.Read(bounds)) return std::move(*kept);
    AtlasCache::Contents made = BuildAtlas(entries, threads);
    if (Complete(made)) cache.Write(made);
    return made;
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
        if (!made[i]) continue;
        Sprite& m = entries[i].Meta;
        m.Page = pageIds[static_cast<std::size_t>(place.Page)];
        m.X = place.X;
        m.Y = place.Y;
        m.W = place.W;
        m.H = place.H;
    }
    return made;
}

void AddSprites(std::vector<Entry>& entries, const std::vector<bool>& made) {
    Library& lib = Lib();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!made[i]) continue;
        if (lib.spritesByName.count(entries[i].Meta.Name)) {
            Log::Error("sprites: " + entries[i].Meta.Name + " is listed twice, the first one is kept");
            continue;
        }
        const Sprite& s = lib.sprites.emplace_back(std::move(entries[i].Meta));
        lib.spritesByName.emplace(s.Name, &s);
    }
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
        int threads =
            Lib().rasterThreads > 0 ? Lib().rasterThreads : static_cast<int>(std::thread::hardware_concurrency());
        AddSprites(entries, Upload(entries, AtlasFor(entries, cacheFile, std::max(1, threads)), *device));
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
    lib.manifest = json::object();
    lib.spritesByName.clear();
    lib.sprites.clear();
    lib.clipsByName.clear();
    lib.clips.clear();
}

int SpriteLibrary::SpriteCount() { return static_cast<int>(Lib().sprites.size()); }

void SpriteLibrary::SetRasterThreads(int threads) { Lib().rasterThreads = std::max(0, threads); }

}  // namespace hd
