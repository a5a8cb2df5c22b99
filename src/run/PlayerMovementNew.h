// The run controller: every piece of state of one run, and the hub of the run's frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "enemies/ZombieField.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Ref.h"
#include "run/AbilityKinds.h"

namespace hd {

struct AudioClip;
struct Sprite;
class Animator;
class AudioSource;
class Button;
class Image;
class RectTransform;
class SpriteRenderer;
class Text;
class Zombie;
class SpawnedObject;

// Its methods live in the files of the run folder named after their concern:
//   PlayerMovementNew.cpp  start of a run, the frame's order, the charge bar, zombie speeds
//   Movement.cpp           input (joystick, touch position, ability button) and walking
//   Abilities.cpp          the ability step: start, drain, effect clones, end, Phase's way out
//   Spawning.cpp           obstacles and zombies placed ahead of the character
//   Death.cpp              the end of a life and the death screen coming up
//   Pause.cpp              the back key and the corner pause, pause, resume, the free revive,
//                          restart, menu and leaderboards
class PlayerMovementNew : public ComponentBase<PlayerMovementNew> {
public:
    static constexpr float BaseSpeed = 3;
    // Zombies, obstacles and spawned coins appear this far ahead and go once this far away.
    static constexpr float SpawnDistance = 10;
    static constexpr float DespawnRange = 11;
    // A touch this far beyond its own radius from the ability button still presses it.
    static constexpr float AbilityButtonReach = 110;
    // A charge at or below this is spent: the button asks in vain.
    static constexpr float EmptyCharge = 0.0001f;

    static Ref<PlayerMovementNew> PlayerVar;

    // The character: transform and looks from the scene, one entry per skin; the standing sprite
    // of the equipped skin, the walking speed and whether it walked are the run's.
    Ref<Transform> VarTransform;
    Ref<SpriteRenderer> OwnSprite;
    Ref<Animator> OwnAnim;
    std::vector<const Sprite*> StandingSprite = std::vector<const Sprite*>(PlayerSave::SkinCount, nullptr);
    std::vector<std::string> SkinAnimations = std::vector<std::string>(PlayerSave::SkinCount);
    const Sprite* CurrentStanding = nullptr;
    float MovementSpeed = BaseSpeed;
    bool Walking = false;
    // What the character's rays test: the obstacles' layers.
    LayerMask ObjectLayerMask = 0;

    // The controls, from the scene: joystick base and knob, the ability button, and the corner
    // button that stands in for the back key on phones without one (shown only while running).
    Ref<RectTransform> Joystick;
    Ref<Transform> Joystick2;
    Ref<SceneObject> JoystickControls;
    Ref<Transform> AbilityButton;
    Ref<SceneObject> CornerPause;

    // The ability: bar, icons and effect templates from the scene; the equipped kind, its charge
    // and the state of a use are the run's. Zombies and coins read and change them too.
    Ref<Transform> AbiltyBarTransform;
    Ref<Image> AbilityIcon;
    const Sprite* PhaseIcon = nullptr;
    const Sprite* TimepauseIcon = nullptr;
    const Sprite* MagnetIcon = nullptr;
    const Sprite* ShieldIcon = nullptr;
    TemplateRef SprintSprite = nullptr;
    TemplateRef MagnetSprite = nullptr;
    TemplateRef TimepauseSprite = nullptr;
    TemplateRef ShieldSprite = nullptr;
    int AbilityNum = 0;  // an AbilityKind
    float AbilityPower = 0;
    float AbilityUseModifier = 1;
    // Game-clock second from which the next effect sprite may be cloned.
    float AbilityTempFloat = 0;
    bool UsingAbility = false;
    bool TouchingAbility = false;
    // The use began with a full bar.
    bool AllOrNothingCheck = false;

    // The HUD, from the scene, and the run's clock and coins it shows.
    Ref<Transform> CanvasTrans;
    Ref<Text> SurviveTime;
    Ref<Text> CoinText;
    float StartTime = 0;
    int Coins = 0;

    // Spawning: templates and obstacle chances from the scene; the live zombies and obstacles,
    // and the zombie skins of this run, are the run's.
    TemplateRef CoinObject = nullptr;
    TemplateRef ZombieVar = nullptr;
    std::vector<TemplateRef> ObjectsList;
    std::vector<float> ObjectRarity;
    float SpawnRate = 0.3f;
    std::vector<std::string> ZombieAnimations = std::vector<std::string>(PlayerSave::ZombieSkinCount);
    ZombieField ZombieList;
    std::vector<Ref<SpawnedObject>> SpawnedObjectsList;
    std::vector<int> ActiveZombieSkins;

