// What widgets draw with: screen-space sprites, 9-sliced panels, text and clipping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/scene/Math.h"

namespace hd {

// Part of a sprite's image, 0..1 from its bottom-left corner.
struct ImageArea {
    float X0 = 0, Y0 = 0, X1 = 1, Y1 = 1;
};

// One stretch of rich text with its own weight and colour; '\n' breaks the line.
struct TextRun {
    std::string Text;
    bool Bold = false;
    std::optional<Color> Colour;  // none: the widget's colour
    bool operator==(const TextRun&) const = default;
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextStyle {
    float FontSize = 36;  // canvas units
    TextAlign Align = TextAlign::Center;
    TextVAlign VAlign = TextVAlign::Middle;
    bool Wrap = false;  // break lines at the rectangle's width
    bool operator==(const TextStyle&) const = default;
};

// Screen space throughout: the logical screen (1920 x 1080 at 16:9, wider or taller at other
// shapes; see ScreenShape), origin bottom-left, y up.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void DrawSprite(const Sprite& sprite, Vec2 center, Vec2 size, float rotationDegrees, Color tint) = 0;
    virtual void DrawSliced(const Sprite& sprite, Rect rect, Color tint) = 0;
    // `cacheKey` names the widget, so that its text is laid out again only when it changes.
    virtual void DrawText(uint64_t cacheKey, const std::vector<TextRun>& runs, Rect rect, const TextStyle& style,
                          Color colour) = 0;
    virtual void DrawRect(Rect rect, Color colour) = 0;
    // Text that may be drawn later (a panel not shown yet): what drawing it first would cost is
    // paid in small pieces over the next frames instead.
    virtual void PrepareText(const std::vector<TextRun>&, const TextStyle&) {}
    // Clips are intersected with the enclosing clip.
    virtual void PushClip(Rect rect) = 0;
    virtual void PopClip() = 0;
};

}  // namespace hd
