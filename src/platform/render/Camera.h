// An orthographic view of the world onto the logical screen, whatever its shape.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace hd {

class Camera : public ComponentBase<Camera> {
public:
    static constexpr float DefaultOrthographicSize = 4;
    // Half the view height in world units on the 1920 x 1080 reference; a taller screen shows
    // more at the same scale, unless a bound below stops it.
    float OrthographicSize = DefaultOrthographicSize;
    // Bounds that hold at any screen shape, in world units (0: none): how far the view may reach
    // from its centre (half its diagonal), and its half-width and half-height.
    float MaxReach = 0;
    Vec2 MaxHalfExtent{0, 0};
    bool IsMain = false;

    // Half the view height on the current screen.
    float HalfHeight() const;

    // The first active, enabled camera marked main, or null.
    static Camera* Main();

    Vec3 ScreenToWorld(Vec2 screen) const;
    Vec2 WorldToScreen(Vec3 world) const;
    Rect WorldView() const;
    // Screen units per world unit.
    float PixelsPerUnit() const;

    void Attached() override;
    void Detached() override;
};

}  // namespace hd
