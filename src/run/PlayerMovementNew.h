// The run controller: every piece of state of one run, and the hub of the run's frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "enemies/ZombieField.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Ref.h"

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

class PlayerMovementNew : public ComponentBase<PlayerMovementNew> {
public:
    static constexpr float BaseSpeed = 3;

    static Ref<PlayerMovementNew> PlayerVar;

    // Set by the scene.
    Ref<Transform> VarTransform;
    Ref<SpriteRenderer> OwnSprite;
    Ref<Animator> OwnAnim;
    std::vector<const Sprite*> StandingSprite = std::vector<const Sprite*>(18, nullptr);
    std::vector<std::string> SkinAnimations = std::vector<std::string>(18);
    std::vector<std::string> ZombieAnimations = std::vector<std::string>(18);
    Ref<RectTransform> Joystick;
    Ref<Transform> Joystick2;
    Ref<SceneObject> JoystickControls;
    Ref<Transform> AbilityButton;
    Ref<Transform> AbiltyBarTransform;
    Ref<Image> AbilityIcon;
    const Sprite* PhaseIcon = nullptr;
    const Sprite* TimepauseIcon = nullptr;
    const Sprite* MagnetIcon = nullptr;
    const Sprite* ShieldIcon = nullptr;
    Ref<Transform> CanvasTrans;
    Ref<Text> SurviveTime;
    Ref<Text> CoinText;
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
    TemplateRef CoinObject = nullptr;
    TemplateRef ZombieVar = nullptr;
    TemplateRef SprintSprite = nullptr;
    TemplateRef MagnetSprite = nullptr;
    TemplateRef TimepauseSprite = nullptr;
    TemplateRef ShieldSprite = nullptr;
    std::vector<TemplateRef> ObjectsList;
    std::vector<float> ObjectRarity;
    LayerMask ObjectLayerMask = 0;
    float MovementSpeed = BaseSpeed;
    float SpawnRate = 0.3f;
    Ref<AudioSource> MusicAudio;
    Ref<AudioSource> SoundEffects;
    Ref<AudioSource> AbilitySoundEffects;
    std::vector<const AudioClip*> MenuButtonPressed = std::vector<const AudioClip*>(2, nullptr);
    const AudioClip* CoinSound = nullptr;

    // Set by the code.
    float StartTime = 0;
    int Coins = 0;
    int AbilityNum = 0;
    float AbilityPower = 0;
    float AbilityUseModifier = 1;
    float AbilityTempFloat = 0;
    bool UsingAbility = false;
    bool TouchingAbility = false;
    bool AllOrNothingCheck = false;
    bool Walking = false;
    const Sprite* CurrentStanding = nullptr;
    ZombieField ZombieList;
    std::vector<Ref<SpawnedObject>> SpawnedObjectsList;
    std::vector<int> ActiveZombieSkins;
    bool Dying = false;
    bool Revived = false;
    float DeathTime = 0;
    int DeathCoins = 0;
    bool Paused = false;
    float TempFloat = 0;
    int TempInt = 0;
    bool TempBool = false;

    void Created() override;
    void FrameUpdate() override;

    void Death();
    void ResumeGame();
    void Revive();
    void Restart();
    void LoadMenu();
    void ShowLeaderboards();
    // The window lost focus or the app goes to the background: pause a running run.
    static void PauseForApp();

    float SurvivalTime() const;
    bool Running() const;
    // Sets the ability bar to the charge.
    void ShowCharge();
    bool HasUpgrade(int slot) const;
    bool AbilityInUse(int kind) const { return UsingAbility && AbilityNum == kind; }
    // In use, or suspended by a pause: what is born meanwhile is treated as the use says.
    bool AbilityUnderWay(int kind) const { return (UsingAbility || UseSuspended_) && AbilityNum == kind; }

private:
    // Frame-update steps.
    void BackKey();
    void Pause();
    void InputStep();
    void JoystickInput();
    void TouchInput();
    void AbilityStep();
    void StartUse();
    void EndUse();
    void PhaseStuckTest();
    void CloneEffect();
    void MovementStep();
    void ObstacleSpawning();
    void ZombieSpawning();
    Vec3 SpawnPoint();
    bool ClearOfZombies(Vec3 p, float clearance) const;
    bool ClearOfObstacles(Vec3 p, float size) const;
    void SetZombieAnimSpeeds(float speed);
    void ScaleZombieSpeeds(float factor);
    static void FreezeZombie(Zombie& zombie);
    void ButtonSound();
    void Leave(int scene);
    float StepOutOfObstacle(float firstStep);
    void HidePanel();
    Sequence SpawnDeathButtons();
    Sequence DespawnDeathButtons(bool AndPause);

    Ref<SceneObject> ShieldGO;
    int JoystickFingerNum = -1;
    hd::RayHit RayHit;
    float NextSpawn = 0;
    float NextObjectSpawn = 0;
    float ObjectsModifier = 1;
    float PauseStartTime = 0;
    // A use interrupted by a pause goes on, or ends, at the first step after the resume.
    bool UseSuspended_ = false;
    // The first of Restart and Menu to be pressed wins.
    bool Leaving_ = false;
};

}  // namespace hd
