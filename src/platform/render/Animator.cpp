// Looping clips wrap; the others hold their last frame.
#include "platform/render/Animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/render/SpriteLibrary.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {

// fmod(t, period), without the call in the usual case of at most one period past: there t -
// period is exact, as fmod is.
float Wrap(float t, float period) {
    if (t >= 0 && t < period) return t;
    if (t >= period && t < 2 * period) return t - period;
    return std::fmod(t, period);
}

}  // namespace

void Animator::Play(std::string_view state) {
    const AnimationClip* clip = SpriteLibrary::FindClip(state);
    if (!clip) {
        static std::set<std::string, std::less<>> logged;
        if (logged.insert(std::string(state)).second) {
            Log::Error("animator: no animation named \"" + std::string(state) + "\"");
        }
        return;
    }
    clip_ = clip;
    state_ = clip->Name;
    time_ = 0;
}

void Animator::FrameUpdate() {
    if (!clip_ || clip_->Frames.empty()) return;
    auto count = static_cast<long long>(clip_->Frames.size());
    time_ += Clock::FrameTime() * Speed;
    // Keeps the time small so that a clip looping for hours stays exact.
    if (clip_->Loop && clip_->Fps > 0) time_ = Wrap(time_, static_cast<float>(count) / clip_->Fps);
    auto frame = static_cast<long long>(std::floor(time_ * clip_->Fps));
    if (frame < 0 || frame >= count) {
        frame = clip_->Loop ? ((frame % count) + count) % count : std::clamp(frame, 0LL, count - 1);
    }
    if (SpriteRenderer* renderer = Renderer()) renderer->Sprite = clip_->Frames[static_cast<std::size_t>(frame)];
}

SpriteRenderer* Animator::Renderer() {
    if (rendererOf_ != &Object()) {
        renderer_ = Object().Get<SpriteRenderer>();
        if (renderer_) rendererOf_ = &Object();
    }
    return renderer_;
}

}  // namespace hd
