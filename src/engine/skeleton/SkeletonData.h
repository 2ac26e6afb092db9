#pragma once
// The shared, read-only description of a skeleton: bones in a hierarchy (parents before children), slots
// drawing sprite attachments in a setup draw order, skins mapping slot and attachment names to regions of
// one atlas texture, named events, and animations made of timelines. SkeletonJson reads it; many
// Skeleton instances pose from one.

#include "engine/base/Math.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine::skeleton {

class Skeleton;

struct BoneData {
    std::string name;
    int parent = -1; // index of the parent bone; -1 for the root
    float x = 0, y = 0;
    float rotation = 0; // degrees, counter-clockwise
    float scaleX = 1, scaleY = 1;
};

// A rectangle of the atlas drawn around a point of its bone.
struct RegionAttachment {
    std::string name;
    Rect region;        // in atlas pixels, from the bottom-left corner
    float x = 0, y = 0; // the centre, in the bone's space
    float rotation = 0; // degrees
    float width = 0, height = 0;
    // The corners in the bone's space (top-left, top-right, bottom-right, bottom-left), from the values
    // above; UpdateCorners keeps them current.
    Vector2 corners[4];
    void UpdateCorners();
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color color = Color::White();
    std::string attachment; // shown in the setup pose; empty for none
};

struct Skin {
    std::string name;
    // One list per slot: the attachments that slot may show.
    std::vector<std::vector<RegionAttachment>> attachments;
    const RegionAttachment* Find(int slot, const std::string& name) const;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// One occurrence of an event in an animation; also what listeners are handed.
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// ---- Timelines ----
// Keys are sorted by time with no two at the same time (the reader refuses others). Before the first key
// a timeline leaves its target alone; after the last it holds the last value. Values are relative to the
// setup pose: rotations and translations are added to it, scales multiply it.

struct BoneTimeline {
    enum class Kind { Rotate, Translate, Scale };
    Kind kind = Kind::Rotate;
    int bone = 0;
    std::vector<float> times;
    std::vector<Vector2> values; // rotate uses x only
};

struct AttachmentTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<std::string> names; // empty: hide the slot's attachment
};

struct ColorTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<Color> colors;
};

struct DrawOrderTimeline {
    std::vector<float> times;
    std::vector<std::vector<int>> orders; // slot indices in drawing order; empty: the setup order
};

struct EventTimeline {
    std::vector<Event> events; // sorted by time
};

// Where one player of an animation last found a timeline's key: the key and the span of time up to the
// next key, with its inverse, so the next sampling inside that span needs neither a search nor a
// division. A bone timeline's cursor also holds what the bone takes at the key (the key's value over
// the bone's setup pose) and the change to the next key's (the short way for turns), so sampling inside
// the span reads nothing but the cursor. A new cursor matches no time.
struct KeyCursor {
    int key = -1;
    float start = 0, end = -1; // the span [start, end) of `key`
    float inverseSpan = 0;     // 1 / (end - start); 0 on the last key
    Vector2 value, change;     // bone timelines: the bone's value at `key`, and to the next key (0 on the last)
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<BoneTimeline> bones;
    std::vector<AttachmentTimeline> attachments;
    std::vector<ColorTimeline> colors;
    std::optional<DrawOrderTimeline> drawOrder;
    EventTimeline events;

    // Poses the skeleton at `time` (seconds into the animation, already wrapped for loops), blending
    // bone values and colours into the current ones by `alpha` (1 replaces them). Attachments and the
    // draw order are discrete: each is set only when asked (`attachments`, `drawOrder`).
    // `cursors`, when given, holds TimelineCount() cursors that one player keeps between calls: time moves
    // on by a little each frame, so a timeline's key is nearly always the one found last time or the
    // next. Empty: every key is searched from the first.
    void Apply(Skeleton& skeleton, float time, float alpha, bool attachments, bool drawOrder,
               std::span<KeyCursor> cursors) const;
    void Apply(Skeleton& skeleton, float time, float alpha, bool discrete, std::span<KeyCursor> cursors = {}) const {
        Apply(skeleton, time, alpha, discrete, discrete, cursors);
    }
    // Puts back the setup attachment of every slot this animation keys attachments of, and (when asked,
    // and it keys the draw order) the setup draw order: what an animation being mixed out leaves behind
    // once its discrete keys stop applying.
    void ResetDiscrete(Skeleton& skeleton, bool attachments, bool drawOrder) const;
    // Bone, colour, attachment and draw-order timelines, in that order (the order of `cursors`).
    size_t TimelineCount() const { return bones.size() + colors.size() + attachments.size() + (drawOrder ? 1 : 0); }
    // Appends the events keyed in (from, to], in time order; `to` < `from` is not handled here (the
    // caller splits a wrapped range).
    void CollectEvents(float from, float to, std::vector<Event>& out) const;
};

struct SkeletonData {
    std::string name;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<Skin> skins; // the first is the default skin
    std::vector<EventData> events;
    std::vector<Animation> animations;

    int FindBone(const std::string& name) const;
    int FindSlot(const std::string& name) const;
    const Skin* FindSkin(const std::string& name) const;
    const Animation* FindAnimation(const std::string& name) const;
    const EventData* FindEvent(const std::string& name) const;
};

} // namespace skiff::engine::skeleton
