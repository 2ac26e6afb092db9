#pragma once
// AnimationState: plays animations of one skeleton data on numbered tracks. Each track has a current
// entry and a queue of entries that follow it; a new entry mixes in from the one it replaces over the mix
// duration. Higher tracks are applied over lower ones. Listeners hear, in order, start, interrupt, end,
// complete and keyed events; they are told after the state has changed, so a listener may set or clear
// animations itself.

#include "engine/skeleton/SkeletonData.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skiff::engine::skeleton {

class Skeleton;

// Shared: the state holds it while it plays, and a script may keep it after.
struct TrackEntry : std::enable_shared_from_this<TrackEntry> {
    const Animation* animation = nullptr;
    int trackIndex = 0;
    bool loop = false;
    // Seconds of the previous entry's time after which this one starts (queued entries); counts down
    // for an entry that was set with a delay.
    float delay = 0;
    float trackTime = 0;
    float trackLast = -1; // the track time at the previous update; -1 before the first
    float timeScale = 1;
    float mixDuration = 0;
    float mixTime = 0;
    std::shared_ptr<TrackEntry> mixingFrom;
    std::shared_ptr<TrackEntry> next;
    // While this entry is being mixed out, its attachment keys apply only while the mix (the new entry's
    // mix time over its mix duration, 0 to 1) is below attachmentThreshold, and its draw-order keys only
    // below drawOrderThreshold. Past them, the slots it keys attachments of show their setup attachment
    // and the draw order is the setup one, unless the new entry keys them: an entry being mixed in
    // applies its own attachment and draw-order keys from the start of the mix. At the default 0.5 the
    // hand-over is half way; 0 drops the old keys as the mix starts, 1 keeps them to its end.
    float attachmentThreshold = 0.5f;
    float drawOrderThreshold = 0.5f;
    // Where each of the animation's timelines found its key when last applied (see Animation::Apply).
    std::vector<KeyCursor> keyCursors;

    // The time into the animation: track time wrapped for loops, held at the end otherwise.
    float AnimationTime() const;
    const std::string& AnimationName() const;
};

class AnimationState {
public:
    enum class EventType { Start, Interrupt, End, Complete, Event };
    struct Listener {
        std::function<void(TrackEntry&)> onStart;
        std::function<void(TrackEntry&)> onInterrupt;
        std::function<void(TrackEntry&)> onEnd;
        std::function<void(TrackEntry&)> onComplete;
        std::function<void(TrackEntry&, const Event&)> onEvent;
    };

    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    // Replaces the track's current entry (mixing from it) and drops its queue. Throws
    // std::invalid_argument naming an unknown animation.
    std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
    // Queues after the track's last entry. A delay above 0 counts seconds from that entry's start; 0 or
    // less counts from the end of its first pass (its duration plus the delay, less the mix duration so
    // the mix ends there). On an empty track the entry starts after `delay` seconds. Throws as
    // SetAnimation does.
    std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
    // The current entry of the track; nullptr for none.
    std::shared_ptr<TrackEntry> GetCurrent(int track) const;
    // Ends the track's entries (the one mixed from, then the current); queued entries are dropped unseen.
    void ClearTrack(int track);
    void ClearTracks();

    // Advances every track by `delta` seconds times the time scale and tells the listeners what happened.
    void Update(float delta);
    // Poses the skeleton by every track, lower tracks first.
    void Apply(Skeleton& skeleton) const;

    float TimeScale() const { return mTimeScale; }
    // Negative and non-finite scales are refused (kept as they were): time would run backwards or stop
    // for good.
    void SetTimeScale(float scale);
    // The mix used between two animations; the default mix for pairs without one.
    void SetMix(const std::string& from, const std::string& to, float duration);
    float DefaultMix() const { return mDefaultMix; }
    void SetDefaultMix(float duration) { mDefaultMix = duration; }
    float MixOf(const Animation* from, const Animation* to) const;

    Listener& Listeners() { return mListener; }
    const std::vector<std::shared_ptr<TrackEntry>>& Tracks() const { return mTracks; }

private:
    const Animation& Find(const std::string& name) const;
    std::shared_ptr<TrackEntry> NewEntry(int track, const Animation& animation, bool loop,
                                         const TrackEntry* replacing) const;
    // Makes `entry` current, mixing from the old current one; queues interrupt (and end without a mix)
    // for the old and start for the new.
    void SetCurrent(int track, std::shared_ptr<TrackEntry> entry);
    // Moves the entry's time on and queues the events it passed and its completion.
    void UpdateEntryTime(const std::shared_ptr<TrackEntry>& entry, float delta);
    void Queue(EventType type, const std::shared_ptr<TrackEntry>& entry, const Event* event = nullptr);
    // Tells the listeners every queued notification, in order; a listener's own changes queue more,
    // which the same loop delivers.
    void Drain();
    std::shared_ptr<TrackEntry>& Slot(int track);

    struct Pending {
        EventType type;
        std::shared_ptr<TrackEntry> entry;
        Event event;
    };

    std::shared_ptr<const SkeletonData> mData;
    std::vector<std::shared_ptr<TrackEntry>> mTracks;
    std::vector<Pending> mPending;
    bool mDraining = false;
    float mTimeScale = 1;
    float mDefaultMix = 0;
    std::map<std::pair<std::string, std::string>, float> mMixes;
    Listener mListener;
};

} // namespace skiff::engine::skeleton
