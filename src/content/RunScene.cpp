// The run scene: the character, camera and ground, the HUD, and the death and pause panel.
#include <cstdio>
#include <string>

#include "content/ContentLibrary.h"
#include "pickups/CoinMarkers.h"
#include "pickups/DirtSpawner.h"
#include "pickups/ViewPlayer.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanelShade.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "profile/SaveAndLoad.h"
#include "profile/SavingText.h"
#include "run/AbilityButtonLook.h"
#include "run/DeathFeedback.h"
#include "run/DeathScreenText.h"
#include "run/DuskSprite.h"
#include "run/DuskTint.h"
#include "run/FirstRunHints.h"
#include "run/PlayerMovementNew.h"

namespace hd {
namespace {

// Builds the objects of a run and wires them to one PlayerMovementNew, whose fields are also how
// the helpers hand pieces to each other. BuildRunScene drives them: camera and ground first, then
// the player, the audio, and the canvas with what hangs from it. The order matters, because
// BuildDusk joins tiles that BuildGround stored in the ViewPlayer, BuildCoinMarkers looks up
// widgets made by BuildHud, and BuildDeathFeedback hangs its labels on the DeathStats of
// BuildDeathScreen. What stays behind to run later is the button listeners and the function behind
// the "Move" axis.
constexpr const char* GroundTile = "ground_tile";

// Two digits by format: a literal prefixed to a string trips GCC 12's -Wrestrict at -O3.
std::string Pad(int i) {
    // The longest int takes 11 characters with its sign, so 16 holds it and the terminator. 7
    // gives "07", 12 gives "12", and a longer number keeps all its digits.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", i);
    return digits;
}

// Each source gets an object of its own. A null clip name skips the library lookup and leaves the
// source without a clip, and the music flag decides looping and the music mark together, so a
// looping effect would need a change here.
AudioSource& AddAudio(World& world, const char* name, const char* clip, bool music) {
    AudioSource& source = world.Create(name).Add<AudioSource>();
    source.Clip = clip ? AudioLibrary::Find(clip) : nullptr;
    source.Loop = music;
    source.IsMusic = music;
    return source;
}

// Lays six tiles in three columns and two rows centred on the origin, and hands their transforms
// to the view in index order.
void BuildGround(World& world, ViewPlayer& view) {
    for (int i = 0; i < 6; ++i) {
        SceneObject& segment = world.Create("Grass Segment " + std::to_string(i));
        // The remainder picks the column and the integer quotient the row. Index 0 lands at (-1
        // cell width, -0.5 cell height) and index 5 at (1, 0.5), so the origin is in the middle of
        // the block.
        float x = (static_cast<float>(i % 3) - 1) * ContentLibrary::SegmentCellWidth;
        float y = (static_cast<float>(i / 3) - 0.5f) * ContentLibrary::SegmentCellHeight;
        segment.Trans().SetPosition({x, y, 0});
        SpriteRenderer& ground = segment.Add<SpriteRenderer>();
        ground.SetSprite(SpriteNamed(GroundTile));
        ground.Order = DrawOrder::Ground;
        // Drawn larger than its cell with a texture whose period is the cell, so overlaps are seamless.
        ground.TiledSize = {ContentLibrary::SegmentDrawWidth, ContentLibrary::SegmentDrawHeight};
        // Has to follow the TiledSize assignment: AddDuskLights copies that size to the fading
        // renderer once, and a later change would leave the two drawn at different sizes.
        AddDuskLights(segment, ground, DuskLights(GroundTile), DrawOrder::GroundFading);
        view.GrassSegments[static_cast<std::size_t>(i)] = Ref<Transform>(segment.Trans());
    }
}

// Creates the character and returns its object, and also sets the controller argument to the
// component that the other builders fill in. The controller sits on the root, while the picture,
// the ring and the dirt points are children of it.
SceneObject& BuildPlayer(World& world, const RunTemplates& run, PlayerMovementNew*& controller) {
    SceneObject& player = world.Create("Player");
    // Picks the character out of a crowd of zombies that may wear its colours.
    SceneObject& ring = world.Create("Player Ring", &player);
    SpriteRenderer& ringSprite = ring.Add<SpriteRenderer>();
    ringSprite.SetSprite(SpriteNamed("player_ring"));
    ringSprite.Order = DrawOrder::PlayerRing;
    SceneObject& art = world.Create("Player Art", &player);
    // No picture is chosen here. The renderer goes to the controller as OwnSprite, together with a
    // standing sprite and a walk animation for each skin.
    SpriteRenderer& sprite = art.Add<SpriteRenderer>();
    sprite.Order = DrawOrder::Player;
    Animator& anim = art.Add<Animator>();
    // The animator and the dirt spawner both start switched off, so a new character neither walks
    // nor throws dirt until something enables them.
    anim.SetEnabled(false);
    DirtSpawner& dirt = art.Add<DirtSpawner>();
    dirt.SetEnabled(false);
    SceneObject& spawn1 = world.Create("Dirt Spawn 1", &player);
    // The two dirt points mirror each other, 0.16 to either side of the character's centre line
    // and at the same -0.28 along it. As children of the player they move with it.
    spawn1.Trans().SetLocalPosition({-0.28f, 0.16f, 0});
    SceneObject& spawn2 = world.Create("Dirt Spawn 2", &player);
    spawn2.Trans().SetLocalPosition({-0.28f, -0.16f, 0});
    dirt.DirtSpawn1 = Ref<Transform>(spawn1.Trans());
    dirt.DirtSpawn2 = Ref<Transform>(spawn2.Trans());
    // A plain pointer to a template that the RunTemplates owns, like the others passed to the
    // controller below. That set has to outlive the scene.
    dirt.DirtObject = run.Dirt.get();
    for (int i = 0; i < 7; ++i) dirt.DirtSprites[static_cast<std::size_t>(i)] = SpriteNamed("dirt_" + std::to_string(i));

    PlayerMovementNew& p = player.Add<PlayerMovementNew>();
    p.VarTransform = Ref<Transform>(player.Trans());
    p.OwnSprite = Ref<SpriteRenderer>(sprite);
    p.OwnAnim = Ref<Animator>(anim);
    for (int i = 0; i < SaveAndLoad::SkinCount; ++i) {
        // One index serves both arrays, but the names are built differently: slot 3 gets the
        // sprite "player_03_stand" with two digits and the animation "Skin 3 Walk" without
        // padding.
        auto slot = static_cast<std::size_t>(i);
        p.StandingSprite[slot] = SpriteNamed("player_" + Pad(i) + "_stand");
        p.SkinAnimations[slot] = "Skin " + std::to_string(i) + " Walk";
    }
    for (int i = 0; i < SaveAndLoad::ZombieSkinCount; ++i) {
        p.ZombieAnimations[static_cast<std::size_t>(i)] = "Zombie Skin " + std::to_string(i);
    }
    p.CoinObject = run.Coin.get();
    p.ZombieVar = run.Zombie.get();
    p.SprintSprite = run.Sprint.get();
    p.TimepauseSprite = run.Timepause.get();
    p.MagnetSprite = run.Magnet.get();
    p.ShieldSprite = run.Shield.get();
    // Fills two parallel lists: entry n of ObjectRarity belongs to entry n of ObjectsList, so
    // anything added to one needs its partner in the other.
    for (const ObstacleKind& kind : run.Obstacles) {
        p.ObjectsList.push_back(kind.Made.get());
        p.ObjectRarity.push_back(kind.Rarity);
    }
    // The same layer that MakeObstacle gives to solid obstacles; decorations are not put on it, so
    // this mask leaves them out.
    p.ObjectLayerMask = LayerBit(Layers::Obstacle);
    p.PhaseIcon = SpriteNamed("icon_phase");
    p.TimepauseIcon = SpriteNamed("icon_timepause");
    p.MagnetIcon = SpriteNamed("icon_magnet");
    p.ShieldIcon = SpriteNamed("icon_shield");
    p.MenuButtonPressed = {AudioLibrary::Find("click_0"), AudioLibrary::Find("click_1")};
    p.CoinSound = AudioLibrary::Find("coin");
    controller = &p;
    return player;
}

// Top right, under the saving line, so the two never cover each other; the joystick and the
// ability button keep the bottom corners, the balance the top left, the clock the top middle.
void BuildCornerPause(World& world, SceneObject& canvas, PlayerMovementNew& p) {
    // The saving line takes the strip from 40 to 110 below the top edge. This button is 130 high
    // and centred 195 down, so it starts at 130 and leaves a gap of 20.
    SceneObject& corner = Widget(world, canvas, "CornerPause", {1, 1}, {-115, -195}, {130, 130});
    Button& button = corner.Add<Button>();
    button.Target = Ref<Image>(AddImage(corner, "pause_button"));
    button.PressedSprite = SpriteNamed("pause_button_pressed");
    // The listener keeps its own copy of this reference and tests it at each press, since it runs
    // long after this function has returned.
    Ref<PlayerMovementNew> run(p);
    button.AddListener([run] {
        if (run) run->PressCornerPause();
    });
    p.CornerPause = Ref<SceneObject>(corner);
}

// Makes the in-run widgets and stores in the controller the ones it has to change.
// BuildCoinMarkers later finds several of them by name, so the names "Ability Glow",
// "AbilityButton", "Bar Frame", "Coins" and "Survive Time" have to stay the same in both places.
void BuildHud(World& world, SceneObject& canvas, PlayerMovementNew& p) {
    SceneObject& timeBox = Widget(world, canvas, "Survive Time", {0.5f, 1}, {0, -70}, {420, 100});
    AddImage(timeBox, "panel", true, Palette::Shade);
    SceneObject& timeText = FullWidget(world, timeBox, "Text");
    p.SurviveTime = Ref<Text>(AddText(timeText, "0.0", 60, Palette::Cream));

    SceneObject& coins = Widget(world, canvas, "Coins", {0, 1}, {40, -70}, {260, 90}, {0, 0.5f});
    AddImage(coins, "panel", true, Palette::Shade);
    SceneObject& icon = Widget(world, coins, "Icon", {0, 0.5f}, {50, 0}, {64, 64});
    AddImage(icon, "coin_icon");
    SceneObject& count = Widget(world, coins, "Text", {0, 0.5f}, {100, 0}, {150, 80}, {0, 0.5f});
    p.CoinText = Ref<Text>(AddText(count, "0", 56, Palette::Gold, TextAlign::Left));

    // One parent for the whole joystick, so that the controller can show or hide base and knob
    // together through JoystickControls.
    SceneObject& controls = FullWidget(world, canvas, "JoystickControls");
    p.JoystickControls = Ref<SceneObject>(controls);
    SceneObject& base = Widget(world, controls, "Joystick", {0, 0}, {450, 450}, {280, 280});
    // Neither the base nor the knob takes part in hit tests, so the joystick picture cannot claim
    // a touch as a button would.
    AddImage(base, "joystick_base").RaycastTarget = false;
    SceneObject& knob = Widget(world, base, "Knob", {0.5f, 0.5f}, {0, 0}, {120, 120});
    AddImage(knob, "joystick_knob").RaycastTarget = false;
    p.Joystick = Ref<RectTransform>(base.Get<RectTransform>());
    p.Joystick2 = Ref<Transform>(knob.Trans());

    SceneObject& glow = Widget(world, canvas, "Ability Glow", {1, 0}, {-260, 280}, {260, 260});
    AddImage(glow, "ability_glow").RaycastTarget = false;
    // The glow shares the button's anchor and position and is 40 units larger, so when shown it
    // stands out 20 on each side. It starts hidden.
    glow.SetActive(false);
    SceneObject& button = Widget(world, canvas, "AbilityButton", {1, 0}, {-260, 280}, {220, 220});
    AbilityButtonLook& look = button.Add<AbilityButtonLook>();
    look.Face = Ref<Image>(AddImage(button, "ability_button"));
    look.Normal = SpriteNamed("ability_button");
    look.Pressed = SpriteNamed("ability_button_pressed");
    look.Glow = Ref<SceneObject>(glow);
    p.AbilityButton = Ref<Transform>(button.Trans());
    SceneObject& iconObject = Widget(world, button, "Icon", {0.5f, 0.5f}, {0, 0}, {140, 140});
    p.AbilityIcon = Ref<Image>(AddImage(iconObject, "icon_sprint"));
    SceneObject& frame = Widget(world, button, "Bar Frame", {0.5f, 0}, {0, -40}, {200, 28});
    AddImage(frame, "ability_bar_frame");
    // Anchored and pivoted at the left middle of the frame, so that scaling x changes the right
    // end only.
    SceneObject& bar = Widget(world, frame, "Bar", {0, 0.5f}, {0, 0}, {200, 28}, {0, 0.5f});
    AddImage(bar, "ability_bar_fill");
    // Starts empty. The x scale is the filled share: at 0.5 the bar would cover the left 100 of
    // its 200 units.
    bar.Trans().SetLocalScale(Vec3{0, 1, 1});
    p.AbiltyBarTransform = Ref<Transform>(bar.Trans());
    // Over the empty bar, the whole of it in red: the answer to a press with no charge.
    SceneObject& flash = Widget(world, frame, "Empty Flash", {0.5f, 0.5f}, {0, 0}, {200, 28});
    // Starts hidden in two ways, with zero alpha here and an inactive object below, so activating
    // the object alone still shows nothing; the alpha has to rise as well.
    look.EmptyFlash = Ref<Image>(AddImage(flash, "ability_bar_fill", false, {1, 0.22f, 0.18f, 0}));
    look.EmptyFlash->RaycastTarget = false;
    flash.SetActive(false);
    look.EmptySound = AudioLibrary::Find("ability_empty");
    p.CanvasTrans = Ref<Transform>(canvas.Trans());
    // Called last here, yet needed by BuildCoinMarkers, which reads the CornerPause reference it
    // stores.
    BuildCornerPause(world, canvas, p);
}

// The markers of coins just off the screen, over the field and the HUD, under the panels; they keep
// clear of the controls and the top bar.
void BuildCoinMarkers(World& world, SceneObject& canvas, PlayerMovementNew& p) {
    // The markers are made once, up front, and all start inactive; this count is therefore the
    // size of the pool CoinMarkers is given.
    constexpr int MarkerCount = 6;
    constexpr float MarkerSize = 96, CoinSize = 44;
    SceneObject& layer = FullWidget(world, canvas, "CoinMarkers");
    CoinMarkers& markers = layer.Add<CoinMarkers>();
    markers.Run = Ref<PlayerMovementNew>(p);
    for (int i = 0; i < MarkerCount; ++i) {
        SceneObject& o = Widget(world, layer, "Marker " + std::to_string(i), {0, 0}, {0, 0}, {MarkerSize, MarkerSize});
        Image& badge = AddImage(o, "coin_marker");
        badge.RaycastTarget = false;
        SceneObject& coin = Widget(world, o, "Coin", {0.5f, 0.5f}, {0, 0}, {CoinSize, CoinSize});
        Image& look = AddImage(coin, "coin");
        look.RaycastTarget = false;
        // Keeps three handles to each marker: the object to switch on and off, the badge behind,
        // and the coin picture on top, whose look can be changed separately.
        markers.Markers.push_back({Ref<SceneObject>(o), Ref<Image>(badge), Ref<Image>(look)});
        o.SetActive(false);
    }
    auto rect = [](SceneObject* o) { return Ref<RectTransform>(o->Get<RectTransform>()); };
    SceneObject& hud = canvas;
    // The areas the markers keep clear of. "Bar Frame" is listed besides its parent button because
    // it hangs 40 below the button's bottom edge, outside the button's own rectangle.
    markers.Controls = {Ref<RectTransform>(p.Joystick), rect(hud.Child("Ability Glow")),
                        rect(hud.Child("AbilityButton")), rect(hud.Child("AbilityButton")->Child("Bar Frame")),
                        rect(p.CornerPause.Get())};
    markers.TopBar = {rect(hud.Child("Coins")), rect(hud.Child("Survive Time"))};
}

// Makes the panel shared by death and pause, with its five buttons, and the separate box with the
// results. Everything starts put away: the panel is off to the left and inactive, and its buttons
// do not react.
void BuildDeathScreen(World& world, SceneObject& canvas, PlayerMovementNew& p) {
    // The panel covers the screen at any shape, anchored at its bottom-left corner, so that its
    // two positions (in place at 0, put away at -2000) hold at every shape.
    SceneObject& panel = FullWidget(world, canvas, "DeathButtons");
    RectTransform& panelRect = *panel.Get<RectTransform>();
    panelRect.Pivot = {0, 0};
    panelRect.SetAnchoredPosition({-2000, 0});
    // Dims the field and the HUD behind the buttons, so the panel reads over anything.
    FullWidget(world, panel, "Dim").Add<PanelShade>();
    p.DeathButtons = Ref<SceneObject>(panel);
    p.DeathButtonsTrans = Ref<Transform>(panel.Trans());
    Ref<PlayerMovementNew> run(p);
    // Makes one button that calls the given controller method. The helper itself borrows locals by
    // reference, as it is used only inside this function, but the listener copies the run
    // reference and the method pointer because it outlives them.
    auto make = [&](const char* name, const char* label, Vec2 pos, Vec2 size, void (PlayerMovementNew::*op)()) {
        Button& b = AddButton(world, panel, name, label, {0.5f, 0.5f}, pos, size, [run, op] {
            if (run) (run.Get()->*op)();
        });
        // Buttons start deaf, so bringing the panel into view is not enough: each one has to be
        // made interactable before it can be pressed.
        b.Interactable = false;
        return &b;
    };
    // Free Revive and Resume are given the same place and size, so only one of the two should be
    // active at a time.
    p.FRbutton = Ref<Button>(make("FreeRevive", "Free Revive", {0, -20}, {620, 130}, &PlayerMovementNew::Revive));
    p.ResumeButton = Ref<Button>(make("Resume", "Resume", {0, -20}, {620, 130}, &PlayerMovementNew::ResumeGame));
    p.RestartButton = Ref<Button>(make("Restart", "Restart", {-230, -180}, {420, 120}, &PlayerMovementNew::Restart));
    p.MenuButton = Ref<Button>(make("Menu", "Menu", {230, -180}, {420, 120}, &PlayerMovementNew::LoadMenu));
    p.LeaderboardsButton =
        Ref<Button>(make("Leaderboards", "Leaderboard", {0, -330}, {560, 120}, &PlayerMovementNew::ShowLeaderboards));
    // The controller holds both the Button, for Interactable, and its object, for showing and
    // hiding. PauseButton is the object of the Resume button, not the pause button in the corner.
    p.FreeReviveButton = Ref<SceneObject>(p.FRbutton->Object());
    p.PauseButton = Ref<SceneObject>(p.ResumeButton->Object());
    // Above Resume, so it shows exactly with the pause menu.
    SceneObject& title = Widget(world, *p.PauseButton, "Title", {0.5f, 1}, {0, 120}, {800, 130});
    AddText(title, "<b>Paused</b>", 96, Palette::Cream);
    p.LeaderboardsButtonGO = Ref<SceneObject>(p.LeaderboardsButton->Object());
    // Both are switched off on their own, apart from the panel, so activating the panel shows
    // neither until one is chosen.
    p.FreeReviveButton->SetActive(false);
    p.PauseButton->SetActive(false);
    panel.SetActive(false);
    // The box hangs from the canvas and not from the panel, so moving or hiding the panel leaves
    // the results where they are.
    SceneObject& stats = Widget(world, canvas, "DeathStats", {0.5f, 1}, {0, -300}, {980, 330});
    AddImage(stats, "panel", true);
    SceneObject& survive = Widget(world, stats, "Survival", {0.5f, 1}, {0, -90}, {900, 150});
    p.DeathSurviveText = Ref<Text>(AddText(survive, "", 52, Palette::Cream));
    // The first text is placed 90 below the box's top and this one 90 above its bottom. In a box
    // 330 high that puts them 150 apart, exactly their height, so the two areas meet without
    // overlapping.
    SceneObject& coinLines = Widget(world, stats, "Coins", {0.5f, 0}, {0, 90}, {900, 150});
    p.DeathCoinsText = Ref<Text>(AddText(coinLines, "", 52, Palette::Gold));
    stats.SetActive(false);
    p.DeathStats = Ref<SceneObject>(stats);
}

// Creates the light of the run and ties it to the controller and to the ground tiles. It needs the
// view's tile list filled, so BuildGround has to have run.
void BuildDusk(World& world, const ViewPlayer& view, PlayerMovementNew& p) {
    DuskTint& dusk = world.Create("Dusk").Add<DuskTint>();
    dusk.Run = Ref<PlayerMovementNew>(p);
    // Counts the daylight picture too: with the four relit copies present this is 5. If one copy
    // is missing the list comes back empty and the count is 0.
    dusk.Steps = static_cast<int>(DuskLights(GroundTile).size());
    // The ground was made before the light, which its tiles join now.
    for (const Ref<Transform>& segment : view.GrassSegments) {
        if (DuskSprite* tile = segment->Object().Get<DuskSprite>()) dusk.Join(*tile);
    }
}

// Makes a shaded box with a label and returns the handles the controller needs to show it, fade it
// or change its words. The box is left active.
FirstRunHints::Hint MakeHint(World& world, SceneObject& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size,
                             const char* label) {
    SceneObject& o = Widget(world, parent, name, anchor, pos, size);
    FirstRunHints::Hint hint;
    hint.Object = Ref<SceneObject>(o);
    hint.Back = Ref<Image>(AddImage(o, "panel", true, Palette::Shade));
    // A hint lies over the playing field, so its back must not take the touches that steer the
    // character.
    hint.Back->RaycastTarget = false;
    SceneObject& text = FullWidget(world, o, "Text");
    hint.Label = Ref<Text>(AddText(text, label, 48, Palette::Cream));
    return hint;
}

// Both hints share a full-screen parent that also carries the controller, which keeps the hints
// and their logic in one subtree of the canvas.
void BuildFirstRunHints(World& world, SceneObject& canvas, PlayerMovementNew& p) {
    SceneObject& hints = FullWidget(world, canvas, "FirstRunHints");
    FirstRunHints& controller = hints.Add<FirstRunHints>();
    controller.Run = Ref<PlayerMovementNew>(p);
    // The move hint is put above the joystick when the run starts; this place, under the character
    // and over the ability's hint, is for touch steering.
    controller.Move = MakeHint(world, hints, "Move", {0.5f, 0}, {0, 410}, {720, 100}, "drag to move");
    // Beside the ability button, towards the middle: the right edge is where zombies walk in.
    controller.Ability = MakeHint(world, hints, "Ability", {1, 0}, {-740, 280}, {700, 140}, "");
}

// Builds the effects of a death and gives them to one DeathFeedback component. BuildDeathScreen
// must have run first, because the two labels below are made as children of p.DeathStats.
void BuildDeathFeedback(World& world, SceneObject& canvas, SceneObject& player, PlayerMovementNew& p) {
    // A child of the player, so the burst appears where the character is without being placed.
    SceneObject& impact = world.Create("Impact", &player);
    SpriteRenderer& burst = impact.Add<SpriteRenderer>();
    burst.SetSprite(SpriteNamed("fx_impact"));
    burst.Order = DrawOrder::Impact;
    SceneObject& flash = FullWidget(world, canvas, "Death Flash");
    // Covers the whole screen, starting fully transparent. It must stay out of hit tests, or it
    // would lie over the death buttons even while invisible.
    Image& white = AddImage(flash, "", false, {1, 0.96f, 0.9f, 0});
    white.RaycastTarget = false;
    // On the panel's top-right corner, clear of the centred lines however long they grow.
    SceneObject& newBest = Widget(world, *p.DeathStats, "New Best", {1, 1}, {-120, -4}, {220, 64});
    Image& plate = AddImage(newBest, "button_normal", true);
    plate.RaycastTarget = false;
    SceneObject& line = FullWidget(world, newBest, "Text");
    Text& best = AddText(line, "<b>New best!</b>", 36, Palette::Ink);

    // Its top-left corner, across from "New best!": the second death's red brackets hold the
    // first life's time and coins.
    SceneObject& note = Widget(world, *p.DeathStats, "First Life Note", {0, 1}, {170, -4}, {300, 56});
    AddImage(note, "panel", true, Palette::Shade).RaycastTarget = false;
    SceneObject& noteLine = FullWidget(world, note, "Text");
    AddText(noteLine, FirstLifeNoteText(), 28, Palette::Cream);

    // The component sits on an object outside the canvas and the results box, so hiding those does
    // not switch it off.
    DeathFeedback& feedback = world.Create("Death Feedback").Add<DeathFeedback>();
    feedback.Run = Ref<PlayerMovementNew>(p);
    feedback.Flash = Ref<Image>(white);
    feedback.Impact = Ref<SpriteRenderer>(burst);
    feedback.NewBest = Ref<SceneObject>(newBest);
    feedback.NewBestPlate = Ref<Image>(plate);
    feedback.NewBestText = Ref<Text>(best);
    feedback.NewBestSound = AudioLibrary::Find("new_best");
    feedback.FirstLifeNote = Ref<SceneObject>(note);
    feedback.DeathSound = AudioLibrary::Find("death");
}

// Anchor, pivot and text alignment are all on the right, so a longer line grows to the left and
// keeps its distance of 40 from the edge.
void BuildSavingText(World& world, SceneObject& canvas) {
    SceneObject& saving = Widget(world, canvas, "Saving Text", {1, 1}, {-40, -40}, {300, 70}, {1, 1});
    Text& text = AddText(saving, "Saving", 44, Palette::Cream, TextAlign::Right);
    saving.Add<SavingText>().OwnText = Ref<Text>(text);
}

// "Move" reads 1 while a finger is within the ability button's reach, or Space is held.
void DefineMoveAxis(World& world, const Ref<Transform>& button) {
    // The function is kept by the input and called after this one returns, so it holds its own
    // copy of the button reference.
    world.GetInput().DefineAxis("Move", [button] {
        // Tested before the button, so the keyboard works even when the reference is empty.
        if (Input::KeyHeld(Key::Space)) return 1.0f;
        // Without a button there is no centre to measure from, so touches count for nothing and
        // the axis reads 0.
        if (!button) return 0.0f;
        Vec2 centre = button->Position().XY();
        for (const Touch& t : Input::Touches()) {
            // The finger counts as a disc, not a point: its radius and the uncertainty of that
            // radius both widen the reach. With radius 20 and variance 5, a touch counts when its
            // centre is closer than the reach plus 25; at exactly that distance it does not.
            if ((t.Position - centre).Length() < t.Radius + PlayerMovementNew::AbilityButtonReach + t.RadiusVariance)
                return 1.0f;
        }
        return 0.0f;
    });
}

}  // namespace

// Entry point: fills the given world with a new run from the loaded templates. The world receives
// plain pointers into that content, so the content must stay alive as long as the run does.
void BuildRunScene(World& world, const ContentLibrary& content) {
    const RunTemplates& run = content.Run();
    SceneObject& cameraObject = world.Create("Main Camera");
    Camera& camera = cameraObject.Add<Camera>();
    camera.IsMain = true;
    ContentLibrary::SetRunView(camera);
    ViewPlayer& view = cameraObject.Add<ViewPlayer>();
    view.VarTransform = Ref<Transform>(cameraObject.Trans());
    BuildGround(world, view);

    // Null until BuildPlayer sets it; each line that dereferences it has to stay below that call.
    PlayerMovementNew* p = nullptr;
    SceneObject& player = BuildPlayer(world, run, p);
    view.PlayerTrans = Ref<Transform>(player.Trans());
    p->MusicAudio = Ref<AudioSource>(AddAudio(world, "Music", "run_loop", true));
    // Made without a clip, unlike the other two sources; the controller holds its effect clips,
    // such as CoinSound, in separate fields.
    p->SoundEffects = Ref<AudioSource>(AddAudio(world, "Sound Effects", nullptr, false));
    p->AbilitySoundEffects = Ref<AudioSource>(AddAudio(world, "Ability Sound", "ability", false));

    SceneObject& canvas = world.Create("Canvas");
    canvas.Add<Canvas>();
    BuildDusk(world, view, *p);
    BuildHud(world, canvas, *p);
    BuildCoinMarkers(world, canvas, *p);
    BuildFirstRunHints(world, canvas, *p);
    BuildDeathScreen(world, canvas, *p);
    BuildDeathFeedback(world, canvas, player, *p);
    BuildSavingText(world, canvas);
    // Comes after BuildHud, which stores AbilityButton. The axis copies the reference as it is
    // now, so an earlier call would leave it with an empty one and only Space would work.
    DefineMoveAxis(world, p->AbilityButton);
}

}  // namespace hd
