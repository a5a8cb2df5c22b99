// Which control a finger reaches, when it clicks, and player input against values set by code.
#include <gtest/gtest.h>

#include "UiTestKit.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace hd {
namespace {

using Names = std::vector<std::string>;

// Sends finger events into a small scene and checks which control answers. Buttons add their name
// to clicks, while toggles and scrollbars report to listeners that the tests attach. The effects
// of Tap, Down, Move and Up can be checked as soon as they return; tests that need several events
// within one frame feed the Input directly and then call world.Frame themselves. Widgets are
// placed relative to their parent, but fingers are given in screen coordinates, so the expected
// targets follow from adding up the offsets.
class PressRoutingTest : public uitest::UiFixture {};

TEST_F(PressRoutingTest, TheTopmostRaycastTargetTakesThePress) {
    AddButton("under", nullptr, {0, 0, 200, 200});
    AddButton("over", nullptr, {100, 100, 200, 200});  // a later sibling is on top
    Button& parent = AddButton("parent", nullptr, {400, 0, 200, 200});
    // Its corner lands at (400, 0), so a tap at (410, 10) is inside both buttons and must go to
    // the child, while (550, 150) is over the parent alone.
    AddButton("child", &parent.Object(), {0, 0, 50, 50});  // a child is over its parent
    // The label lies above "over" at (150, 150), yet the tap there must reach the button: text
    // does not block presses.
    Widget("label", nullptr, {150, 150, 20, 20}).Add<Text>("not a target");
    // With RaycastTarget off, this image lets the tap at (10, 160) through to "under".
    Panel("ghost", nullptr, {0, 150, 20, 20}).Get<Image>()->RaycastTarget = false;
    // A control without a graphic of its own takes presses through its children's.
    SceneObject& bare = Widget("bare", nullptr, {700, 0, 100, 100});
    bare.Add<Button>().AddListener([this] { clicks.push_back("bare"); });
    // The icon covers 710 to 730 in x, so (715, 15) clicks "bare". At (750, 50) the finger is
    // inside the button's rectangle but on no graphic, and nothing is clicked.
    Panel("icon", &bare, {10, 10, 20, 20});
    // A later canvas of lower sort order lies beneath.
    SceneObject& top = world.Create("Top");
    top.Add<Canvas>().SortOrder = 5;
    AddButton("topmost", &top, {0, 0, 50, 50});
    SceneObject& low = world.Create("Low");
    low.Add<Canvas>().SortOrder = -1;
    // Placed where the canvases above have no target, so the press falls through to this one.
    AddButton("beneath", &low, {1000, 0, 50, 50});

    struct Case {
        Vec2 at;
        const char* expected;  // "" when nothing is clicked
    };
    const Case cases[] = {
        {{10, 10}, "topmost"}, {{60, 60}, "under"},     {{150, 150}, "over"},   {{250, 250}, "over"},
        {{10, 160}, "under"},  {{410, 10}, "child"},    {{550, 150}, "parent"}, {{715, 15}, "bare"},
        {{750, 50}, ""},       {{1010, 10}, "beneath"}, {{1500, 900}, ""},
    };
    for (const Case& c : cases) {
        clicks.clear();
        Tap(c.at);
        EXPECT_EQ(clicks, *c.expected ? Names{c.expected} : Names{}) << c.at.x << "," << c.at.y;
    }
}

TEST_F(PressRoutingTest, NotInteractableSwallowsAndInactiveIsIgnored) {
    AddButton("under", nullptr, {0, 0, 100, 100});
    Button& locked = AddButton("locked", nullptr, {0, 0, 100, 100});
    locked.Interactable = false;
    Tap({50, 50});
    EXPECT_EQ(clicks, Names{}) << "the locked button on top swallows the press";
    // The tap at (510, 10) hits the locked child, which stops the press even though the card
    // around it is interactable.
    Button& card = AddButton("card", nullptr, {500, 0, 200, 200});
    AddButton("lockedInCard", &card.Object(), {0, 0, 50, 50}).Interactable = false;
    Tap({10 + 500, 10});
    EXPECT_EQ(clicks, Names{}) << "nor does it pass the press up to an enclosing control";

    // Unlike a locked button, an inactive one is skipped altogether, and the press reaches the
    // button below.
    locked.Object().SetActive(false);
    Tap({50, 50});
    EXPECT_EQ(clicks, Names{"under"});

    // The group is the latest sibling and would take the press if active. clicks is not cleared
    // here, so the expected list holds both taps on "under".
    SceneObject& group = Widget("group", nullptr, {0, 0, 100, 100});
    AddButton("inGroup", &group, {0, 0, 100, 100});
    group.SetActive(false);
    Tap({50, 50});
    EXPECT_EQ(clicks, (Names{"under", "under"})) << "an inactive parent hides its children";
}

TEST_F(PressRoutingTest, ClickFiresOnTheUpOverTheSameStillInteractableControl) {
    Button& a = AddButton("a", nullptr, {0, 0, 100, 100});
    AddButton("b", nullptr, {200, 0, 100, 100});

    Down(0, {50, 50});
    EXPECT_EQ(clicks, Names{}) << "nothing on the down";
    EXPECT_TRUE(a.Held());
    Up(0);
    EXPECT_EQ(clicks, Names{"a"});
    EXPECT_FALSE(a.Held());

    clicks.clear();
    Down(0, {50, 50});
    // The press stays with the control it began on, so lifting over "b" clicks neither "a" nor
    // "b".
    Move(0, {250, 50});
    Up(0);
    EXPECT_EQ(clicks, Names{}) << "released over another control";

    Down(0, {50, 50});
    Move(0, {500, 500});
    // Leaving the button does not cancel the press; what counts is where the finger is when it
    // lifts.
    Move(0, {60, 60});
    Up(0);
    EXPECT_EQ(clicks, Names{"a"}) << "came back before lifting";

    clicks.clear();
    Down(0, {50, 50});
    // Interactable is looked at again on the up, so a change made during the press takes effect.
    a.Interactable = false;
    Up(0);
    EXPECT_EQ(clicks, Names{}) << "locked between down and up";

    a.Interactable = true;
    Down(0, {50, 50});
    a.Object().SetActive(false);
    Up(0);
    EXPECT_EQ(clicks, Names{}) << "hidden between down and up";
}

TEST_F(PressRoutingTest, TwoFingersOnTwoButtonsInOneFrameBothClick) {
    AddButton("a", nullptr, {0, 0, 100, 100});
    AddButton("b", nullptr, {200, 0, 100, 100});
    // Both events go in before the one Frame call; Down would not guarantee that they share a
    // frame.
    world.GetInput().FingerDown(1, {50, 50});
    world.GetInput().FingerDown(2, {250, 50});
    world.Frame(0.016);
    world.GetInput().FingerUp(2);
    world.GetInput().FingerUp(1);
    world.Frame(0.016);
    // Clicks follow the order of the lifts, not of the downs: finger 2 came up first.
    EXPECT_EQ(clicks, (Names{"b", "a"}));
}

// A quick tap can come down and up between two frames: it still clicks, and a finger that
// travels off its button before lifting, within that same frame, still does not.
TEST_F(PressRoutingTest, ATapWithinOneFrameClicksAndADragOffWithinOneFrameDoesNot) {
    AddButton("a", nullptr, {0, 0, 100, 100});
    AddButton("b", nullptr, {200, 0, 100, 100});
    struct Event {
        // FingerUp takes no position, so 'u' events leave theirs empty and the finger lifts where
        // it was last put down or moved.
        char kind;  // d(own), m(ove), u(p)
        int finger;
        Vec2 at;
    };
    using Frame = std::vector<Event>;
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        Names expected;
    };
    const Vec2 onA{50, 50}, onB{250, 50}, onNothing{150, 500};
    // In the third case finger 1 lifts from "a" and lands on "b" within one frame. Both clicks
    // come out right only if the events are handled in order and not reduced to the finger's last
    // state.
    const Case cases[] = {
        {"down and up", {{{'d', 1, onA}, {'u', 1, {}}}}, {"a"}},
        {"two fingers, each down and up", {{{'d', 1, onA}, {'u', 1, {}}, {'d', 2, onB}, {'u', 2, {}}}}, {"a", "b"}},
        {"held, then up and down again on another",
         {{{'d', 1, onA}}, {{'u', 1, {}}, {'d', 1, onB}}, {{'u', 1, {}}}},
         {"a", "b"}},
        {"down, off and up", {{{'d', 1, onA}, {'m', 1, onNothing}, {'u', 1, {}}}}, {}},
        {"down, onto another and up", {{{'d', 1, onA}, {'m', 1, onB}, {'u', 1, {}}}}, {}},
    };
    Input& input = world.GetInput();
    for (const Case& c : cases) {
        clicks.clear();
        for (const Frame& frame : c.frames) {
            for (const Event& e : frame) {
                if (e.kind == 'd') input.FingerDown(e.finger, e.at);
                if (e.kind == 'm') input.FingerMove(e.finger, e.at);
                if (e.kind == 'u') input.FingerUp(e.finger);
            }
            world.Frame(0.016);
        }
        // Idle frames give a click that is handled late time to arrive, and would also expose one
        // that fires twice.
        world.Frame(0.016);
        world.Frame(0.016);
        EXPECT_EQ(clicks, c.expected) << c.name;
    }
}

