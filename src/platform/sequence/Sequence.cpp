// Coroutine plumbing of timed sequences.
#include "platform/sequence/Sequence.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"

namespace hd {

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        // Frees the coroutine held so far before taking over the other's, and empties the source
        // so that no frame is destroyed twice.
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (handle_) handle_.destroy();
}

bool Sequence::Due(double now, uint64_t frame) const {
    const promise_type& p = handle_.promise();
    // The frame test keeps a zero wait from resuming in the frame that suspended it. Suspended in
    // frame 10 with wakeAt 5.5, a sequence is not due in frame 11 at 5.2 but is in frame 13 at
    // 5.5.
    return frame > p.suspendedFrame && now >= p.wakeAt;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wakeAt = Clock::Now() + seconds;
    h.promise().suspendedFrame = Clock::FrameNumber();
}

void SequenceScheduler::Adopt(ObjectId owner, Sequence sequence) {
    entries_.push_back({owner, std::move(sequence)});
}

namespace {
bool OwnerLive(ObjectId id) {
    SceneObject* o = ObjectRegistry::Find(id);
    return o && !o->Destroying();
}
}  // namespace

void SequenceScheduler::ResumeDue(double now, uint64_t frame) {
    // Index loop: a resumed step may adopt new sequences, which grows the vector.
    std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!OwnerLive(entries_[i].owner) || entries_[i].sequence.Done()) continue;
        if (!entries_[i].sequence.Due(now, frame)) continue;
        // Held in a local while it runs, because Adopt may reallocate entries_; the entry is
        // looked up again afterwards. New entries lie beyond count and wait for the next call.
        Sequence running = std::move(entries_[i].sequence);
        running.Resume();
        entries_[i].sequence = std::move(running);
    }
    std::erase_if(entries_, [](const Entry& e) { return e.sequence.Done(); });
}

void SequenceScheduler::DropOrphans() {
    std::erase_if(entries_, [](const Entry& e) { return !OwnerLive(e.owner); });
}

}  // namespace hd
