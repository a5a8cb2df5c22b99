// The one active provider, so that game code reaches the services without plumbing.
#include "platform/services/GameServices.h"

namespace hd {
namespace {
GameServices* active = nullptr;
}

GameServices* GameServices::Active() { return active; }
void GameServices::ClearActive() { active = nullptr; }
void GameServices::SetActive(GameServices* provider) { active = provider; }

}  // namespace hd
