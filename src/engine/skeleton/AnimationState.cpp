// Track timing, queueing, mixing and the ordered notifications of an animation state.
#include "engine/skeleton/AnimationState.h"

#include "engine/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace skiff::engine::skeleton {

namespace {

// Tracks are a dense list; a script asking for track one million would otherwise allocate it.
constexpr int MAX_TRACKS = 1000;

} // namespace

// Runs animations on numbered tracks: SetAnimation and AddAnimation create entries, Update moves
// their time and promotes queued ones, and Apply poses a skeleton from the times reached. State
// changes do not call listeners directly; they put notifications in mPending through Queue, and
// Drain delivers them once the change is complete. A track slot holds the current entry, which
// links to its queue through next and to the entry it is fading from through mixingFrom.
float TrackEntry::AnimationTime() const {
    float duration = animation->duration;
    // Also keeps fmod below from dividing by zero, which would give NaN.
    if (duration <= 0) return 0;
    // With a duration of 2, a track time of 5 plays the animation at 1.
    if (loop) return std::fmod(trackTime, duration);
    return std::min(trackTime, duration);
}

const std::string& TrackEntry::AnimationName() const { return animation->name; }

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : mData(std::move(data)) {}

const Animation& AnimationState::Find(const std::string& name) const {
    const Animation* animation = mData->FindAnimation(name);
    if (animation == nullptr)
        throw std::invalid_argument("skeleton '" + mData->name + "': there is no animation '" + name + "'");
    return *animation;
}

std::shared_ptr<TrackEntry>& AnimationState::Slot(int track) {
    if (track < 0 || track >= MAX_TRACKS)
        throw std::invalid_argument("track index " + std::to_string(track) + " is out of range 0.." +
                                    std::to_string(MAX_TRACKS - 1));
    // Growing the list can move its elements, so a reference from an earlier call must not be used
    // after a call for a higher track.
    if (static_cast<size_t>(track) >= mTracks.size()) mTracks.resize(static_cast<size_t>(track) + 1);
    return mTracks[static_cast<size_t>(track)];
}

float AnimationState::MixOf(const Animation* from, const Animation* to) const {
    if (from == nullptr || to == nullptr) return mDefaultMix;
    auto found = mMixes.find({from->name, to->name});
    return found != mMixes.end() ? found->second : mDefaultMix;
}

void AnimationState::SetMix(const std::string& from, const std::string& to, float duration) {
    // The key is ordered: a mix set from one animation to another does not cover the way back.
    // Negative and non-finite durations are stored as 0, meaning no mix.
    mMixes[{from, to}] = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
}

void AnimationState::SetTimeScale(float scale) {
    if (std::isfinite(scale) && scale >= 0) mTimeScale = scale;
}

std::shared_ptr<TrackEntry> AnimationState::NewEntry(int track, const Animation& animation, bool loop,
                                                     const TrackEntry* replacing) const {
    auto entry = std::make_shared<TrackEntry>();
    // Points into the skeleton data rather than owning a copy, so that data has to outlive the use
    // of the entry.
    entry->animation = &animation;
    entry->trackIndex = track;
    entry->loop = loop;
    entry->keyCursors.assign(animation.TimelineCount(), KeyCursor{});
    // The mix is settled here, so a later SetMix does not change entries already made. With
    // nothing to replace it is 0.
    entry->mixDuration = replacing != nullptr ? MixOf(replacing->animation, &animation) : 0;
    return entry;
}

void AnimationState::SetCurrent(int track, std::shared_ptr<TrackEntry> entry) {
    std::shared_ptr<TrackEntry>& slot = Slot(track);
    std::shared_ptr<TrackEntry> old = std::move(slot);
    if (old != nullptr) {
        // The order of the calls here is the order listeners hear: interrupt of the old entry, end
        // of anything it was mixing from, end of the old entry if there is no mix, then start of
        // the new one.
        Queue(EventType::Interrupt, old);
        // Drops the queue behind the old entry. When Update promotes a queued entry, the rest of
        // the queue survives because it hangs from that entry's own next.
        old->next = nullptr;
        // Only one mix runs per track: whatever the old entry was still mixing from ends now.
        for (auto from = std::exchange(old->mixingFrom, nullptr); from != nullptr;
             from = std::exchange(from->mixingFrom, nullptr))
            Queue(EventType::End, from);
        // An entry that never showed a frame has no pose to mix from.
        if (entry->mixDuration > 0 && old->trackLast >= 0) {
            // The old entry gets no end notification yet; Update queues it when the mix runs out,
            // unless a replacement or ClearTrack ends it sooner.
            entry->mixingFrom = old;
            entry->mixTime = 0;
        } else {
            entry->mixDuration = 0;
            Queue(EventType::End, old);
        }
    }
    slot = entry;
    Queue(EventType::Start, entry);
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
    // Looked up before Slot, so an unknown name throws without growing the track list or touching
    // the current entry.
    const Animation& animation = Find(name);
    std::shared_ptr<TrackEntry>& slot = Slot(track);
    auto entry = NewEntry(track, animation, loop, slot.get());
    SetCurrent(track, entry);
    // A listener may replace the new entry during this call, so the entry returned is not
    // necessarily still the current one.
    Drain();
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
    const Animation& animation = Find(name);
    if (!std::isfinite(delay)) delay = 0;
    TrackEntry* last = Slot(track).get();
    while (last != nullptr && last->next != nullptr) last = last->next.get();
    // The mix is worked out against the end of the queue, since that is the entry this one will
    // replace.
    auto entry = NewEntry(track, animation, loop, last);
    if (last == nullptr) {
        entry->delay = std::max(delay, 0.0f);
        SetCurrent(track, entry);
    } else {
        // If the last entry lasts 2 seconds and the mix 0.25, a delay of 0 becomes 1.75 and a
        // delay of -0.5 becomes 1.25. The result is held at 0 when the mix is longer than the time
        // available.
        if (delay <= 0) delay = std::max(last->animation->duration + delay - entry->mixDuration, 0.0f);
        entry->delay = delay;
        last->next = entry;
    }
    Drain();
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
    if (track < 0 || static_cast<size_t>(track) >= mTracks.size()) return nullptr;
    return mTracks[static_cast<size_t>(track)];
}

