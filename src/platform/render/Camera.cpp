// Cameras register while they are in a live world, so finding the main one walks only cameras.
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/ScreenShape.h"
#include "platform/scene/SceneObject.h"

namespace hd {
namespace {

// Holds borrowed pointers in order of attachment; the local static is built on first use, so the
// list exists before any camera registers.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

Vec2 ScreenCenter() { return ScreenShape::Current().Size / 2; }

}  // namespace

// With several candidates the earliest attached wins; one being destroyed is passed over even
// while still registered.
Camera* Camera::Main() {
    for (Camera* c : Cameras()) {
        if (c->IsMain && c->IsActiveAndEnabled() && !c->Object().Destroying()) return c;
    }
    return nullptr;
}

void Camera::Attached() { Cameras().push_back(this); }

void Camera::Detached() { std::erase(Cameras(), this); }

float Camera::HalfHeight() const {
    const ScreenShape& shape = ScreenShape::Current();
    float aspect = shape.Aspect();
    float half = OrthographicSize * shape.Size.y / ScreenShape::ReferenceHeight;
    // Half the diagonal is half * hypot(1, aspect), hence the division: at 4:3 the hypot is 5/3,
    // so a MaxReach of 5 caps half at 3.
    if (MaxReach > 0) half = std::min(half, MaxReach / std::hypot(1.0f, aspect));
    if (MaxHalfExtent.x > 0) half = std::min(half, MaxHalfExtent.x / aspect);
    if (MaxHalfExtent.y > 0) half = std::min(half, MaxHalfExtent.y);
    return half;
}

// One scale serves both axes: a half height of 4 on a 1080-high screen gives 1080 / 8 = 135.
float Camera::PixelsPerUnit() const { return ScreenShape::Current().Size.y / (2 * HalfHeight()); }

// Uses the camera's position but no rotation, and z comes back as 0.
Vec3 Camera::ScreenToWorld(Vec2 screen) const {
    Vec2 p = Trans().Position().XY() + (screen - ScreenCenter()) / PixelsPerUnit();
    return {p.x, p.y, 0};
}

Vec2 Camera::WorldToScreen(Vec3 world) const {
    return ScreenCenter() + (world.XY() - Trans().Position().XY()) * PixelsPerUnit();
}

Rect Camera::WorldView() const {
    float h = 2 * HalfHeight();
    float w = h * ScreenShape::Current().Aspect();
    Vec2 c = Trans().Position().XY();
    return {c.x - w / 2, c.y - h / 2, w, h};
}

}  // namespace hd
