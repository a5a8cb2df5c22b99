// The pages are shared with the device (SDL counts a surface's owners): the device copies from them
// off screen and the pixels go on being written here until the last image is in; a window's
// renderer gets each change as a texture update.
#include "platform/render/AtlasFiller.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <tuple>

#include "platform/render/RenderDevice.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {

// The SVG at its raster size (aspect kept) in the pages' format; null with `error` set on failure.
SDL_Surface* RasteriseOne(const AtlasFiller::Image& image, std::string* error) {
    SDL_RWops* rw = SDL_RWFromFile(image.Path.c_str(), "rb");
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, image.W, image.H) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (s && s->format->format != AtlasCache::PixelFormat()) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, AtlasCache::PixelFormat(), 0);
        SDL_FreeSurface(s);
        s = converted;
    }
    if (!s && error) *error = SDL_GetError();
    return s;
}

// Copies the image into its box with a ring of its own edge pixels around it, so that filtering
// never reaches a neighbour.
void Blit(const SDL_Surface* image, SDL_Surface* page, int x, int y, int w, int h, int padding) {
    for (int r = -padding; r < h + padding; ++r) {
        int from = std::clamp(r, 0, h - 1);
        auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) + from * image->pitch);
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(page->pixels) + (y + r) * page->pitch) + x;
        std::copy(src, src + w, dst);
        for (int p = 1; p <= padding; ++p) {
            dst[-p] = src[0];
            dst[w - 1 + p] = src[w - 1];
        }
    }
}

