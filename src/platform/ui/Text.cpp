// Labels keep their parsed runs; every label, copies included, gets its own layout key.
#include "platform/ui/Text.h"

#include "platform/ui/RichText.h"

namespace hd {
namespace {
uint64_t NextCacheKey() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace

Text::Text() : Graphic(false), cacheKey_(NextCacheKey()) {}

Text::Text(std::string value) : Text() { SetText(std::move(value)); }

Text::Text(const Text& other)
    : ComponentBase<Text>(other),
      Graphic(other),
      Colour(other.Colour),
      Style(other.Style),
      value_(other.value_),
      runs_(other.runs_),
      cacheKey_(NextCacheKey()) {}

void Text::SetText(std::string value) {
    if (value == value_) return;
    value_ = std::move(value);
    runs_ = ParseRichText(value_);
}

void Text::Paint(Painter& painter, Rect rect) const {
    if (!runs_.empty()) painter.DrawText(cacheKey_, runs_, rect, Style, Colour);
}

}  // namespace hd
