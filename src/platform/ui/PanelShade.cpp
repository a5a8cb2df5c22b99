/*
 * Draws one flat rectangle, and only while it contains the logical screen's centre.
 */
#include "platform/ui/PanelShade.h"

#include "platform/render/ScreenShape.h"

namespace hd {

void PanelShade::Paint(Painter& painter, Rect rect) const {
    if (rect.Contains(ScreenShape::Current().Size / 2)) painter.DrawRect(rect, Colour);
}

}  // namespace hd
