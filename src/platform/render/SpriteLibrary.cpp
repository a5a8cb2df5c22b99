// Rasterising is the slow part of start-up, so SVGs are rasterised on a pool of threads into
// surfaces; packing and texture upload stay on the main thread, which owns the renderer.
#include "platform/render/SpriteLibrary.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "platform/render/Atlas.h"
#include "platform/render/RenderDevice.h"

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

struct Spec {
    Sprite Meta;
    std::string Path;
    int PxW = 0, PxH = 0;
};

json ListOf(const json& manifest, const char* key) {
    auto it = manifest.find(key);
    return it != manifest.end() && it->is_array() ? *it : json::array();
}

bool IsPair(const json& j) { return j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number(); }

std::optional<Spec> ReadSpec(const json& j, const std::filesystem::path& folder) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("file") ||
        !j["file"].is_string() || !IsPair(j.value("size", json())) || !IsPair(j.value("px", json()))) {
        return std::nullopt;
    }
    Spec s;
    s.Meta.Name = j["name"].get<std::string>();
    s.Path = (folder / j["file"].get<std::string>()).string();
    s.Meta.Size = {j["size"][0].get<float>(), j["size"][1].get<float>()};
    s.PxW = j["px"][0].get<int>();
    s.PxH = j["px"][1].get<int>();
    if (IsPair(j.value("pivot", json()))) s.Meta.Pivot = {j["pivot"][0].get<float>(), j["pivot"][1].get<float>()};
    const json& border = j.value("border", json());
    if (border.is_array() && border.size() == 4) {
        for (int i = 0; i < 4; ++i) s.Meta.Border[i] = border[i].is_number() ? border[i].get<int>() : 0;
    }
    s.Meta.W = s.PxW;
    s.Meta.H = s.PxH;
    if (s.PxW <= 0 || s.PxH <= 0) return std::nullopt;
    return s;
}

std::vector<Spec> ReadSpecs(const json& manifest, const std::filesystem::path& folder) {
    std::vector<Spec> specs;
    json list = ListOf(manifest, "sprites");
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::optional<Spec> spec = ReadSpec(list[i], folder);
        if (spec) {
            specs.push_back(std::move(*spec));
        } else {
            std::fprintf(stderr, "sprites: entry %zu of the manifest is malformed, skipped\n", i);
        }
    }
    return specs;
}

// The SVG at its manifest size (aspect kept), as RGBA bytes; null with `error` set on failure.
SDL_Surface* RasteriseOne(const Spec& spec, std::string& error) {
    SDL_RWops* rw = SDL_RWFromFile(spec.Path.c_str(), "rb");
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, spec.PxW, spec.PxH) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (s && s->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        s = converted;
    }
    if (!s) error = SDL_GetError();
    return s;
}

std::vector<SDL_Surface*> RasteriseAll(const std::vector<Spec>& specs, int threads) {
    std::vector<SDL_Surface*> surfaces(specs.size(), nullptr);
    std::vector<std::string> errors(specs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < specs.size();) surfaces[i] = RasteriseOne(specs[i], errors[i]);
    };
    int wanted = threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::size_t helpers = std::min<std::size_t>(static_cast<std::size_t>(wanted), specs.size());
    {
        std::vector<std::jthread> pool;
        for (std::size_t i = 1; i < helpers; ++i) pool.emplace_back(work);
        work();
    }
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (!surfaces[i]) {
            std::fprintf(stderr, "sprites: cannot load %s (%s): %s\n", specs[i].Meta.Name.c_str(), specs[i].Path.c_str(),
                         errors[i].c_str());
        }
    }
    return surfaces;
}

// Copies the image with a one-pixel ring of its own edge pixels around it.
void Blit(const SDL_Surface* image, SDL_Surface* page, int x, int y) {
    for (int r = -Padding; r < image->h + Padding; ++r) {
        int from = std::clamp(r, 0, image->h - 1);
        auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) + from * image->pitch);
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(page->pixels) + (y + r) * page->pitch) + x;
        std::copy(src, src + image->w, dst);
        for (int p = 1; p <= Padding; ++p) {
            dst[-p] = src[0];
            dst[image->w - 1 + p] = src[image->w - 1];
        }
    }
}

