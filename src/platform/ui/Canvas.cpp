// Canvases register themselves so that drawing and hit tests need not scan the scene.
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace hd {
namespace {
std::vector<Canvas*> live;
}

void Canvas::Attached() {
    RectTransform* rect = Object().Get<RectTransform>();
    if (!rect) rect = &Object().Add<RectTransform>();
    rect->AnchorMin = rect->AnchorMax = rect->Pivot = {0, 0};
    rect->SizeDelta = {Width, Height};
    Trans().SetLocalPosition({});
    live.push_back(this);
}

void Canvas::Detached() { std::erase(live, this); }

const std::vector<Canvas*>& Canvas::Live() { return live; }

}  // namespace hd
