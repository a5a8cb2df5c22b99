// Atlas pages handed to the device before any SVG is read: the layout follows from the manifest's
// boxes alone, so every sprite has its place at once and is rasterised into it later, when it is
// first drawn or in the frames' spare time. The pages go to the cache once every sprite is in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Atlas.h"
#include "platform/render/AtlasCache.h"
#include "platform/render/PageFiller.h"

namespace hd {

class RenderDevice;

class AtlasFiller : public PageFiller {
public:
    // One SVG at its raster box (aspect kept inside it).
    struct Image {
        std::string Name, Path;
        int W = 0, H = 0;
    };

    // Lays the images out and hands the (transparent) pages to `device`, which calls Fill from
    // then on; with a `cache`, the pages are written to it once every image was made.
    AtlasFiller(std::vector<Image> images, int pageSize, int padding, RenderDevice& device,
                std::optional<AtlasCache> cache);
    ~AtlasFiller() override;
    AtlasFiller(const AtlasFiller&) = delete;
    AtlasFiller& operator=(const AtlasFiller&) = delete;

    // Where image `i` lies on the device (its page's id, its box); Page -1: it will never be made
    // (too large, its page could not be made, or its file cannot be opened, which is logged).
    AtlasCache::Place PlaceOf(std::size_t i) const;
    // The sprite drawn from image `i`: its size becomes the rasterised image's, its page -1 if that fails.
    void Track(std::size_t i, Sprite* sprite);

    void Fill(const Sprite& sprite) override;
    void Detach() override;
    // Makes images in page order until `seconds` have passed (one at least); true when none is left.
    bool FillFor(double seconds);
    // Makes every image left, on `threads` workers where there are threads.
    void FillAll(int threads);
    bool Done() const { return left_ == 0; }
    // Whether the finished pages were written to the cache.
    bool CacheWritten() const { return cacheWritten_; }

private:
    enum class State { Waiting, Made, Failed, Never };
    struct Slot {
        Image Source;
        AtlasSlot At;
        State Now = State::Waiting;
        int W = 0, H = 0;  // of the rasterised image
        std::string Error;
        Sprite* Drawn = nullptr;
    };
    void Rasterise(Slot& slot) const;
    void Settle(std::size_t i);
    void FinishWhenDone();

    int padding_;
    RenderDevice* device_;
    std::optional<AtlasCache> cache_;
    std::vector<Slot> slots_;
    std::vector<AtlasCache::Page> pages_;  // shared with the device, which counts as one more owner
    std::vector<int> pageIds_;
    std::vector<std::size_t> order_;  // page by page, shelf by shelf: each frame's batch lies together
    std::size_t next_ = 0;
    std::size_t left_ = 0;
    std::unordered_map<const Sprite*, std::size_t> bySprite_;
    bool finished_ = false;
    bool cacheWritten_ = false;
};

}  // namespace hd