// Packs tallest first and hands the pages to the device; sprites get their page regions.
void Pack(std::vector<Spec>& specs, const std::vector<SDL_Surface*>& surfaces, RenderDevice& device) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (surfaces[i]) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return surfaces[a]->h != surfaces[b]->h ? surfaces[a]->h > surfaces[b]->h : surfaces[a]->w > surfaces[b]->w;
    });
    ShelfPacker packer(PageSize, Padding);
    std::vector<AtlasSlot> slots(specs.size());
    for (std::size_t i : order) {
        slots[i] = packer.Insert(surfaces[i]->w, surfaces[i]->h);
        if (slots[i].Page < 0) std::fprintf(stderr, "sprites: %s is larger than an atlas page and is not drawn\n", specs[i].Meta.Name.c_str());
    }
    std::vector<SDL_Surface*> pages;
    for (int p = 0; p < packer.PageCount(); ++p) {
        pages.push_back(SDL_CreateRGBSurfaceWithFormat(0, PageSize, PageSize, 32, SDL_PIXELFORMAT_RGBA32));
    }
    for (std::size_t i : order) {
        if (slots[i].Page >= 0) Blit(surfaces[i], pages[slots[i].Page], slots[i].X, slots[i].Y);
    }
    std::vector<int> pageIds;
    for (SDL_Surface* page : pages) {
        pageIds.push_back(device.AddPage(page));
        SDL_FreeSurface(page);
    }
    for (std::size_t i : order) {
        Sprite& m = specs[i].Meta;
        m.Page = slots[i].Page >= 0 ? pageIds[slots[i].Page] : -1;
        m.X = slots[i].X;
        m.Y = slots[i].Y;
        m.W = surfaces[i]->w;
        m.H = surfaces[i]->h;
    }
}

void AddSprites(std::vector<Spec>& specs, const std::vector<SDL_Surface*>* surfaces) {
    Library& lib = Lib();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (surfaces && !(*surfaces)[i]) continue;
        if (lib.spritesByName.count(specs[i].Meta.Name)) {
            std::fprintf(stderr, "sprites: %s is listed twice, the first one is kept\n", specs[i].Meta.Name.c_str());
            continue;
        }
        const Sprite& s = lib.sprites.emplace_back(std::move(specs[i].Meta));
        lib.spritesByName.emplace(s.Name, &s);
    }
}

void AddClips(const json& manifest) {
    Library& lib = Lib();
    for (const json& j : ListOf(manifest, "animations")) {
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
            std::fprintf(stderr, "sprites: an animation without a name is skipped\n");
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
                std::fprintf(stderr, "sprites: animation %s names a missing frame %s\n", clip.Name.c_str(), frame.dump().c_str());
            }
        }
        const AnimationClip& c = lib.clips.emplace_back(std::move(clip));
        lib.clipsByName.emplace(c.Name, &c);
    }
}

}  // namespace

bool SpriteLibrary::Load(const std::string& manifestPath, RenderDevice* device) {
    Clear();
    std::ifstream in(manifestPath);
    json manifest = in ? json::parse(in, nullptr, false) : json();
    if (!in || manifest.is_discarded() || !manifest.is_object()) {
        std::fprintf(stderr, "sprites: cannot read the manifest %s\n", manifestPath.c_str());
        return false;
    }
    Lib().manifest = std::move(manifest);
    const json& m = Lib().manifest;
    std::vector<Spec> specs = ReadSpecs(m, std::filesystem::path(manifestPath).parent_path());
    if (device) {
        std::vector<SDL_Surface*> surfaces = RasteriseAll(specs, Lib().rasterThreads);
        device->ClearPages();
        Pack(specs, surfaces, *device);
        AddSprites(specs, &surfaces);
        for (SDL_Surface* s : surfaces) SDL_FreeSurface(s);
    } else {
        AddSprites(specs, nullptr);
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
