// Draws the frame: sprites seen by the main camera, then the screen layers, then presents.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/render/RenderDevice.h"
#include "platform/scene/World.h"

namespace hd {

class Camera;
class SpriteRenderer;

class Renderer : public FrameSystem {
public:
    static constexpr Color Background{0.09f, 0.16f, 0.10f, 1};

    explicit Renderer(RenderDevice& device) : device_(device) {}

    void Draw() override;

    // Layers draw in ascending order (equal orders in the order they were added).
    int AddScreenLayer(int order, std::function<void(Painter&)> draw);
    void RemoveScreenLayer(int id);

    DrawStats LastStats() const { return device_.LastStats(); }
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

    void Collect(const View& view);
    void DrawPlacement(const Placement& p, const View& view);
    bool CoveredAlready(const hd::Sprite& sprite, Vec2 corner, Vec2 farCorner, Color tint);
    void DrawTiles(const Placement& p, const View& view);
    void DrawCell(const Placement& p, const View& view, Rect cell, ImageArea area, bool joined);
    void DrawLayers();

    RenderDevice& device_;
    std::vector<Placement> visible_;
    struct TileKey {
        const hd::Sprite* Sprite;
        long X0, Y0, X1, Y1;
        Color Tint;
        bool operator==(const TileKey&) const = default;
    };
    std::vector<TileKey> drawnTiles_;
    std::map<std::pair<int, int>, Layer> layers_;
    int nextLayerId_ = 1;
    bool drawingLayers_ = false;
};

}  // namespace hd
