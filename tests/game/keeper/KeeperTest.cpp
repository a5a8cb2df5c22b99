// The profile keeper: one instance across loads, the menu reveal, safe stored values, the
// start-up outcomes and the local file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "menu/MainMenu.h"
#include "platform/scene/World.h"
#include "platform/storage/FileStore.h"
#include "platform/ui/Text.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/SaveAndLoad.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

// Drives a complete TestWorld and judges the result by the SaveAndLoad profile, the scene objects
// and the files in the data directory. Each test builds its own world, so no profile carries over
// from one to the next. Stored values arrive in three ways: handed straight to ProfileFromRecord,
// written and read back by Save and Load, or put on disk before the start so that the start-up
// finds them. The order matters throughout, since Save writes nothing until the start-up has
// settled.
bool Active(TestWorld& t, const char* path) {
    SceneObject* o = t.world.Find(path);
    return o && o->ActiveInHierarchy();
}

TEST(KeeperTest, NewProfileDefaults) {
    TestWorld t;
    t.StartMenu();
    SaveAndLoad& p = t.Profile();
    EXPECT_FLOAT_EQ(p.JoystickSize, 1.5f);
    EXPECT_TRUE(p.UsingJoystick && p.PlayMusic && p.PlaySound);
    EXPECT_EQ(p.Money, 0);
    EXPECT_EQ(p.ActiveSkin, 0);
    EXPECT_EQ(p.ActiveAbility, 0);
    EXPECT_EQ(p.BestTime, 0);
    EXPECT_TRUE(p.OwnsSkin(0) && p.OwnsAbility(0));
    EXPECT_FALSE(p.OwnsSkin(1) || p.OwnsAbility(1));
    // A start that finds neither a file nor cloud data still reports exactly one load, and names
    // its source as none.
    EXPECT_EQ(t.Names("load", "source"), std::vector<std::string>{"none"});
}

TEST(KeeperTest, MenuStaysInItsSigningInStateUntilTheStartUpSettles) {
    TestWorld t;
    // The scene is loaded directly instead of through StartMenu, so the sign-in's answer stays
    // undelivered and the waiting state can be watched for three frames.
    t.world.LoadSceneNow(0);
    t.Frames(3);
    EXPECT_TRUE(Active(t, "Canvas/Signing in text"));
    EXPECT_FALSE(Active(t, "Canvas/Main"));
    t.Profile().Money = 55;
    // No stored profile has been taken over yet, so a write now could put start values over one
    // that is still to be read.
    t.Profile().Save();
    EXPECT_FALSE(FileExists(t.Profile().SavePath())) << "no save before the profile is settled";
    // A refused sign-in settles the start-up too: the player gets the main panel without the
    // cloud. The flag is set before DeliverAll hands out the answers.
    t.services.SignInSucceeds = false;
    t.services.DeliverAll();
    t.Frames(1);
    EXPECT_TRUE(Active(t, "Canvas/Main"));
    EXPECT_FALSE(Active(t, "Canvas/Signing in text"));
}

TEST(KeeperTest, SecondMenuLoadLeavesOneKeeperAndShowsTheBalance) {
    TestWorld t;
    t.StartMenu();
    // The address is kept because equal values would not prove that the same object lived through
    // the run and the second menu load.
    SaveAndLoad* first = &t.Profile();
    first->Money = 321;
    t.StartRun();
    t.world.LoadScene(0);
    t.Frames(2);
    EXPECT_EQ(&t.Profile(), first);
    int keepers = 0;
    // The comparison adds 1 for each root object that carries a keeper. A second menu load that
    // left its own keeper beside the first would give 2.
    for (SceneObject* root : t.world.Roots()) keepers += root->Get<SaveAndLoad>() != nullptr;
    EXPECT_EQ(keepers, 1);
    EXPECT_TRUE(Active(t, "Canvas/Main"));
    // The text belongs to the newly loaded menu, so 321 shows that the surviving keeper's balance
    // reached the new widgets.
    EXPECT_EQ(t.world.Find("Main Camera")->Get<MainMenu>()->MoneyText->Value(), "321");
    EXPECT_EQ(t.services.Authentications, 1) << "no new sign-in";
}

