// Small builders for widget trees: the scenes' authored widgets and the engine's own overlays.
#pragma once

#include <functional>
#include <string>

#include "platform/render/Painter.h"
#include "platform/scene/World.h"

namespace hd {

class Button;
class Image;
class Text;

// A widget anchored at `anchor` of its parent (0..1), its pivot at `pos` from that point.
SceneObject& Widget(World& world, SceneObject& parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size,
                    Vec2 pivot = {0.5f, 0.5f});
// A widget that fills its parent.
SceneObject& FullWidget(World& world, SceneObject& parent, std::string name);
const Sprite* SpriteNamed(std::string_view name);
Image& AddImage(SceneObject& o, std::string_view sprite, bool sliced = false, Color colour = {1, 1, 1, 1});
Text& AddText(SceneObject& o, std::string value, float size, Color colour = {1, 1, 1, 1},
              TextAlign align = TextAlign::Center);
// A 9-sliced button with a label and a click handler.
Button& AddButton(World& world, SceneObject& parent, std::string name, std::string label, Vec2 anchor, Vec2 pos,
                  Vec2 size, std::function<void()> onClick);

// The least height of anything a finger presses, in canvas units: 7 mm on a 6.1-inch 19.5:9
// phone, whose 1080 units of height are 64.6 mm, is 117; rounded up.
inline constexpr float LeastTouchHeight = 120;

namespace Palette {
inline constexpr Color Ink{0.08f, 0.09f, 0.08f, 1};
inline constexpr Color Cream{0.98f, 0.95f, 0.86f, 1};
inline constexpr Color Gold{1.0f, 0.84f, 0.3f, 1};
inline constexpr Color Shade{0, 0, 0, 0.45f};
inline constexpr Color Green{0.45f, 0.9f, 0.4f, 1};
}  // namespace Palette

}  // namespace hd