void AnimationState::ClearTrack(int track) {
    if (track < 0 || static_cast<size_t>(track) >= mTracks.size()) return;
    // Moving the entry out empties the slot before any listener runs, so a listener already sees
    // the track as clear and can set a new animation on it.
    std::shared_ptr<TrackEntry> current = std::move(mTracks[static_cast<size_t>(track)]);
    if (current == nullptr) return;
    current->next = nullptr;
    for (auto from = std::exchange(current->mixingFrom, nullptr); from != nullptr;
         from = std::exchange(from->mixingFrom, nullptr))
        Queue(EventType::End, from);
    Queue(EventType::End, current);
    Drain();
}

void AnimationState::ClearTracks() {
    // The size is read again on each turn because ClearTrack may run listeners, and those can add
    // tracks.
    for (size_t track = 0; track < mTracks.size(); ++track) ClearTrack(static_cast<int>(track));
}

void AnimationState::UpdateEntryTime(const std::shared_ptr<TrackEntry>& shared, float delta) {
    TrackEntry& entry = *shared;
    const Animation& animation = *entry.animation;
    const float duration = animation.duration;
    // trackLast is below 0 only until the first update; the assignment below ends that state, even
    // for a delta of 0, and SetCurrent relies on it to decide whether there is a pose to mix from.
    const bool first = entry.trackLast < 0;
    const float last = entry.trackTime;
    entry.trackLast = last;
    entry.trackTime += delta;
    const float now = entry.trackTime;

    std::vector<Event> events;
    bool complete = false;
    std::vector<Event> eventsAfter; // keyed in the pass that began during this update
    if (duration <= 0) {
        // An animation of no length completes once, when it first plays; looping it does not repeat
        // the notification every frame.
        if (first) {
            animation.CollectEvents(-1, 0, events);
            complete = true;
        }
    } else if (entry.loop) {
        float lastPass = first ? 0 : std::floor(last / duration);
        float nowPass = std::floor(now / duration);
        // Times are made relative to the pass they fall in. With a duration of 2, going from 1.5
        // to 2.5 collects events from 1.5 to 2, marks a completion, then collects from the start
        // of the next pass up to 0.5. The -1 puts the start of a range before time 0.
        float from = first ? -1 : last - lastPass * duration;
        if (nowPass == lastPass) {
            animation.CollectEvents(from, now - nowPass * duration, events);
        } else {
            // Passes skipped inside one long update are not replayed: one completion per update.
            animation.CollectEvents(from, duration, events);
            complete = true;
            animation.CollectEvents(-1, now - nowPass * duration, eventsAfter);
        }
    } else {
        float from = first ? -1 : std::min(last, duration);
        animation.CollectEvents(from, std::min(now, duration), events);
        // True only in the update that crosses the end: with a duration of 1, going from 0.75 to
        // 1.25 completes, and the next update starts from 1.25 and does not.
        complete = (first || last < duration) && now >= duration;
    }
    // Listeners hear the events of the finished pass, then the completion, then the events of the
    // new pass.
    for (const Event& event : events) Queue(EventType::Event, shared, &event);
    if (complete) Queue(EventType::Complete, shared);
    for (const Event& event : eventsAfter) Queue(EventType::Event, shared, &event);
}

