// Frame order: clock, input, widget routing, creation and first-frame calls, updates in
// creation order, sequences, services completions, destruction, scene load, drawing.
#include "platform/scene/World.h"

#include <algorithm>
#include <cassert>

#include "platform/scene/Ref.h"
#include "platform/trace/Trace.h"

namespace hd {
namespace {
World* current = nullptr;
}

World::World() : previous_(current) { current = this; }

World::~World() {
    // All components hear Detached before any object is freed, so a handler can still reach other
    // objects; current also stays on this world until they are gone.
    for (auto& o : objects_) {
        for (auto& c : o->components_) c->Detached();
    }
    objects_.clear();
    assert(current == this && "worlds must be destroyed in reverse order of creation");
    current = previous_;
}

World& World::Current() {
    assert(current && "no world is running");
    return *current;
}

bool World::Exists() { return current != nullptr; }

void World::RemoveSystem(FrameSystem* system) { std::erase(systems_, system); }

SceneObject& World::Create(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(std::move(name), this));
    SceneObject& o = *objects_.back();
    if (parent) o.Trans().SetParent(&parent->Trans(), false);
    return o;
}

// Works in two passes. The first makes the bare objects and records old and new ids, finding each
// parent in the map because templates list parents before children. The second copies the
// components while that map is active, so a component may refer to an object that comes later in
// the tree.
SceneObject& World::Clone(const Template& source, Vec3 position, float rotation, SceneObject* parent) {
    CloneMap::Pairs map;
    std::vector<SceneObject*> made;
    for (const auto& from : source.Objects()) {
        SceneObject* fromParent = from->Parent();
        SceneObject* toParent = nullptr;
        for (std::size_t i = 0; fromParent && i < map.size(); ++i) {
            if (map[i].first == fromParent->Id()) toParent = made[i];
        }
        SceneObject& to = Create(from->Name, toParent);
        to.Layer = from->Layer;
        to.active_ = from->active_;
        const Transform& ft = from->Trans();
        to.Trans().SetLocalPosition(ft.LocalPosition());
        to.Trans().SetLocalRotation(ft.LocalRotation());
        to.Trans().SetLocalScale(ft.LocalScale());
        map.emplace_back(from->Id(), to.Id());
        made.push_back(&to);
    }
    {
        CloneMap::Scope scope(map);
        for (std::size_t i = 0; i < made.size(); ++i) {
            for (const auto& c : source.Objects()[i]->components_) made[i]->Attach(c->Copy());
        }
    }
    SceneObject& root = *made.front();
    if (parent) root.Trans().SetParent(&parent->Trans(), false);
    root.Trans().SetPosition(position);
    root.Trans().SetRotation(rotation);
    // While a scene is being built the creation calls wait for LoadSceneNow, so that they see the
    // complete scene.
    if (building_ == 0) FlushCreated();
    return root;
}

// The order number fixes the component's place in the update list. Each component enters two
// queues: toCreate_ leads to Created, pending_ to BeforeFirstFrame.
void World::ComponentAttached(Component& component) {
    component.order_ = nextOrder_++;
    toCreate_.push_back(&component);
    pending_.push_back(&component);
    component.Attached();
}

void World::MarkDestroying(SceneObject& object) {
    object.destroying_ = true;
    for (Transform* child : object.Trans().Children()) MarkDestroying(child->Object());
}

void World::Destroy(SceneObject& object) {
    assert(!object.IsTemplate() && "templates are never destroyed by the scene");
    if (object.destroying_) return;
    // The flag covers the whole subtree at once, while the queue gets just its top;
    // ApplyDestruction goes by the flags and uses the queue only to see whether there is work.
    MarkDestroying(object);
    destroyQueue_.push_back(&object);
}

