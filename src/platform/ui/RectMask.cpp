// The mask reads its rectangle from the widget geometry of its object.
#include "platform/ui/RectMask.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace hd {

Rect RectMask::ClipRect() const {
    const RectTransform* rect = Object().Get<RectTransform>();
    return rect ? rect->WorldRect() : Rect{};
}

}  // namespace hd
