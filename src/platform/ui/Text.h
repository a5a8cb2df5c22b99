// A label: rich text laid out by the painter inside the widget's rectangle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Painter.h"
#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"

namespace hd {

class Text : public ComponentBase<Text>, public Graphic {
public:
    Text();
    explicit Text(std::string value);
    Text(const Text& other);

    Color Colour{1, 1, 1, 1};
    TextStyle Style;

    const std::string& Value() const { return value_; }
    // The markup is parsed here, and only when it differs from the current text.
    void SetText(std::string value);
    void SetColour(Color colour) { Colour = colour; }
    const std::vector<TextRun>& Runs() const { return runs_; }

    void Paint(Painter& painter, Rect rect) const override;

private:
    std::string value_;
    std::vector<TextRun> runs_;
    uint64_t cacheKey_;  // unique per label, so the painter can keep its layout
};

}  // namespace hd