SceneObject* World::Find(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& o : objects_) {
        if (o->Parent() || o->destroying_ || o->Name != head) continue;
        if (slash == std::string_view::npos) return o.get();
        if (SceneObject* found = o->Child(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

std::vector<SceneObject*> World::Roots() const {
    std::vector<SceneObject*> roots;
    for (const auto& o : objects_) {
        if (!o->Parent() && !o->destroying_) roots.push_back(o.get());
    }
    return roots;
}

void World::RegisterScene(int index, std::function<void(World&)> build) { scenes_[index] = std::move(build); }

void World::LoadScene(int index) {
    if (requestedScene_ < 0) requestedScene_ = index;
}

void World::LoadSceneNow(int index) {
    auto it = scenes_.find(index);
    assert(it != scenes_.end() && "no scene has this build index");
    for (const auto& o : objects_) {
        if (!o->Parent() && !o->keep_) Destroy(*o);
    }
    ApplyDestruction();
    ++building_;
    it->second(*this);
    --building_;
    sceneIndex_ = index;
    FlushCreated();
    Trace::Emit("scene", {{"index", index}});
    for (FrameSystem* s : systems_) s->AfterSceneLoad();
}

void World::FlushCreated() {
    // Created may attach more components, which land in the emptied toCreate_ and make the next
    // batch; the loop ends when a round adds none.
    while (!toCreate_.empty()) {
        std::vector<Component*> batch;
        batch.swap(toCreate_);
        for (Component* c : batch) {
            if (!c->Object().destroying_) c->Created();
        }
    }
}

void World::Insert(std::vector<Component*>& list, Component* c) {
    if (list.empty() || list.back()->order_ < c->order_) {
        list.push_back(c);
        return;
    }
    // A late starter goes back to its creation place: order 6 enters 1, 4, 9 before the 9.
    auto at = std::upper_bound(list.begin(), list.end(), c,
                               [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    list.insert(at, c);
}

void World::StartPending() {
    std::vector<Component*> batch;
    batch.swap(pending_);
    for (Component* c : batch) {
        if (c->Object().destroying_) continue;
        if (!c->IsActiveAndEnabled()) {
            // An inactive component is put back until it is active and enabled. Insert keeps the
            // order even when pending_ already holds newer components attached during this loop.
            Insert(pending_, c);
            continue;
        }
        c->started_ = true;
        c->BeforeFirstFrame();
        if (c->UpdatesEachFrame()) Insert(updating_, c);
    }
}

void World::UpdateAll() {
    for (std::size_t i = 0; i < updating_.size(); ++i) {
        Component* c = updating_[i];
        // A component attached during this pass is not in updating_ until a later StartPending,
        // and one destroyed during it is skipped from that moment through the flag.
        if (!c->Object().destroying_ && c->IsActiveAndEnabled()) c->FrameUpdate();
    }
}

void World::ApplyDestruction() {
    if (destroyQueue_.empty()) return;
    destroyQueue_.clear();
    sequences_.DropOrphans();
    auto dying = [](const Component* c) { return c->Object().destroying_; };
    std::erase_if(toCreate_, dying);
    std::erase_if(pending_, dying);
    std::erase_if(updating_, dying);
    for (const auto& o : objects_) {
        if (!o->destroying_) continue;
        for (auto& c : o->components_) c->Detached();
        SceneObject* parent = o->Parent();
        // Only the top of a dying subtree is unhooked, so that a surviving parent keeps no pointer
        // to it; links between two dying objects need no repair.
        if (parent && !parent->destroying_) o->Trans().SetParent(nullptr, false);
    }
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->destroying_; });
}

void World::ApplySceneLoad() {
    if (requestedScene_ < 0) return;
    int index = requestedScene_;
    // Cleared before loading, so a LoadScene made while the new scene starts is kept for the next
    // frame.
    requestedScene_ = -1;
    LoadSceneNow(index);
}

void World::Frame(double wallSeconds) {
    clock_.Advance(wallSeconds);
    for (FrameSystem* s : systems_) s->BeforeInput();
    input_.BeginFrame();
    for (FrameSystem* s : systems_) s->RouteInput();
    // Created runs before BeforeFirstFrame, which runs before the first FrameUpdate. Components of
    // a scene loaded further down have had Created but not BeforeFirstFrame when Draw runs.
    FlushCreated();
    StartPending();
    UpdateAll();
    sequences_.ResumeDue(clock_.Time(), clock_.Frame());
    for (FrameSystem* s : systems_) s->AfterSequences();
    ApplyDestruction();
    ApplySceneLoad();
    for (FrameSystem* s : systems_) s->Draw();
}

}  // namespace hd
