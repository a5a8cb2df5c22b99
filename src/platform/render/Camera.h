// An orthographic view of the world onto the logical 1920 x 1080 screen.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace hd {

class Camera : public ComponentBase<Camera> {
public:
    static constexpr float DefaultOrthographicSize = 4;
    float OrthographicSize = DefaultOrthographicSize;  // half the view height in world units
    bool IsMain = false;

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