TEST(KeeperTest, StoredValuesOutOfRangeAreMadeSafe) {
    TestWorld t;
    t.StartMenu();
    // The fields break different rules: below zero, past the last item, before the first, arrays
    // too short, too long or empty, and floats that are not finite.
    PlayerSave r;
    r.PlayerMoney = -5;
    r.ActiveSkin = 99;
    r.ActiveAbility = -1;
    r.SkinsUnlocked = {true};
    r.ZombieSkinsUnlocked = std::vector<bool>(100, true);
    r.AbilitiesUnlocked = {};
    r.AbilityUpgrades = std::vector<bool>(5, true);
    r.JoystickSize = std::numeric_limits<float>::quiet_NaN();
    r.BestTime = -std::numeric_limits<float>::infinity();
    r.PlayTimeSeconds = std::numeric_limits<float>::quiet_NaN();
    SaveAndLoad& p = t.Profile();
    p.ProfileFromRecord(r);
    EXPECT_EQ(p.Money, 0);
    EXPECT_EQ(p.ActiveSkin, 0);
    EXPECT_EQ(p.ActiveAbility, 0);
    // One stored flag grows to the 18 skins and keeps its value at index 0. In the same way the
    // empty ability array grows to 5 and the 5 upgrade flags to 15.
    EXPECT_EQ(p.SkinsUnlocked.size(), 18u);
    EXPECT_TRUE(p.SkinsUnlocked[0]);
    EXPECT_EQ(p.ZombieSkinsUnlocked.size(), 100u) << "longer arrays are kept whole";
    EXPECT_EQ(p.AbilitiesUnlocked.size(), 5u);
    EXPECT_EQ(p.AbilityUpgrades.size(), 15u);
    EXPECT_FLOAT_EQ(p.JoystickSize, 1.5f);
    EXPECT_EQ(p.BestTime, 0);
    EXPECT_EQ(p.PlayTimeSeconds, 0);
    // A finite size beyond the range goes to the nearest limit, so 7 becomes 2. NaN has no nearest
    // limit and compares false with everything, which is why it gave the default 1.5 above.
    r.JoystickSize = 7;
    p.ProfileFromRecord(r);
    EXPECT_FLOAT_EQ(p.JoystickSize, 2.0f);
    // Adding 10 here would pass the int32 limit by 7, and signed overflow is undefined in C++, so
    // CreditMoney has to stop at the limit.
    p.Money = std::numeric_limits<int32_t>::max() - 3;
    p.CreditMoney(10);
    EXPECT_EQ(p.Money, std::numeric_limits<int32_t>::max());
}

TEST(KeeperTest, SavedProfileLoadsBackWithItsArrayLengthsAndPlayTime) {
    using Lengths = std::vector<std::size_t>;  // skins, zombie skins, active zombie skins, abilities, upgrades
    struct Case {
        Lengths saved, loaded;
    };
    // Short arrays come back padded to the item counts, so no index the game uses falls outside
    // them; longer ones come back as they were.
    for (const Case& c : {Case{{18, 18, 18, 5, 15}, {18, 18, 18, 5, 15}}, Case{{3, 0, 17, 2, 14}, {18, 18, 18, 5, 15}},
                          Case{{20, 19, 40, 6, 16}, {20, 19, 40, 6, 16}}}) {
        TestWorld t;
        t.StartMenu();
        SaveAndLoad& p = t.Profile();
        // The pointers stand in the same order as the lengths in each case, so one index picks
        // both an array and its expected size.
        std::vector<std::vector<bool>*> arrays = {&p.SkinsUnlocked, &p.ZombieSkinsUnlocked, &p.ActiveZombieSkins,
                                                  &p.AbilitiesUnlocked, &p.AbilityUpgrades};
        for (std::size_t i = 0; i < arrays.size(); ++i) {
            *arrays[i] = std::vector<bool>(c.saved[i], false);
            // One raised flag marks a position, so the load must restore contents as well as
            // lengths. An array saved with length 0 has no index 1 and must come back all false.
            if (c.saved[i] > 1) (*arrays[i])[1] = true;
        }
        p.Money = 77;
        p.ActiveSkin = 1;
        p.BestTime = 61.5f;
        t.RunFor(2.0);
        float before = p.PlayTimeSeconds;
        p.Save();
        // Two seconds were run. The margin of 1.9 leaves a little room for frame steps and float
        // rounding.
        EXPECT_GT(p.PlayTimeSeconds, before + 1.9f) << "the first save adds the game clock since start";
        float once = p.PlayTimeSeconds;
        p.Save();
        EXPECT_FLOAT_EQ(p.PlayTimeSeconds, once) << "a second save in the same frame adds nothing";
        // These fields are wiped and the arrays cut to one flag, so the values checked after Load
        // can only have come from the file.
        p.Money = 0;
        p.ActiveSkin = 0;
        p.PlayTimeSeconds = 0;
        for (std::vector<bool>* a : arrays) a->assign(1, false);
        p.Load();
        EXPECT_EQ(p.Money, 77);
        EXPECT_EQ(p.ActiveSkin, 1);
        EXPECT_FLOAT_EQ(p.BestTime, 61.5f);
        EXPECT_FLOAT_EQ(p.PlayTimeSeconds, once) << "the play time that was saved";
        for (std::size_t i = 0; i < arrays.size(); ++i) {
            EXPECT_EQ(arrays[i]->size(), c.loaded[i]) << "array " << i << " saved with " << c.saved[i];
            for (std::size_t k = 0; k < arrays[i]->size(); ++k) {
                // Flags added as padding must be false. Upgrades saved with 14 flags come back
                // with 15, of which only index 1 is true.
                EXPECT_EQ((*arrays[i])[k], k == 1 && c.saved[i] > 1) << "array " << i << " flag " << k;
            }
        }
        EXPECT_EQ(t.world.Find("Main Camera")->Get<MainMenu>()->MoneyText->Value(), "77");
    }
}

