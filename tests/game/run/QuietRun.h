// A run on a quiet field for controller tests: no obstacles, no zombie spawns, the character
// at the origin facing +x, and helpers that place zombies, coins and walls exactly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/ContentLibrary.h"
#include "enemies/Zombie.h"
#include "platform/physics/Collider.h"
#include "platform/scene/World.h"
#include "profile/SaveAndLoad.h"
#include "run/PlayerMovementNew.h"
#include "support/TestWorld.h"

namespace hd {

// Takes the obstacles and the zombie spawns off a run that has just started, lets the spawn already
// due come and go, removes its zombies and puts the character at the origin.
inline void QuietenField(TestWorld& t, PlayerMovementNew& run) {
    run.ObjectsList.clear();
    run.SpawnRate = 1e6f;
    for (double until = Clock::Now() + 0.4; Clock::Now() < until;) t.Frames(1);
    for (auto& z : run.ZombieList) {
        if (z) t.world.Destroy(z->Object());
    }
    run.ZombieList.clear();
    run.VarTransform->SetPosition({0, 0, 0});
}

struct QuietRun {
    // `upgrades` are owned before the run starts, so the drain modifier sees them too. A frame
    // time of a power of two keeps the clock exact in single precision.
    explicit QuietRun(int ability = AbilityKind::Sprint, const std::vector<int>& upgrades = {},
                      double frameTime = TestWorld::FrameTime) {
        t.world.GameClock().SetFixedStep(frameTime);
        t.StartMenu();
        t.Profile().ActiveAbility = ability;
        for (int slot : upgrades) t.Profile().AbilityUpgrades[static_cast<std::size_t>(slot)] = true;
        run = &t.StartRun();
        QuietenField(t, *run);
        run->VarTransform->SetRotation(0);
        t.Frames(1);
        t.events.clear();
    }

    // Where the i-th zombie of a batch is set up: 6 to 10 units out, 0.5 apart (up to 150).
    static Vec3 Parking(std::size_t i) {
        return {6 + 0.5f * static_cast<float>(i % 8), -4 + 0.5f * static_cast<float>(i / 8), 0};
    }

    // `count` zombies cloned at their parking spots and listed as the spawner does, then one
    // frame for their set-up.
    std::vector<Zombie*> Crowd(std::size_t count) {
        std::vector<Zombie*> made;
        for (std::size_t i = 0; i < count; ++i) {
            Zombie* z = t.world.Clone(*run->ZombieVar, Parking(i), 0).Get<Zombie>();
            run->ZombieList.emplace_back(z);
            made.push_back(z);
        }
        t.Frames(1);
        return made;
    }

    // Zombies set up far from the character and from each other, then held still (speed 0)
    // at `at`, so nothing touches before they are placed.
    std::vector<Zombie*> AddZombies(const std::vector<Vec2>& at) {
        std::vector<Zombie*> made = Crowd(at.size());
        for (std::size_t i = 0; i < at.size(); ++i) {
            made[i]->MovementSpeed = 0;
            made[i]->VarTransform->SetPosition({at[i].x, at[i].y, 0});
        }
        return made;
    }
    Zombie& AddZombie(Vec2 at) { return *AddZombies({at})[0]; }

    SceneObject& Wall(Vec2 centre, Vec2 size) {
        SceneObject& wall = t.world.Create("Wall");
        wall.Layer = Layers::Obstacle;
        wall.Trans().SetPosition({centre.x, centre.y, 0});
        wall.Add<Collider>().Shapes = {ColliderShape::Box({0, 0}, size)};
        return wall;
    }

    // Space asks for the ability every frame it is held, as a finger on the button does.
    void Hold(bool on) {
        if (on) {
            t.world.GetInput().KeyDown(Key::Space);
        } else {
            t.world.GetInput().KeyUp(Key::Space);
        }
    }

    template <class C>
    std::vector<C*> Live() const {
        std::vector<C*> found;
        for (SceneObject* root : t.world.Roots()) {
            if (C* c = root->Get<C>()) found.push_back(c);
        }
        return found;
    }

    Vec3 Pos() const { return run->VarTransform->Position(); }
    std::size_t Unlocks(const std::string& id) const {
        auto ids = t.Names("achievement", "id");
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
    }

    TestWorld t;
    PlayerMovementNew* run = nullptr;
};

}  // namespace hd
