// Shared by the widget tests: a painter that records its calls, and a world with one canvas.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/Painter.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace hd::uitest {

// %g drops trailing zeros and keeps six significant digits, so {10, 20.5, 30, 40} reads
// "10,20.5,30,40".
inline std::string Format(Rect r) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%g,%g,%g,%g", r.x, r.y, r.w, r.h);
    return buffer;
}

inline std::string Format(Color c) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%g,%g,%g,%g)", c.r, c.g, c.b, c.a);
    return buffer;
}

// Draws and clips share one list in the order they came, so a test can tell what was drawn between
// a "clip" and its "unclip". Nothing here empties the lists: they grow over every frame until the
// test clears them.
class RecordingPainter : public Painter {
public:
    std::vector<std::string> Calls;
    std::vector<uint64_t> TextKeys;
    std::vector<std::string> Prepared;

    void DrawSprite(const Sprite& sprite, Vec2 center, Vec2 size, float rotation, Color tint) override {
        // The first two numbers are the sprite's centre, unlike the other calls, which print the
        // rect's own x and y.
        std::string call =
            "sprite " + sprite.Name + " " + Format(Rect{center.x, center.y, size.x, size.y}) + " " + Format(tint);
        // The cast cuts the fraction off: 45.7 reads "turned 45", and 0.5 still adds "turned 0".
        if (rotation != 0) call += " turned " + std::to_string(static_cast<int>(rotation));
        Calls.push_back(call);
    }
    void DrawSliced(const Sprite& sprite, Rect rect, Color tint) override {
        Calls.push_back("sliced " + sprite.Name + " " + Format(rect) + " " + Format(tint));
    }
    void DrawText(uint64_t key, const std::vector<TextRun>& runs, Rect rect, const TextStyle&, Color colour) override {
        std::string text;
        for (const TextRun& run : runs) text += run.Text;
        Calls.push_back("text " + text + " " + Format(rect) + " " + Format(colour));
        // One key for each text drawn: TextKeys[i] belongs to the i-th "text" entry, not to
        // Calls[i].
        TextKeys.push_back(key);
    }
    void DrawRect(Rect rect, Color colour) override { Calls.push_back("rect " + Format(rect) + " " + Format(colour)); }
    void PrepareText(const std::vector<TextRun>& runs, const TextStyle&) override {
        std::string text;
        for (const TextRun& run : runs) text += run.Text;
        Prepared.push_back(text);
    }
    void PushClip(Rect rect) override { Calls.push_back("clip " + Format(rect)); }
    void PopClip() override { Calls.push_back("unclip"); }
};

// A world with the interface system and one canvas; widgets are placed by their bottom-left
// corner relative to their parent's bottom-left corner.
class UiFixture : public ::testing::Test {
protected:
    // A derived fixture with its own SetUp must call this one first, since widgets without a
    // parent hang on the canvas made here.
    void SetUp() override {
        world.AddSystem(&ui);
        canvas = &world.Create("Canvas");
        canvas->Add<Canvas>();
    }

    SceneObject& Widget(const std::string& name, SceneObject* parent, Rect r) {
        SceneObject& o = world.Create(name, parent ? parent : canvas);
        auto& rect = o.Add<RectTransform>();
        // With both anchors and the pivot in one corner, the size does not depend on the parent's:
        // SizeDelta is the whole width and height.
        rect.AnchorMin = rect.AnchorMax = rect.Pivot = {0, 0};
        rect.SizeDelta = {r.w, r.h};
        rect.SetAnchoredPosition({r.x, r.y});
        return o;
    }

    SceneObject& Panel(const std::string& name, SceneObject* parent, Rect r) {
        SceneObject& o = Widget(name, parent, r);
        o.Add<Image>();
        return o;
    }

    // A button with an image; its clicks are logged by name.
    Button& AddButton(const std::string& name, SceneObject* parent, Rect r) {
        SceneObject& o = Panel(name, parent, r);
        auto& button = o.Add<Button>();
        // The name is copied, as the caller's string may be gone by the time of the click.
        button.AddListener([this, name] { clicks.push_back(name); });
        return button;
    }

    // Runs a frame after the input, so a test sees its effect on return. Two fingers put down one
    // after the other therefore land in different frames.
    void Down(int finger, Vec2 at) {
        world.GetInput().FingerDown(finger, at);
        world.Frame(0.016);
    }
    void Move(int finger, Vec2 at) {
        world.GetInput().FingerMove(finger, at);
        world.Frame(0.016);
    }
    void Up(int finger) {
        world.GetInput().FingerUp(finger);
        world.Frame(0.016);
    }
    // Press and release take a frame each. It uses finger 0, so a finger held down meanwhile needs
    // another number.
    void Tap(Vec2 at) {
        Down(0, at);
        Up(0);
    }

    UiSystem ui;
    World world;  // declared after the system, so it goes first
    SceneObject* canvas = nullptr;
    std::vector<std::string> clicks;
};

}  // namespace hd::uitest