std::vector<std::size_t> Sorted(std::vector<std::size_t> order,
                                const std::function<bool(std::size_t, std::size_t)>& before) {
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

std::vector<std::size_t> AllOf(std::size_t n) {
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    return all;
}

// Places every image by its box, which the rasterised image fits in.
std::vector<AtlasSlot> Layout(const std::vector<AtlasFiller::Image>& images, ShelfPacker& packer) {
    std::vector<AtlasSlot> slots(images.size());
    auto tallerFirst = [&](std::size_t a, std::size_t b) {
        return images[a].H != images[b].H ? images[a].H > images[b].H : images[a].W > images[b].W;
    };
    for (std::size_t i : Sorted(AllOf(images.size()), tallerFirst)) {
        slots[i] = packer.Insert(images[i].W, images[i].H);
        if (slots[i].Page < 0) Log::Error("sprites: " + images[i].Name + " is larger than an atlas page, skipped");
    }
    return slots;
}

double Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

AtlasFiller::AtlasFiller(std::vector<Image> images, int pageSize, int padding, RenderDevice& device,
                         std::optional<AtlasCache> cache)
    : padding_(padding), device_(&device), cache_(std::move(cache)) {
    ShelfPacker packer(pageSize, padding);
    std::vector<AtlasSlot> at = Layout(images, packer);
    for (int p = 0; p < packer.PageCount(); ++p) {
        AtlasCache::Page page = AtlasCache::NewPage(pageSize, packer.UsedHeight(p));
        // The device takes over one reference; this one stays for the writing.
        if (page) ++page->refcount;
        pageIds_.push_back(page ? device.AddPage(page.get()) : -1);
        pages_.push_back(std::move(page));
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        Slot& s = slots_.emplace_back();
        s.Source = std::move(images[i]);
        s.At = at[i];
        if (s.At.Page < 0 || pageIds_[static_cast<std::size_t>(s.At.Page)] < 0) {
            s.Now = State::Never;
            continue;
        }
        // A file that cannot be opened is known now, and its sprite left out as before any drawing.
        SDL_RWops* rw = SDL_RWFromFile(s.Source.Path.c_str(), "rb");
        if (!rw) {
            s.Now = State::Never;
            Log::Error("sprites: cannot load " + s.Source.Name + " (" + s.Source.Path + "): " + SDL_GetError());
            continue;
        }
        SDL_RWclose(rw);
        ++left_;
    }
    order_ = Sorted(AllOf(slots_.size()), [&](std::size_t a, std::size_t b) {
        const AtlasSlot &p = slots_[a].At, &q = slots_[b].At;
        return std::tie(p.Page, p.Y, p.X) < std::tie(q.Page, q.Y, q.X);
    });
    device.SetFiller(this);
}

AtlasFiller::~AtlasFiller() {
    if (!device_) return;
    // Nothing may be left to copy from the pages once they are gone.
    device_->UploadPages();
    device_->SetFiller(nullptr);
}

AtlasCache::Place AtlasFiller::PlaceOf(std::size_t i) const {
    const Slot& s = slots_[i];
    if (s.Now == State::Never) return {};
    return {pageIds_[static_cast<std::size_t>(s.At.Page)], s.At.X, s.At.Y, s.Source.W, s.Source.H};
}

void AtlasFiller::Track(std::size_t i, Sprite* sprite) {
    slots_[i].Drawn = sprite;
    if (slots_[i].Now == State::Waiting) bySprite_.emplace(sprite, i);
}

void AtlasFiller::Fill(const Sprite& sprite) {
    auto it = bySprite_.find(&sprite);
    if (it == bySprite_.end()) return;
    std::size_t i = it->second;
    Rasterise(slots_[i]);
    Settle(i);
}

void AtlasFiller::Detach() {
    device_ = nullptr;
}

// Reads and writes nothing but the slot and its box in the page, so that workers may share the pages.
void AtlasFiller::Rasterise(Slot& slot) const {
    SDL_Surface* image = RasteriseOne(slot.Source, &slot.Error);
    if (!image) {
        slot.Now = State::Failed;
        return;
    }
    slot.W = std::min(image->w, slot.Source.W);
    slot.H = std::min(image->h, slot.Source.H);
    Blit(image, pages_[static_cast<std::size_t>(slot.At.Page)].get(), slot.At.X, slot.At.Y, slot.W, slot.H, padding_);
    slot.Now = State::Made;
    SDL_FreeSurface(image);
}

// What a made image changes outside the pages: its sprite's size and the device's copies.
void AtlasFiller::Settle(std::size_t i) {
    Slot& s = slots_[i];
    --left_;
    bySprite_.erase(s.Drawn);
    if (s.Now == State::Failed) {
        Log::Error("sprites: cannot load " + s.Source.Name + " (" + s.Source.Path + "): " + s.Error);
        if (s.Drawn) s.Drawn->Page = -1;
        return;
    }
    if (s.Drawn) {
        s.Drawn->W = s.W;
        s.Drawn->H = s.H;
    }
    if (!device_) return;
    std::size_t page = static_cast<std::size_t>(s.At.Page);
    SDL_Rect padded{s.At.X - padding_, s.At.Y - padding_, s.W + 2 * padding_, s.H + 2 * padding_};
    device_->UpdatePage(pageIds_[page], padded, pages_[page].get());
}

bool AtlasFiller::FillFor(double seconds) {
    double start = Now();
    while (left_ > 0) {
        while (slots_[order_[next_]].Now != State::Waiting) ++next_;
        std::size_t i = order_[next_];
        Rasterise(slots_[i]);
        Settle(i);
        if (Now() - start >= seconds) break;
    }
    FinishWhenDone();
    return Done();
}

void AtlasFiller::FillAll([[maybe_unused]] int threads) {
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].Now == State::Waiting) waiting.push_back(i);
    }
    // The costliest images first, so that no worker is left with a big one at the end.
    std::vector<std::size_t> order = Sorted(waiting, [&](std::size_t a, std::size_t b) {
        return slots_[a].Source.W * slots_[a].Source.H > slots_[b].Source.W * slots_[b].Source.H;
    });
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < order.size();) Rasterise(slots_[order[k]]);
        SDL_TLSCleanup();  // SDL's per-thread error text, which it frees itself only for its own threads
    };
#ifdef __EMSCRIPTEN__
    work();  // no threads in the browser build
#else
    {
        std::size_t workers =
            std::clamp<std::size_t>(static_cast<std::size_t>(threads), 1, std::max<std::size_t>(order.size(), 1));
        std::vector<std::jthread> pool;
        for (std::size_t i = 0; i < workers; ++i) pool.emplace_back(work);
    }
#endif
    for (std::size_t i : waiting) Settle(i);
    FinishWhenDone();
}

// Kept only when every image made it: a failure is then logged again at the next start, and a
// fixed file is picked up.
void AtlasFiller::FinishWhenDone() {
    if (left_ > 0 || finished_) return;
    finished_ = true;
    if (device_) {
        device_->UploadPages();
        device_->SetFiller(nullptr);
        device_ = nullptr;
    }
    bool complete = std::all_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.Now == State::Made; });
    if (!cache_ || !complete) {
        pages_.clear();
        return;
    }
    AtlasCache::Contents atlas;
    for (const Slot& s : slots_) atlas.Places.push_back({s.At.Page, s.At.X, s.At.Y, s.W, s.H});
    atlas.Pages = std::move(pages_);
    pages_.clear();
    cacheWritten_ = cache_->Write(atlas);
}

}  // namespace hd
