// Draws the frame: sprites seen by the main camera, then the screen layers, then presents.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/render/Painter.h"
#include "platform/scene/World.h"

namespace hd {

class Camera;
class RenderDevice;
class SpriteRenderer;
struct DrawStats;

class Renderer : public FrameSystem {
public:
    static constexpr Color Background{0.09f, 0.16f, 0.10f, 1};

    explicit Renderer(RenderDevice& device) : device_(device) {}

    void Draw() override;

    // Layers draw in ascending order (equal orders in the order they were added).
    int AddScreenLayer(int order, std::function<void(Painter&)> draw);
    void RemoveScreenLayer(int id);

    DrawStats LastStats() const;
    RenderDevice& Device() const { return device_; }

private:
    // A sprite renderer placed in the world for this frame.
    struct Placement {
        int Order;
        int Index;  // registration order
        SpriteRenderer* Sprite;
        Vec2 Position;
        Vec2 AxisX, AxisY;  // the object's scaled, rotated unit axes
        Rect Local;         // what the sprite covers in its object's unscaled space
        Vec2 ToWorld(Vec2 local) const { return Position + AxisX * local.x + AxisY * local.y; }
        Vec2 ToLocal(Vec2 world) const;
    };
    struct View {
        Rect World;
        Vec2 Camera;
        float PixelsPerUnit;
        Vec2 ToScreen(Vec2 world) const;
    };
    struct Layer {
        std::function<void(Painter&)> Draw;
        bool Removed = false;
    };

    // Where a tile piece lands, in world thousandths.
    struct Footprint {
        long X0, Y0, X1, Y1;
        bool Upright;  // unturned, so that the corners bound it
    };
    struct Piece {
        const Placement* From;
        Rect Cell;
        ImageArea Area;
        Footprint Where;
    };

    void Collect(const View& view);
    std::size_t DrawFrom(std::size_t first, const View& view);
    static bool IsTiled(const Placement& p);
    static bool SameTiles(const Placement& a, const Placement& b);
    void CollectTiles(const Placement& p, const View& view);
    static Footprint FootprintOf(const Placement& p, Vec2 corner, Vec2 farCorner);
    bool InsideAnother(std::size_t index) const;
    void DrawCell(const Placement& p, const View& view, Rect cell, ImageArea area, bool joined);
    void DrawLayers();

    RenderDevice& device_;
    std::vector<Placement> visible_;
    std::vector<Piece> pieces_;
    std::map<std::pair<int, int>, Layer> layers_;
    int nextLayerId_ = 1;
    bool drawingLayers_ = false;
};

}  // namespace hd
