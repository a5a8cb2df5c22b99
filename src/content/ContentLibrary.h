// The authored content: templates, the two scenes and their tuning, built once at start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"

namespace hd {

class Camera;
struct Sprite;

namespace Layers {
inline constexpr int Obstacle = 8;
inline constexpr int Zombies = 9;
}  // namespace Layers

// Drawing order of the field, back to front.
namespace DrawOrder {
inline constexpr int Ground = -100;
// The ground's light before, fading out over it: the segments' copies make one row of their own.
inline constexpr int GroundFading = -99;
inline constexpr int Decoration = 1;
inline constexpr int Dirt = 2;
inline constexpr int Obstacle = 3;
inline constexpr int Detail = 4;
inline constexpr int Coin = 5;
inline constexpr int Gleam = 6;
inline constexpr int Ring = 7;
// Shares the effect rings' order and is drawn before them, being made with the scene.
inline constexpr int PlayerRing = 7;
inline constexpr int Zombie = 8;
inline constexpr int AfterImage = 9;
inline constexpr int Player = 10;
inline constexpr int Bubble = 11;
inline constexpr int Impact = 12;
}  // namespace DrawOrder

struct ObstacleKind {
    std::string Kind;
    float Rarity = 0;
    std::unique_ptr<Template> Made;
};

struct RunTemplates {
    std::unique_ptr<Template> Zombie, Coin, PickupText, Sprint, Timepause, Magnet, Shield, Hit, Dirt;
    std::vector<std::unique_ptr<Template>> Details;
    std::vector<ObstacleKind> Obstacles;
};

class ContentLibrary {
public:
    // Half the view height of the run camera on the 1920 x 1080 reference, and the ground
    // segments' cell and drawn sizes.
    static constexpr float RunViewHalfHeight = 4.0f;
    static constexpr float SegmentCellWidth = 7.2f, SegmentCellHeight = 4.8f;
    static constexpr float SegmentDrawWidth = 14.4f, SegmentDrawHeight = 14.4f;
    // How far ahead of the character, on each axis, the leaps keep at least one segment's centre
    // (they send a segment 21.6 on once it is 13 behind, three cells apart; 9.6 past 5, two cells).
    static constexpr float GroundLeadX = 1.4f, GroundLeadY = -0.2f;
    // Objects spawn this far from the character; the farthest any of them reaches from its centre.
    static constexpr float SpawnDistance = 10.0f;
    static constexpr float LargestSpawnReach = 1.15f;
    // The run view at any screen shape: on the ground the segments cover, and inside the circle
    // where objects spawn, so that none of them appears in sight.
    static constexpr float RunViewMaxReach = SpawnDistance - LargestSpawnReach;
    static constexpr float RunViewMaxHalfWidth = GroundLeadX + SegmentDrawWidth / 2;
    static constexpr float RunViewMaxHalfHeight = GroundLeadY + SegmentDrawHeight / 2;

    // Gives the run camera its size and the bounds it keeps at any screen shape.
    static void SetRunView(Camera& camera);

    // Needs the sprite library loaded (with pixels or metadata only).
    ContentLibrary();
    ContentLibrary(const ContentLibrary&) = delete;
    ContentLibrary& operator=(const ContentLibrary&) = delete;

    // Scene 0 is the menu, scene 1 the run.
    void RegisterScenes(World& world) const;
    const RunTemplates& Run() const { return run_; }

private:
    RunTemplates run_;
};

void BuildMenuScene(World& world, const ContentLibrary& content);
void BuildRunScene(World& world, const ContentLibrary& content);
// Run templates, built from the asset manifest.
RunTemplates BuildRunTemplates();
// A field sprite in each light of the run, daylight first, from its relit copies ("NAME_dusk_1"
// on); empty when it has none, and then it keeps its colours at dusk.
std::vector<const Sprite*> DuskLights(const std::string& daylight);
class DuskSprite;
class SpriteRenderer;
// Makes `lit` follow the run's light through `lights`, fading from one to the next with a copy
// drawn over it in `fadingOrder`.
DuskSprite& AddDuskLights(SceneObject& o, SpriteRenderer& lit, std::vector<const Sprite*> lights, int fadingOrder);

}  // namespace hd
