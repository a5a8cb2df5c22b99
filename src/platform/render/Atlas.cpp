// Images arrive tallest first, so a shelf as tall as its first image wastes little.
#include "platform/render/Atlas.h"

namespace hd {

AtlasSlot ShelfPacker::Insert(int w, int h) {
    int cw = w + 2 * padding_, ch = h + 2 * padding_;
    if (cw > pageSize_ || ch > pageSize_) return {};
    Shelf* best = nullptr;
    for (Shelf& s : shelves_) {
        if (s.Height >= ch && s.Used + cw <= pageSize_ && (!best || s.Height < best->Height)) best = &s;
    }
    if (!best) {
        if (top_ + ch > pageSize_) {
            ++page_;
            top_ = 0;
            shelves_.clear();
        }
        shelves_.push_back({top_, ch, 0});
        top_ += ch;
        best = &shelves_.back();
    }
    AtlasSlot slot{page_, best->Used + padding_, best->Y + padding_};
    best->Used += cw;
    return slot;
}

}  // namespace hd
