// Canvases register themselves so that drawing and hit tests need not scan the scene.
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <utility>

#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace hd {
namespace {
std::vector<Canvas*> live, joined;
}

void Canvas::Attached() {
    RectTransform* rect = Object().Get<RectTransform>();
    if (!rect) rect = &Object().Add<RectTransform>();
    rect->AnchorMin = rect->AnchorMax = rect->Pivot = {0, 0};
    rect->SizeDelta = {Width, Height};
    Trans().SetLocalPosition({});
    live.push_back(this);
    joined.push_back(this);
}

void Canvas::Detached() {
    std::erase(live, this);
    std::erase(joined, this);
}

const std::vector<Canvas*>& Canvas::Live() { return live; }

std::vector<Canvas*> Canvas::TakeJoined() { return std::exchange(joined, {}); }

}  // namespace hd
