// The root of a tree of widgets: the whole logical screen, drawn in SortOrder.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace hd {

// On joining a live world it gives its object a RectTransform with pivot (0, 0) at (0, 0) over
// the whole screen (adding one if the object has none), so canvas units are screen units:
// 1920 x 1080 at 16:9, 2520 x 1080 at 21:9, 1920 x 1440 at 4:3.
class Canvas : public ComponentBase<Canvas> {
public:
    int SortOrder = 0;

    // Follows a change of the screen's shape: the canvas takes the new size and every widget
    // under it keeps its anchored position, so it stays where its anchors put it.
    void Fit();
    static void FitAll();

    void Attached() override;
    void Detached() override;

    // Canvases of live objects, in the order they joined.
    static const std::vector<Canvas*>& Live();
    // The live canvases that joined since the last call.
    static std::vector<Canvas*> TakeJoined();
};

}  // namespace hd
