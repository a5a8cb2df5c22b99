// The menu scene: signing-in state, main panel, options and the shop with its item widgets.
#include <cstdio>
#include <string>

#include "content/ContentLibrary.h"
#include "menu/MainMenu.h"
#include "menu/MusicStarter.h"
#include "menu/Shop.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/render/ScreenShape.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiBuild.h"
#include "profile/SaveAndLoad.h"
#include "profile/SavingText.h"
#include "profile/SignInDots.h"
#include "run/AbilityKinds.h"

namespace hd {
namespace {

// Builds the menu scene in one pass: a dimmed field backdrop made of world sprites, then one
// canvas holding the signing-in picture, main panel, options, shop, balance and saving text. Small
// helpers make the repeated widgets, and the Build functions store a Ref to each part that must
// change later in MainMenu or Shop, which work through those Refs. Presses travel back through the
// closures made by Call and CallWith. The MainMenu has to exist before the panels, and the Shop
// before its lists, since the builders fill their fields. Main, options, shop and balance end up
// inactive, so the signing-in widgets show first.
constexpr Color Black{0, 0, 0, 1};
// A toggle's whole row takes its presses.
constexpr float OptionRowHeight = LeastTouchHeight;
// The skin lists' viewport, from the screen's middle.
constexpr float SkinListY = 10, SkinListHeight = 600;

// Two digits by format: a literal prefixed to a string trips GCC 12's -Wrestrict at -O3.
std::string Pad(int i) {
    // The width is a minimum, so 7 gives "07" and 12 gives "12", while 100 would keep its three
    // digits. Sixteen characters hold any 32-bit int with its sign and terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", i);
    return digits;
}

// Binds a menu operation to a widget without a dangling pointer.
template <class C>
std::function<void()> Call(C& controller, void (C::*op)()) {
    // The closure copies the Ref, not the reference, and tests it at each press. A widget that
    // outlives its controller then does nothing when pressed.
    Ref<C> ref(controller);
    return [ref, op] {
        if (ref) (ref.Get()->*op)();
    };
}

// Like Call, for operations that take a number. The index is copied into the closure, so widgets
// made in a loop each keep their own value after the loop variable has moved on.
template <class C>
std::function<void()> CallWith(C& controller, void (C::*op)(int), int index) {
    Ref<C> ref(controller);
    return [ref, op, index] {
        if (ref) (ref.Get()->*op)(index);
    };
}

// These are sprites in the world, not widgets, so the scene's camera draws them and their
// positions are in world units around its centre.
void BuildBackdrop(World& world) {
    SceneObject& ground = world.Create("Menu Ground");
    SpriteRenderer& r = ground.Add<SpriteRenderer>();
    r.SetSprite(SpriteNamed("ground_tile"));
    // Two drawn segments each way make 28.8 by 28.8 units, while the menu camera sees 8 units of
    // height, so the ground reaches well past the view on wide screens too.
    r.TiledSize = {ContentLibrary::SegmentDrawWidth * 2, ContentLibrary::SegmentDrawHeight * 2};
    r.Order = DrawOrder::Ground;
    r.Tint = {0.62f, 0.68f, 0.6f, 1};
    // In the margins that the panels, the balance and the skin lists leave free.
    const char* props[][2] = {{"obstacle_tree", "-6.2,2.4"}, {"obstacle_rock", "5.8,-2.6"}, {"obstacle_pine", "6.1,0.9"},
                              {"zombie_03_walk_2", "-5.2,-2.5"}, {"zombie_11_walk_4", "5.7,-1.0"}};
    for (auto& [sprite, at] : props) {
        SceneObject& prop = world.Create(sprite);
        // Each place is written as "x,y": "-6.2,2.4" is cut at the comma into -6.2 and 2.4. An
        // entry without a comma would not fail, because npos + 1 wraps to 0 and both coordinates
        // would then read the first number. Text that is no number makes stof throw.
        std::string pos = at;
        auto comma = pos.find(',');
        prop.Trans().SetPosition({std::stof(pos.substr(0, comma)), std::stof(pos.substr(comma + 1)), 0});
        // The sprite name's prefix picks the turn: "zombie_03_walk_2" gets 200 and "obstacle_tree"
        // gets 20. A new prop whose name starts with "zombie" is turned like the walkers.
        prop.Trans().SetRotation(std::string(sprite).starts_with("zombie") ? 200.0f : 20.0f);
        SpriteRenderer& s = prop.Add<SpriteRenderer>();
        s.SetSprite(SpriteNamed(sprite));
        s.Order = DrawOrder::Obstacle;
        s.Tint = {0.7f, 0.75f, 0.7f, 1};
    }
}

// `y` is the row's offset from the panel's top edge, negative downwards. The off picture stays in
// place and the checkmark lies over it at the same size, so showing or hiding the checkmark alone
// changes how the box looks.
Toggle& AddToggle(World& world, SceneObject& panel, const char* name, const char* label, float y,
                  std::function<void()> changed) {
    SceneObject& row = Widget(world, panel, name, {0.5f, 1}, {0, y}, {700, OptionRowHeight});
    SceneObject& box = Widget(world, row, "Box", {0, 0.5f}, {50, 0}, {80, 80});
    AddImage(box, "toggle_off");
    SceneObject& check = Widget(world, box, "Checkmark", {0.5f, 0.5f}, {0, 0}, {80, 80});
    AddImage(check, "toggle_on").RaycastTarget = false;
    SceneObject& caption = Widget(world, row, "Label", {0, 0.5f}, {120, 0}, {560, 90}, {0, 0.5f});
    AddText(caption, label, 48, Palette::Cream, TextAlign::Left);
    // An invisible plate makes the whole row the toggle's target.
    AddImage(row, "panel", true, {1, 1, 1, 0});
    Toggle& toggle = row.Add<Toggle>();
    toggle.Checkmark = Ref<SceneObject>(check);
    // The new state is dropped here because the menu's operations take no argument. The menu can
    // read it from the toggle through the Ref that BuildOptions stores.
    toggle.AddListener([changed](bool) { changed(); });
    return toggle;
}

// The bar is a thumb's height and takes its presses; the track it draws, which holds the handle,
// is `trackHeight` tall in its middle.
Scrollbar& AddScrollbar(World& world, SceneObject& parent, const char* name, Vec2 anchor, Vec2 pos, float width,
                        float trackHeight, float handleShare) {
    // The handle is a child of the track, not of the bar, so it is placed along the thin drawn
    // strip while the taller bar around it takes the touches.
    SceneObject& bar = Widget(world, parent, name, anchor, pos, {width, LeastTouchHeight});
    // Fully transparent, but still the target for presses. The track and handle switch theirs off
    // so that a touch on either counts as one on the bar.
    AddImage(bar, "", false, {1, 1, 1, 0});
    SceneObject& track = Widget(world, bar, "Track", {0.5f, 0.5f}, {0, 0}, {width, trackHeight});
    AddImage(track, "scrollbar_track", true).RaycastTarget = false;
    SceneObject& handle = Widget(world, track, "Handle", {0, 0.5f}, {0, 0}, {80, trackHeight});
    AddImage(handle, "scrollbar_handle", true).RaycastTarget = false;
    Scrollbar& scrollbar = bar.Add<Scrollbar>();
    scrollbar.Handle = Ref<RectTransform>(handle.Get<RectTransform>());
    scrollbar.HandleSize = handleShare;
    return scrollbar;
}

// Most of the panel hangs from the middle of the screen or its top edge. The buttons work on the
// menu through Call, so the menu must already be made.
void BuildMain(World& world, SceneObject& canvas, MainMenu& menu) {
    SceneObject& main = FullWidget(world, canvas, "Main");
    menu.MainObject = Ref<SceneObject>(main);
    SceneObject& title = Widget(world, main, "Title", {0.5f, 1}, {0, -170}, {1400, 200});
    AddText(title, "<b>HARROWDUSK</b>", 150, Palette::Cream);
    SceneObject& tagline = Widget(world, main, "Tagline", {0.5f, 1}, {0, -290}, {1400, 70});
    AddText(tagline, "Run. Collect. Survive the dusk.", 44, {0.85f, 0.92f, 0.8f, 1});
    AddButton(world, main, "Play", "Play", {0.5f, 0.5f}, {0, 40}, {560, 150}, Call(menu, &MainMenu::Play));
    AddButton(world, main, "Shop", "Shop", {0.5f, 0.5f}, {-300, -130}, {420, 120}, Call(menu, &MainMenu::Shop));
    AddButton(world, main, "Options", "Options", {0.5f, 0.5f}, {300, -130}, {420, 120}, Call(menu, &MainMenu::ShowOptions));
    AddButton(world, main, "Achievements", "Achievements", {0.5f, 0.5f}, {-300, -280}, {420, 120},
              Call(menu, &MainMenu::ShowAchievements));
    AddButton(world, main, "Leaderboards", "Leaderboard", {0.5f, 0.5f}, {300, -280}, {420, 120},
              Call(menu, &MainMenu::ShowLeaderboards));
    // Anchored to the bottom left corner, unlike the buttons around the middle, so it moves out
    // with the corner on a wider screen.
    AddButton(world, main, "Quit", "Quit", {0, 0}, {200, 100}, {280, 120}, Call(menu, &MainMenu::Quit));
    // Hidden only after its children are built and its Ref is stored; the menu brings it up
    // through MainObject.
    main.SetActive(false);
}

// Unlike the main panel this is a plate of fixed size, 900 by 860, in the middle of the screen.
// Its rows are placed down from its top edge and the Back button up from its bottom.
void BuildOptions(World& world, SceneObject& canvas, MainMenu& menu) {
    SceneObject& options = Widget(world, canvas, "Options", {0.5f, 0.5f}, {0, 0}, {900, 860});
    AddImage(options, "panel", true);
    menu.OptionsObject = Ref<SceneObject>(options);
    SceneObject& heading = Widget(world, options, "Heading", {0.5f, 1}, {0, -70}, {800, 90});
    AddText(heading, "<b>Options</b>", 64, Palette::Cream);
    // Rows a thumb's height apart, so that no two rows' targets overlap.
    constexpr float FirstRow = -185;
    menu.UseJoystickT = Ref<Toggle>(AddToggle(world, options, "UseJoystick", "Steer with the joystick", FirstRow,
                                              Call(menu, &MainMenu::UsingJoystickButton)));
    menu.PlaySoundT = Ref<Toggle>(AddToggle(world, options, "PlaySound", "Sound effects", FirstRow - OptionRowHeight,
                                            Call(menu, &MainMenu::PlaySound)));
    // The third row's centre lies at FirstRow minus two row heights, but the joystick label below
    // has a fixed place, centred at -520 and 70 tall, so its top is at -485. Rows taller than 120
    // would run into it: -185 - 2.5 * 120 = -485.
    menu.PlayMusicT = Ref<Toggle>(AddToggle(world, options, "PlayMusic", "Music", FirstRow - 2 * OptionRowHeight,
                                            Call(menu, &MainMenu::PlayMusic)));
    SceneObject& sizeLabel =
        Widget(world, options, "Joystick Size Label", {0.5f, 1}, {-130, -520}, {440, 70}, {0.5f, 0.5f});
    AddText(sizeLabel, "Joystick size", 44, Palette::Cream, TextAlign::Left);
    SceneObject& sizeValue = Widget(world, options, "Joystick Size Value", {0.5f, 1}, {250, -520}, {200, 70});
    menu.JoystickSizeText = Ref<Text>(AddText(sizeValue, "150%", 48, Palette::Gold));
    Scrollbar& size = AddScrollbar(world, options, "JoystickSize", {0.5f, 1}, {0, -610}, 700, 50, 0.15f);
    // The bar's value is not passed on. ChangeJoystickSize takes no argument, and the menu reaches
    // the bar through the Ref stored on the next line.
    size.AddListener([call = Call(menu, &MainMenu::ChangeJoystickSize)](float) { call(); });
    menu.JoystickSizeSlider = Ref<Scrollbar>(size);
    AddButton(world, options, "Back", "Back", {0.5f, 0}, {0, 100}, {360, 120}, Call(menu, &MainMenu::OptionsBack));
    options.SetActive(false);
}

// The price tag and the owned plate that the shop switches between.
void AddOwnershipParts(World& world, SceneObject& item, int price, bool owned, float width) {
    // The two plates share one place and size, so only one may be active at a time. No Ref to them
    // is kept here: whoever switches them has to go through the item's children, so their names
    // and order matter beyond this function.
    SceneObject& locked = Widget(world, item, "Locked", {0.5f, 0}, {0, 45}, {width - 30, 60});
    AddImage(locked, "panel", true, {0.1f, 0.1f, 0.12f, 0.8f}).RaycastTarget = false;
    SceneObject& lock = Widget(world, locked, "Lock", {0, 0.5f}, {30, 0}, {44, 44});
    AddImage(lock, "lock_icon").RaycastTarget = false;
    SceneObject& coin = Widget(world, locked, "Coin", {1, 0.5f}, {-28, 0}, {40, 40});
    AddImage(coin, "coin_icon").RaycastTarget = false;
    // On a skin card 230 wide the plate is 200 and the price box 100, which leaves 50 at each end
    // for the lock and the coin.
    SceneObject& tag = Widget(world, locked, "Price", {0.5f, 0.5f}, {0, 0}, {width - 130, 56});
    AddText(tag, std::to_string(price), 40, Palette::Gold);
    SceneObject& unlocked = Widget(world, item, "Unlocked", {0.5f, 0}, {0, 45}, {width - 30, 60});
    // A mid tone: both the black "Unlocked" and the green "Active" stand out from it.
    AddImage(unlocked, "", false, {0.45f, 0.42f, 0.38f, 1}).RaycastTarget = false;
    SceneObject& label = FullWidget(world, unlocked, "Text");
    AddText(label, "Unlocked", 38, Black);
    // Only the starting state. It has to agree with what BuildMenuScene unlocks for a new player.
    locked.SetActive(!owned);
    unlocked.SetActive(owned);
}

// `portrait` is the picture's side; items with a caption keep it short so the caption stays clear.
SceneObject& AddItem(World& world, SceneObject& parent, std::string name, Vec2 pos, Vec2 size, float portrait,
                     std::string_view picture, int price, bool owned, std::function<void()> onPress) {
    // Anchor and pivot are both the top left corner, so `pos` is where the card's own corner goes,
    // with y negative downwards. The frame is the button's target, and the picture and plates on
    // it refuse presses, so a touch on them counts for the whole card.
    SceneObject& item = Widget(world, parent, std::move(name), {0, 1}, pos, size, {0, 1});
    Image& frame = AddImage(item, "item_frame", true);
    Button& button = item.Add<Button>();
    button.Target = Ref<Image>(frame);
    button.AddListener(std::move(onPress));
    // The picture starts 15 below the card's top. With a side of 160 its centre is at -95 and its
    // lower edge at -175, clear of the ownership plate, whose top is 75 above the card's bottom.
    SceneObject& picturePart = Widget(world, item, "Portrait", {0.5f, 1}, {0, -15 - portrait / 2}, {portrait, portrait});
    Image& image = AddImage(picturePart, picture);
    // Pictures that are not square are fitted into the square box without being stretched.
    image.PreserveAspect = true;
    image.RaycastTarget = false;
    AddOwnershipParts(world, item, price, owned, size.x);
    return item;
}

// A horizontally scrolled list of skins in two rows, clipped to its viewport.
SceneObject& BuildSkinList(World& world, SceneObject& shop, const char* name, const char* itemName, const char* sprite,
                           int count, int (*price)(int), std::function<std::function<void()>(int)> press,
                           std::vector<Ref<Transform>>& widgets, bool firstOwned) {
    // The viewport stays still and clips; the content inside it is what scrolls. The function
    // returns the content, and callers get the viewport as its parent.
    SceneObject& viewport = Widget(world, shop, name, {0.5f, 0.5f}, {0, SkinListY}, {1360, SkinListHeight});
    viewport.Add<RectMask>();
    // Unseen, so that a finger landing between two items drags the list too.
    AddImage(viewport, "", false, {1, 1, 1, 0});
    viewport.Add<DragScroll>().Travel = MainMenu::SkinListTravel;
    // The width is written out, not derived from `count`: nine columns 250 apart put the last card
    // at 2010 to 2240, with 20 to spare. That overhangs the 1360 viewport by 900, so a change in
    // the columns also concerns the drag's Travel, which comes from MainMenu.
    SceneObject& content = Widget(world, viewport, "Content", {0, 1}, {0, 0}, {2260, 600}, {0, 1});
    // `press` is a factory, called once for each index to make that card's own listener.
    for (int i = 0; i < count; ++i) {
        // Nine to a row: item 12 is column 3 of the second row, at 760, -305, and ends at -585,
        // inside the 600 viewport. Two rows hold 18 items; item 18 would start a third at -600,
        // out of sight.
        Vec2 pos{10 + static_cast<float>(i % 9) * 250, -10 - static_cast<float>(i / 9) * 295};
        // Gives names such as "player_03_stand" and "zombie_03_walk_0". The prefix is wrapped in a
        // string so that == compares the text and not two pointers.
        std::string picture = std::string(sprite) + Pad(i) + (std::string(sprite) == "player_" ? "_stand" : "_walk_0");
        SceneObject& item = AddItem(world, content, std::string(itemName) + " " + std::to_string(i), pos, {230, 280}, 160,
                                    picture, price(i), firstOwned && i == 0, press(i));
        // Added in index order, so entry i of the list is the card of skin i.
        widgets.emplace_back(item.Trans());
    }
    viewport.SetActive(false);
    return content;
}

// Short names indexed by upgrade slot, three in a row for each ability in the order of
// AbilityKind. The slot is not checked, so it must lie below UpgradeSlot::Count.
const char* UpgradeBlurb(int slot) {
    static const char* blurbs[UpgradeSlot::Count] = {
        "Faster sprint",       "Lasts longer",         "Closer escapes", "Touch drains charge", "Lasts longer",
        "Pushed out of walls", "Zombies become coins", "Lasts longer",   "Full freeze",         "Coins worth +1",
        "Lasts longer",        "Endless reach",        "Bigger bubble",  "Lasts longer",        "Hits chain"};
    return blurbs[slot];
}

// What each upgrade does, one line under its name.
const char* UpgradeLine(int slot) {
    // Must keep the same order as the table in UpgradeBlurb, as one slot number reads both: slot 4
    // is "Lasts longer" there and "Charge drains 30% slower" here.
    static const char* lines[UpgradeSlot::Count] = {
        "Sprints faster still",     "Charge drains 30% slower", "Zombies must come closer",
        "A touch costs charge only", "Charge drains 30% slower", "Never stuck inside a wall",
        "No zombies, some coins",   "Charge drains 30% slower", "Zombies stop dead",
        "Pulled coins worth 1 more", "Charge drains 30% slower", "Pulls coins from afar",
        "Grows faster and larger",  "Charge drains 30% slower", "Burst zombies burst others"};
    return lines[slot];
}

// The card's name and, in smaller type under it, what the item does. The type is sized so that
// the longest line keeps a margin inside its card at every screen shape, where the glyphs'
// hinting at each one's own scale widens a line by a few units.
void AddCaption(World& world, SceneObject& item, const char* name, float nameSize, const char* line, float width) {
    constexpr float NameY = 150, LineY = 101, LineSize = 21, LineMargin = 16;
    SceneObject& caption = Widget(world, item, "Name", {0.5f, 0}, {0, NameY}, {width, 50});
    AddText(caption, name, nameSize, Palette::Cream);
    SceneObject& description =
        Widget(world, item, "Description", {0.5f, 0}, {0, LineY}, {width - 2 * LineMargin, 40});
    AddText(description, line, LineSize, Palette::Cream);
}

// Makes a row of ability cards, each with its own hidden row of upgrade cards as a child. Hiding
// the list therefore hides the upgrades with it.
void BuildAbilities(World& world, SceneObject& shop, Shop& controller) {
    // The grid is laid out on the reference screen, kept in the middle of a wider or taller one.
    SceneObject& list = Widget(world, shop, "ShopAbilities", {0.5f, 0.5f}, {0, 0},
                               {ScreenShape::ReferenceWidth, ScreenShape::ReferenceHeight});
    static const char* names[AbilityKind::Count] = {"Sprint", "Phase", "Timepause", "Magnet", "Shield"};
    static const char* lines[AbilityKind::Count] = {"Run faster for a while", "Walk through obstacles",
                                                    "Slows every zombie", "Pulls nearby coins in",
                                                    "Bubble bursts zombies"};
    static const char* icons[AbilityKind::Count] = {"icon_sprint", "icon_phase", "icon_timepause", "icon_magnet",
                                                    "icon_shield"};
    // The pictures leave room for the name and its line above the price.
    constexpr float AbilityPortrait = 135, UpgradePortrait = 130;
    for (int a = 0; a < AbilityKind::Count; ++a) {
        // Cards start 300 apart and are 270 wide, so the fifth runs from 1430 to 1700 on the
        // reference width.
        Vec2 pos{230 + static_cast<float>(a) * 300, -170};
        SceneObject& item = AddItem(world, list, "Ability " + std::to_string(a), pos, {270, 330}, AbilityPortrait,
                                    icons[a], Shop::AbilityPrice(a), a == 0, CallWith(controller, &Shop::BuyAbility, a));
        AddCaption(world, item, names[a], 36, lines[a], 260);
        controller.Abilities.emplace_back(item.Trans());
        // Upgrades sit in one row under the abilities, whichever ability is active.
        SceneObject& upgrades = Widget(world, item, "Upgrades", {0, 1}, {440 - pos.x, -370}, {1040, 330}, {0, 1});
        // The row is a child of its card, so subtracting pos.x cancels the card's own place. For
        // ability 2 the card is at 830 and the row at -390 from it, which is 440 on the list, the
        // same for every ability. Three cards 370 apart and 300 wide fill the row's 1040.
        for (int n = 0; n < UpgradeSlot::PerKind; ++n) {
            // One number across all abilities. The picture, price, texts and purchase of this card
            // all go by it, not by `n`.
            int slot = UpgradeSlot::First(a) + n;
            SceneObject& up = AddItem(world, upgrades, "Upgrade " + std::to_string(slot), {static_cast<float>(n) * 370, 0},
                                      {300, 330}, UpgradePortrait, "upgrade_" + Pad(slot), Shop::UpgradePrice(slot),
                                      false, CallWith(controller, &Shop::BuyAbilityUpgrade, slot));
            AddCaption(world, up, UpgradeBlurb(slot), 30, UpgradeLine(slot), 290);
            controller.AbilityUpgrades.emplace_back(up.Trans());
        }
        // All these rows lie on the same spot, so they start hidden and no more than one should be
        // shown at once.
        upgrades.SetActive(false);
    }
    list.SetActive(false);
    controller.ShopAbilities = Ref<SceneObject>(list);
}

// The Shop component sits on the panel itself and is added first, because the pages below bind
// their buttons to it and fill its lists.
void BuildShop(World& world, SceneObject& canvas, MainMenu& menu) {
    SceneObject& shopPanel = FullWidget(world, canvas, "Shop");
    Shop& shop = shopPanel.Add<Shop>();
    shop.MenuSounds = Ref<MainMenu>(menu);
    menu.ShopObject = Ref<SceneObject>(shopPanel);
    AddButton(world, shopPanel, "Back", "Back", {0, 1}, {190, -90}, {300, 120}, Call(shop, &Shop::BackButton));

    // The only page left active inside the panel. The lists, abilities, note and slider are all
    // switched off, so the shop opens on these three choices.
    SceneObject& buttons = FullWidget(world, shopPanel, "ShopButtons");
    SceneObject& heading = Widget(world, buttons, "Heading", {0.5f, 1}, {0, -200}, {1000, 110});
    AddText(heading, "<b>Shop</b>", 96, Palette::Cream);
    AddButton(world, buttons, "Skins", "Skins", {0.5f, 0.5f}, {-440, -40}, {400, 200}, Call(shop, &Shop::SkinsButton));
    AddButton(world, buttons, "ZombieSkins", "Zombies", {0.5f, 0.5f}, {0, -40}, {400, 200},
              Call(shop, &Shop::ZombieSkinsButton));
    AddButton(world, buttons, "Abilities", "Abilities", {0.5f, 0.5f}, {440, -40}, {400, 200},
              Call(shop, &Shop::AbilitiesButton));
    shop.ShopButtons = Ref<SceneObject>(buttons);

    // The lambda holds `shop` by reference, which is fine because it runs only while the list is
    // being built. What the buttons keep is the closure from CallWith, with its Ref.
    SceneObject& skins = BuildSkinList(
        world, shopPanel, "ShopSkins", "Skin", "player_", SaveAndLoad::SkinCount, &Shop::SkinPrice,
        [&shop](int i) { return CallWith(shop, &Shop::BuySkin, i); }, shop.Skins, true);
    // The shop gets the viewport, to show or hide the whole list, while the menu gets the content,
    // which it moves to scroll.
    shop.ShopSkins = Ref<SceneObject>(*skins.Parent());
    menu.ScrollPlayerSkins = Ref<RectTransform>(skins.Get<RectTransform>());
    SceneObject& zombies = BuildSkinList(
        world, shopPanel, "ShopZombieSkins", "Zombie Skin", "zombie_", SaveAndLoad::ZombieSkinCount,
        &Shop::ZombieSkinPrice, [&shop](int i) { return CallWith(shop, &Shop::BuyZombieSkin, i); }, shop.ZombieSkins,
        false);
    shop.ShopZombieSkins = Ref<SceneObject>(*zombies.Parent());
    // The list's top is at 10 + 300 = 310 and this line's lower edge at 355 - 32 = 323, so it sits
    // just above the cards.
    SceneObject& note = Widget(world, shopPanel, "ZombieSkinsNote", {0.5f, 0.5f}, {0, 355}, {1300, 64});
    AddText(note, "Wear as many zombie skins as you like: the horde mixes them all", 40, Palette::Cream);
    note.SetActive(false);
    shop.ZombieSkinsNote = Ref<SceneObject>(note);
    menu.ScrollZombieSkins = Ref<RectTransform>(zombies.Get<RectTransform>());
    BuildAbilities(world, shopPanel, shop);

    // Under the lists, at the same distance at any screen shape.
    Scrollbar& slider = AddScrollbar(world, shopPanel, "ShopSlider", {0.5f, 0.5f},
                                     {0, SkinListY - SkinListHeight / 2 - 130}, 1360, 46, 0.6f);
    // One slider serves both skin lists, although the menu's field for it is named after the
    // player skins only.
    slider.AddListener([call = Call(menu, &MainMenu::ScrollShop)](float) { call(); });
    menu.PlayerSkinsSlider = Ref<Scrollbar>(slider);
    // Has to come after the slider and both lists are made. The Refs and the DragScroll are used
    // without a check, relying on BuildSkinList having put that component on each viewport.
    for (SceneObject* list : {shop.ShopSkins.Get(), shop.ShopZombieSkins.Get()})
        list->Get<DragScroll>()->Target = Ref<Scrollbar>(slider);
    shop.ShopSlider = Ref<SceneObject>(slider.Object());
    slider.Object().SetActive(false);
    shopPanel.SetActive(false);
}

// The picture and the label are separate children of the canvas, so the menu needs a Ref to each
// to hide them. Neither is deactivated here.
void BuildSigningIn(World& world, SceneObject& canvas, MainMenu& menu) {
    SceneObject& zombie = Widget(world, canvas, "Signing in zombie", {0.5f, 0.5f}, {0, 80}, {300, 300});
    AddImage(zombie, "signin_zombie");
    SceneObject& label = Widget(world, canvas, "Signing in text", {0.5f, 0.5f}, {0, -140}, {900, 90});
    Text& text = AddText(label, "Signing in", 56, Palette::Cream);
    label.Add<SignInDots>().OwnText = Ref<Text>(text);
    menu.SigningInPicture = Ref<SceneObject>(zombie);
    menu.SigningInLabel = Ref<SceneObject>(label);
}

// The amount is a child of the canvas and not of the plate, so the two have to be shown and hidden
// separately. Both hang from the top right corner, and the amount is aligned right, so a longer
// number grows towards the icon.
void BuildBalance(World& world, SceneObject& canvas, MainMenu& menu) {
    SceneObject& plate = Widget(world, canvas, "Money", {1, 1}, {-40, -40}, {330, 100}, {1, 1});
    AddImage(plate, "panel", true, Palette::Shade);
    SceneObject& icon = Widget(world, plate, "Icon", {0, 0.5f}, {55, 0}, {64, 64});
    AddImage(icon, "coin_icon");
    SceneObject& money = Widget(world, canvas, "Money Text", {1, 1}, {-70, -40}, {220, 100}, {1, 1});
    menu.MoneyText = Ref<Text>(AddText(money, "0", 56, Palette::Gold, TextAlign::Right));
    menu.MoneyPlate = Ref<SceneObject>(plate);
    plate.SetActive(false);
    money.SetActive(false);
}

}  // namespace

// Camera, music and menu controller share one object. The controller is made before the canvas
// because every panel builder stores Refs in it or binds buttons to it.
void BuildMenuScene(World& world, const ContentLibrary&) {
    SceneObject& cameraObject = world.Create("Main Camera");
    Camera& camera = cameraObject.Add<Camera>();
    camera.IsMain = true;
    // The same view height as the run, so the ground and props appear at the scale they have in
    // the game.
    camera.OrthographicSize = ContentLibrary::RunViewHalfHeight;
    AudioSource& music = cameraObject.Add<AudioSource>();
    music.Clip = AudioLibrary::Find("menu_loop");
    music.Loop = music.IsMusic = true;
    MainMenu& menu = cameraObject.Add<MainMenu>();
    SaveAndLoad::ShowIn(menu);
    cameraObject.Add<MusicStarter>();
    // Effects get a source on an object of their own, apart from the looping music on the camera.
    menu.SoundEffects = Ref<AudioSource>(world.Create("Menu Sounds").Add<AudioSource>());
    menu.MenuButtonPressed = {AudioLibrary::Find("click_0"), AudioLibrary::Find("click_1")};
    menu.BuySound = AudioLibrary::Find("purchase");
    BuildBackdrop(world);

    // These starting values match the cards that BuildShop draws as owned: skin 0 and ability 0,
    // and no zombie skin.
    SaveAndLoad& keeper = world.Create("Profile Keeper").Add<SaveAndLoad>();
    // A new player owns the first skin and Sprint.
    keeper.SkinsUnlocked[0] = true;
    keeper.AbilitiesUnlocked[0] = true;

    SceneObject& canvas = world.Create("Canvas");
    canvas.Add<Canvas>();
    BuildSigningIn(world, canvas, menu);
    BuildMain(world, canvas, menu);
    BuildOptions(world, canvas, menu);
    BuildShop(world, canvas, menu);
    BuildBalance(world, canvas, menu);
    // Placed in the top left corner and left active, with its SavingText component holding the Ref
    // to the text it works on.
    SceneObject& saving = Widget(world, canvas, "Saving Text", {0, 1}, {40, -40}, {300, 70}, {0, 1});
    Text& savingText = AddText(saving, "Saving", 44, Palette::Cream, TextAlign::Left);
    saving.Add<SavingText>().OwnText = Ref<Text>(savingText);
}

}  // namespace hd
