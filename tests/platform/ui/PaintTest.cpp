// Drawing order, mask clipping and how images, labels and button states reach the painter.
#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestKit.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"

namespace hd {
namespace {

using Calls = std::vector<std::string>;

// Builds small widget trees, lets UiSystem::Paint draw them into a recording painter and compares
// the recorded lines, so that both the order and the arguments of the drawing calls count. Widgets
// are placed relative to their parent, while the recorded rectangles are in world coordinates.
// Painted uses a new recorder for each pass and returns that pass alone; the label tests keep one
// recorder over several passes, because they compare text keys or count preparations.
Sprite MakeSprite(std::string name, Vec2 size = {}, int border = 0) {
    Sprite s;
    s.Name = std::move(name);
    s.Size = size;
    std::fill(std::begin(s.Border), std::end(s.Border), border);
    return s;
}

class PaintTest : public uitest::UiFixture {
protected:
    Calls Painted() {
        uitest::RecordingPainter painter;
        UiSystem::Paint(painter);
        return painter.Calls;
    }
};

TEST_F(PaintTest, CanvasesBySortOrderThenHierarchyWithMasksAroundDescendantsOnly) {
    // This canvas exists before "Lower" but has the higher sort order, so drawing "lowerPanel"
    // first shows that creation order does not decide.
    canvas->Get<Canvas>()->SortOrder = 2;
    Panel("back", nullptr, {0, 0, 10, 10});
    SceneObject& list = Panel("list", nullptr, {100, 100, 50, 50});
    list.Add<RectMask>();
    // World y is 100 + 40 = 140, so the item reaches 190 while the mask ends at 150. It is still
    // recorded at full size: clipping is left to the painter between "clip" and "unclip".
    Panel("item", &list, {0, 40, 50, 50}).Get<Image>()->Colour = {1, 0, 0, 1};
    Panel("hidden", &list, {0, 0, 5, 5}).SetActive(false);
    SceneObject& hiddenParent = Panel("hiddenParent", nullptr, {0, 0, 5, 5});
    // The child stays active itself; its parent's state alone must keep it from being drawn.
    hiddenParent.SetActive(false);
    Panel("underHidden", &hiddenParent, {0, 0, 6, 6});
    Panel("front", nullptr, {1, 1, 2, 2});

    SceneObject& lower = world.Create("Lower");
    lower.Add<Canvas>().SortOrder = 1;
    Panel("lowerPanel", &lower, {7, 7, 7, 7});

    EXPECT_EQ(Painted(), (Calls{
                             "rect 7,7,7,7 (1,1,1,1)",
                             "rect 0,0,10,10 (1,1,1,1)",
                             "rect 100,100,50,50 (1,1,1,1)",
                             "clip 100,100,50,50",
                             "rect 100,140,50,50 (1,0,0,1)",
                             "unclip",
                             "rect 1,1,2,2 (1,1,1,1)",
                         }));
    lower.Get<Canvas>()->SortOrder = 3;
    EXPECT_EQ(Painted().front(), "rect 0,0,10,10 (1,1,1,1)");
    EXPECT_EQ(Painted().back(), "rect 7,7,7,7 (1,1,1,1)");
}

TEST_F(PaintTest, ImagesStretchSliceOrFitTheirSprite) {
    Sprite wide = MakeSprite("wide", {200, 100});
    Sprite panel = MakeSprite("panel", {64, 64}, 8);
    struct Case {
        const Sprite* sprite;
        bool sliced, preserveAspect;
        Color colour;
        const char* expected;  // "" when nothing is drawn
        float rotation = 0;
    };
    // Sprites are recorded by centre and size, rects and sliced sprites by corner and size:
    // 10,20,100,100 has its centre at 60,70. Preserving the aspect of a 200x100 sprite in that
    // square scales it by 0.5, to 100x50.
    const Case cases[] = {
        {nullptr, false, false, {0, 0, 1, 0.5f}, "rect 10,20,100,100 (0,0,1,0.5)"},
        {&wide, false, false, {1, 1, 1, 1}, "sprite wide 60,70,100,100 (1,1,1,1)"},
        {&wide, false, true, {1, 1, 1, 1}, "sprite wide 60,70,100,50 (1,1,1,1)"},
        {&panel, true, false, {1, 1, 1, 1}, "sliced panel 10,20,100,100 (1,1,1,1)"},
        {&wide, true, false, {1, 1, 1, 1}, "sprite wide 60,70,100,100 (1,1,1,1)"},  // no borders to slice by
        {&wide, false, false, {1, 1, 1, 0}, ""},
        {&wide, false, false, {1, 1, 1, 1}, "sprite wide 60,70,100,100 (1,1,1,1) turned 30", 30},
        {&panel, true, false, {1, 1, 1, 1}, "sliced panel 10,20,100,100 (1,1,1,1)", 30},  // never turned
    };
    // One image serves all cases, so the loop sets each field again and no case inherits a value
    // from the one before.
    auto& image = *Panel("image", nullptr, {10, 20, 100, 100}).Get<Image>();
    for (const Case& c : cases) {
        image.Sprite = c.sprite;
        image.Sliced = c.sliced;
        image.PreserveAspect = c.preserveAspect;
        image.Colour = c.colour;
        image.Rotation = c.rotation;
        Calls expected = *c.expected ? Calls{c.expected} : Calls{};
        EXPECT_EQ(Painted(), expected);
    }
}

TEST_F(PaintTest, ButtonTargetShowsNormalPressedAndDisabledLooks) {
    Sprite idle = MakeSprite("idle"), down = MakeSprite("down"), off = MakeSprite("off");
    Button& button = AddButton("button", nullptr, {0, 0, 100, 100});
    Image& image = *button.Object().Get<Image>();
    image.Sprite = &idle;
    // The green of 0.5 shows that state tints multiply the image's colour instead of replacing it:
    // pressed gives 0.5 * 0.5 = 0.25.
    image.Colour = {1, 0.5f, 1, 1};
    button.Target = &image;
    button.Pressed = {0.5f, 0.5f, 0.5f, 1};
    button.PressedSprite = &down;
    button.DisabledSprite = &off;

    EXPECT_EQ(Painted(), Calls{"sprite idle 50,50,100,100 (1,0.5,1,1)"});
    Down(0, {50, 50});
    EXPECT_EQ(Painted(), Calls{"sprite down 50,50,100,100 (0.5,0.25,0.5,1)"});
    // The finger is still down here, so this also checks that the disabled look wins over the
    // pressed one.
    button.Interactable = false;
    EXPECT_EQ(Painted(), Calls{"sprite off 50,50,100,100 (0.78,0.39,0.78,0.5)"});
    button.Interactable = true;
    Up(0);
    EXPECT_EQ(Painted(), Calls{"sprite idle 50,50,100,100 (1,0.5,1,1)"});
}

TEST_F(PaintTest, LabelsDrawTheirParsedRunsUnderTheirOwnKey) {
    SceneObject& o = Widget("label", nullptr, {0, 0, 300, 40});
    Text& label = o.Add<Text>("<b>Gold</b> 12");
    label.SetColour({1, 1, 0, 1});
    Text copy(label);
    // The markup splits the text into a bold "Gold" and a plain " 12".
    ASSERT_EQ(label.Runs().size(), 2u);
    EXPECT_TRUE(label.Runs()[0].Bold);
    EXPECT_EQ(copy.Runs(), label.Runs());

    uitest::RecordingPainter painter;
    UiSystem::Paint(painter);
    // The copy belongs to no scene object, so it is painted by hand with an empty rectangle, hence
    // the 0,0,0,0 in its line.
    copy.Paint(painter, {});
    // An empty label draws nothing, so the pass after this adds no third line.
    label.SetText("");
    UiSystem::Paint(painter);
    EXPECT_EQ(painter.Calls, (Calls{"text Gold 12 0,0,300,40 (1,1,0,1)", "text Gold 12 0,0,0,0 (1,1,0,1)"}));
    EXPECT_NE(painter.TextKeys[0], painter.TextKeys[1]) << "a copy is another widget";
}

TEST_F(PaintTest, LabelsOfHiddenPanelsArePreparedOnceWhenTheirCanvasJoins) {
    SceneObject& panel = Widget("death panel", nullptr, {0, 0, 300, 200});
    Widget("survived", &panel, {0, 0, 300, 40}).Add<Text>("<b>You survived:</b> 0s");
    panel.SetActive(false);
    uitest::RecordingPainter painter;
    // The label cannot be seen yet, but its text is handed to the painter for preparation on the
    // canvas's first pass.
    UiSystem::Paint(painter);
    EXPECT_EQ(painter.Prepared, (Calls{"You survived: 0s"}));
    EXPECT_TRUE(painter.Calls.empty()) << "prepared, not drawn";

    SceneObject& later = world.Create("later canvas");
    later.Add<Canvas>();
    Widget("coins", &later, {0, 0, 300, 40}).Add<Text>("Coins");
    UiSystem::Paint(painter);
    // The second pass would list "Coins" again if preparation were repeated per frame.
    UiSystem::Paint(painter);
    EXPECT_EQ(painter.Prepared, (Calls{"You survived: 0s", "Coins"})) << "each canvas once";
}

}  // namespace
}  // namespace hd
