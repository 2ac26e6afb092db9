// Look-ups by name in skeleton data, and how an animation's timelines pose a skeleton.
#include "engine/skeleton/SkeletonData.h"

#include "engine/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace skiff::engine::skeleton {

namespace {

template <typename T>
int IndexByName(const std::vector<T>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

// The key at or before `time`: -1 before the first key.
int KeyBefore(const std::vector<float>& times, float time) {
    // Most timelines have a handful of keys: a forward scan beats a binary search there.
    if (times.size() <= 8) {
        int index = -1;
        for (float key : times) {
            if (key > time) break;
            ++index;
        }
        return index;
    }
    auto after = std::upper_bound(times.begin(), times.end(), time);
    return static_cast<int>(after - times.begin()) - 1;
}

// The key at or before `time` (-1 before the first) and the fraction of the way to the next key (0 on
// the last).
struct KeySample {
    int key;
    float fraction;
};

// Finds the key without help from the cursor's span, and leaves the cursor on it. A cursor still at or
// before `time` is searched on from (time moved forward past its span); one after it is not (time went
// back: a loop wrapped, or a new track time).
KeySample Seek(const std::vector<float>& times, float time, KeyCursor* cursor) {
    const int count = static_cast<int>(times.size());
    int key;
    if (cursor != nullptr && cursor->key >= 0 && cursor->key < count &&
        times[static_cast<size_t>(cursor->key)] <= time) {
        key = cursor->key;
        while (key + 1 < count && times[static_cast<size_t>(key) + 1] <= time) ++key;
    } else {
        key = KeyBefore(times, time);
    }
    constexpr float INFINITE = std::numeric_limits<float>::infinity();
    KeyCursor found{key, -INFINITE, count > 0 ? times.front() : INFINITE, 0, {}, {}};
    float fraction = 0;
    if (key >= 0) {
        found.start = times[static_cast<size_t>(key)];
        found.end = key + 1 < count ? times[static_cast<size_t>(key) + 1] : INFINITE;
        if (key + 1 < count && found.end > found.start) {
            found.inverseSpan = 1.0f / (found.end - found.start);
            fraction = (time - found.start) * found.inverseSpan;
        }
    }
    if (cursor != nullptr) *cursor = found;
    return {key, fraction};
}

// The key and fraction at `time`: from the cursor alone while time stays inside its span, which is
// nearly every frame.
inline KeySample Sample(const std::vector<float>& times, float time, KeyCursor* cursor) {
    if (cursor != nullptr && time >= cursor->start && time < cursor->end)
        return {cursor->key, (time - cursor->start) * cursor->inverseSpan};
    return Seek(times, time, cursor);
}

// The signed difference of two angles, wrapped to (-180, 180], so a blend turns the short way.
float AngleDifference(float to, float from) {
    float difference = to - from;
    // Poses keep angles near each other; fmod only for the rare far one.
    if (difference > 540 || difference < -540) difference = std::fmod(difference, 360.0f);
    if (difference > 180) difference -= 360;
    if (difference <= -180) difference += 360;
    return difference;
}

// The bone timeline's key span at `time` into the cursor, with what the bone takes there: the key's
// value over the setup pose (turns and moves added to it, scales multiplying it) and the change to the
// next key's (the short way for turns). What a sample outside the cursor's span does. Before the first
// key the cursor's key is -1.
void SeekBone(const BoneTimeline& timeline, const BoneData& setup, float time, KeyCursor& cursor) {
    const KeySample sample = Seek(timeline.times, time, &cursor);
    if (sample.key < 0) return;
    const Vector2 value = timeline.values[static_cast<size_t>(sample.key)];
    const bool between = cursor.inverseSpan > 0;
    const Vector2 next = between ? timeline.values[static_cast<size_t>(sample.key) + 1] : value;
    switch (timeline.kind) {
    case BoneTimeline::Kind::Rotate:
        cursor.value = {setup.rotation + value.x, 0};
        cursor.change = {between ? AngleDifference(next.x, value.x) : 0, 0};
        break;
    case BoneTimeline::Kind::Translate:
        cursor.value = {setup.x + value.x, setup.y + value.y};
        cursor.change = {next.x - value.x, next.y - value.y};
        break;
    case BoneTimeline::Kind::Scale:
        cursor.value = {setup.scaleX * value.x, setup.scaleY * value.y};
        cursor.change = {setup.scaleX * (next.x - value.x), setup.scaleY * (next.y - value.y)};
        break;
    }
}

inline void ApplyBone(const BoneTimeline& timeline, Bone& bone, float time, float alpha, KeyCursor& cursor) {
    if (!(time >= cursor.start && time < cursor.end)) SeekBone(timeline, *bone.data, time, cursor);
    if (cursor.key < 0) return;
    const float fraction = (time - cursor.start) * cursor.inverseSpan;
    const Vector2 target{cursor.value.x + cursor.change.x * fraction, cursor.value.y + cursor.change.y * fraction};
    if (alpha >= 1) {
        // Replacing outright (no mix) needs no short-way turn: the angle's pose is the same either way.
        switch (timeline.kind) {
        case BoneTimeline::Kind::Rotate: bone.rotation = target.x; break;
        case BoneTimeline::Kind::Translate:
            bone.x = target.x;
            bone.y = target.y;
            break;
        case BoneTimeline::Kind::Scale:
            bone.scaleX = target.x;
            bone.scaleY = target.y;
            break;
        }
        return;
    }
    switch (timeline.kind) {
    case BoneTimeline::Kind::Rotate: bone.rotation += AngleDifference(target.x, bone.rotation) * alpha; break;
    case BoneTimeline::Kind::Translate:
        bone.x += (target.x - bone.x) * alpha;
        bone.y += (target.y - bone.y) * alpha;
        break;
    case BoneTimeline::Kind::Scale:
        bone.scaleX += (target.x - bone.scaleX) * alpha;
        bone.scaleY += (target.y - bone.scaleY) * alpha;
        break;
    }
}

} // namespace

void RegionAttachment::UpdateCorners() {
    const float radians = rotation * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    const float halfWidth = width / 2, halfHeight = height / 2;
    const Vector2 local[4] = {
        {-halfWidth, halfHeight}, {halfWidth, halfHeight}, {halfWidth, -halfHeight}, {-halfWidth, -halfHeight}};
    for (size_t i = 0; i < 4; ++i)
        corners[i] = {x + local[i].x * cosine - local[i].y * sine, y + local[i].x * sine + local[i].y * cosine};
}

const RegionAttachment* Skin::Find(int slot, const std::string& name) const {
    if (slot < 0 || slot >= static_cast<int>(attachments.size())) return nullptr;
    for (const RegionAttachment& attachment : attachments[static_cast<size_t>(slot)])
        if (attachment.name == name) return &attachment;
    return nullptr;
}

int SkeletonData::FindBone(const std::string& name) const { return IndexByName(bones, name); }
int SkeletonData::FindSlot(const std::string& name) const { return IndexByName(slots, name); }

const Skin* SkeletonData::FindSkin(const std::string& name) const {
    int index = IndexByName(skins, name);
    return index < 0 ? nullptr : &skins[static_cast<size_t>(index)];
}

const Animation* SkeletonData::FindAnimation(const std::string& name) const {
    int index = IndexByName(animations, name);
    return index < 0 ? nullptr : &animations[static_cast<size_t>(index)];
}

const EventData* SkeletonData::FindEvent(const std::string& name) const {
    int index = IndexByName(events, name);
    return index < 0 ? nullptr : &events[static_cast<size_t>(index)];
}

void Animation::Apply(Skeleton& skeleton, float time, float alpha, bool attachments, bool drawOrder,
                      std::span<KeyCursor> cursors) const {
    // One cursor per timeline, or none at all (a span of the wrong size is ignored, not overrun).
    KeyCursor* cursor = cursors.size() == TimelineCount() ? cursors.data() : nullptr;
    auto nextCursor = [&cursor] { return cursor != nullptr ? cursor++ : nullptr; };
    Bone* bones = skeleton.Bones().data();
    if (cursor != nullptr) {
        for (const BoneTimeline& timeline : this->bones)
            ApplyBone(timeline, bones[static_cast<size_t>(timeline.bone)], time, alpha, *cursor++);
    } else {
        // Without a player's cursors, one for each timeline alone: the same arithmetic, searched from the
        // first key.
        for (const BoneTimeline& timeline : this->bones) {
            KeyCursor alone;
            ApplyBone(timeline, bones[static_cast<size_t>(timeline.bone)], time, alpha, alone);
        }
    }
    std::vector<Slot>& slots = skeleton.Slots();
    for (const ColorTimeline& timeline : colors) {
        const KeySample sample = Sample(timeline.times, time, nextCursor());
        if (sample.key < 0) continue;
        Color value = timeline.colors[static_cast<size_t>(sample.key)];
        if (sample.fraction > 0)
            value = Lerp(value, timeline.colors[static_cast<size_t>(sample.key) + 1], sample.fraction);
        Slot& slot = slots[static_cast<size_t>(timeline.slot)];
        slot.color = Lerp(slot.color, value, alpha);
    }
    if (!attachments && cursor != nullptr) cursor += this->attachments.size();
    for (size_t t = 0; attachments && t < this->attachments.size(); ++t) {
        const AttachmentTimeline& timeline = this->attachments[t];
        const int index = Sample(timeline.times, time, nextCursor()).key;
        if (index < 0) continue;
        const std::string& name = timeline.names[static_cast<size_t>(index)];
        slots[static_cast<size_t>(timeline.slot)].attachment =
            name.empty() ? nullptr : skeleton.FindAttachment(timeline.slot, name);
    }
    if (drawOrder && this->drawOrder) {
        const int index = Sample(this->drawOrder->times, time, nextCursor()).key;
        if (index >= 0) {
            const std::vector<int>& order = this->drawOrder->orders[static_cast<size_t>(index)];
            std::vector<int>& target = skeleton.DrawOrder();
            if (order.empty()) {
                for (size_t i = 0; i < target.size(); ++i) target[i] = static_cast<int>(i);
            } else {
                target = order;
            }
        }
    }
}

void Animation::ResetDiscrete(Skeleton& skeleton, bool attachments, bool drawOrder) const {
    std::vector<Slot>& slots = skeleton.Slots();
    for (size_t t = 0; attachments && t < this->attachments.size(); ++t) {
        const int slot = this->attachments[t].slot;
        const std::string& setup = slots[static_cast<size_t>(slot)].data->attachment;
        slots[static_cast<size_t>(slot)].attachment = setup.empty() ? nullptr : skeleton.FindAttachment(slot, setup);
    }
    if (drawOrder && this->drawOrder) {
        std::vector<int>& order = skeleton.DrawOrder();
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    }
}

void Animation::CollectEvents(float from, float to, std::vector<Event>& out) const {
    for (const Event& event : events.events)
        if (event.time > from && event.time <= to) out.push_back(event);
}

} // namespace skiff::engine::skeleton