    // The death and pause screen, from the scene, and the run's death and pause state.
    Ref<Text> DeathSurviveText;
    Ref<Text> DeathCoinsText;
    Ref<SceneObject> DeathButtons;
    Ref<SceneObject> DeathStats;
    Ref<SceneObject> PauseButton;
    Ref<SceneObject> FreeReviveButton;
    Ref<SceneObject> LeaderboardsButtonGO;
    Ref<Transform> DeathButtonsTrans;
    Ref<Button> RestartButton;
    Ref<Button> MenuButton;
    Ref<Button> FRbutton;
    Ref<Button> ResumeButton;
    Ref<Button> LeaderboardsButton;
    bool Dying = false;
    bool Revived = false;
    // The first life's survival time and coins, kept for the revived life's death screen.
    float DeathTime = 0;
    int DeathCoins = 0;
    bool Paused = false;

    // Sound, from the scene.
    Ref<AudioSource> MusicAudio;
    Ref<AudioSource> SoundEffects;
    Ref<AudioSource> AbilitySoundEffects;
    std::vector<const AudioClip*> MenuButtonPressed = std::vector<const AudioClip*>(2, nullptr);
    const AudioClip* CoinSound = nullptr;

    // Scratch values shared by the run's controllers. In TempFloat zombies and coins keep a
    // bearing or a distance, the shield, hit sprites and effect sprites their next scale or alpha,
    // and this controller its step out of an obstacle. Each writes and reads back within one call;
    // nothing survives from one call to the next. TempInt and TempBool are the same kind of
    // scratch; nothing uses them at present.
    float TempFloat = 0;
    int TempInt = 0;
    bool TempBool = false;

    // PlayerMovementNew.cpp
    void Created() override;
    void FrameUpdate() override;
    float SurvivalTime() const;
    bool Running() const;
    // Sets the ability bar to the charge.
    void ShowCharge();
    bool HasUpgrade(int slot) const;  // an UpgradeSlot
    bool AbilityInUse(int kind) const { return UsingAbility && AbilityNum == kind; }
    // In use, or suspended by a pause: what is born meanwhile is treated as the use says.
    bool AbilityUnderWay(int kind) const { return (UsingAbility || UseSuspended_) && AbilityNum == kind; }

    // Death.cpp
    void Death();

    // Pause.cpp: the corner pause's press, taken as the back key going down in this frame.
    void PressCornerPause();
    // Pause.cpp: the death and pause screen's buttons.
    void ResumeGame();
    void Revive();
    void Restart();
    void LoadMenu();
    void ShowLeaderboards();
    // The window lost focus or the app goes to the background: pause a running run.
    static void PauseForApp();

private:
    // PlayerMovementNew.cpp
    void SetZombieAnimSpeeds(float speed);
    void ScaleZombieSpeeds(float factor);

    // Movement.cpp
    void InputStep();
    void JoystickInput();
    void TouchInput();
    // Touch-position mode: the touches that steer and ask for the ability, without those that
    // began on a button (the corner pause), which belong to it.
    std::vector<Touch> FieldTouches();
    void MovementStep();

    // Abilities.cpp
    void AbilityStep();
    void StartUse();
    void EndUse();
    void PhaseStuckTest();
    void CloneEffect();
    float StepOutOfObstacle(float firstStep);

    // Spawning.cpp
    void ObstacleSpawning();
    void ZombieSpawning();
    Vec3 SpawnPoint();
    bool ClearOfZombies(Vec3 p, float clearance) const;

    // Death.cpp
    static void FreezeZombie(Zombie& zombie);
    Sequence SpawnDeathButtons();

    // Pause.cpp
    void BackKey();
    // What the back key does in the run's state now.
    void GoBack();
    void Pause();
    void ButtonSound();
    void Leave(int scene);
    void HidePanel();
    // The corner pause shows exactly while the back key would pause.
    void ShowCornerPause();
    Sequence DespawnDeathButtons(bool AndPause);

    // Movement
    int JoystickFingerNum = -1;
    hd::RayHit RayHit;
    // Fingers that went down on a button, while they stay down.
    std::vector<int> ButtonFingers_;
    // Abilities
    Ref<SceneObject> ShieldGO;
    // Spawning
    float NextSpawn = 0;
    float NextObjectSpawn = 0;
    float ObjectsModifier = 1;
    // Pause
    float PauseStartTime = 0;
    // A use interrupted by a pause goes on, or ends, at the first step after the resume.
    bool UseSuspended_ = false;
    // The corner pause was pressed in this frame; the next back-key step takes it.
    bool CornerPressed_ = false;
    // The first of Restart and Menu to be pressed wins.
    bool Leaving_ = false;
};

}  // namespace hd
