// The window (or an off-screen surface), the logical screen that fills it, and batched drawing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Painter.h"
#include "platform/render/ScreenShape.h"

// SDL's types, declared as SDL declares them: only the engine's sources include SDL.
struct SDL_FPoint;
struct SDL_FRect;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Window;

namespace hd {

class PageFiller;
class TextCache;
struct DrawRecord;

struct RenderOptions {
    bool Headless = false;
    int Width = 1280;
    int Height = 720;
    bool Fullscreen = false;
};

struct DrawStats {
    int DrawCalls = 0;
    int Quads = 0;
};

class RenderDevice : public Painter {
public:
    RenderDevice();
    ~RenderDevice() override;
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    bool Open(const RenderOptions& options);
    void Close();
    bool IsOpen() const { return renderer_ != nullptr; }
    void ToggleFullscreen();

    // Takes the output's present size and shape; drawing does it at every frame, input when the
    // window changes size, so that touches and drawing always share one mapping.
    void FitOutput();
    const ScreenShape& Shape() const { return shape_; }
    // Window coordinates (points, y down), or 0..1 of the screen's own area as SDL gives touch
    // events (all of the window from 4:3 to 21:9, the part between the bars beyond), to logical
    // screen units (y up).
    Vec2 WindowToScreen(int windowX, int windowY) const;
    Vec2 NormalizedToScreen(float nx, float ny) const;
    // Output pixels per logical unit.
    float OutputScale() const { return scale_; }

    // Atlas pages: the device takes the surface over; off screen it is copied from by hand, in a
    // window it is made a texture and freed.
    int AddPage(SDL_Surface* surface);
    void ClearPages();
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // Pages handed over before all their sprites were in: `filler` makes a sprite's pixels before
    // they are first drawn (null: every page is whole). Dropping the pages detaches it.
    void SetFiller(PageFiller* filler) { filler_ = filler; }
    // `rect` of page `page` changed in `from`, the surface the page was made from: the device's own
    // copy follows at once, the texture before it is next drawn from (one update per page for the
    // changes till then, where they lie together).
    void UpdatePage(int page, const SDL_Rect& rect, const SDL_Surface* from);
    // Every pending change to the textures, now.
    void UploadPages();

    void BeginFrame(Color clear);
    void EndFrame();
    DrawStats LastStats() const { return lastStats_; }

    // The next frame is written as PNG before it is presented.
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
    bool LastScreenshotOk() const { return screenshotOk_; }
    // The first screenshot that could not be written, in one line; empty while all were.
    const std::string& ScreenshotFailure() const { return screenshotFailure_; }

    // The off-screen target of a headless device (null for a window).
    SDL_Surface* HeadlessSurface() const { return target_; }
    // How many times text was laid out and rasterised since opening.
    int TextRenders() const;
    // Whether fonts and glyphs are still being warmed a little at the end of each frame.
    bool TextWarming() const;
    // Appends every SDL drawing call to `records` until called with null.
    void Capture(std::vector<DrawRecord>* records) { capture_ = records; }
    SDL_Renderer* Sdl() const { return renderer_; }

    // `corners` in screen units: bottom-left, bottom-right, top-right, top-left. Joined quads
    // share edges with others (tiles, slices) and must meet them without cracks.
    void DrawQuad(const Sprite& sprite, const Vec2 (&corners)[4], ImageArea area, Color tint, bool joined = false);

    void DrawSprite(const Sprite& sprite, Vec2 center, Vec2 size, float rotationDegrees, Color tint) override;
    void DrawSliced(const Sprite& sprite, Rect rect, Color tint) override;
    void DrawText(uint64_t cacheKey, const std::vector<TextRun>& runs, Rect rect, const TextStyle& style,
                  Color colour) override;
    void DrawRect(Rect rect, Color colour) override;
    void PrepareText(const std::vector<TextRun>& runs, const TextStyle& style) override;
    void PushClip(Rect rect) override;
    void PopClip() override;

private:
    void EnterFullscreen();
    struct Page {
        SDL_Texture* Texture;  // off screen, made only when SDL draws from the page
        int Width, Height;
        SDL_Surface* Pixels;  // off-screen only: copied from by hand, see SoftwareCopy
    };
    SDL_Texture* MakeTexture(SDL_Surface* surface) const;
    SDL_Texture* TextureOf(Page& page);
    Vec2 WindowSize() const;
    // Output pixels per logical unit across and up: equal but for rounding to whole pixels.
    float ScaleX() const { return static_cast<float>(viewport_.w) / shape_.Size.x; }
    float ScaleY() const { return static_cast<float>(viewport_.h) / shape_.Size.y; }
    // `uv`: the four corners' texture coordinates, in the order of `corners`; no page: a fill.
    void Batch(Page* page, const Vec2 (&corners)[4], const SDL_FPoint* uv, Color tint, bool joined);
    // Where a software copy goes: a rectangle in screen units (y down), turned about its centre.
    struct CopyTarget;
    bool SoftwareCopy(Page* page, const Vec2 (&corners)[4], const SDL_FPoint* uv, Color tint, bool joined);
    CopyTarget UprightTarget(const Vec2 (&corners)[4]) const;
    CopyTarget TurnedTarget(const Vec2 (&corners)[4]) const;
    static SDL_Rect SourceRect(const Page& page, const SDL_FPoint* uv);
    void MatchSourceAndTarget(const Page& page, SDL_Rect& src, CopyTarget& target, bool upright) const;
    void Upload(SDL_Texture* texture);
    void Upload(std::size_t page);
    // Logical screen units to the output's pixels.
    SDL_Rect OutputPixels(const SDL_FRect& logical) const;
    SDL_Rect OutputClip() const;
    void Flush();
    bool ClipEmpty() const;
    void ApplyClip();
    void WriteScreenshot();

    SDL_Window* window_ = nullptr;
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool videoInit_ = false;
    bool software_ = false;
    int outputW_ = 0, outputH_ = 0;
    int windowedW_ = 0, windowedH_ = 0;  // the window's size out of full screen
    // The screen's box in the output's pixels.
    struct PixelBox {
        int x, y, w, h;
    };
    PixelBox viewport_{0, 0, 1920, 1080};
    SDL_Rect Viewport() const;
    ScreenShape shape_;
    float scale_ = 1;
    std::vector<Page> pages_;
    // Changes to a page not yet in its texture, and where they are.
    struct PageUpdate {
        const SDL_Surface* From = nullptr;
        std::vector<SDL_Rect> Boxes;
    };
    std::vector<PageUpdate> updates_;  // by page, while a filler is at work
    PageFiller* filler_ = nullptr;
    std::unique_ptr<TextCache> text_;

    SDL_Texture* batchTexture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Rect> clips_;
    DrawStats stats_, lastStats_;

    void Record(DrawRecord record);
    std::vector<DrawRecord>* capture_ = nullptr;

    std::string screenshotPath_;
    bool screenshotOk_ = false;
    std::string screenshotFailure_;
};

}  // namespace hd
