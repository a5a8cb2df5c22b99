// Obstacles and zombies placed ahead of the character, clear of what is there.
#include <algorithm>

#include "enemies/Zombie.h"
#include "platform/random/Random.h"
#include "platform/render/Animator.h"
#include "platform/scene/World.h"
#include "run/PlayerMovementNew.h"
#include "run/SpawnedObject.h"

namespace hd {

// Places obstacles and zombies on an arc ahead of the character, up to 45 degrees to either side
// of its local x axis. Both spawners wait for their own next time, take a point here and give it
// up if a listed zombie or obstacle is too close. What passes is cloned and listed, and so blocks
// later points. The distance of 10 stays below DespawnRange, so an obstacle is not removed as soon
// as it appears.
Vec3 PlayerMovementNew::SpawnPoint() {
    float y = Random::Range(-0.5f, 0.5f);
    Vec2 ahead = Vec2{0.5f, y}.Normalized() * SpawnDistance;
    Vec3 p = VarTransform->TransformPoint({ahead.x, ahead.y, 0});
    return {p.x, p.y, 0};
}

bool PlayerMovementNew::ClearOfZombies(Vec3 p, float clearance) const {
    return !ZombieList.FirstCloserThan(p, clearance);
}

void PlayerMovementNew::ObstacleSpawning() {
    float now = static_cast<float>(Clock::Now());
    // Standing still leaves NextObjectSpawn alone, so once it has passed, the first step with
    // Walking set rolls at once.
    if (now < NextObjectSpawn || !Walking) return;
    NextObjectSpawn = now + 1;
    // Chances grow with survival: factor 1 at the start, 2 after 60 seconds, 3 from 120 seconds
    // on. A rarity of 20 then means 20, 40 and 60 percent.
    ObjectsModifier = std::min(3.0f, SurvivalTime() / 60 + 1);
    World& world = World::Current();
    for (std::size_t i = 0; i < ObjectsList.size(); ++i) {
        float rarity = i < ObjectRarity.size() ? ObjectRarity[i] : 0;
        if (Random::Range(0.0f, 100.0f) > rarity * ObjectsModifier) continue;
        Vec3 p = SpawnPoint();
        const SpawnedObject* spec = ObjectsList[i]->Get<SpawnedObject>();
        float size = spec ? spec->ObjectSize : 0;
        if (size > SpawnedObject::DecorationSize) {
            if (!ClearOfZombies(p, size + 0.3f)) continue;
            bool crowded = std::any_of(SpawnedObjectsList.begin(), SpawnedObjectsList.end(), [&](const Ref<SpawnedObject>& o) {
                // The larger of the two sizes counts, so objects of size 2 and 3 must be at least
                // 3 apart.
                return o && Distance2D(o->Trans().Position(), p) < std::max(size, o->ObjectSize);
            });
            if (crowded) continue;
        }
        SceneObject& clone = world.Clone(*ObjectsList[i], p, 0);
        SpawnedObject* placed = clone.Get<SpawnedObject>();
        if (!placed) continue;
        // Listed at once, so the remaining templates of this same pass keep clear of it.
        if (placed->ObjectSize > SpawnedObject::DecorationSize) SpawnedObjectsList.emplace_back(placed);
        if (placed->OwnTrans) placed->OwnTrans->SetRotation(Random::Range(-placed->MaxRotation, placed->MaxRotation));
    }
}

void PlayerMovementNew::ZombieSpawning() {
    float now = static_cast<float>(Clock::Now());
    if (now < NextSpawn) return;
    // Set before the tests below, so a rejected point uses up the turn. With a SpawnRate of 0.3
    // the wait falls to 0.2 after 800 seconds and stays at 0.1 from 1600 seconds.
    NextSpawn = now + std::max(0.1f, SpawnRate - SurvivalTime() / 8000);
    Vec3 p = SpawnPoint();
    if (!ClearOfZombies(p, 0.6f)) return;
    bool blocked = std::any_of(SpawnedObjectsList.begin(), SpawnedObjectsList.end(), [&](const Ref<SpawnedObject>& o) {
        return o && Distance2D(o->Trans().Position(), p) < o->ObjectSize + 0.3f;
    });
    if (blocked) return;
    World& world = World::Current();
    bool timepause = AbilityUnderWay(AbilityKind::Timepause);
    // With this upgrade no zombie appears during the use; about one turn in four leaves a coin
    // instead.
    if (timepause && HasUpgrade(UpgradeSlot::TimepauseCoinsInstead)) {
        if (Random::Range(0.0f, 100.0f) <= 25 && CoinObject) world.Clone(*CoinObject, p, Random::Range(-45.0f, 45.0f));
        return;
    }
    if (!ZombieVar) return;
    SceneObject& clone = world.Clone(*ZombieVar, p, 0);
    Zombie* zombie = clone.Get<Zombie>();
    if (!zombie) return;
    if (timepause && zombie->OwnAnim) zombie->OwnAnim->Speed = HasUpgrade(UpgradeSlot::TimepauseFreeze) ? 0.0f : 0.25f;
    // Born after this frame's pause or death: as still as the zombies listed before it.
    if (Dying) {
        FreezeZombie(*zombie);
    } else if (Paused && zombie->OwnAnim) {
        zombie->OwnAnim->Speed = 0;
    }
    ZombieList.emplace_back(zombie);
}

}  // namespace hd
