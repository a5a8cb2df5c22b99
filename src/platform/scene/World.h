// The running scene: owns the live objects and drives each frame in a fixed order.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/sequence/Sequence.h"
#include "platform/time/Clock.h"

namespace hd {

// Engine parts that join the frame at fixed points (widgets, services, drawing, scripts).
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void BeforeInput() {}
    virtual void RouteInput() {}
    virtual void AfterSequences() {}
    virtual void AfterSceneLoad() {}
    virtual void Draw() {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static bool Exists();

    Clock& GameClock() { return clock_; }
    Input& GetInput() { return input_; }
    SequenceScheduler& Sequences() { return sequences_; }

    // Systems are not owned; they must outlive the world or be removed first.
    void AddSystem(FrameSystem* system) { systems_.push_back(system); }
    void RemoveSystem(FrameSystem* system);

    SceneObject& Create(std::string name, SceneObject* parent = nullptr);
    SceneObject& Clone(const Template& source, Vec3 position, float rotation, SceneObject* parent = nullptr);
    // Takes effect at the end of the frame; from now on the object gets no calls.
    void Destroy(SceneObject& object);
    SceneObject* Find(std::string_view path) const;
    std::vector<SceneObject*> Roots() const;
    std::size_t ObjectCount() const { return objects_.size(); }

    void RegisterScene(int index, std::function<void(World&)> build);
    // The first request of a frame wins; it is applied at the end of the frame.
    void LoadScene(int index);
    // Builds a scene at once (start-up and tests).
    void LoadSceneNow(int index);
    int SceneIndex() const { return sceneIndex_; }

    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // One frame that lasted `wallSeconds` of real time (ignored with a fixed step).
    void Frame(double wallSeconds);
    // Runs the creation calls of components created since the last flush.
    void FlushCreated();

private:
    friend class SceneObject;
    void ComponentAttached(Component& component);
    void StartPending();
    void UpdateAll();
    void ApplyDestruction();
    void ApplySceneLoad();
    void MarkDestroying(SceneObject& object);
    void Insert(std::vector<Component*>& list, Component* c);

    Clock clock_;
    Input input_;
    SequenceScheduler sequences_;
    std::vector<FrameSystem*> systems_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Component*> toCreate_, pending_, updating_;
    std::vector<SceneObject*> destroyQueue_;
    std::map<int, std::function<void(World&)>> scenes_;
    uint64_t nextOrder_ = 0;
    int sceneIndex_ = -1;
    int requestedScene_ = -1;
    int building_ = 0;
    bool quitRequested_ = false;
    World* previous_;
};

}  // namespace hd