TEST_F(PressRoutingTest, ToggleSetByCodeIsQuietWhileAClickFlipsItAndTells) {
    SceneObject& o = Panel("toggle", nullptr, {0, 0, 100, 100});
    auto& toggle = o.Add<Toggle>();
    SceneObject& mark = Panel("mark", &o, {10, 10, 10, 10});
    toggle.Checkmark = &mark;
    std::vector<bool> heard;
    toggle.AddListener([&](bool on) { heard.push_back(on); });
    // The mark is created active while the toggle starts off, so it takes this frame for the two
    // to agree.
    world.Frame(0.016);
    EXPECT_FALSE(mark.ActiveSelf()) << "the checkmark follows the value from creation on";

    // Setting the value from code updates the mark at once, with no frame in between, but does not
    // call the listener.
    toggle.SetIsOn(true);
    EXPECT_TRUE(mark.ActiveSelf());
    toggle.SetIsOn(false);
    EXPECT_TRUE(heard.empty());

    Tap({50, 50});
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(mark.ActiveSelf());
    Tap({50, 50});
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_FALSE(mark.ActiveSelf());

    toggle.Interactable = false;
    // A locked toggle ignores the tap, so the count stays at the two clicks above.
    Tap({50, 50});
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(PressRoutingTest, ScrollbarSetByCodeIsQuietWhileTapsAndDragsMoveItAndTell) {
    // Track 500 wide; the handle takes 100, so its centre travels 400 from x = 150.
    SceneObject& bar = Panel("bar", nullptr, {100, 100, 500, 40});
    auto& scrollbar = bar.Add<Scrollbar>();
    // The size given here does not matter: the scrollbar lays the handle out itself, 100 wide and
    // as high as the bar.
    SceneObject& handle = Panel("handle", &bar, {0, 0, 1, 1});
    scrollbar.Handle = handle.Get<RectTransform>();
    std::vector<float> heard;
    scrollbar.AddListener([&](float v) { heard.push_back(v); });
    auto handleRect = [&] { return uitest::Format(handle.Get<RectTransform>()->WorldRect()); };

    // Values are clamped to 1, which puts the handle's left edge at 100 + 1 * 400 = 500; 0.25
    // below gives 100 + 0.25 * 400 = 200.
    scrollbar.SetValue(1.7f);
    EXPECT_EQ(scrollbar.Value(), 1.0f);
    EXPECT_EQ(handleRect(), "500,100,100,40");
    scrollbar.SetValue(0.25f);
    EXPECT_EQ(handleRect(), "200,100,100,40");
    EXPECT_TRUE(heard.empty());

    // The handle centres on the finger: (400 - 150) / 400 = 0.625, with its left edge at 350.
    Tap({400, 120});  // on the track: the handle jumps under the finger
    EXPECT_EQ(heard, std::vector<float>{0.625f});
    EXPECT_EQ(handleRect(), "350,100,100,40");

    Down(0, {380, 120});  // grabbed 20 left of the handle's centre: no jump
    EXPECT_EQ(heard.size(), 1u);
    // The grab offset is kept, so the centre goes to 480 + 20 = 500 and the value to (500 - 150) /
    // 400 = 0.875. The finger's y of 300 is far off the bar, which does not end the drag.
    Move(0, {480, 300});
    EXPECT_EQ(scrollbar.Value(), 0.875f);
    // Past the end of the track the value stops at 1, and the listener hears the clamped value.
    Move(0, {2000, 120});
    EXPECT_EQ(scrollbar.Value(), 1.0f);
    Up(0);
    EXPECT_EQ(heard, (std::vector<float>{0.625f, 0.875f, 1.0f}));
}

// A bar taller than its track, for a thumb: a press off the track but over the handle's span grabs
// the handle where it is; one beside the handle moves it there.
TEST_F(PressRoutingTest, APressAboveTheHandleOfATallBarGrabsIt) {
    SceneObject& bar = Panel("bar", nullptr, {100, 100, 500, 120});
    auto& scrollbar = bar.Add<Scrollbar>();
    SceneObject& track = Panel("track", &bar, {0, 40, 500, 40});
    SceneObject& handle = Panel("handle", &track, {0, 0, 1, 1});
    scrollbar.Handle = handle.Get<RectTransform>();
    scrollbar.SetValue(0.25f);  // the handle's centre at 250
    // y = 210 is within the bar, 100 to 220, but off the track, 140 to 180. In x the finger is
    // over the handle, which spans 200 to 300.
    Down(0, {260, 210});
    EXPECT_EQ(scrollbar.Value(), 0.25f) << "grabbed 10 right of its centre: no jump";
    // With the offset of 10 kept, the centre comes to 350, and (350 - 150) / 400 = 0.5.
    Move(0, {360, 210});
    EXPECT_EQ(scrollbar.Value(), 0.5f);
    Up(0);
    // The handle now spans 300 to 400, so 550 is beside it and the centre jumps there: (550 - 150)
    // / 400 = 1.
    Tap({550, 110});
    EXPECT_EQ(scrollbar.Value(), 1.0f) << "beside the handle, under the track: the handle comes to the finger";
}

TEST_F(PressRoutingTest, MaskedOutItemsAreNeitherPressedNorPressable) {
    AddButton("behind", nullptr, {0, 0, 400, 400});
    SceneObject& view = Widget("view", nullptr, {100, 100, 100, 100});
    view.Add<RectMask>();
    Button& shown = AddButton("shown", &view, {0, 0, 100, 50});
    // In world coordinates this button covers y 250 to 300, wholly outside the mask's 100 to 200.
    // The tap at (150, 275) therefore goes to "behind", although "scrolledAway" is drawn later.
    Button& scrolledAway = AddButton("scrolledAway", &view, {0, 150, 100, 50});
    Tap({150, 275});
    Tap({150, 125});
    EXPECT_EQ(clicks, (Names{"behind", "shown"}));
    EXPECT_TRUE(UiSystem::IsPressable(shown.Object()));
    EXPECT_FALSE(UiSystem::IsPressable(scrolledAway.Object()));
}

TEST_F(PressRoutingTest, IsPressableNamesWhyNot) {
    Button& ok = AddButton("ok", nullptr, {0, 0, 100, 100});
    SceneObject& label = Widget("label", &ok.Object(), {10, 10, 80, 80});
    label.Add<Text>("Play");
    AddButton("locked", nullptr, {200, 0, 100, 100}).Interactable = false;
    AddButton("hidden", nullptr, {400, 0, 100, 100}).Object().SetActive(false);
    AddButton("covered", nullptr, {600, 0, 100, 100});
    // A plain image with no control on it is enough to cover a button, and the reason names it by
    // its path.
    Panel("cover", nullptr, {600, 0, 100, 100});
    // The centre is the point that is tested, here (1950, 50).
    AddButton("offscreen", nullptr, {1900, 0, 100, 100});
    // The two objects fail for opposite reasons: "loose" has a RectTransform but no canvas above
    // it, "bare" is under the canvas but has no RectTransform.
    SceneObject& loose = world.Create("loose");
    loose.Add<RectTransform>();
    SceneObject& bare = world.Create("bare", canvas);

    struct Case {
        const SceneObject* object;
        bool pressable;
        const char* why;
    };
    const Case cases[] = {
        {&ok.Object(), true, ""},
        {&label, true, ""},  // a press on the label goes to its button
        {world.Find("Canvas/locked"), false, "not interactable"},
        {world.Find("Canvas/hidden"), false, "not active in hierarchy"},
        {world.Find("Canvas/covered"), false, "covered by Canvas/cover"},
        {world.Find("Canvas/offscreen"), false, "centre is clipped or off screen"},
        {&loose, false, "not on an active canvas"},
        {&bare, false, "has no RectTransform"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.object, nullptr);
        // Starts non-empty so that the pressable cases prove the reason is cleared on success and
        // not just left alone.
        std::string why = "stale";
        EXPECT_EQ(UiSystem::IsPressable(*c.object, &why), c.pressable) << c.object->Path();
        EXPECT_EQ(why, c.why) << c.object->Path();
    }
    // Its image ignores presses and no other widget lies under the centre at (805, 5), which is a
    // different answer from being covered.
    Panel("nothing", nullptr, {800, 0, 10, 10}).Get<Image>()->RaycastTarget = false;
    std::string why;
    EXPECT_FALSE(UiSystem::IsPressable(*world.Find("Canvas/nothing"), &why));
    EXPECT_EQ(why, "nothing takes presses at its centre");
}

}  // namespace
}  // namespace hd
