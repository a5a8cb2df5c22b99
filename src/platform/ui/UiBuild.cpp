// Widget builders: every widget gets a rect transform, so that presses and layout work alike.
#include "platform/ui/UiBuild.h"

#include "platform/render/SpriteLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace hd {

// Creates scene objects under a parent and fits them with rect transforms, images, labels and
// buttons. Widget pins both anchors to one point and takes an explicit size, while FullWidget
// spreads the anchors over the parent with no extra size. AddImage and AddText put a component on
// an object that already exists, and AddButton combines all of these. The returned references
// point to what was just added, so callers can adjust it further.
SceneObject& Widget(World& world, SceneObject& parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size, Vec2 pivot) {
    SceneObject& o = world.Create(std::move(name), &parent);
    RectTransform& rect = o.Add<RectTransform>();
    rect.AnchorMin = rect.AnchorMax = anchor;
    rect.Pivot = pivot;
    rect.SizeDelta = size;
    rect.SetAnchoredPosition(pos);
    return o;
}

SceneObject& FullWidget(World& world, SceneObject& parent, std::string name) {
    SceneObject& o = world.Create(std::move(name), &parent);
    RectTransform& rect = o.Add<RectTransform>();
    rect.AnchorMin = {0, 0};
    rect.AnchorMax = {1, 1};
    rect.Pivot = {0.5f, 0.5f};
    rect.SizeDelta = {0, 0};
    rect.SetAnchoredPosition({0, 0});
    return o;
}

const Sprite* SpriteNamed(std::string_view name) { return SpriteLibrary::Find(name); }

Image& AddImage(SceneObject& o, std::string_view sprite, bool sliced, Color colour) {
    Image& image = o.Add<Image>();
    image.Sprite = SpriteNamed(sprite);
    image.Sliced = sliced;
    image.Colour = colour;
    return image;
}

Text& AddText(SceneObject& o, std::string value, float size, Color colour, TextAlign align) {
    Text& text = o.Add<Text>();
    text.Style.FontSize = size;
    text.Style.Align = align;
    text.Colour = colour;
    text.SetText(std::move(value));
    return text;
}

Button& AddButton(World& world, SceneObject& parent, std::string name, std::string label, Vec2 anchor, Vec2 pos,
                  Vec2 size, std::function<void()> onClick) {
    SceneObject& o = Widget(world, parent, std::move(name), anchor, pos, size);
    Image& face = AddImage(o, "button_normal", true);
    Button& button = o.Add<Button>();
    // The button refers to the image on its own object, so the face must be added before this.
    button.Target = Ref<Image>(face);
    button.PressedSprite = SpriteNamed("button_pressed");
    button.DisabledSprite = SpriteNamed("button_disabled");
    button.Pressed = {1, 1, 1, 1};
    button.Disabled = {1, 1, 1, 0.85f};
    // An empty handler is not registered, since calling an empty std::function throws.
    if (onClick) button.AddListener(std::move(onClick));
    // An empty label creates no child object at all.
    if (!label.empty()) {
        SceneObject& caption = FullWidget(world, o, "Label");
        // The font follows the button's height: a button 100 high gets a caption of size 42. The
        // caption is a child, so it is drawn after the face and lies on top of it.
        AddText(caption, std::move(label), size.y * 0.42f, Palette::Ink);
    }
    return button;
}

}  // namespace hd
