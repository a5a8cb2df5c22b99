// Single-instance rule, start-up and the game-services reports of the keeper.
#include "profile/SaveAndLoad.h"

#include <limits>

#include "menu/MainMenu.h"
#include "platform/scene/World.h"
#include "platform/services/GameServices.h"
#include "platform/trace/Trace.h"
#include "platform/ui/Text.h"

namespace hd {

Ref<SaveAndLoad> SaveAndLoad::SaL;

bool FlagAt(const std::vector<bool>& flags, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < flags.size() && flags[static_cast<std::size_t>(index)];
}

void SaveAndLoad::Created() {
    if (!SaL) {
        Object().KeepAcrossLoads();
        SaL = Ref<SaveAndLoad>(this);
        return;
    }
    // A later visit of the menu: the first keeper stays; this one only settles the menu.
    MenuReveal();
    SaL->RefreshMoneyText();
    SetEnabled(false);
    World::Current().Destroy(Object());
}

void SaveAndLoad::BeforeFirstFrame() {
    if (!SaL.Is(this)) return;
    // Until the cloud save is wired, the start-up settles as a failed sign-in does.
    FirstSignIn_ = false;
    MenuReveal();
    Trace::Emit("load", {{"source", "none"}});
}

void SaveAndLoad::MenuReveal() {
    SceneObject* canvas = World::Current().Find("Canvas");
    if (!canvas) return;
    for (const char* name : {"Signing in text", "Signing in zombie"}) {
        if (SceneObject* o = canvas->Child(name)) o->SetActive(false);
    }
    for (const char* name : {"Main", "Money", "Money Text"}) {
        if (SceneObject* o = canvas->Child(name)) o->SetActive(true);
    }
}

void SaveAndLoad::RefreshMoneyText() const {
    SceneObject* camera = World::Current().Find("Main Camera");
    MainMenu* menu = camera ? camera->Get<MainMenu>() : nullptr;
    if (menu && menu->MoneyText) menu->MoneyText->SetText(std::to_string(Money));
}

bool SaveAndLoad::OwnsSkin(int index) const { return index == 0 || FlagAt(SkinsUnlocked, index); }

bool SaveAndLoad::OwnsAbility(int index) const { return index == 0 || FlagAt(AbilitiesUnlocked, index); }

void SaveAndLoad::CreditMoney(int64_t amount) {
    int64_t total = static_cast<int64_t>(Money) + amount;
    constexpr int64_t max = std::numeric_limits<int32_t>::max();
    Money = static_cast<int32_t>(total > max ? max : (total < 0 ? 0 : total));
}

void SaveAndLoad::UnlockAchievement(const std::string& id) {
    Trace::Emit("achievement", {{"id", id}});
    if (GameServices* services = GameServices::Active()) services->ReportAchievement(id, 100.0, [](bool) {});
}

void SaveAndLoad::AddScoreToLeaderboard(const std::string& LeaderboardID, int64_t Score) {
    Trace::Emit("score", {{"board", LeaderboardID}, {"score", Score}});
    if (GameServices* services = GameServices::Active()) services->ReportScore(LeaderboardID, Score, [](bool) {});
}

}  // namespace hd
