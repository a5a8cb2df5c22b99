// Anchor arithmetic; a widget without a rectangle above it measures from its parent's origin.
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneObject.h"

namespace hd {
namespace {
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
}  // namespace

// Looks at the direct parent only: a plain object in between cuts the widget off from rectangles
// higher up.
const RectTransform* RectTransform::ParentRect() const {
    SceneObject* parent = Object().Parent();
    return parent ? parent->Get<RectTransform>() : nullptr;
}

Vec2 RectTransform::AnchorReference() const {
    const RectTransform* parent = ParentRect();
    if (!parent) return {};
    Vec2 size = parent->Size();
    Vec2 parentMin = -Mul(parent->Pivot, size);
    // The widget's own pivot picks the point between its anchors. With anchors 0 and 1, pivot 0.5
    // and a centred parent 200 wide, that is -100 + 200 * 0.5 = 0.
    return parentMin + Mul(size, Lerp(AnchorMin, AnchorMax, Pivot));
}

Vec2 RectTransform::AnchoredPosition() const { return Trans().LocalPosition().XY() - AnchorReference(); }

void RectTransform::SetAnchoredPosition(Vec2 position) {
    Vec2 local = AnchorReference() + position;
    // Anchors work in two dimensions, so the depth already set is carried over.
    Trans().SetLocalPosition({local.x, local.y, Trans().LocalPosition().z});
}

Vec2 RectTransform::Size() const {
    const RectTransform* parent = ParentRect();
    Vec2 parentSize = parent ? parent->Size() : Vec2{};
    // Recurses up the parents on each call, so nothing cached can go stale. Anchors 0 to 1 in a
    // parent 400 wide with SizeDelta -20 give 380.
    return Mul(parentSize, AnchorMax - AnchorMin) + SizeDelta;
}

Rect RectTransform::WorldRect() const {
    Vec3 pivot = Trans().Position();
    Vec3 scale = Trans().LossyScale();
    Vec2 size = Mul(Size(), {scale.x, scale.y});
    // The size is still signed here: width 100, scale -1 and a centred pivot at 0 give min 50 and
    // size -100, which becomes x -50, width 100.
    Vec2 min = pivot.XY() - Mul(Pivot, size);
    // A negative scale mirrors the rectangle; it still covers the same area.
    return {std::min(min.x, min.x + size.x), std::min(min.y, min.y + size.y), std::fabs(size.x), std::fabs(size.y)};
}

}  // namespace hd
