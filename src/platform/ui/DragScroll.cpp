// The content follows the finger: dragging left shows what lies to the right.
#include "platform/ui/DragScroll.h"

namespace hd {

void DragScroll::PressBegan(Vec2 at) {
    startX_ = at.x;
    startValue_ = Target ? Target->Value() : 0;
}

void DragScroll::PressMoved(Vec2 at) {
    if (!Interactable || !Target || !Target->Interactable || Travel <= 0) return;
    Target->MoveByPlayer(startValue_ - (at.x - startX_) / Travel);
}

}  // namespace hd
