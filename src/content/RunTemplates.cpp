// Templates of the run: zombie, coin and its pickup text, effects, shield, obstacles and scenery.
#include <nlohmann/json.hpp>

#include "content/ContentLibrary.h"
#include "platform/ui/UiBuild.h"
#include "enemies/Shield.h"
#include "enemies/ShieldZomSprite.h"
#include "enemies/Zombie.h"
#include "pickups/Coin.h"
#include "pickups/CoinPickupText.h"
#include "pickups/MagnetSprite.h"
#include "pickups/SprintSprite.h"
#include "pickups/TimepauseSprite.h"
#include "platform/physics/Collider.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "run/DuskSprite.h"
#include "run/SpawnedObject.h"

namespace hd {
namespace {

// Builds the templates from which a run's objects are made, each one an owned object tree with its
// components already wired to each other. BuildRunTemplates calls the makers in order of need: the
// pickup text before the coin that points to it, the shield hit before the shield. Obstacles come
// from the sprite manifest, and MakeObstacle adds the details they share to the same RunTemplates.
// The links between templates are plain pointers, which hold because every template lives on the
// heap and stays put when its owner is moved. DuskLights and AddDuskLights also serve the ground
// built by the run scene.
SpriteRenderer& AddSprite(SceneObject& o, std::string_view sprite, int order, Color tint = {1, 1, 1, 1}) {
    SpriteRenderer& r = o.Add<SpriteRenderer>();
    r.SetSprite(SpriteNamed(sprite));
    r.Order = order;
    r.Tint = tint;
    return r;
}

// The sprite follows the dusk when it has relit copies. Its fading copy shares its order, drawn
// just after it, so that overlapping things keep their layering as the light changes.
SpriteRenderer& AddLitSprite(SceneObject& o, const std::string& sprite, int order) {
    // Without a full set of relit copies the object keeps just this one renderer and gets no
    // DuskSprite.
    SpriteRenderer& r = AddSprite(o, sprite, order);
    std::vector<const Sprite*> lights = DuskLights(sprite);
    if (!lights.empty()) AddDuskLights(o, r, std::move(lights), order);
    return r;
}

// The zombie's fields refer to components on its own root, so the renderer and animator are added
// first.
std::unique_ptr<Template> MakeZombie() {
    auto t = std::make_unique<Template>("Zombie");
    SceneObject& root = t->Root();
    root.Layer = Layers::Zombies;
    SpriteRenderer& sprite = AddSprite(root, "zombie_00_walk_0", DrawOrder::Zombie);
    Animator& anim = root.Add<Animator>();
    anim.Play("Zombie Skin 0");
    Zombie& z = root.Add<Zombie>();
    z.VarTransform = Ref<Transform>(root.Trans());
    z.VarGO = Ref<SceneObject>(root);
    // The same layer MakeObstacle gives to solid obstacles, and the same mask the player gets.
    z.ObjectLayerMask = LayerBit(Layers::Obstacle);
    z.OwnAnim = Ref<Animator>(anim);
    z.OwnSprite = Ref<SpriteRenderer>(sprite);
    return t;
}

// The label is drawn as ten texts: one on the root, eight ink copies around it and a face. A
// change of wording or size has to reach them all, or the outline no longer fits.
std::unique_ptr<Template> MakePickupText() {
    auto t = std::make_unique<Template>("Pickup Text");
    SceneObject& root = t->Root();
    // Sized to read at a phone's 390 pixels of screen height, where a canvas unit is a third of a pixel.
    constexpr float FontSize = 100;
    constexpr float Outline = 6;
    RectTransform& rect = root.Add<RectTransform>();
    rect.SizeDelta = {300, 130};
    // Placed at the canvas' middle, where the character stands: the pivot below the label puts it
    // just above the character's head, so it rises clear of the character rather than over it.
    rect.Pivot = {0.5f, -0.45f};
    // With a height of 130, the pivot of -0.45 lies 58.5 units below the label's bottom edge, so
    // the label covers 58.5 to 188.5 above the point it is placed at.
    Text& text = AddText(root, "+1", FontSize, Palette::Gold);
    CoinPickupText& pickup = root.Add<CoinPickupText>();
    pickup.OwnTrans = Ref<RectTransform>(rect);
    pickup.OwnText = Ref<Text>(text);
    pickup.OwnGO = Ref<SceneObject>(root);
    for (int i = 0; i < 8; ++i) {
        // Eight directions, 45 degrees apart, at a distance of 6. Copy 0 moves by (6, 0) and copy
        // 1 by about (4.24, 4.24), which together leave an even rim.
        float a = static_cast<float>(i) * 45 * DegToRad;
        SceneObject& ink = t->Create("Outline " + std::to_string(i), &root);
        RectTransform& inkRect = ink.Add<RectTransform>();
        // Anchors at both corners with no extra size make the copy exactly as large as the root,
        // so the offset below is the only difference.
        inkRect.AnchorMin = {0, 0};
        inkRect.AnchorMax = {1, 1};
        inkRect.SizeDelta = {0, 0};
        inkRect.SetAnchoredPosition({Outline * std::cos(a), Outline * std::sin(a)});
        pickup.Outline.emplace_back(AddText(ink, "+1", FontSize, Palette::Ink));
    }
    SceneObject& face = t->Create("Face", &root);
    RectTransform& faceRect = face.Add<RectTransform>();
    faceRect.AnchorMin = {0, 0};
    faceRect.AnchorMax = {1, 1};
    faceRect.SizeDelta = {0, 0};
    faceRect.SetAnchoredPosition({0, 0});
    pickup.Face = Ref<Text>(AddText(face, "+1", FontSize, Palette::Gold));
    return t;
}

// Takes the pickup text by reference and keeps its address, so that template has to live as long
// as the coin's.
std::unique_ptr<Template> MakeCoin(const Template& pickupText) {
    auto t = std::make_unique<Template>("Coin");
    SceneObject& root = t->Root();
    // The plain coin is bronze; the silver and gold looks replace it as the run goes on.
    SpriteRenderer& sprite = AddSprite(root, "coin", DrawOrder::Coin);
    SceneObject& gleam = t->Create("Gleam");
    AddSprite(gleam, "coin_gleam", DrawOrder::Gleam);
    // The gleam starts hidden; the coin holds both its object, to switch it on, and its transform,
    // to move it.
    gleam.SetActive(false);
    Coin& coin = root.Add<Coin>();
    coin.OwnTrans = Ref<Transform>(root.Trans());
    coin.GleamTrans = Ref<Transform>(gleam.Trans());
    coin.OwnSprite = Ref<SpriteRenderer>(sprite);
    coin.GleamObject = Ref<SceneObject>(gleam);
    coin.CoinText = &pickupText;
    coin.SilverLook = SpriteNamed("coin_silver");
    coin.GoldLook = SpriteNamed("coin_gold");
    return t;
}

// Serves any effect component that has an OwnTrans field. The starting scale is the caller's: the
// time-pause ring begins at 0, with no visible size, and the magnet ring at 50.
template <class Effect>
std::unique_ptr<Template> MakePulse(const char* name, std::string_view sprite, float startScale) {
    auto t = std::make_unique<Template>(name);
    SceneObject& root = t->Root();
    root.Trans().SetLocalScale(startScale);
    AddSprite(root, sprite, DrawOrder::Ring, {1, 1, 1, 0.8f});
    root.Add<Effect>().OwnTrans = Ref<Transform>(root.Trans());
    return t;
}

std::unique_ptr<Template> MakeAfterImage() {
    auto t = std::make_unique<Template>("Sprint After-image");
    SpriteRenderer& sprite = AddSprite(t->Root(), "player_00_stand", DrawOrder::AfterImage, {1, 1, 1, 0.7f});
    t->Root().Add<SprintSprite>().OwnSprite = Ref<SpriteRenderer>(sprite);
    return t;
}

std::unique_ptr<Template> MakeHitSprite() {
    auto t = std::make_unique<Template>("Shield Hit");
    SceneObject& root = t->Root();
    SpriteRenderer& sprite = AddSprite(root, "zombie_00_walk_0", DrawOrder::Zombie, {1, 0.85f, 0.85f, 1});
    ShieldZomSprite& hit = root.Add<ShieldZomSprite>();
    hit.OwnTrans = Ref<Transform>(root.Trans());
    hit.OwnSprite = Ref<SpriteRenderer>(sprite);
    // The template points to itself, so an object made from it can reach the template again. The
    // address stays valid after the return, since only the owning pointer moves.
    hit.ShieldHitSprite = t.get();
    return t;
}

std::unique_ptr<Template> MakeShield(const Template& hit) {
    auto t = std::make_unique<Template>("Shield Bubble");
    SceneObject& root = t->Root();
    root.Trans().SetLocalScale(0.2f);
    AddSprite(root, "shield_bubble", DrawOrder::Bubble, {1, 1, 1, 0.85f});
    Shield& shield = root.Add<Shield>();
    shield.OwnTrans = Ref<Transform>(root.Trans());
    // Borrowed, not owned: the hit template has to outlive the shield's.
    shield.ShieldHitSprite = &hit;
    return t;
}

std::unique_ptr<Template> MakeDirt() {
    auto t = std::make_unique<Template>("Dirt");
    AddSprite(t->Root(), "dirt_0", DrawOrder::Dirt);
    return t;
}

// Reads the first two numbers of an array, so [1.5, -2] gives (1.5, -2). A shorter array throws,
// and further elements are ignored.
Vec2 ReadVec(const nlohmann::json& j) { return {j.at(0).get<float>(), j.at(1).get<float>()}; }

// Tries circle, then box, then polygon, and the first key found wins. An entry with neither of the
// first two must have "polygon", which is read without a test.
ColliderShape ReadShape(const nlohmann::json& c) {
    if (c.contains("circle")) return ColliderShape::Circle(ReadVec(c["circle"]["center"]), c["circle"]["radius"].get<float>());
    if (c.contains("box")) {
        const auto& b = c["box"];
        return ColliderShape::Box(ReadVec(b["center"]), ReadVec(b["size"]), b.value("angle", 0.0f));
    }
    const auto& poly = c["polygon"];
    // A polygon may be a bare array of points or an object that holds them under "points".
    const auto& points = poly.is_object() ? poly["points"] : poly;
    std::vector<Vec2> pts;
    for (const auto& p : points) pts.push_back(ReadVec(p));
    return ColliderShape::Polygon(std::move(pts));
}

std::unique_ptr<Template> MakeDetail(const std::string& sprite) {
    auto t = std::make_unique<Template>(sprite);
    AddLitSprite(t->Root(), sprite, DrawOrder::Detail);
    return t;
}

// Gives obstacles that name the same detail one shared template. The lookup compares the root's
// name with the sprite name, so it relies on MakeDetail naming the template after its sprite.
const Template* FindOrMakeDetail(RunTemplates& run, const std::string& sprite) {
    for (const auto& d : run.Details) {
        if (d->Root().Name == sprite) return d.get();
    }
    // Growing the list moves only the owning pointers, so details handed out earlier stay valid.
    run.Details.push_back(MakeDetail(sprite));
    return run.Details.back().get();
}

// Turns one manifest entry into a template. Missing keys fall back to defaults: rarity 0, not
// solid, rotation up to 45, and the clearance of a decoration.
ObstacleKind MakeObstacle(const nlohmann::json& spec, RunTemplates& run) {
    ObstacleKind kind;
    kind.Kind = spec.value("kind", "");
    kind.Rarity = spec.value("rarity", 0.0f);
    kind.Made = std::make_unique<Template>(kind.Kind);
    SceneObject& root = kind.Made->Root();
    bool solid = spec.value("solid", false);
    AddLitSprite(root, spec.value("sprite", ""), solid ? DrawOrder::Obstacle : DrawOrder::Decoration);
    SpawnedObject& placed = root.Add<SpawnedObject>();
    placed.ObjectSize = spec.value("clearance", SpawnedObject::DecorationSize);
    placed.MaxRotation = spec.value("maxRotation", 45.0f);
    placed.OwnTrans = Ref<Transform>(root.Trans());
    for (const auto& detail : spec.value("details", nlohmann::json::array())) {
        placed.DetailOptions.push_back(FindOrMakeDetail(run, detail.get<std::string>()));
    }
    // Only solid things get the obstacle layer and a collider; "colliders" on an entry that is not
    // solid is never read.
    if (solid) {
        root.Layer = Layers::Obstacle;
        Collider& collider = root.Add<Collider>();
        for (const auto& c : spec.value("colliders", nlohmann::json::array())) collider.Shapes.push_back(ReadShape(c));
    }
    return kind;
}

}  // namespace

// Returns the daylight sprite at index 0 and its relit copies after it, or nothing at all. For
// "ground_tile" it looks for "ground_tile_dusk_1" to "ground_tile_dusk_4" and returns five
// sprites.
std::vector<const Sprite*> DuskLights(const std::string& daylight) {
    constexpr int RelitCopies = 4;
    std::vector<const Sprite*> lights{SpriteNamed(daylight)};
    for (int k = 1; k <= RelitCopies; ++k) {
        const Sprite* lit = SpriteNamed(daylight + "_dusk_" + std::to_string(k));
        // One missing copy drops the whole set, so callers never see a list with a gap in it.
        if (!lit) return {};
        lights.push_back(lit);
    }
    return lights;
}

// Puts a second renderer on the same object for the next light to fade in on. The list may be
// empty, as the ground passes it on unchecked.
DuskSprite& AddDuskLights(SceneObject& o, SpriteRenderer& lit, std::vector<const Sprite*> lights, int fadingOrder) {
    SpriteRenderer& fading = o.Add<SpriteRenderer>();
    // Copied once, so the caller has to set the tiled size of the lit renderer before calling.
    fading.TiledSize = lit.TiledSize;
    fading.Order = fadingOrder;
    // Off at first, so only the daylight renderer draws.
    fading.SetEnabled(false);
    DuskSprite& light = o.Add<DuskSprite>();
    light.OwnSprite = Ref<SpriteRenderer>(lit);
    light.Fading = Ref<SpriteRenderer>(fading);
    light.Lights = std::move(lights);
    return light;
}

RunTemplates BuildRunTemplates() {
    RunTemplates run;
    run.Zombie = MakeZombie();
    run.PickupText = MakePickupText();
    run.Coin = MakeCoin(*run.PickupText);
    run.Sprint = MakeAfterImage();
    run.Timepause = MakePulse<TimepauseSprite>("Timepause Ring", "ring_timepause", 0);
    run.Magnet = MakePulse<MagnetSprite>("Magnet Ring", "ring_magnet", 50);
    run.Hit = MakeHitSprite();
    run.Shield = MakeShield(*run.Hit);
    run.Dirt = MakeDirt();
    const nlohmann::json& manifest = SpriteLibrary::Manifest();
    // Obstacles are optional: without the key the list stays empty and the other templates are
    // still built.
    if (manifest.contains("obstacles")) {
        // MakeObstacle may add to run.Details while it works, but leaves run.Obstacles alone, so
        // appending its result here is sound.
        for (const auto& spec : manifest["obstacles"]) run.Obstacles.push_back(MakeObstacle(spec, run));
    }
    return run;
}

}  // namespace hd