void AnimationState::Update(float delta) {
    if (!std::isfinite(delta) || delta < 0) delta = 0;
    delta *= mTimeScale;
    for (size_t track = 0; track < mTracks.size(); ++track) {
        // A copy, because SetCurrent replaces what the slot holds while this entry is still in
        // use.
        std::shared_ptr<TrackEntry> current = mTracks[track];
        if (current == nullptr) continue;
        float entryDelta = delta * current->timeScale;
        if (current->delay > 0) {
            current->delay -= entryDelta;
            if (current->delay > 0) continue;
            // The part of the step beyond the delay is played: a delay of 0.25 and a step of 0.75
            // leave -0.5, so the entry advances by 0.5.
            entryDelta = -current->delay;
            current->delay = 0;
        }
        UpdateEntryTime(current, entryDelta);
        // Queued entries start once the current one's time reaches their delay; a chain of short ones
        // may start several in one update, each taking the time left over.
        while (current->next != nullptr && current->trackTime >= current->next->delay) {
            // Held here because SetCurrent clears the old entry's next link.
            std::shared_ptr<TrackEntry> next = current->next;
            float over = current->trackTime - next->delay;
            // Update and Apply both take a delay above 0 as "not started yet", so it is cleared as
            // the entry begins.
            next->delay = 0;
            SetCurrent(static_cast<int>(track), next);
            UpdateEntryTime(next, over * next->timeScale);
            current = next;
        }
        if (current->mixingFrom != nullptr) {
            std::shared_ptr<TrackEntry> from = current->mixingFrom;
            UpdateEntryTime(from, delta * from->timeScale);
            current->mixTime += delta;
            if (current->mixTime >= current->mixDuration) {
                current->mixingFrom = nullptr;
                Queue(EventType::End, from);
            }
        }
    }
    // Listeners run only after all tracks have moved, so their changes cannot disturb the loop
    // above.
    Drain();
}

namespace {

void ApplyEntry(TrackEntry& entry, Skeleton& skeleton, float alpha) {
    // Applying updates the entry's key cursors, so entries change even though
    // AnimationState::Apply is const.
    entry.animation->Apply(skeleton, entry.AnimationTime(), alpha, true, true, entry.keyCursors);
}

// The entry being mixed out, at `mix` of the way to the one replacing it: its bones and colours in full
// (the new entry blends over them), its discrete keys below its thresholds and the setup pose's above.
void ApplyMixingOut(TrackEntry& entry, Skeleton& skeleton, float mix) {
    // The comparison is strict: at the default threshold of 0.5, a mix of exactly 0.5 already
    // shows the setup attachments.
    const bool attachments = mix < entry.attachmentThreshold;
    const bool drawOrder = mix < entry.drawOrderThreshold;
    entry.animation->Apply(skeleton, entry.AnimationTime(), 1, attachments, drawOrder, entry.keyCursors);
    if (!attachments || !drawOrder) entry.animation->ResetDiscrete(skeleton, !attachments, !drawOrder);
}

} // namespace

void AnimationState::Apply(Skeleton& skeleton) const {
    for (const auto& entry : mTracks) {
        if (entry == nullptr || entry->delay > 0) continue;
        if (entry->mixingFrom != nullptr) {
            float mix = entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1.0f;
            // The old entry goes first: the new one blends over its pose, and the new one's
            // discrete keys must land after any reset to the setup pose.
            ApplyMixingOut(*entry->mixingFrom, skeleton, mix);
            ApplyEntry(*entry, skeleton, mix);
        } else {
            ApplyEntry(*entry, skeleton, 1);
        }
    }
}

void AnimationState::Queue(EventType type, const std::shared_ptr<TrackEntry>& entry, const Event* event) {
    // The event is copied, since the caller's list of events is gone by the time Drain runs.
    mPending.push_back(Pending{type, entry, event != nullptr ? *event : Event{}});
}

void AnimationState::Drain() {
    // A listener that sets or clears an animation comes back here while the outer call is still
    // looping; returning at once leaves its notifications to that loop and keeps the order.
    if (mDraining) return;
    mDraining = true;
    struct Reset {
        AnimationState& state;
        // Runs when a listener throws as well, so the state can deliver again later; notifications
        // not yet delivered are then dropped.
        ~Reset() {
            state.mPending.clear();
            state.mDraining = false;
        }
    } reset{*this};
    // By index: a listener may queue more while this runs, and they are delivered in the same loop.
    for (size_t i = 0; i < mPending.size(); ++i) {
        // A copy, because a listener that queues more can make mPending reallocate. It also keeps
        // the entry alive through the callback, even if the listener clears the track.
        Pending pending = mPending[i];
        TrackEntry& entry = *pending.entry;
        switch (pending.type) {
        case EventType::Start:
            if (mListener.onStart) mListener.onStart(entry);
            break;
        case EventType::Interrupt:
            if (mListener.onInterrupt) mListener.onInterrupt(entry);
            break;
        case EventType::End:
            if (mListener.onEnd) mListener.onEnd(entry);
            break;
        case EventType::Complete:
            if (mListener.onComplete) mListener.onComplete(entry);
            break;
        case EventType::Event:
            if (mListener.onEvent) mListener.onEvent(entry, pending.event);
            break;
        }
    }
}

} // namespace skiff::engine::skeleton
