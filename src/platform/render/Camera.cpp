// Cameras register while they are in a live world, so finding the main one walks only cameras.
#include "platform/render/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/render/RenderDevice.h"
#include "platform/scene/SceneObject.h"

namespace hd {
namespace {

std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

constexpr Vec2 ScreenCenter{RenderDevice::ScreenWidth / 2, RenderDevice::ScreenHeight / 2};

}  // namespace

Camera* Camera::Main() {
    for (Camera* c : Cameras()) {
        if (c->IsMain && c->IsActiveAndEnabled() && !c->Object().Destroying()) return c;
    }
    return nullptr;
}

void Camera::Attached() { Cameras().push_back(this); }

void Camera::Detached() { std::erase(Cameras(), this); }

float Camera::PixelsPerUnit() const { return RenderDevice::ScreenHeight / (2 * OrthographicSize); }

Vec3 Camera::ScreenToWorld(Vec2 screen) const {
    Vec2 p = Trans().Position().XY() + (screen - ScreenCenter) / PixelsPerUnit();
    return {p.x, p.y, 0};
}

Vec2 Camera::WorldToScreen(Vec3 world) const {
    return ScreenCenter + (world.XY() - Trans().Position().XY()) * PixelsPerUnit();
}

Rect Camera::WorldView() const {
    float h = 2 * OrthographicSize;
    float w = h * RenderDevice::ScreenWidth / RenderDevice::ScreenHeight;
    Vec2 c = Trans().Position().XY();
    return {c.x - w / 2, c.y - h / 2, w, h};
}

}  // namespace hd
