// The root of a tree of widgets: the whole logical screen, drawn in SortOrder.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace hd {

// On joining a live world it gives its object a RectTransform of 1920 x 1080 with pivot (0, 0)
// at (0, 0) (adding one if the object has none), so canvas units are screen units.
class Canvas : public ComponentBase<Canvas> {
public:
    static constexpr float Width = 1920, Height = 1080;

    int SortOrder = 0;

    void Attached() override;
    void Detached() override;

    // Canvases of live objects, in the order they joined.
    static const std::vector<Canvas*>& Live();
    // The live canvases that joined since the last call.
    static std::vector<Canvas*> TakeJoined();
};

}  // namespace hd
