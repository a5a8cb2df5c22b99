// Single-instance rule, start-up sign-in, the local file and the cloud save of the keeper.
#include "profile/SaveAndLoad.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>

#include "platform/scene/World.h"
#include "platform/services/JobThread.h"
#include "platform/storage/FileStore.h"
#include "platform/trace/Log.h"
#include "platform/trace/Trace.h"
#include "profile/GPGSIds.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/ProfileView.h"
#include "profile/SavingText.h"

namespace hd {

// Keeps one live profile and moves it between memory, a local file with a backup, and a cloud save
// reached through asynchronous callbacks. The start-up signs in, reads the cloud and adopts
// whichever record has the longer play time; if a step fails, it falls back to the local file.
// Until then saves are refused, so defaults cannot overwrite stored progress. Later saves go to
// the cloud once a cloud read has completed, otherwise to the file, and a failed cloud write also
// ends in the file. Static entry points act on the one registered keeper, and the menu is reached
// through a handle that may be empty.
Ref<SaveAndLoad> SaveAndLoad::SaL;
std::string SaveAndLoad::DataFolder = ".";
GameServices* SaveAndLoad::Services = nullptr;
Ref<Component> SaveAndLoad::View_;

namespace {

// Both reads of the local profile pass this cap of 1,048,576 bytes; a file that cannot be read
// under it is moved aside like a damaged one.
constexpr std::size_t MaxSaveBytes = 1 << 20;

std::string TimeSuffix() {
    std::time_t now = std::time(nullptr);
    char buffer[32];
    // UTC without colons or spaces, so the text can be part of a file name. It takes 15 characters
    // plus the terminator, well inside the buffer.
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%S", std::gmtime(&now));
    return buffer;
}

// The trace says where the file went, or that it stayed.
void MoveAsideUnreadable(const std::string& path, const std::string& why) {
    std::string suffix = ".corrupt-" + TimeSuffix();
    std::string error;
    bool moved = MoveAside(path, suffix, &error);
    std::string outcome = moved ? "moved to " + path + suffix : "left in place: " + error;
    Log::Error("unreadable profile " + path + " (" + why + "), " + outcome);
}

// Pads a short array with locked flags but never cuts a long one. With a count of 5, three stored
// flags gain two false ones, while seven stay seven and are written back by the next save.
std::vector<bool> AtLeast(std::vector<bool> flags, std::size_t count) {
    if (flags.size() < count) flags.resize(count, false);
    return flags;
}

// NaN, infinities and negative values all become 0, so a damaged number loses every play time
// comparison instead of winning it.
float NonNegativeFinite(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

}  // namespace

bool FlagAt(const std::vector<bool>& flags, int index) {
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    return index >= 0 && static_cast<std::size_t>(index) < flags.size() && flags[static_cast<std::size_t>(index)];
}

void SaveAndLoad::Created() {
    // The first instance registers itself and survives scene loads; any later one finds the handle
    // filled and removes itself below.
    if (!SaL) {
        Object().KeepAcrossLoads();
        SaL = Ref<SaveAndLoad>(this);
        return;
    }
    // A later visit of the menu: the first keeper stays, this one only settles the menu.
    MenuReveal();
    // Called on the registered keeper, because this instance still holds the default balance of 0.
    SaL->RefreshMoneyText();
    SetEnabled(false);
    World::Current().Destroy(Object());
}

void SaveAndLoad::BeforeFirstFrame() {
    if (!SaL.Is(this)) return;
    // A process killed mid-write leaves its temporary files behind, and nothing else would remove them.
    RemoveUnheldTemporaries(DataFolder);
    if (!Services) {
        StartUpFailed();
        return;
    }
    Services->Configure(ClientConfig{true});
    Services->Initialise();
    Services->MakeActive();
    SignIn();
}

void SaveAndLoad::SignIn() {
    GameServices* services = GameServices::Active();
    if (!services || services->IsSignedIn()) return;
    // The answer may come after the keeper is gone, so the callback holds a handle and tests it
    // rather than capturing a bare this. The other callbacks here do the same.
    Ref<SaveAndLoad> self(this);
    services->Authenticate([self](bool ok) {
        if (self) self->SignInDone(ok);
    });
}

void SaveAndLoad::SignInDone(bool ok) {
    Trace::Emit("signin", {{"ok", ok}});
    // FirstSignIn stays true until the start-up has settled the profile, so it separates the
    // start-up path from sign-ins made later, for example from the achievements screen.
    if (!FirstSignIn) {
        // A later sign-in compares the cloud with the live profile; a later failure loads nothing.
        if (ok) OpenSave(false);
        return;
    }
    if (!ok) {
        StartUpFailed();
        return;
    }
    if (ProfileView* view = View()) view->ShowLoadingText();
    OpenSave(false);
}

// The offline end of the start-up, used when services, sign-in, opening or reading fails.
// Reconciled_ is left false, so saves go to the local file until a later sign-in has read the
// cloud.
void SaveAndLoad::StartUpFailed() {
    FirstSignIn = false;
    MenuReveal();
    Trace::Emit("load", {{"source", LoadFile() ? "file" : "none"}});
    if (ProfileView* view = View()) view->FollowMusicSetting(PlayMusic);
}

void SaveAndLoad::OpenSave(bool Saving) {
    GameServices* services = GameServices::Active();
    if (!services) return;
    // Each open carries its own purpose, so overlapping writes cannot be taken for a read.
    if (Saving) {
        // Counted before the request goes out, so that a callback arriving at once still finds its
        // write in the count.
        ++WritesInFlight_;
        IsSaving = true;
    }
    Ref<SaveAndLoad> self(this);
    services->OpenSavedGame(CloudSaveName, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlayedTime,
                            [self, Saving](RequestStatus status, SavedGame meta) {
                                if (self) self->SaveGameOpened(status, meta, Saving);
                            });
}

void SaveAndLoad::SaveGameOpened(RequestStatus Status, const SavedGame& Meta, bool forWrite) {
    GameServices* services = GameServices::Active();
    // Opens are answered in call order, as the saves made them.
    const bool mirrored = forWrite && !mirrors_.empty() && mirrors_.front();
    if (forWrite && !mirrors_.empty()) mirrors_.pop_front();
    if (Status != RequestStatus::Success || !services) {
        if (forWrite) {
            SaveUpdate(RequestStatus::Failure, mirrored);
        } else if (FirstSignIn) {
            StartUpFailed();
        }
        return;
    }
    Ref<SaveAndLoad> self(this);
    if (!forWrite) {
        services->ReadSavedGame(Meta, [self](RequestStatus status, std::vector<uint8_t> data) {
            if (self) self->SaveRead(status, std::move(data));
        });
        return;
    }
    SavingText::Show(true);
    std::string json = WritePlayerSaveJson(RecordFromProfile());
    TraceFields saved = {{"target", "cloud"}};
    if (mirrored) saved["mirror"] = true;
    Trace::Emit("save", std::move(saved));
    services->CommitSavedGame(Meta, SavedGameUpdate{PlayTimeSeconds}, std::vector<uint8_t>(json.begin(), json.end()),
                              [self, mirrored](RequestStatus status, SavedGame) {
                                  if (self) self->SaveUpdate(status, mirrored);
                              });
}

void SaveAndLoad::SaveUpdate(RequestStatus Status, bool mirrored) {
    Trace::Emit("commit", {{"ok", Status == RequestStatus::Success}});
    if (Status == RequestStatus::Superseded) {
        SayWhereTheChangeIs("cloud save did not stand: another save with as much play time or more is kept", mirrored);
    } else if (Status != RequestStatus::Success) {
        SayWhereTheChangeIs("cloud save failed", mirrored);
    }
    if (WritesInFlight_ > 0) --WritesInFlight_;
    if (WritesInFlight_ > 0) return;
    SavingText::Show(false);
    IsSaving = false;
}

void SaveAndLoad::SaveRead(RequestStatus Status, std::vector<uint8_t> Data) {
    if (Status != RequestStatus::Success) {
        if (FirstSignIn) StartUpFailed();
        return;
    }
    std::optional<PlayerSave> cloud = ParseCloud(std::move(Data));
    if (FirstSignIn) {
        FirstCloudRead(cloud);
    } else {
        LaterCloudRead(cloud);
    }
}

namespace {

// FNV-1a of the bytes in hex: a stable name for a piece of data, not a guard against forgery.
std::string ContentTag(const std::vector<uint8_t>& data) {
    constexpr uint64_t Offset = 0xcbf29ce484222325u;
    constexpr uint64_t Prime = 0x100000001b3u;
    uint64_t hash = Offset;
    // Unsigned arithmetic wraps modulo 2^64, which the hash relies on.
    for (uint8_t b : data) hash = (hash ^ b) * Prime;
    // Sixteen hex digits, zero-padded, plus the terminator.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

std::string UnreadableCloudPrefix(const std::string& folder) {
    return folder + "/" + SaveAndLoad::CloudSaveName + ".cloud.corrupt-";
}

// Kept beside the profile, so that nothing the player had is destroyed unseen. The copy is named
// after its content: the same record, read again at every start, is kept once. Off the game's
// thread (its lines go to stderr only): hashing and writing a large record would hold up a frame.
void KeepUnreadableCloud(const std::string& folder, const std::vector<uint8_t>& data) {
    std::string aside = UnreadableCloudPrefix(folder) + ContentTag(data);
    std::string error;
    if (!FileExists(aside) && !WriteFileAtomically(aside, data, &error))
        Log::Error("the copy of an unreadable cloud save is not kept: " + error);
}

}  // namespace

std::optional<PlayerSave> SaveAndLoad::ParseCloud(std::vector<uint8_t> data) {
    if (data.empty()) return std::nullopt;
    std::string error;
    std::optional<PlayerSave> record =
        ReadPlayerSaveJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &error);
    if (record) return record;
    Log::Error("unreadable cloud save (" + error + "), kept as " + UnreadableCloudPrefix(DataFolder) + "<its hash>");
    if (!background_) background_ = std::make_shared<JobThread>();
    background_->Queue({[folder = DataFolder, data = std::move(data)] { KeepUnreadableCloud(folder, data); }, nullptr});
    return std::nullopt;
}

void SaveAndLoad::FirstCloudRead(const std::optional<PlayerSave>& cloud) {
    FirstSignIn = false;
    MenuReveal();
    Reconciled_ = true;
    std::optional<PlayerSave> local = ReadLocalRecord();
    // Either side may hold any float: an infinite play time must not win every start. A tie goes
    // to the cloud: the file mirrors every save with the played time of its cloud write, so a tie
    // is that write having stood, and the cloud's data is then as new as the file's or newer.
    if (local && (!cloud || NonNegativeFinite(local->PlayTimeSeconds) > NonNegativeFinite(cloud->PlayTimeSeconds))) {
        ReportSurvival(local->BestTime);
        Load();
        Trace::Emit("load", {{"source", "file"}});
        Save();
    } else if (cloud) {
        TakeCloud(*cloud);
    } else {
        Trace::Emit("load", {{"source", "none"}});
    }
    if (ProfileView* view = View()) view->FollowMusicSetting(PlayMusic);
}

void SaveAndLoad::LaterCloudRead(const std::optional<PlayerSave>& cloud) {
    Reconciled_ = true;
    float livePlay = PlayTimeSeconds + (static_cast<float>(Clock::Now()) - LastSaveTime);
    if (cloud && NonNegativeFinite(cloud->PlayTimeSeconds) > livePlay) {
        TakeCloud(*cloud);
    } else {
        Save();
    }
}

// The file keeps what the cloud now holds, as it is: a start that cannot reach the cloud plays on
// from it, not from an older profile that would later go up over this one.
void SaveAndLoad::TakeCloud(const PlayerSave& cloud) {
    ProfileFromRecord(cloud);
    Trace::Emit("load", {{"source", "cloud"}});
    WriteLocalFile();
}

void SaveAndLoad::Save() {
    if (!Settled()) return;
    float now = static_cast<float>(Clock::Now());
    PlayTimeSeconds += now - LastSaveTime;
    LastSaveTime = now;
    GameServices* services = GameServices::Active();
    if (!services || !services->IsSignedIn() || !Reconciled_) {
        if (WriteLocalFile()) Trace::Emit("save", {{"target", "file"}});
        return;
    }
    // The file mirrors the cloud write with its played time, written once the write has started so
    // that it never delays it. It covers an open that is never answered as well as a commit that
    // fails; the commit's data, built when the open answers, may be newer, and a tie of played
    // times at the next start goes to the cloud.
    OpenSave(true);
    mirrors_.push_back(WriteLocalFile());
}

bool SaveAndLoad::WriteLocalFile() {
    std::string path = SavePath();
    // The file being replaced becomes the backup if it is a good profile; otherwise it is kept aside.
    if (FileExists(path)) {
        std::string error;
        auto current = ReadFileLimited(path, MaxSaveBytes, &error);
        if (current && ReadPlayerSaveFile(*current, &error)) {
            if (!CopyFileAtomically(path, path + ".bak", &error))
                Log::Error("no backup of the profile: " + error);
        } else {
            MoveAsideUnreadable(path, error);
        }
    }
    std::string error;
    if (!WriteFileAtomically(path, WritePlayerSaveFile(RecordFromProfile()), &error)) {
        Log::Error("profile not saved: " + error);
        return false;
    }
    return true;
}

std::optional<PlayerSave> SaveAndLoad::ReadLocalRecord() {
    // The backup is tried only when the main file is absent or unreadable. Unreadable files are
    // moved aside on the way, so a repeated read does not meet them again.
    for (const std::string& path : {SavePath(), SavePath() + ".bak"}) {
        if (!FileExists(path)) continue;
        std::string error;
        auto bytes = ReadFileLimited(path, MaxSaveBytes, &error);
        std::optional<PlayerSave> record = bytes ? ReadPlayerSaveFile(*bytes, &error) : std::nullopt;
        if (record) return record;
        MoveAsideUnreadable(path, error);
    }
    return std::nullopt;
}

void SaveAndLoad::Load() { LoadFile(); }

bool SaveAndLoad::LoadFile() {
    std::optional<PlayerSave> record = ReadLocalRecord();
    if (record) ProfileFromRecord(*record);
    return record.has_value();
}

PlayerSave SaveAndLoad::RecordFromProfile() const {
    PlayerSave r;
    r.PlayerMoney = Money;
    r.SkinsUnlocked = SkinsUnlocked;
    r.ActiveSkin = ActiveSkin;
    r.ZombieSkinsUnlocked = ZombieSkinsUnlocked;
    r.ActiveZombieSkins = ActiveZombieSkins;
    r.AbilitiesUnlocked = AbilitiesUnlocked;
    r.AbilityUpgrades = AbilityUpgrades;
    r.ActiveAbility = ActiveAbility;
    r.BestTime = BestTime;
    r.JoystickSize = JoystickSize;
    r.PlayTimeSeconds = PlayTimeSeconds;
    r.UsingJoystick = UsingJoystick;
    r.PlayMusic = PlayMusic;
    r.PlaySound = PlaySound;
    return r;
}

void SaveAndLoad::ProfileFromRecord(const PlayerSave& r) {
    // A negative balance becomes 0, and the value is set before the refresh, which shows the Money
    // member.
    Money = std::max(0, r.PlayerMoney);
    RefreshMoneyText();
    // An index outside the range falls back to 0, the skin OwnsSkin grants without a flag;
    // ActiveAbility follows the same rule.
    ActiveSkin = r.ActiveSkin >= 0 && r.ActiveSkin < SkinCount ? r.ActiveSkin : 0;
    SkinsUnlocked = AtLeast(r.SkinsUnlocked, SkinCount);
    ZombieSkinsUnlocked = AtLeast(r.ZombieSkinsUnlocked, ZombieSkinCount);
    ActiveZombieSkins = AtLeast(r.ActiveZombieSkins, ZombieSkinCount);
    ActiveAbility = r.ActiveAbility >= 0 && r.ActiveAbility < AbilityCount ? r.ActiveAbility : 0;
    AbilitiesUnlocked = AtLeast(r.AbilitiesUnlocked, AbilityCount);
    AbilityUpgrades = AtLeast(r.AbilityUpgrades, UpgradeCount);
    BestTime = NonNegativeFinite(r.BestTime);
    UsingJoystick = r.UsingJoystick;
    // NaN needs its own test because std::clamp would pass it through. Infinities are clamped: a
    // stored positive infinity becomes 2.0.
    JoystickSize = std::isnan(r.JoystickSize) ? 1.5f : std::clamp(r.JoystickSize, 1.0f, 2.0f);
    PlayTimeSeconds = NonNegativeFinite(r.PlayTimeSeconds);
    PlaySound = r.PlaySound;
    PlayMusic = r.PlayMusic;
}

void SaveAndLoad::SayWhereTheChangeIs(const std::string& why, bool mirrored) {
    Log::Error(why + (mirrored ? "; the local file holds the profile" : "; the local file could not take it either"));
}

void SaveAndLoad::SaveProfile() {
    if (SaveAndLoad* keeper = SaL.Get()) keeper->Save();
}

void SaveAndLoad::SayUnansweredWrites() {
    SaveAndLoad* keeper = SaL.Get();
    if (keeper && keeper->CloudWriteInFlight())
        Log::Error("cloud save unanswered at the quit; the local file holds the profile of the last save");
}

void SaveAndLoad::ShowIn(ProfileView& view) {
    // The two types are unrelated in their declarations, so only a run-time cast can find the
    // component behind the view.
    Component* owner = dynamic_cast<Component*>(&view);
    assert(owner && "a profile view is a component, so that its handle empties with its scene");
    View_ = Ref<Component>(owner);
}

// Gives null once the menu's scene is gone or before a view has registered, so each caller tests
// the result.
ProfileView* SaveAndLoad::View() { return dynamic_cast<ProfileView*>(View_.Get()); }

void SaveAndLoad::MenuReveal() {
    if (ProfileView* view = View()) view->RevealMenu();
}

void SaveAndLoad::RefreshMoneyText() const {
    if (ProfileView* view = View()) view->ShowBalance(Money);
}

// Index 0 counts as owned whatever the flags say, so a new profile always has a usable skin.
bool SaveAndLoad::OwnsSkin(int index) const { return index == 0 || FlagAt(SkinsUnlocked, index); }

bool SaveAndLoad::OwnsAbility(int index) const { return index == 0 || FlagAt(AbilitiesUnlocked, index); }

void SaveAndLoad::CreditMoney(int64_t amount) {
    // Added in 64 bits and then clamped: 2147483000 plus 1000 gives 2147483647 instead of
    // wrapping, and 20 minus 50 gives 0.
    int64_t total = static_cast<int64_t>(Money) + amount;
    constexpr int64_t max = std::numeric_limits<int32_t>::max();
    Money = static_cast<int32_t>(std::clamp<int64_t>(total, 0, max));
}

void SaveAndLoad::UnlockAchievement(const std::string& id) {
    Trace::Emit("achievement", {{"id", id}});
    if (GameServices* services = GameServices::Active()) services->ReportAchievement(id, 100.0, [](bool) {});
}

void SaveAndLoad::ReportSurvival(float seconds) {
    struct Threshold {
        float seconds;
        const char* achievement;
    };
    static constexpr Threshold Thresholds[] = {{180, GPGSIds::achievement_master_survivalist},
                                               {120, GPGSIds::achievement_expert_survivalist},
                                               {60, GPGSIds::achievement_survivalist}};
    // The loop does not stop at the first match, so lower tiers are unlocked too: 130 seconds
    // earns the 120 and the 60 achievement.
    for (const Threshold& t : Thresholds) {
        if (seconds >= t.seconds) UnlockAchievement(t.achievement);
    }
}

void SaveAndLoad::AddScoreToLeaderboard(const std::string& LeaderboardID, int64_t Score) {
    Trace::Emit("score", {{"board", LeaderboardID}, {"score", Score}});
    if (GameServices* services = GameServices::Active()) services->ReportScore(LeaderboardID, Score, [](bool) {});
}

void SaveAndLoad::ShowAchievementsUI() {
    // Does nothing when already signed in. Otherwise the answer comes through a callback, and the
    // screen is requested without waiting for it.
    if (SaL) SaL->SignIn();
    if (GameServices* services = GameServices::Active()) services->ShowAchievementsScreen();
}

void SaveAndLoad::ShowLeaderboardsUI() {
    if (SaL) SaL->SignIn();
    if (GameServices* services = GameServices::Active()) services->ShowLeaderboardsScreen();
}

}  // namespace hd