TEST(KeeperTest, UnreadableFileIsMovedAsideAndTheBackupIsTried) {
    TestWorld t;
    t.StartMenu();
    SaveAndLoad& p = t.Profile();
    p.Money = 10;
    p.Save();
    // The two saves hold different amounts, so the balance tells which file was read: 20 in the
    // current file, 10 in the backup.
    p.Money = 20;
    p.Save();  // the first file becomes the backup
    {
        std::ofstream broken(p.SavePath(), std::ios::binary | std::ios::trunc);
        broken << "not a profile";
    }
    // Zero is neither saved amount, so a Load that changed nothing cannot pass for one that read
    // the backup.
    p.Money = 0;
    p.Load();
    EXPECT_EQ(p.Money, 10) << "the backup of the last good file";
    bool movedAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(t.dataDir)) {
        // Directory order is unspecified, so all names are looked through and one match is enough.
        // The damaged file is kept under a new name, not deleted.
        movedAside |= entry.path().filename().string().find(".corrupt-") != std::string::npos;
    }
    EXPECT_TRUE(movedAside);
    EXPECT_GE(t.Count("error"), 1u);
}

}  // namespace
}  // namespace hd

namespace hd {
namespace {

// A stored profile with odd array lengths and indexes out of range loads, and the shop and a
// run work on it.
class TamperedProfileTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TamperedProfileTest, LoadsAndTheShopAndARunWorkOnIt) {
    TestWorld t;
    std::size_t n = GetParam();
    PlayerSave r;
    r.PlayerMoney = 100000;
    // With 100 flags, index 40 lies inside the array and its flag is true, yet the skin must still
    // fall back to 0. The limit is the number of skins that exist, 18, and not the stored length.
    // Ability 9 is held to the 5 abilities in the same way.
    r.ActiveSkin = 40;
    r.ActiveAbility = 9;
    r.SkinsUnlocked = std::vector<bool>(n, true);
    r.ZombieSkinsUnlocked = std::vector<bool>(n, true);
    r.ActiveZombieSkins = std::vector<bool>(n, true);
    r.AbilitiesUnlocked = std::vector<bool>(n, true);
    r.AbilityUpgrades = std::vector<bool>(n, true);
    std::vector<uint8_t> bytes = WritePlayerSaveFile(r);
    // The file must be on disk before StartMenu, because the start-up is what reads it.
    ASSERT_TRUE(WriteFileAtomically((t.dataDir / "HarrowduskSaveTest4.dat").string(), bytes, nullptr));
    t.StartMenu();
    SaveAndLoad& p = t.Profile();
    EXPECT_EQ(p.Money, 100000);
    EXPECT_EQ(p.ActiveSkin, 0);
    EXPECT_EQ(p.ActiveAbility, 0);
    EXPECT_GE(p.SkinsUnlocked.size(), 18u);
    t.Press("Canvas/Main/Shop");
    t.Press("Canvas/Shop/ShopButtons/Skins");
    t.Press("Canvas/Shop/ShopSkins/Content/Skin 3");
    t.Press("Canvas/Shop/Back");
    t.Press("Canvas/Shop/ShopButtons/ZombieSkins");
    t.Press("Canvas/Shop/ShopZombieSkins/Content/Zombie Skin 2");
    t.Press("Canvas/Shop/Back");
    t.Press("Canvas/Shop/ShopButtons/Abilities");
    t.Press("Canvas/Shop/ShopAbilities/Ability 4");
    // Fifteen upgrades over five abilities make three each, so 12 is the first one of ability 4.
    // With a stored length of 5 this index lies in the padding, beyond the flags that came from
    // the file.
    t.Press("Canvas/Shop/ShopAbilities/Ability 4/Upgrades/Upgrade 12");
    t.Press("Canvas/Shop/Back");
    t.Press("Canvas/Shop/Back");
    // With length 0 the skin and the ability are not owned beforehand, with length 100 they are.
    // The presses must end with both active in either case.
    EXPECT_EQ(p.ActiveSkin, 3);
    EXPECT_EQ(p.ActiveAbility, 4);
    t.StartRun();
    t.RunFor(3.0);
    EXPECT_EQ(t.world.SceneIndex(), 1);
}

// Zero leaves the arrays empty, 5 is enough for the abilities but short for skins and upgrades,
// and 100 is longer than any of the item lists.
INSTANTIATE_TEST_SUITE_P(ArrayLengths, TamperedProfileTest, ::testing::Values(0u, 5u, 100u));

}  // namespace
}  // namespace hd
