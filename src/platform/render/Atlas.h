// Packs rectangles into fixed-size atlas pages, shelf by shelf.
#pragma once

#include <vector>

namespace hd {

struct AtlasSlot {
    int Page = -1;  // -1: larger than a page
    int X = 0, Y = 0;
};

class ShelfPacker {
public:
    ShelfPacker(int pageSize, int padding) : pageSize_(pageSize), padding_(padding) {}
    // Places a w x h image; its padding ring lies around (X, Y) .. (X + w, Y + h).
    AtlasSlot Insert(int w, int h);
    int PageCount() const { return shelves_.empty() ? page_ : page_ + 1; }
    // Rows of the page in use, padding included.
    int UsedHeight(int page) const { return page == page_ ? top_ : pageSize_; }

private:
    struct Shelf {
        int Y, Height, Used;
    };
    int pageSize_, padding_;
    int page_ = 0;
    int top_ = 0;
    std::vector<Shelf> shelves_;
};

}  // namespace hd
