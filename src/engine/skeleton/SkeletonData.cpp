// Look-ups by name in skeleton data, and how an animation's timelines pose a skeleton.
#include "engine/skeleton/SkeletonData.h"

#include "engine/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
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

// The fraction of the way from key `index` to the next one at `time`; 0 at or after the last key.
float Fraction(const std::vector<float>& times, int index, float time) {
    if (index + 1 >= static_cast<int>(times.size())) return 0;
    float start = times[static_cast<size_t>(index)];
    float span = times[static_cast<size_t>(index) + 1] - start;
    return span > 0 ? (time - start) / span : 0;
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

Vector2 Interpolated(const BoneTimeline& timeline, int index, float time) {
    Vector2 value = timeline.values[static_cast<size_t>(index)];
    float fraction = Fraction(timeline.times, index, time);
    if (fraction <= 0) return value;
    Vector2 next = timeline.values[static_cast<size_t>(index) + 1];
    if (timeline.kind == BoneTimeline::Kind::Rotate) return {value.x + AngleDifference(next.x, value.x) * fraction, 0};
    return {value.x + (next.x - value.x) * fraction, value.y + (next.y - value.y) * fraction};
}

void ApplyBone(const BoneTimeline& timeline, Bone& bone, float time, float alpha) {
    int index = KeyBefore(timeline.times, time);
    if (index < 0) return;
    Vector2 value = Interpolated(timeline, index, time);
    const BoneData& setup = *bone.data;
    if (alpha >= 1) {
        // Replacing outright (no mix) needs no short-way turn: the angle's pose is the same either way.
        switch (timeline.kind) {
        case BoneTimeline::Kind::Rotate: bone.rotation = setup.rotation + value.x; break;
        case BoneTimeline::Kind::Translate:
            bone.x = setup.x + value.x;
            bone.y = setup.y + value.y;
            break;
        case BoneTimeline::Kind::Scale:
            bone.scaleX = setup.scaleX * value.x;
            bone.scaleY = setup.scaleY * value.y;
            break;
        }
        return;
    }
    switch (timeline.kind) {
    case BoneTimeline::Kind::Rotate:
        bone.rotation += AngleDifference(setup.rotation + value.x, bone.rotation) * alpha;
        break;
    case BoneTimeline::Kind::Translate:
        bone.x += (setup.x + value.x - bone.x) * alpha;
        bone.y += (setup.y + value.y - bone.y) * alpha;
        break;
    case BoneTimeline::Kind::Scale:
        bone.scaleX += (setup.scaleX * value.x - bone.scaleX) * alpha;
        bone.scaleY += (setup.scaleY * value.y - bone.scaleY) * alpha;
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

void Animation::Apply(Skeleton& skeleton, float time, float alpha, bool discrete) const {
    std::vector<Bone>& bones = skeleton.Bones();
    for (const BoneTimeline& timeline : this->bones)
        ApplyBone(timeline, bones[static_cast<size_t>(timeline.bone)], time, alpha);
    std::vector<Slot>& slots = skeleton.Slots();
    for (const ColorTimeline& timeline : colors) {
        int index = KeyBefore(timeline.times, time);
        if (index < 0) continue;
        Color value = timeline.colors[static_cast<size_t>(index)];
        if (float fraction = Fraction(timeline.times, index, time); fraction > 0)
            value = Lerp(value, timeline.colors[static_cast<size_t>(index) + 1], fraction);
        Slot& slot = slots[static_cast<size_t>(timeline.slot)];
        slot.color = Lerp(slot.color, value, alpha);
    }
    if (!discrete) return;
    for (const AttachmentTimeline& timeline : attachments) {
        int index = KeyBefore(timeline.times, time);
        if (index < 0) continue;
        const std::string& name = timeline.names[static_cast<size_t>(index)];
        slots[static_cast<size_t>(timeline.slot)].attachment =
            name.empty() ? nullptr : skeleton.FindAttachment(timeline.slot, name);
    }
    if (drawOrder) {
        int index = KeyBefore(drawOrder->times, time);
        if (index >= 0) {
            const std::vector<int>& order = drawOrder->orders[static_cast<size_t>(index)];
            std::vector<int>& target = skeleton.DrawOrder();
            if (order.empty()) {
                for (size_t i = 0; i < target.size(); ++i) target[i] = static_cast<int>(i);
            } else {
                target = order;
            }
        }
    }
}

void Animation::CollectEvents(float from, float to, std::vector<Event>& out) const {
    for (const Event& event : events.events)
        if (event.time > from && event.time <= to) out.push_back(event);
}

} // namespace skiff::engine::skeleton
