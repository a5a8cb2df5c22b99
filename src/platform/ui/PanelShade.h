// A colour over a panel's rectangle, drawn only while the panel is in place.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"

namespace hd {

// A panel is put away by pushing it a fixed distance off to the side; on a screen wider than
// that distance an edge of it stays in sight. Its buttons, near its middle, are gone, and so is
// the shade, which shows only while the panel's rectangle holds the middle of the screen.
class PanelShade : public ComponentBase<PanelShade>, public Graphic {
public:
    PanelShade() : Graphic(false) {}

    Color Colour{0, 0, 0, 0.45f};

    void Paint(Painter& painter, Rect rect) const override;
};

}  // namespace hd
