// Coin value, pickup, magnet pull, removal and the occasional gleam.
#include "pickups/Coin.h"

#include "pickups/CoinPickupText.h"
#include "platform/audio/AudioSource.h"
#include "platform/random/Random.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// Coins keep themselves in one shared list through Attached() and Detached(), and Live() lends
// that list read-only to CoinMarkers. A coin settles its value and look before its first frame.
// From then on FrameUpdate() measures the distance to the character and either collects the coin,
// drops it, or lets the Magnet draw it nearer and perhaps starts a gleam. Totals, charge and
// sounds belong to the PlayerMovementNew instance.
std::vector<Coin*>& Coins() {
    static std::vector<Coin*> coins;
    return coins;
}

}  // namespace

const std::vector<Coin*>& Coin::Live() {
    return Coins();
}

void Coin::Attached() {
    Coins().push_back(this);
}

// std::erase keeps the remaining coins in order and does nothing if this one is not listed.
void Coin::Detached() {
    std::erase(Coins(), this);
}

// The value is chosen once, so a coin already on the field does not turn silver or gold later. A
// survival time of 120 gives a quotient of 1, hence gold and 3.
void Coin::BeforeFirstFrame() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    run.TempFloat = run.SurvivalTime() / 120;
    if (run.TempFloat >= 1) {
        if (OwnSprite) OwnSprite->Tint = Gold;
        if (OwnSprite && GoldLook) OwnSprite->SetSprite(GoldLook);
        Value = 3;
    } else if (run.TempFloat >= 0.5f) {
        if (OwnSprite) OwnSprite->Tint = Silver;
        if (OwnSprite && SilverLook) OwnSprite->SetSprite(SilverLook);
        Value = 2;
    }
}

void Coin::FrameUpdate() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    Vec3 player = run.VarTransform->Position();
    run.TempFloat = Distance2D(player, OwnTrans->Position());
    // Copied because TempFloat is scratch space that other components, such as MagnetSprite, also
    // write.
    float d = run.TempFloat;
    if (d <= 0.28f) {
        Collect();
        return;
    }
    if (d >= PlayerMovementNew::DespawnRange) {
        World::Current().Destroy(Object());
        return;
    }
    // This comes after the despawn test, so even MagnetAnyDistance cannot pull a coin from
    // DespawnRange or farther.
    if (run.AbilityInUse(AbilityKind::Magnet) && (d <= 4 || run.HasUpgrade(UpgradeSlot::MagnetAnyDistance))) {
        Vec2 towards = (player.XY() - OwnTrans->Position().XY()).Normalized() * (4 * Clock::FrameTime());
        Vec3 p = OwnTrans->Position();
        OwnTrans->SetPosition({p.x + towards.x, p.y + towards.y, p.z});
    }
    Gleam();
}

void Coin::Collect() {
    PlayerMovementNew& run = *PlayerMovementNew::PlayerVar;
    if (SaveAndLoad::SaL->PlaySound && run.SoundEffects && run.CoinSound) run.SoundEffects->PlayOneShot(run.CoinSound);
    if (run.AbilityPower < 10) {
        run.AbilityPower = std::min(run.AbilityPower + 1, 10.0f);
        run.ShowCharge();
    }
    // Raised before it is added, so the total and the label agree: a silver coin counts 3 and
    // shows "+3".
    if (run.AbilityInUse(AbilityKind::Magnet) && run.HasUpgrade(UpgradeSlot::MagnetCoinBonus)) ++Value;
    run.Coins += Value;
    if (run.CoinText) run.CoinText->SetText(std::to_string(run.Coins));
    if (CoinText && run.CanvasTrans) {
        SceneObject& text = World::Current().Clone(*CoinText, {0, 0, 0}, 0);
        if (CoinPickupText* pickup = text.Get<CoinPickupText>()) {
            pickup->OwnTrans->Trans().SetParent(run.CanvasTrans.Get(), true);
            pickup->OwnTrans->SetAnchoredPosition({0, 0});
            // Appended: GCC 12 at -O3 takes a literal's prefixing insert for an overlapping copy.
            std::string label(1, '+');
            pickup->OwnText->SetText(label += std::to_string(Value));
        }
    }
    World::Current().Destroy(Object());
}

void Coin::Gleam() {
    float now = static_cast<float>(Clock::Now());
    // LastGleam holds the earliest time of the next try, not the time of the last gleam.
    if (!(LastGleam < now) || !OwnSprite || !OwnSprite->IsVisible()) return;
    if (Random::Range(1, 7) == 1) {
        LastGleam = now + 5;
        StartSequence(CoinGleaming());
    } else {
        LastGleam = now + 1;
    }
}

// Sweeps the offset from 0.1 to -0.135 at 0.5 per second, about 0.47 seconds, well within the 5
// second wait, so two sweeps never overlap. The coin's position is read again each frame, so the
// gleam follows a coin being pulled.
Sequence Coin::CoinGleaming() {
    float gleamPos = 0.1f;
    if (GleamObject) GleamObject->SetActive(true);
    while (gleamPos > -0.135f) {
        Vec3 c = OwnTrans->Position();
        if (GleamTrans) GleamTrans->SetPosition({c.x + gleamPos, c.y - gleamPos, c.z});
        gleamPos -= 0.5f * Clock::FrameTime();
        co_await NextFrame{};
    }
    if (GleamObject) GleamObject->SetActive(false);
}

}  // namespace hd
