// The shop: skins, zombie skins, abilities and upgrades bought with the balance, and equipped.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class MainMenu;

class Shop : public ComponentBase<Shop> {
public:
    std::vector<Ref<Transform>> Skins;
    std::vector<Ref<Transform>> ZombieSkins;
    std::vector<Ref<Transform>> Abilities;
    std::vector<Ref<Transform>> AbilityUpgrades;
    Ref<SceneObject> ShopButtons;
    Ref<SceneObject> ShopSkins;
    Ref<SceneObject> ShopZombieSkins;
    // Says that several zombie skins can be worn at once; shown with their list.
    Ref<SceneObject> ZombieSkinsNote;
    Ref<SceneObject> ShopAbilities;
    Ref<SceneObject> ShopSlider;
    Ref<MainMenu> MenuSounds;
    int MenuNum = 0;

    static int SkinPrice(int index);
    static int ZombieSkinPrice(int index);
    static int AbilityPrice(int index);
    static int UpgradePrice(int slot);

    void BeforeFirstFrame() override;
    // The price tags follow the balance, whatever changed it.
    void FrameUpdate() override;

    void BuySkin(int Num);
    void BuyZombieSkin(int Num);
    void BuyAbility(int Num);
    void BuyAbilityUpgrade(int Num);
    void SkinsButton();
    void ZombieSkinsButton();
    void AbilitiesButton();
    void BackButton();

private:
    // Takes the price if the item is not owned yet; false when it cannot be afforded.
    bool Pay(std::vector<bool>& owned, int index, int price, const Ref<Transform>& widget, const char* kind);
    void OpenList(const Ref<SceneObject>& list, bool withSlider);
    // Tags the balance cannot meet look dear: greyed, their coin dimmed.
    void ShowPrices();

    bool ShouldSave = false;
    // The balance the tags were last shown for; none yet.
    int64_t pricedFor_ = -1;
};

}  // namespace hd
