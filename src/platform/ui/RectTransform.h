// Widget geometry in canvas units, laid over the object's transform.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

namespace hd {

// The transform's local position stays the one truth: it is the pivot's offset from the
// parent's pivot. The anchors only say where, inside the parent's rectangle, the anchored
// position is measured from, and how much of the parent's size this rectangle takes.
class RectTransform : public ComponentBase<RectTransform> {
public:
    Vec2 AnchorMin{0.5f, 0.5f};
    Vec2 AnchorMax{0.5f, 0.5f};
    Vec2 Pivot{0.5f, 0.5f};
    Vec2 SizeDelta{100, 100};

    // Offset of the pivot from the anchor reference point in the parent's rectangle.
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 position);
    // Unscaled size: the anchored share of the parent's size plus SizeDelta.
    Vec2 Size() const;
    // The rectangle on the canvas (= screen), through the parent chain's positions and scales.
    Rect WorldRect() const;

private:
    const RectTransform* ParentRect() const;
    // In the parent's local space, whose origin is the parent's pivot.
    Vec2 AnchorReference() const;
};

}  // namespace hd
