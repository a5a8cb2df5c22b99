// Shop operations: prices are the shop's own constants; every buy that passes its balance test
// marks the profile to be saved when the player backs out.
#include "menu/Shop.h"

#include <array>

#include "menu/MainMenu.h"
#include "platform/trace/Trace.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "profile/GPGSIds.h"
#include "profile/SaveAndLoad.h"
#include "run/AbilityKinds.h"

namespace hd {
namespace {

// Each widget list runs parallel to a flag list in the shared profile, so one index names the
// item, its widget, its price and its ownership. The start draws what is owned and active, and
// each frame compares the balance with the one last priced. A tap goes to a Buy method, which
// checks the index, takes payment if needed, then updates profile and widgets in memory and sets
// ShouldSave. MenuSounds is the main menu, used for sounds, scrolling and the way back.
constexpr Color Green{0, 1, 0, 1};
constexpr Color Black{0, 0, 0, 1};
// A price out of reach: a tap on it still does nothing at all, so it looks like it would not.
constexpr Color DearPrice{0.6f, 0.58f, 0.62f, 1};
constexpr float DearCoinAlpha = 0.35f;
// Indexed by ability number. An initialiser shorter than the count compiles and leaves the rest at
// 0, so a new ability without a price here would be free.
constexpr std::array<int, SaveAndLoad::AbilityCount> AbilityPrices{300, 300, 400, 200, 500};
constexpr std::array<int, SaveAndLoad::UpgradeCount> UpgradePrices{50,  75,  150, 300, 225, 250, 200, 300,
                                                                   400, 200, 150, 200, 500, 375, 400};

// An index outside the list gives null, which the drawing helpers below accept, so a stored index
// with no widget draws nothing.
Transform* Widget(const std::vector<Ref<Transform>>& widgets, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < widgets.size() ? widgets[static_cast<std::size_t>(index)].Get()
                                                                         : nullptr;
}

void ShowOwned(Transform* widget) {
    if (!widget) return;
    if (Transform* locked = widget->Find("Locked")) locked->Object().SetActive(false);
    if (Transform* unlocked = widget->Find("Unlocked")) unlocked->Object().SetActive(true);
}

void Label(Transform* widget, bool active) {
    Transform* label = widget ? widget->Find("Unlocked/Text") : nullptr;
    Text* text = label ? label->Object().Get<Text>() : nullptr;
    if (!text) return;
    text->SetText(active ? "Active" : "Unlocked");
    text->SetColour(active ? Green : Black);
}

void ShowUpgrades(Transform* widget, bool on) {
    if (Transform* upgrades = widget ? widget->Find("Upgrades") : nullptr) upgrades->Object().SetActive(on);
}

void UpdateBalance() { SaveAndLoad::SaL->RefreshMoneyText(); }

// Both children sit under "Locked", which ShowOwned hides, so repricing an owned item changes
// nothing on screen.
void ShowPrice(Transform* widget, bool affordable) {
    Transform* price = widget ? widget->Find("Locked/Price") : nullptr;
    Transform* coin = widget ? widget->Find("Locked/Coin") : nullptr;
    if (Text* text = price ? price->Object().Get<Text>() : nullptr)
        text->SetColour(affordable ? Palette::Gold : DearPrice);
    if (Image* image = coin ? coin->Object().Get<Image>() : nullptr) image->Colour.a = affordable ? 1 : DearCoinAlpha;
}

void SetActive(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}

}  // namespace

// Prices step up by index: 0 to 2 cost 50, 3 to 8 cost 100, 9 to 14 cost 250, and 15 onwards 500.
int Shop::SkinPrice(int index) { return index <= 2 ? 50 : index <= 8 ? 100 : index <= 14 ? 250 : 500; }

int Shop::ZombieSkinPrice(int index) { return index <= 2 ? 50 : index <= 8 ? 100 : 250; }

// The index is checked by `at`, which throws beyond the table. ShowPrices passes every widget
// index, so the scene's ability list must not be longer than the table; the same holds for
// upgrades.
int Shop::AbilityPrice(int index) { return AbilityPrices.at(static_cast<std::size_t>(index)); }

int Shop::UpgradePrice(int slot) { return UpgradePrices.at(static_cast<std::size_t>(slot)); }

void Shop::FrameUpdate() {
    // Comparing balances catches a change made outside the shop as well as a purchase, and leaves
    // the widgets alone on other frames.
    if (SaveAndLoad::SaL->Money != pricedFor_) ShowPrices();
}

void Shop::ShowPrices() {
    const int64_t money = SaveAndLoad::SaL->Money;
    // A balance equal to the price counts as enough, matching the test in Pay and
    // BuyAbilityUpgrade; the two must stay in step or the colour would mislead.
    auto show = [money](const std::vector<Ref<Transform>>& widgets, int (*price)(int)) {
        for (int i = 0; i < static_cast<int>(widgets.size()); ++i) ShowPrice(Widget(widgets, i), money >= price(i));
    };
    show(Skins, &SkinPrice);
    show(ZombieSkins, &ZombieSkinPrice);
    show(Abilities, &AbilityPrice);
    show(AbilityUpgrades, &UpgradePrice);
    pricedFor_ = money;
}

void Shop::BeforeFirstFrame() {
    SaveAndLoad& p = *SaveAndLoad::SaL;
    Label(Widget(Skins, p.ActiveSkin), true);
    ShowUpgrades(Widget(Abilities, p.ActiveAbility), true);
    Label(Widget(Abilities, p.ActiveAbility), true);
    // Item 0 is the starting skin, owned without a flag, so the loop begins at 1; abilities do the
    // same below.
    for (int i = 1; i < static_cast<int>(Skins.size()); ++i) {
        if (FlagAt(p.SkinsUnlocked, i)) ShowOwned(Widget(Skins, i));
    }
    // Zombie skins have no starting item, so 0 is checked too. Several may be active at once, and
    // an active flag counts here only if the skin is owned.
    for (int i = 0; i < static_cast<int>(ZombieSkins.size()); ++i) {
        if (!FlagAt(p.ZombieSkinsUnlocked, i)) continue;
        ShowOwned(Widget(ZombieSkins, i));
        if (FlagAt(p.ActiveZombieSkins, i)) Label(Widget(ZombieSkins, i), true);
    }
    for (int i = 1; i < static_cast<int>(Abilities.size()); ++i) {
        if (FlagAt(p.AbilitiesUnlocked, i)) ShowOwned(Widget(Abilities, i));
    }
    for (int i = 0; i < static_cast<int>(AbilityUpgrades.size()); ++i) {
        if (FlagAt(p.AbilityUpgrades, i)) ShowOwned(Widget(AbilityUpgrades, i));
    }
}

// True means the item is owned now, whether before the tap or through it, and the caller may go on
// to equip it; false means nothing was changed. With 120 coins, skin 3 at 100 leaves 20, and a
// second tap costs nothing. The index must not be negative, which the callers check.
bool Shop::Pay(std::vector<bool>& owned, int index, int price, const Ref<Transform>& widget, const char* kind) {
    SaveAndLoad& p = *SaveAndLoad::SaL;
    // Skin 0 and ability 0 are the starting items: owned whatever the stored flags say.
    bool starting = index == 0 && (&owned == &p.SkinsUnlocked || &owned == &p.AbilitiesUnlocked);
    // The starting test compares the address of the list, not its contents, so zombie skin 0 still
    // has to be bought.
    if (starting || FlagAt(owned, index)) {
        MenuSounds->ButtonSound();
        return true;
    }
    if (p.Money < price) return false;
    // The stored list may be shorter than the range of items; it grows just far enough, with the
    // gap filled as not owned.
    if (owned.size() <= static_cast<std::size_t>(index)) owned.resize(static_cast<std::size_t>(index) + 1, false);
    owned[static_cast<std::size_t>(index)] = true;
    p.Money -= price;
    // Comes after the deduction so that the refresh works from the new balance.
    UpdateBalance();
    ShowOwned(widget.Get());
    MenuSounds->PurchaseSound();
    Trace::Emit("purchase", {{"kind", kind}, {"index", index}, {"price", price}});
    return true;
}

void Shop::BuySkin(int Num) {
    SaveAndLoad& p = *SaveAndLoad::SaL;
    if (Num < 0 || Num >= SaveAndLoad::SkinCount) return;
    // The widget is fetched while the arguments are evaluated, so a missing one throws before any
    // coin is taken.
    if (!Pay(p.SkinsUnlocked, Num, SkinPrice(Num), Skins.at(static_cast<std::size_t>(Num)), "skin")) return;
    if (Num != p.ActiveSkin) {
        Label(Widget(Skins, Num), true);
        // The old skin's label has to change while ActiveSkin still names it. Tapping the skin
        // already active skips this block.
        Label(Widget(Skins, p.ActiveSkin), false);
        p.ActiveSkin = Num;
        Trace::Emit("equip", {{"kind", "skin"}, {"index", Num}});
    }
    if (Num >= SaveAndLoad::FirstApocalypticSkin)
        SaveAndLoad::UnlockAchievement(GPGSIds::achievement_apocalyptic_fashion);
    ShouldSave = true;
}

void Shop::BuyAbility(int Num) {
    SaveAndLoad& p = *SaveAndLoad::SaL;
    if (Num < 0 || Num >= SaveAndLoad::AbilityCount) return;
    if (!Pay(p.AbilitiesUnlocked, Num, AbilityPrice(Num), Abilities.at(static_cast<std::size_t>(Num)), "ability")) return;
    if (Num != p.ActiveAbility) {
        Label(Widget(Abilities, Num), true);
        // Only the active ability shows its upgrades, so the old set is hidden before
        // ActiveAbility is overwritten.
        ShowUpgrades(Widget(Abilities, p.ActiveAbility), false);
        Label(Widget(Abilities, p.ActiveAbility), false);
        ShowUpgrades(Widget(Abilities, Num), true);
        p.ActiveAbility = Num;
        Trace::Emit("equip", {{"kind", "ability"}, {"index", Num}});
    }
    ShouldSave = true;
}

void Shop::BuyZombieSkin(int Num) {
    SaveAndLoad& p = *SaveAndLoad::SaL;
    if (Num < 0 || Num >= SaveAndLoad::ZombieSkinCount) return;
    if (!Pay(p.ZombieSkinsUnlocked, Num, ZombieSkinPrice(Num), ZombieSkins.at(static_cast<std::size_t>(Num)),
             "zombie skin")) {
        return;
    }
    if (p.ActiveZombieSkins.size() <= static_cast<std::size_t>(Num)) p.ActiveZombieSkins.resize(static_cast<std::size_t>(Num) + 1);
    // Unlike skins and abilities, this is a switch: a newly bought skin with no active flag turns
    // on, the next tap turns it off, and the other zombie skins keep their state.
    bool on = !p.ActiveZombieSkins[static_cast<std::size_t>(Num)];
    Label(Widget(ZombieSkins, Num), on);
    p.ActiveZombieSkins[static_cast<std::size_t>(Num)] = on;
    Trace::Emit("equip", {{"kind", "zombie skin"}, {"index", Num}});
    ShouldSave = true;
}

void Shop::BuyAbilityUpgrade(int Num) {
    SaveAndLoad& p = *SaveAndLoad::SaL;
    if (Num < 0 || Num >= SaveAndLoad::UpgradeCount) return;
    int price = UpgradePrice(Num);
    // Pay is not used because an upgrade is never equipped: a tap on an owned one ends here,
    // without a click or a save.
    if (FlagAt(p.AbilityUpgrades, Num) || p.Money < price) return;
    MenuSounds->PurchaseSound();
    if (p.AbilityUpgrades.size() <= static_cast<std::size_t>(Num)) p.AbilityUpgrades.resize(static_cast<std::size_t>(Num) + 1);
    p.AbilityUpgrades[static_cast<std::size_t>(Num)] = true;
    p.Money -= price;
    UpdateBalance();
    ShowOwned(Widget(AbilityUpgrades, Num));
    Trace::Emit("purchase", {{"kind", "upgrade"}, {"index", Num}, {"price", price}});
    // Integer division turns the slot into its ability kind, and the loop tests that kind's slots.
    // It runs after the new flag is set, so the purchase that completes the set counts.
    int first = UpgradeSlot::First(Num / UpgradeSlot::PerKind);
    bool allOfKind = true;
    for (int n = 0; n < UpgradeSlot::PerKind; ++n) allOfKind &= FlagAt(p.AbilityUpgrades, first + n);
    if (allOfKind) SaveAndLoad::UnlockAchievement(GPGSIds::achievement_full_power);
    ShouldSave = true;
}

void Shop::OpenList(const Ref<SceneObject>& list, bool withSlider) {
    MenuSounds->ButtonSound();
    SetActive(list, true);
    if (withSlider) SetActive(ShopSlider, true);
    SetActive(ShopButtons, false);
    if (withSlider && MenuSounds->PlayerSkinsSlider) MenuSounds->PlayerSkinsSlider->SetValue(0);
    // MenuNum is 1 while a list is open and 0 at the shop's top level; BackButton relies on it.
    MenuNum = 1;
}

void Shop::SkinsButton() {
    OpenList(ShopSkins, true);
    // The list is moved back as well as the slider, so both start at 0.
    if (MenuSounds->ScrollPlayerSkins) MenuSounds->ScrollPlayerSkins->SetAnchoredPosition({0, 0});
}

void Shop::ZombieSkinsButton() {
    OpenList(ShopZombieSkins, true);
    SetActive(ZombieSkinsNote, true);
    if (MenuSounds->ScrollZombieSkins) MenuSounds->ScrollZombieSkins->SetAnchoredPosition({0, 0});
}

void Shop::AbilitiesButton() { OpenList(ShopAbilities, false); }

void Shop::BackButton() {
    MenuSounds->ButtonSound();
    if (MenuNum == 1) {
        SetActive(ShopButtons, true);
        // All the panels are hidden without asking which was open. Pointers are listed so that the
        // references themselves are not copied.
        for (const Ref<SceneObject>* panel : {&ShopSkins, &ShopSlider, &ShopZombieSkins, &ZombieSkinsNote, &ShopAbilities}) {
            SetActive(*panel, false);
        }
        MenuNum = 0;
    } else if (MenuNum == 0) {
        MenuSounds->ShopBack();
    }
    // This runs at both levels, so closing a list already saves its purchases, and leaving the
    // shop afterwards does not save again unless something new was bought or equipped.
    if (ShouldSave) {
        SaveAndLoad::SaL->Save();
        ShouldSave = false;
    }
}

}  // namespace hd
