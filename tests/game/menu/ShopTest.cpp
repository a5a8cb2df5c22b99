// The shop: prices and the balance, equipping, zombie-skin toggles, upgrades and their
// achievement, the opening pass, clipped skin lists and when leaving saves.
#include <gtest/gtest.h>

#include "game/menu/MenuTestKit.h"
#include "menu/Shop.h"
#include "platform/render/ScreenShape.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/Image.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiSystem.h"
#include "profile/SaveAndLoad.h"

namespace hd {
namespace {

constexpr Color Green{0, 1, 0, 1};
constexpr Color Black{0, 0, 0, 1};
// Scroll passes this on as the handle's share of the track, which leaves 0.4 of the track as
// travel. A tap for value 0 lands at 0.3 of the width, and one for value 1 at 0.3 + 0.4 = 0.7.
constexpr float SliderHandleShare = 0.6f;
// These three are prefixes that end in a space. A test appends the item's number to get a full
// scene path, so "16" gives "Skin 16".
const std::string Skins = "Canvas/Shop/ShopSkins/Content/Skin ";
const std::string ZombieSkins = "Canvas/Shop/ShopZombieSkins/Content/Zombie Skin ";
const std::string Abilities = "Canvas/Shop/ShopAbilities/Ability ";

// Each test gets a fresh world standing in the main menu. Tests set up the profile first and then
// call Open, so that the shop's opening pass already sees the money and the owned items.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override { t.StartMenu(); }
    SaveAndLoad& P() { return t.Profile(); }
    // Opens the shop and one of its lists ("Skins", "ZombieSkins" or "Abilities"), then forgets the sounds.
    void Open(const std::string& list) {
        t.Press("Canvas/Main/Shop");
        t.Press("Canvas/Shop/ShopButtons/" + list);
        // Opening takes two presses, and any sound from them would spoil the tests that compare
        // the whole log.
        t.audio.ClearLog();
    }
    void Scroll(float v) { TapScrollbarAt(t, "Canvas/Shop/ShopSlider", v, SliderHandleShare); }
    SceneObject& Item(const std::string& path) {
        SceneObject* o = t.world.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Reads the item's own Locked and Unlocked flags, so it also works for items whose list is not
    // on screen. Exactly one of the two must be set; both or neither fails the calling test.
    bool ShownOwned(const std::string& path) {
        SceneObject& item = Item(path);
        bool locked = item.Child("Locked")->ActiveSelf(), unlocked = item.Child("Unlocked")->ActiveSelf();
        EXPECT_NE(locked, unlocked) << path;
        return unlocked;
    }
    // The label's text and whether its colour matches that text.
    std::string Label(const std::string& path) {
        // Label has to be called on an owned item, since the text sits under its Unlocked part.
        // The colour check runs with each read, so every test that asks for a label also checks
        // green for "Active" and black for anything else.
        Text& text = *Item(path).Child("Unlocked/Text")->Get<Text>();
        EXPECT_TRUE(text.Colour == (text.Value() == "Active" ? Green : Black)) << path << ": " << text.Value();
        return text.Value();
    }
    // The ids pile up over the whole test in the order they were reported, and clearing the audio
    // log does not touch them. An achievement reported twice is listed twice.
    std::vector<std::string> Achievements() { return t.Names("achievement", "id"); }
    // A price tag in the balance's gold with its coin whole, or one greyed with its coin dimmed.
    bool LooksAffordable(const std::string& path) {
        // Text and coin are judged separately and must agree, so a tag that greys only one of its
        // parts fails here instead of passing as unaffordable.
        const Text& price = *Item(path).Child("Locked/Price")->Get<Text>();
        const Image& coin = *Item(path).Child("Locked/Coin")->Get<Image>();
        bool gold = price.Colour == Palette::Gold, whole = coin.Colour.a == 1;
        EXPECT_EQ(gold, whole) << path << ": the tag's two parts disagree";
        return gold && whole;
    }

    TestWorld t;
};

// The order matters: the price test casts the kind to an index into its arrays of list names and
// price functions. A new kind needs an entry at the same place in both.
enum class Kind { Skin, ZombieSkin, Ability, Upgrade };

// One item at one balance. The index counts within its kind, and upgrades are numbered straight
// through all abilities, three to each.
struct PriceCase {
    Kind kind;
    int index;
    int price;
    bool affordable;
};

std::string ItemPath(const PriceCase& c) {
    switch (c.kind) {
        case Kind::Skin: return Skins + std::to_string(c.index);
        case Kind::ZombieSkin: return ZombieSkins + std::to_string(c.index);
        case Kind::Ability: return Abilities + std::to_string(c.index);
        // The upgrade keeps its overall number below its ability: upgrade 7 belongs to ability 7 /
        // 3 = 2, so its path ends in "Ability 2/Upgrades/Upgrade 7".
        case Kind::Upgrade: return Abilities + std::to_string(c.index / 3) + "/Upgrades/Upgrade " + std::to_string(c.index);
    }
    // Every enumerator returns above; only a value outside the enum gets here.
    return {};
}

// GoogleTest finds this by its parameter type and uses it to name the case in its output, where it
// would otherwise print raw bytes.
void PrintTo(const PriceCase& c, std::ostream* os) {
    *os << ItemPath(c) << (c.affordable ? " at its price" : " one short");
}

// ShopTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class ShopPriceTest : public ShopTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(ShopPriceTest, ExactlyThePriceBuysAndOneCoinShortChangesNothing) {
    const PriceCase& c = GetParam();
    const char* lists[] = {"Skins", "ZombieSkins", "Abilities", "Abilities"};
    // Indexed by Kind, as the lists above are. Upgrades have a price function of their own but
    // share the "Abilities" list.
    int (*priceOf[])(int) = {&Shop::SkinPrice, &Shop::ZombieSkinPrice, &Shop::AbilityPrice, &Shop::UpgradePrice};
    std::size_t k = static_cast<std::size_t>(c.kind);
    // Checked before the early return below, so the items that are never sold still have their
    // listed price compared.
    EXPECT_EQ(priceOf[k](c.index), c.price);
    // The first skin and Sprint are a new player's; they are never sold.
    if ((c.kind == Kind::Skin || c.kind == Kind::Ability) && c.index == 0) return;
    // Only the active ability has its upgrades showing, so the upgrade's owner must be unlocked
    // and active before the shop opens, or there would be nothing to press.
    if (c.kind == Kind::Upgrade) {
        P().AbilitiesUnlocked[static_cast<std::size_t>(c.index / 3)] = true;
        P().ActiveAbility = c.index / 3;
    }
    // For a price of 250 the two cases start with 250 and 249, the closest balances on either side
    // of the limit.
    int money = c.affordable ? c.price : c.price - 1;
    P().Money = money;
    Open(lists[k]);
    // The last four columns of a skin list lie beyond its right edge until it is scrolled.
    if ((c.kind == Kind::Skin || c.kind == Kind::ZombieSkin) && c.index % 9 >= 5) {
        // The lists have nine columns, so skin 14 stands in column 14 % 9 = 5 and needs the
        // scroll. The log is cleared again because the checks below expect nothing in it but the
        // purchase.
        Scroll(1);
        t.audio.ClearLog();
    }
    const std::string item = ItemPath(c);
    EXPECT_EQ(Item(item).Child("Locked/Price")->Get<Text>()->Value(), std::to_string(c.price)) << "the price tag";
    EXPECT_EQ(LooksAffordable(item), c.affordable) << "the tag says whether the balance meets it";
    // The whole record is kept, not just the money, so that a refused press which altered any
    // saved field would show up.
    PlayerSave before = P().RecordFromProfile();
    t.Press(item);
    if (c.affordable) {
        // The balance was exactly the price, so nothing may remain, both in the profile and in the
        // text on screen.
        EXPECT_EQ(P().Money, 0);
        EXPECT_EQ(Menu(t).MoneyText->Value(), "0");
        EXPECT_TRUE(ShownOwned(item));
        EXPECT_EQ(MenuSoundsPlayed(), std::vector<std::string>{"purchase"});
        EXPECT_EQ(t.Names("purchase", "price"), std::vector<std::string>{std::to_string(c.price)});
    } else {
        EXPECT_TRUE(P().RecordFromProfile() == before);
        EXPECT_FALSE(ShownOwned(item));
        EXPECT_TRUE(AudioDevice::Current().Log().empty()) << "no sound at all";
        EXPECT_EQ(t.Count("purchase") + t.Count("equip"), 0u);
    }
}

// The tags follow the balance as it changes: a purchase that spends it greys what it can no
// longer meet, at once.
TEST_F(ShopTest, PriceTagsFollowTheBalance) {
    // 120 meets 50 and 100 but not 250. Buying skin 1 for 50 leaves 70, which still meets skin 2
    // at 50 but no longer skin 3 at 100.
    P().Money = 120;
    Open("Skins");
    EXPECT_TRUE(LooksAffordable(Skins + "1")) << "50";
    EXPECT_TRUE(LooksAffordable(Skins + "3")) << "100";
    EXPECT_FALSE(LooksAffordable(Skins + "9")) << "250";
    t.Press(Skins + "1");
    ASSERT_EQ(P().Money, 70);
    EXPECT_TRUE(LooksAffordable(Skins + "2")) << "50";
    EXPECT_FALSE(LooksAffordable(Skins + "3")) << "100";
}

// All 56 prices, tier by tier, so that every tier's first and last item is a case of its own.
std::vector<PriceCase> PriceCases() {
    struct Tier {
        Kind kind;
        int first, last, price;
    };
    // The first and last index are both included. The rows cover 18 skins, 18 zombie skins, 5
    // abilities and 15 upgrades without gap or overlap.
    const Tier tiers[] = {
        {Kind::Skin, 0, 2, 50},         {Kind::Skin, 3, 8, 100},      {Kind::Skin, 9, 14, 250},
        {Kind::Skin, 15, 17, 500},      {Kind::ZombieSkin, 0, 2, 50}, {Kind::ZombieSkin, 3, 8, 100},
        {Kind::ZombieSkin, 9, 17, 250}, {Kind::Ability, 0, 1, 300},   {Kind::Ability, 2, 2, 400},
        {Kind::Ability, 3, 3, 200},     {Kind::Ability, 4, 4, 500},   {Kind::Upgrade, 0, 0, 50},
        {Kind::Upgrade, 1, 1, 75},      {Kind::Upgrade, 2, 2, 150},   {Kind::Upgrade, 3, 3, 300},
        {Kind::Upgrade, 4, 4, 225},     {Kind::Upgrade, 5, 5, 250},   {Kind::Upgrade, 6, 6, 200},
        {Kind::Upgrade, 7, 7, 300},     {Kind::Upgrade, 8, 8, 400},   {Kind::Upgrade, 9, 9, 200},
        {Kind::Upgrade, 10, 10, 150},   {Kind::Upgrade, 11, 11, 200}, {Kind::Upgrade, 12, 12, 500},
        {Kind::Upgrade, 13, 13, 375},   {Kind::Upgrade, 14, 14, 400},
    };
    std::vector<PriceCase> cases;
    for (const Tier& tier : tiers) {
        for (int i = tier.first; i <= tier.last; ++i) {
            // Every item is tried at its price and one coin short, which makes 56 * 2 = 112 cases.
            for (bool affordable : {true, false}) cases.push_back({tier.kind, i, tier.price, affordable});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Items, ShopPriceTest, ::testing::ValuesIn(PriceCases()));

TEST_F(ShopTest, SkinSixteenWithSixHundredTwentyLeavesOneHundredTwentyAndIsWornAtOnce) {
    P().Money = 620;
    Open("Skins");
    // Skin 16 is in column 16 % 9 = 7, beyond the right edge until the list is scrolled.
    Scroll(1);
    t.Press(Skins + "16");
    EXPECT_EQ(P().Money, 120);
    EXPECT_EQ(Menu(t).MoneyText->Value(), "120");
    EXPECT_EQ(P().ActiveSkin, 16);
    EXPECT_EQ(Label(Skins + "16"), "Active");
    Scroll(0);
    EXPECT_EQ(Label(Skins + "0"), "Unlocked");
    EXPECT_EQ(Achievements(), std::vector<std::string>{"achievement_apocalyptic_fashion"});

    // Pressing the worn skin again: a click and the achievement once more, nothing else.
    Scroll(1);
    t.audio.ClearLog();
    t.Press(Skins + "16");
    EXPECT_EQ(P().Money, 120);
    EXPECT_EQ(Clicks(), 1u);
    EXPECT_EQ(MenuSoundsPlayed().size(), 1u);
    // One report came from the purchase and one from this press, since the list of achievements
    // was not cleared in between.
    EXPECT_EQ(Achievements().size(), 2u);
}

// Skin 6 starts beyond the viewport's right edge but inside the screen.
TEST_F(ShopTest, AnItemScrolledOutOfViewCannotBePressed) {
    P().Money = 1000;
    Open("Skins");
    // Taken before any scrolling, so the tap below goes to where the skin really stands while it
    // is clipped.
    Vec2 centre = Item(Skins + "6").Get<RectTransform>()->WorldRect().Center();
    // The point must lie on the screen. Otherwise the tap would miss for being off screen, and
    // would prove nothing about clipping by the list's viewport.
    ASSERT_LT(centre.x, 1920);
    EXPECT_FALSE(UiSystem::IsPressable(Item(Skins + "6")));
    // A raw finger tap at the point, as a player could make it, whether or not the item there is
    // pressable.
    TapAt(t, centre);
    EXPECT_EQ(P().Money, 1000);
    EXPECT_FALSE(ShownOwned(Skins + "6"));

    Scroll(1);
    // -900 is the full travel: the content moves left, so its shift is negative. Now skin 0 is the
    // clipped one and skin 6, at 100, can be bought.
    EXPECT_FLOAT_EQ(Menu(t).ScrollPlayerSkins->AnchoredPosition().x, -900);
    EXPECT_FALSE(UiSystem::IsPressable(Item(Skins + "0")));
    t.Press(Skins + "6");
    EXPECT_EQ(P().Money, 900);
}

struct DragCase {
    const char* list;
    std::string start;  // the item the finger lands on, or "" for the gap left of Skin 1
    float dx;           // how far the finger travels, in screen units
    float scrolled;     // the content's shift after the drag
    bool bought;        // the item under the finger was pressed
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.list << " " << (c.start.empty() ? "gap" : c.start) << " by " << c.dx;
}

class ShopDragTest : public ShopTest, public ::testing::WithParamInterface<DragCase> {};

// A finger dragged across a list scrolls it, as on a phone; one that barely moves is a press.
TEST_P(ShopDragTest, DraggingTheListScrollsItAndPressesNothing) {
    const DragCase& c = GetParam();
    P().Money = 1000;
    Open(c.list);
    MainMenu& menu = Menu(t);
    const Ref<RectTransform>& content =
        std::string(c.list) == "Skins" ? menu.ScrollPlayerSkins : menu.ScrollZombieSkins;
    // The gap case starts 125 units left of Skin 1's centre, between two cards, to show that a
    // drag need not begin on an item.
    Vec2 at = c.start.empty() ? Item(Skins + "1").Get<RectTransform>()->WorldRect().Center() - Vec2{125, 0}
                              : Item(c.start).Get<RectTransform>()->WorldRect().Center();
    Input& input = t.world.GetInput();
    input.FingerDown(3, at);
    t.Frames(1);
    constexpr int Steps = 10;
    for (int i = 1; i <= Steps; ++i) {
        // Each position is worked out from the starting point, not from the last step, so the
        // finger ends exactly dx away. For -300 it passes -30, -60 and so on, with a frame drawn
        // after each move.
        input.FingerMove(3, at + Vec2{c.dx * static_cast<float>(i) / Steps, 0});
        t.Frames(1);
    }
    input.FingerUp(3);
    t.Frames(1);
    EXPECT_NEAR(content->AnchoredPosition().x, c.scrolled, 1e-3f);
    // Both lists share this one slider, which runs from 0 to 1 as the content goes from 0 to its
    // full travel on the left. A shift of -300 out of 900 puts it at a third.
    EXPECT_NEAR(menu.PlayerSkinsSlider->Value(), -c.scrolled / MainMenu::SkinListTravel, 1e-5f)
        << "the scrollbar follows";
    EXPECT_EQ(t.Count("purchase"), c.bought ? 1u : 0u);
    // The one case that buys starts on skin 3 in the player's list, hence the fixed SkinPrice(3):
    // 1000 - 100 = 900.
    EXPECT_EQ(P().Money, c.bought ? 1000 - Shop::SkinPrice(3) : 1000);
}

// In order: a drag within range, one past the end that stops at -900, the zombie list, a start in
// the gap, a drag to the right that cannot go below 0, and one that stays a unit short of the
// threshold and so counts as a press.
INSTANTIATE_TEST_SUITE_P(Drags, ShopDragTest,
                         ::testing::Values(DragCase{"Skins", Skins + "3", -300, -300, false},
                                           DragCase{"Skins", Skins + "3", -2000, -900, false},
                                           DragCase{"ZombieSkins", ZombieSkins + "3", -450, -450, false},
                                           DragCase{"Skins", "", -200, -200, false},
                                           DragCase{"Skins", Skins + "3", 300, 0, false},
                                           DragCase{"Skins", Skins + "3", -DragScroll::DragThreshold + 1, 0, true}));

TEST_F(ShopTest, TheOneScrollbarMovesTheListThatShowsAndOpeningAListResetsIt) {
    MainMenu& menu = Menu(t);
    Open("ZombieSkins");
    Scroll(1);
    EXPECT_FLOAT_EQ(menu.ScrollZombieSkins->AnchoredPosition().x, -900);
    // The hidden list must stay put while the shared scrollbar moves the other one.
    EXPECT_EQ(menu.ScrollPlayerSkins->AnchoredPosition().x, 0);
    t.Press("Canvas/Shop/Back");
    // Reopening the same list has to bring both the slider and the content back to the start;
    // resetting only one would leave them out of step.
    t.Press("Canvas/Shop/ShopButtons/ZombieSkins");
    EXPECT_EQ(menu.PlayerSkinsSlider->Value(), 0);
    EXPECT_EQ(menu.ScrollZombieSkins->AnchoredPosition().x, 0);
}

TEST_F(ShopTest, ShieldUpgradesBoughtThirteenTwelveFourteenReportFullPowerAtTheThird) {
    P().AbilitiesUnlocked[4] = true;
    P().ActiveAbility = 4;
    // The sum of the three prices in the order they are bought. The balance goes from 1275 to 900,
    // then 400, then 0.
    P().Money = 375 + 500 + 400;
    Open("Abilities");
    const std::string upgrades = Abilities + "4/Upgrades/Upgrade ";
    // Ability 4 owns slots 12 to 14. Two of the three are bought here, and neither purchase may
    // report the achievement yet.
    for (const char* slot : {"13", "12"}) {
        t.Press(upgrades + slot);
        EXPECT_TRUE(ShownOwned(upgrades + slot));
        EXPECT_TRUE(Achievements().empty()) << "after " << slot;
    }
    t.Press(upgrades + "14");
    EXPECT_EQ(Achievements(), std::vector<std::string>{"achievement_full_power"});
    EXPECT_EQ(P().Money, 0);

    // An owned upgrade does nothing at all.
    P().Money = 1000;
    t.audio.ClearLog();
    t.Press(upgrades + "13");
    EXPECT_EQ(P().Money, 1000);
    EXPECT_TRUE(AudioDevice::Current().Log().empty());
    EXPECT_EQ(Achievements().size(), 1u);
}

TEST_F(ShopTest, ABoughtZombieSkinIsOnAndEachLaterPressSwitchesItFree) {
    P().Money = 50;
    Open("ZombieSkins");
    const std::string item = ZombieSkins + "0";
    t.Press(item);
    EXPECT_EQ(P().Money, 0);
    EXPECT_TRUE(P().ActiveZombieSkins[0]);
    EXPECT_EQ(Label(item), "Active");
    t.audio.ClearLog();
    t.Press(item);
    // Counts over all zombie skins, so switching this one off must not switch another on in its
    // place.
    EXPECT_EQ(std::count(P().ActiveZombieSkins.begin(), P().ActiveZombieSkins.end(), true), 0) << "none at all is allowed";
    EXPECT_EQ(Label(item), "Unlocked");
    EXPECT_EQ(Clicks(), 1u);
    t.Press(item);
    EXPECT_TRUE(P().ActiveZombieSkins[0]);
    EXPECT_EQ(Label(item), "Active");
    EXPECT_EQ(P().Money, 0);
    // Three presses, one purchase: the later two were toggles, made with a balance of 0.
    EXPECT_EQ(t.Count("purchase"), 1u);
}

// The flag picks which half of the profile the test works on: the skin fields when true, the
// ability fields when false.
struct StartingItem {
    const char* list;
    std::string item;
    bool skin;
};

void PrintTo(const StartingItem& c, std::ostream* os) { *os << c.item; }

class StartingItemTest : public ShopTest, public ::testing::WithParamInterface<StartingItem> {};

TEST_P(StartingItemTest, ItemZeroIsOwnedWhateverItsFlagSays) {
    // Item 0's unlocked flag is cleared, and item 3 is made owned and active instead. Pressing
    // item 0 then has to change the active item although its flag says it is locked.
    const StartingItem& c = GetParam();
    (c.skin ? P().SkinsUnlocked : P().AbilitiesUnlocked) = std::vector<bool>(c.skin ? 18 : 5, false);
    (c.skin ? P().SkinsUnlocked : P().AbilitiesUnlocked)[3] = true;
    (c.skin ? P().ActiveSkin : P().ActiveAbility) = 3;
    // Enough to pay for either item at its listed price, 50 or 300, so an unchanged balance shows
    // that nothing was sold.
    P().Money = 1000;
    Open(c.list);
    t.Press(c.item);
    EXPECT_EQ(P().Money, 1000) << "never charged";
    EXPECT_EQ(c.skin ? P().ActiveSkin : P().ActiveAbility, 0);
    EXPECT_EQ(Clicks(), 1u);
    EXPECT_EQ(MenuSoundsPlayed().size(), 1u) << "a click, not the purchase sound";
    EXPECT_EQ(Label(c.item), "Active");
}

INSTANTIATE_TEST_SUITE_P(Kinds, StartingItemTest,
                         ::testing::Values(StartingItem{"Skins", Skins + "0", true},
                                           StartingItem{"Abilities", Abilities + "0", false}));

// The profile is filled in before the shop is opened, and no list is opened afterwards, so what is
// checked is the work of the opening alone.
TEST_F(ShopTest, OpeningPassShowsWhatTheProfileOwnsAndWears) {
    P().SkinsUnlocked[2] = P().SkinsUnlocked[5] = true;
    P().ActiveSkin = 5;
    P().ZombieSkinsUnlocked[1] = P().ZombieSkinsUnlocked[4] = true;
    P().ActiveZombieSkins[1] = true;
    P().AbilitiesUnlocked[3] = true;
    P().ActiveAbility = 3;
    P().AbilityUpgrades[9] = P().AbilityUpgrades[10] = true;
    t.Press("Canvas/Main/Shop");

    struct Expect {
        std::string item;
        bool owned;
        const char* label;  // null: locked, no label to read
    };
    // The cases mix locked, owned and worn items of three kinds. Item 0 of the skins and abilities
    // is owned without being set above, while zombie skin 0 is locked like any other.
    for (const Expect& e : {Expect{Skins + "0", true, "Unlocked"}, Expect{Skins + "1", false, nullptr},
                            Expect{Skins + "2", true, "Unlocked"}, Expect{Skins + "5", true, "Active"},
                            Expect{ZombieSkins + "0", false, nullptr}, Expect{ZombieSkins + "1", true, "Active"},
                            Expect{ZombieSkins + "4", true, "Unlocked"}, Expect{Abilities + "0", true, "Unlocked"},
                            Expect{Abilities + "1", false, nullptr}, Expect{Abilities + "3", true, "Active"}}) {
        EXPECT_EQ(ShownOwned(e.item), e.owned) << e.item;
        if (e.label) {
            EXPECT_EQ(Label(e.item), e.label) << e.item;
        }
    }
    // Ability 0 is owned as well, but only the active ability shows its upgrades.
    for (int a = 0; a < 5; ++a) {
        EXPECT_EQ(Item(Abilities + std::to_string(a)).Child("Upgrades")->ActiveSelf(), a == 3) << "ability " << a;
    }
    // Ability 3 has slots 9 to 11, since 3 * 3 = 9. The first two were set as owned and the third
    // was not.
    const std::string upgrades = Abilities + "3/Upgrades/Upgrade ";
    EXPECT_TRUE(ShownOwned(upgrades + "9"));
    EXPECT_TRUE(ShownOwned(upgrades + "10"));
    EXPECT_FALSE(ShownOwned(upgrades + "11"));
}

// The save counts are running totals, so 1 and 1 means that the first Back saved and the second
// did not save again.
struct LeaveCase {
    bool press;  // Skin 3, which costs 100
    int money;
    std::size_t savesAfterFirstBack, savesAfterSecondBack;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << (c.press ? "press with " : "no press, ") << c.money; }

class ShopLeaveTest : public ShopTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ShopLeaveTest, SavesOnlyAfterAChangeAndOnlyOnce) {
    P().Money = GetParam().money;
    Open("Skins");
    if (GetParam().press) t.Press(Skins + "3");
    // The first Back closes the list and returns to the shop's buttons; the second leaves the shop
    // for the main menu.
    t.Press("Canvas/Shop/Back");
    EXPECT_EQ(t.Count("save"), GetParam().savesAfterFirstBack);
    EXPECT_TRUE(t.world.Find("Canvas/Shop/ShopButtons")->ActiveSelf());
    t.Press("Canvas/Shop/Back");
    EXPECT_EQ(t.Count("save"), GetParam().savesAfterSecondBack);
    EXPECT_TRUE(t.world.Find("Canvas/Main")->ActiveSelf());
    EXPECT_FALSE(t.world.Find("Canvas/Shop")->ActiveSelf());
}

// Nothing pressed, a press that fails at 99 for a price of 100, and a press that buys. Only the
// last changes the profile, so only it may save.
INSTANTIATE_TEST_SUITE_P(Changes, ShopLeaveTest,
                         ::testing::Values(LeaveCase{false, 100, 0, 0}, LeaveCase{true, 99, 0, 0}, LeaveCase{true, 100, 1, 1}));

// At every shape the abilities' grid stands in the middle of the screen, and the skins' scrollbar
// right under its cards.
class ShopLayoutTest : public ::testing::TestWithParam<Vec2> {
protected:
    void SetUp() override {
        // The shape has to be current before the canvases are fitted to it, and both come before
        // the menu starts. This is why the fixture has its own SetUp instead of using ShopTest's.
        ScreenShape::SetCurrent(ScreenShape::ForOutput(GetParam().x, GetParam().y));
        Canvas::FitAll();
        t.StartMenu();
        t.Press("Canvas/Main/Shop");
    }
    // The current shape is shared by the whole test program, so it is put back for later tests,
    // some of which rely on a width of 1920.
    void TearDown() override { ScreenShape::SetCurrent(ScreenShape::ForOutput(1920, 1080)); }
    Rect RectOf(const std::string& path) { return t.world.Find(path)->Get<RectTransform>()->WorldRect(); }

    TestWorld t;
};

TEST_P(ShopLayoutTest, TheAbilitiesAreCentredAndTheSkinsScrollbarSitsUnderItsCards) {
    float middle = ScreenShape::Current().Size.x / 2;
    t.Press("Canvas/Shop/ShopButtons/Abilities");
    // The grid runs from the left edge of ability 0 to the right edge of ability 4, and the mean
    // of those two edges is its middle.
    float left = RectOf(Abilities + "0").x, right = RectOf(Abilities + "4").x + RectOf(Abilities + "4").w;
    EXPECT_NEAR((left + right) / 2, middle, 10) << "the abilities";
    Rect upgrades = RectOf(Abilities + "0/Upgrades");
    EXPECT_NEAR(upgrades.Center().x, middle, 10) << "their upgrades";
    // One Back returns to the list buttons, from which the skins can be opened.
    t.Press("Canvas/Shop/Back");
    t.Press("Canvas/Shop/ShopButtons/Skins");
    Rect cards = RectOf("Canvas/Shop/ShopSkins"), bar = RectOf("Canvas/Shop/ShopSlider/Track");
    // World y grows upwards, so cards.y is the cards' lower edge and bar.y + bar.h is the top of
    // the track. A positive gap means the bar lies wholly below the cards.
    float gap = cards.y - (bar.y + bar.h);
    EXPECT_GT(gap, 0) << "under the cards";
    EXPECT_LT(gap, 150) << "and close to them";
    EXPECT_NEAR(bar.Center().x, cards.Center().x, 1);
}

// The shapes range from 4:3, with 2048 / 1536 = 1.33, to 21:9, with 2520 / 1080 = 2.33.
INSTANTIATE_TEST_SUITE_P(Shapes, ShopLayoutTest,
                         ::testing::Values(Vec2{2048, 1536}, Vec2{1920, 1080}, Vec2{2532, 1170}, Vec2{2520, 1080}));

}  // namespace
}  // namespace hd
