// The profile keeper: the live profile for the whole app, its persistence and the game services.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Ref.h"
#include "platform/services/GameServices.h"
#include "profile/PlayerSave.h"

namespace hd {

class JobThread;
class ProfileView;

class SaveAndLoad : public ComponentBase<SaveAndLoad> {
public:
    static constexpr int SkinCount = PlayerSave::SkinCount;
    static constexpr int ZombieSkinCount = PlayerSave::ZombieSkinCount;
    static constexpr int AbilityCount = PlayerSave::AbilityCount;
    static constexpr int UpgradeCount = PlayerSave::UpgradeCount;
    // Skins from here on are the apocalyptic ones: they kick up dirt and earn an achievement.
    static constexpr int FirstApocalypticSkin = 15;
    static constexpr const char* SaveFileName = "/HarrowduskSaveTest4.dat";
    static constexpr const char* CloudSaveName = "HarrowduskSaveTest4";

    // The live profile.
    int32_t Money = 0;
    std::vector<bool> SkinsUnlocked = std::vector<bool>(SkinCount, false);
    std::vector<bool> ZombieSkinsUnlocked = std::vector<bool>(ZombieSkinCount, false);
    std::vector<bool> ActiveZombieSkins = std::vector<bool>(ZombieSkinCount, false);
    int32_t ActiveSkin = 0;
    std::vector<bool> AbilitiesUnlocked = std::vector<bool>(AbilityCount, false);
    std::vector<bool> AbilityUpgrades = std::vector<bool>(UpgradeCount, false);
    int32_t ActiveAbility = 0;
    float BestTime = 0;
    float JoystickSize = 1.5f;
    float PlayTimeSeconds = 0;
    bool UsingJoystick = true;
    bool PlayMusic = true;
    bool PlaySound = true;

    bool IsSaving = false;

    static Ref<SaveAndLoad> SaL;
    // Where the profile file lives and which game services the keeper starts; set by the app.
    static std::string DataFolder;
    static GameServices* Services;

    void Created() override;
    void BeforeFirstFrame() override;

    void Save();
    void Load();
    void SignIn();
    void OpenSave(bool Saving);

    static void UnlockAchievement(const std::string& id);
    // Unlocks the survival achievements a time of this many seconds has earned.
    static void ReportSurvival(float seconds);
    static void AddScoreToLeaderboard(const std::string& LeaderboardID, int64_t Score);
    static void ShowAchievementsUI();
    static void ShowLeaderboardsUI();

    // The menu shows the profile through `view` while its scene is up; it registers when the
    // menu scene is built, and the keeper shows nothing once that scene is gone.
    static void ShowIn(ProfileView& view);
    static void MenuReveal();
    void RefreshMoneyText() const;

    PlayerSave RecordFromProfile() const;
    // Takes a stored record as the live profile; values out of range are made safe.
    void ProfileFromRecord(const PlayerSave& record);

    bool OwnsSkin(int index) const;
    bool OwnsAbility(int index) const;
    // Credits coins without overflowing the balance.
    void CreditMoney(int64_t amount);

    // The start-up has settled the profile (from the file, the cloud, or none found).
    bool Settled() const { return !FirstSignIn; }
    std::string SavePath() const { return DataFolder + SaveFileName; }
    // Saves through the keeper, if there is one, at the quit and when the app goes to the
    // background; the local file then holds the profile whether or not a frame follows.
    static void SaveProfile();
    // At the quit, after the wait: a cloud write still unanswered may never complete.
    static void SayUnansweredWrites();
    // A cloud write has been opened and has not completed yet.
    bool CloudWriteInFlight() const { return WritesInFlight_ > 0; }

private:
    void SignInDone(bool ok);
    void SaveGameOpened(RequestStatus Status, const SavedGame& Meta, bool forWrite);
    void SaveRead(RequestStatus Status, std::vector<uint8_t> Data);
    // `mirrored`: the save that made this write wrote the local file too.
    void SaveUpdate(RequestStatus Status, bool mirrored);
    void StartUpFailed();
    void FirstCloudRead(const std::optional<PlayerSave>& cloud);
    void LaterCloudRead(const std::optional<PlayerSave>& cloud);
    void TakeCloud(const PlayerSave& cloud);
    // The live profile into the file, its backup rotated; false (logged) when it could not be written.
    bool WriteLocalFile();
    // A change that no cloud commit holds: the trace says why, and whether the file has it.
    static void SayWhereTheChangeIs(const std::string& why, bool mirrored);
    // Load, telling whether a profile was found in the file or its backup.
    bool LoadFile();
    std::optional<PlayerSave> ReadLocalRecord();
    // Nullopt for no data or data that holds no profile, which is kept beside the profile.
    std::optional<PlayerSave> ParseCloud(std::vector<uint8_t> data);
    static ProfileView* View();

    bool FirstSignIn = true;
    float LastSaveTime = 0;
    // Cloud writes go out only once a cloud read has reconciled the two sides.
    bool Reconciled_ = false;
    int WritesInFlight_ = 0;
    // Whether each cloud write still being opened was mirrored in the file, oldest first.
    std::deque<bool> mirrors_;
    // File work that must not hold up a frame; made when first needed, finished before the keeper goes.
    std::shared_ptr<JobThread> background_;
    // A component that is also a ProfileView: the handle empties with the menu's scene.
    static Ref<Component> View_;
};

// A flag of a profile array, false for an index outside it.
bool FlagAt(const std::vector<bool>& flags, int index);

}  // namespace hd
