// Reading and checking skeleton data in our JSON format.
#include "engine/skeleton/SkeletonJson.h"

#include "engine/assets/JsonLimits.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <stdexcept>

namespace skiff::engine::skeleton {

namespace {

using json = nlohmann::json;

// The file's problems travel as this inside the reader and become the error text of its result.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every check in this reader ends here when it fails. The exception leaves all the nested loops at
// once and is caught in ReadSkeletonJson, so callers may use a value right after its check without
// an else.
[[noreturn]] void Fail(const std::string& message) { throw FormatError(message); }

// A key holding null counts as absent, and a value that is not an object has no members, so
// callers need no separate test for either. The pointer leads into the parsed document and lasts
// only as long as that does.
const json* Member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// The value is checked as a double before it is narrowed. The limit of 1e9 also lies below the
// largest 32-bit int (2147483647), which the int conversions of event values rely on. The fallback
// is returned unchecked.
float Number(const json& object, const char* key, float fallback, const std::string& where) {
    const json* value = Member(object, key);
    if (value == nullptr) return fallback;
    if (!value->is_number()) Fail(where + ": '" + key + "' must be a number");
    double number = value->get<double>();
    if (!std::isfinite(number) || std::fabs(number) > 1e9) Fail(where + ": '" + key + "' is out of range");
    return static_cast<float>(number);
}

// An optional text that is absent comes back empty, and callers read empty as "none": a bone
// without a parent, a slot without an attachment, a key without a name.
std::string Text(const json& object, const char* key, const std::string& where, bool required) {
    const json* value = Member(object, key);
    if (value == nullptr) {
        if (required) Fail(where + ": '" + key + "' is missing");
        return {};
    }
    if (!value->is_string()) Fail(where + ": '" + key + "' must be a text");
    return value->get<std::string>();
}

// Absent and empty lists look the same to callers, which can loop over the result directly. The
// empty list is static because a reference to it is returned and must outlive the call; ObjectOf
// does the same for objects.
const json& ArrayOf(const json& object, const char* key, const std::string& where) {
    static const json EMPTY = json::array();
    const json* value = Member(object, key);
    if (value == nullptr) return EMPTY;
    if (!value->is_array()) Fail(where + ": '" + key + "' must be a list");
    return *value;
}

const json& ObjectOf(const json& object, const char* key, const std::string& where) {
    static const json EMPTY = json::object();
    const json* value = Member(object, key);
    if (value == nullptr) return EMPTY;
    if (!value->is_object()) Fail(where + ": '" + key + "' must be an object");
    return *value;
}

// Channels outside 0 to 1 are clamped rather than refused: [2, 0.5, -1, 1] becomes [1, 0.5, 0, 1].
// A wrong count or a channel that is not a number is still an error.
Color ColorOf(const json& object, const char* key, const std::string& where) {
    const json* value = Member(object, key);
    if (value == nullptr) return Color::White();
    if (!value->is_array() || value->size() != 4) Fail(where + ": '" + key + "' must be a list of 4 numbers");
    float channels[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!(*value)[i].is_number()) Fail(where + ": '" + key + "' must be a list of 4 numbers");
        channels[i] = std::clamp(static_cast<float>((*value)[i].get<double>()), 0.0f, 1.0f);
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

// ---- Bones: names first, then parents, then an order with every parent before its children ----

void ReadBones(const json& root, SkeletonData& data, const std::string& where) {
    const json& list = ArrayOf(root, "bones", where);
    std::vector<BoneData> bones;
    std::vector<std::string> parents;
    std::map<std::string, int, std::less<>> byName;
    for (const json& entry : list) {
        BoneData bone;
        bone.name = Text(entry, "name", where + ": bone", true);
        std::string at = where + ": bone '" + bone.name + "'";
        // The index stored is the bone's place in the file, not its final one; parentOf, children
        // and order below use file places too.
        if (!byName.emplace(bone.name, static_cast<int>(bones.size())).second) Fail(at + " is defined twice");
        parents.push_back(Text(entry, "parent", at, false));
        bone.x = Number(entry, "x", 0, at);
        bone.y = Number(entry, "y", 0, at);
        bone.rotation = Number(entry, "rotation", 0, at);
        bone.scaleX = Number(entry, "scaleX", 1, at);
        bone.scaleY = Number(entry, "scaleY", 1, at);
        bones.push_back(std::move(bone));
    }
    // Parents are looked up only after every name is known, so a bone may be listed before its
    // parent. A root keeps -1.
    std::vector<int> parentOf(bones.size(), -1);
    std::vector<std::vector<int>> children(bones.size());
    std::deque<int> ready;
    for (size_t i = 0; i < bones.size(); ++i) {
        if (parents[i].empty()) {
            ready.push_back(static_cast<int>(i));
            continue;
        }
        auto found = byName.find(parents[i]);
        if (found == byName.end())
            Fail(where + ": bone '" + bones[i].name + "' has the parent '" + parents[i] + "', which is not a bone");
        parentOf[i] = found->second;
        children[static_cast<size_t>(found->second)].push_back(static_cast<int>(i));
    }
    // Walking down from the roots reaches every bone exactly when the parents form no loop.
    std::vector<int> order;
    std::vector<int> newIndex(bones.size(), -1);
    // Takes bones first in, first out, so a parent gets its new index before its children are even
    // queued. With the file order hand, root, foot and root the parent of both others, order
    // becomes 1, 0, 2 and newIndex of hand, root, foot is 1, 0, 2.
    while (!ready.empty()) {
        int bone = ready.front();
        ready.pop_front();
        newIndex[static_cast<size_t>(bone)] = static_cast<int>(order.size());
        order.push_back(bone);
        for (int child : children[static_cast<size_t>(bone)]) ready.push_back(child);
    }
    // A bone has at most one parent and so is queued at most once; order can fall short of the
    // bone count but never exceed it. Bones not reached still have -1 in newIndex.
    if (order.size() != bones.size()) {
        for (size_t i = 0; i < bones.size(); ++i)
            if (newIndex[i] < 0) Fail(where + ": bone '" + bones[i].name + "' is in a cycle of parents");
    }
    data.bones.reserve(bones.size());
    // Each file place occurs once in order, so moving the bone out is fine. The names in bones are
    // gone afterwards, which is why the errors that quote them come earlier.
    for (int old : order) {
        BoneData bone = std::move(bones[static_cast<size_t>(old)]);
        int parent = parentOf[static_cast<size_t>(old)];
        // Translates the parent from its file place to its new index, which is always lower than
        // the child's own. In the example above hand has file parent 1, and newIndex[1] is 0, the
        // place of root.
        bone.parent = parent < 0 ? -1 : newIndex[static_cast<size_t>(parent)];
        data.bones.push_back(std::move(bone));
    }
}

// Needs the finished bone list: a slot stores its bone's index, which would be wrong if bones were
// reordered afterwards.
void ReadSlots(const json& root, SkeletonData& data, const std::string& where) {
    for (const json& entry : ArrayOf(root, "slots", where)) {
        SlotData slot;
        slot.name = Text(entry, "name", where + ": slot", true);
        std::string at = where + ": slot '" + slot.name + "'";
        // The slot is appended only at the end of the loop body, so this search sees just the
        // earlier slots.
        if (data.FindSlot(slot.name) >= 0) Fail(at + " is defined twice");
        std::string bone = Text(entry, "bone", at, true);
        slot.bone = data.FindBone(bone);
        if (slot.bone < 0) Fail(at + " names the bone '" + bone + "', which is not a bone");
        slot.color = ColorOf(entry, "color", at);
        // Only stored here. Skins are not read yet, so the name is checked at the end of
        // ReadSkins.
        slot.attachment = Text(entry, "attachment", at, false);
        data.slots.push_back(std::move(slot));
    }
}

// Needs the finished slot list, since attachments are filed by slot index. Once all skins are read
// it also checks the attachment names that ReadSlots left open.
void ReadSkins(const json& root, SkeletonData& data, const std::string& where) {
    for (const json& entry : ArrayOf(root, "skins", where)) {
        Skin skin;
        skin.name = Text(entry, "name", where + ": skin", true);
        std::string at = where + ": skin '" + skin.name + "'";
        if (data.FindSkin(skin.name) != nullptr) Fail(at + " is defined twice");
        // One list per slot, empty for slots this skin says nothing about, so a slot index can be
        // used on any skin without a bounds problem.
        skin.attachments.resize(data.slots.size());
        for (const auto& [slotName, attachments] : ObjectOf(entry, "attachments", at).items()) {
            int slot = data.FindSlot(slotName);
            if (slot < 0) Fail(at + " has attachments for '" + slotName + "', which is not a slot");
            if (!attachments.is_object()) Fail(at + ": the attachments of '" + slotName + "' must be an object");
            for (const auto& [attachmentName, description] : attachments.items()) {
                std::string place = at + ": attachment '" + slotName + "/" + attachmentName + "'";
                RegionAttachment attachment;
                attachment.name = attachmentName;
                // An absent region arrives as an empty list and is refused by the size check
                // below, so a region is in effect required.
                const json& region = ArrayOf(description, "region", place);
                if (region.size() != 4) Fail(place + ": 'region' must be a list of 4 numbers");
                float values[4];
                for (size_t i = 0; i < 4; ++i) {
                    if (!region[i].is_number()) Fail(place + ": 'region' must be a list of 4 numbers");
                    values[i] = static_cast<float>(region[i].get<double>());
                }
                // Tested after narrowing to float, so a size too small for a float, such as 1e-60,
                // has become 0 and is refused as well.
                if (values[0] < 0 || values[1] < 0 || !(values[2] > 0) || !(values[3] > 0))
                    Fail(place + ": 'region' needs a corner at or above 0 and a positive size");
                attachment.region = Rect{values[0], values[1], values[2], values[3]};
                attachment.x = Number(description, "x", 0, place);
                attachment.y = Number(description, "y", 0, place);
                attachment.rotation = Number(description, "rotation", 0, place);
                // Without its own size an attachment is drawn at its region's size: a region of
                // [0, 0, 64, 32] gives width 64 and height 32.
                attachment.width = Number(description, "width", values[2], place);
                attachment.height = Number(description, "height", values[3], place);
                // Called after the last field is set and before the attachment is moved into the
                // skin, so it works from the final values.
                attachment.UpdateCorners();
                skin.attachments[static_cast<size_t>(slot)].push_back(std::move(attachment));
            }
        }
        data.skins.push_back(std::move(skin));
    }
    // The first skin must hold each attachment that a slot names for its setup; having it in a
    // later skin is not enough. A slot without a name passes.
    for (size_t i = 0; i < data.slots.size(); ++i) {
        const SlotData& slot = data.slots[i];
        if (slot.attachment.empty()) continue;
        // The test for no skins has to come first, because front() on an empty list is undefined.
        if (data.skins.empty() || data.skins.front().Find(static_cast<int>(i), slot.attachment) == nullptr)
            Fail(where + ": slot '" + slot.name + "' shows the attachment '" + slot.attachment +
                 "', which the default skin does not have");
    }
}

void ReadEvents(const json& root, SkeletonData& data, const std::string& where) {
    for (const json& entry : ArrayOf(root, "events", where)) {
        EventData event;
        event.name = Text(entry, "name", where + ": event", true);
        std::string at = where + ": event '" + event.name + "'";
        if (data.FindEvent(event.name) != nullptr) Fail(at + " is defined twice");
        // Goes through a float and is cut toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
        // Number's limit keeps the result within an int.
        event.intValue = static_cast<int>(Number(entry, "int", 0, at));
        event.floatValue = Number(entry, "float", 0, at);
        event.stringValue = Text(entry, "string", at, false);
        data.events.push_back(std::move(event));
    }
}

// ---- Animations ----

// The time of each key, refusing a negative time and keys out of strictly increasing order.
std::vector<float> KeyTimes(const json& keys, const std::string& where, float& end) {
    // `end` is raised but never lowered, so one variable passed through all timelines of an
    // animation collects its latest key time. As a missing time reads as 0, only the first key may
    // leave it out.
    std::vector<float> times;
    for (const json& key : keys) {
        float time = Number(key, "time", 0, where);
        if (time < 0) Fail(where + ": a key has a negative time");
        // Compared as floats, so two times that differ in the file but round to the same float are
        // refused too. Times 0, 0.5, 0.5 fail at the third key.
        if (!times.empty() && !(time > times.back()))
            Fail(where + ": keys must be in increasing time order, without two at one time (" + std::to_string(time) +
                 " after " + std::to_string(times.back()) + ")");
        times.push_back(time);
        end = std::max(end, time);
    }
    return times;
}

// Searches every skin, not just the default one, because an animation is not tied to a skin and
// may show an attachment that only another skin has.
bool AttachmentInAnySkin(const SkeletonData& data, int slot, const std::string& name) {
    for (const Skin& skin : data.skins)
        if (skin.Find(slot, name) != nullptr) return true;
    return false;
}

// Needs bones, slots, skins and events complete: timelines store indices of the first two, names
// are checked against the skins, and keyed events point into the event list.
Animation ReadAnimation(const std::string& name, const json& description, const SkeletonData& data,
                        const std::string& where) {
    Animation animation;
    animation.name = name;
    std::string at = where + ": animation '" + name + "'";
    if (!description.is_object()) Fail(at + " must be an object");
    float end = 0;
    for (const auto& [boneName, timelines] : ObjectOf(description, "bones", at).items()) {
        int bone = data.FindBone(boneName);
        if (bone < 0) Fail(at + " animates '" + boneName + "', which is not a bone");
        struct Kind {
            const char* key;
            BoneTimeline::Kind kind;
            const char* first;
            const char* second;
            float fallback;
        };
        // A null second key marks a timeline with one value per key; the second value is then
        // stored as 0. The fallback is the value that leaves the setup pose unchanged, so a scale
        // key with only "x": 2 reads as (2, 1).
        const Kind kinds[] = {{"rotate", BoneTimeline::Kind::Rotate, "angle", nullptr, 0},
                              {"translate", BoneTimeline::Kind::Translate, "x", "y", 0},
                              {"scale", BoneTimeline::Kind::Scale, "x", "y", 1}};
        for (const Kind& kind : kinds) {
            std::string place = at + ": bone '" + boneName + "' " + kind.key;
            const json& keys = ArrayOf(timelines, kind.key, place);
            if (keys.empty()) continue;
            BoneTimeline timeline;
            timeline.kind = kind.kind;
            timeline.bone = bone;
            // times and values are filled from the same keys, so they have equal length and the
            // same index means the same key. The slot and draw order timelines below keep this
            // rule as well.
            timeline.times = KeyTimes(keys, place, end);
            for (const json& key : keys)
                timeline.values.push_back(
                    {Number(key, kind.first, kind.fallback, place),
                     kind.second != nullptr ? Number(key, kind.second, kind.fallback, place) : 0});
            animation.bones.push_back(std::move(timeline));
        }
    }
    for (const auto& [slotName, timelines] : ObjectOf(description, "slots", at).items()) {
        int slot = data.FindSlot(slotName);
        if (slot < 0) Fail(at + " animates '" + slotName + "', which is not a slot");
        std::string place = at + ": slot '" + slotName + "'";
        if (const json& keys = ArrayOf(timelines, "attachment", place + " attachment"); !keys.empty()) {
            AttachmentTimeline timeline;
            timeline.slot = slot;
            timeline.times = KeyTimes(keys, place + " attachment", end);
            for (const json& key : keys) {
                std::string attachment = Text(key, "name", place + " attachment", false);
                // A key whose name is null or absent keeps an empty text and skips the lookup, as
                // it names no attachment to find.
                if (!attachment.empty() && !AttachmentInAnySkin(data, slot, attachment))
                    Fail(place + " attachment names '" + attachment + "', which no skin has for this slot");
                timeline.names.push_back(std::move(attachment));
            }
            animation.attachments.push_back(std::move(timeline));
        }
        if (const json& keys = ArrayOf(timelines, "color", place + " color"); !keys.empty()) {
            ColorTimeline timeline;
            timeline.slot = slot;
            timeline.times = KeyTimes(keys, place + " color", end);
            for (const json& key : keys) timeline.colors.push_back(ColorOf(key, "color", place + " color"));
            animation.colors.push_back(std::move(timeline));
        }
    }
    if (const json& keys = ArrayOf(description, "drawOrder", at); !keys.empty()) {
        std::string place = at + ": drawOrder";
        DrawOrderTimeline timeline;
        timeline.times = KeyTimes(keys, place, end);
        for (const json& key : keys) {
            std::vector<int> order;
            std::vector<bool> seen(data.slots.size(), false);
            for (const json& slotName : ArrayOf(key, "order", place)) {
                // Something that is not a text gets the same -1 as an unknown name, so one check
                // covers both.
                int slot = slotName.is_string() ? data.FindSlot(slotName.get<std::string>()) : -1;
                if (slot < 0) Fail(place + ": an order names something that is not a slot");
                if (seen[static_cast<size_t>(slot)]) Fail(place + ": an order lists a slot twice");
                seen[static_cast<size_t>(slot)] = true;
                order.push_back(slot);
            }
            // Repeats were refused above, so a matching count means that every slot is present.
            // With three slots, a list of two fails here, while an empty list is kept to stand for
            // the setup order.
            if (!order.empty() && order.size() != data.slots.size())
                Fail(place + ": an order must list every slot once");
            timeline.orders.push_back(std::move(order));
        }
        animation.drawOrder = std::move(timeline);
    }
    if (const json& keys = ArrayOf(description, "events", at); !keys.empty()) {
        std::string place = at + ": events";
        std::vector<float> times = KeyTimes(keys, place, end);
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string eventName = Text(keys[i], "name", place, true);
            const EventData* event = data.FindEvent(eventName);
            if (event == nullptr) Fail(place + " names '" + eventName + "', which is not an event");
            Event keyed;
            // Points at the definition rather than copying it, so the event list must not grow or
            // be reordered once animations are being read.
            keyed.data = event;
            keyed.time = times[i];
            keyed.intValue = static_cast<int>(Number(keys[i], "int", static_cast<float>(event->intValue), place));
            keyed.floatValue = Number(keys[i], "float", event->floatValue, place);
            // Asks for the key itself because Text returns an empty text for an absent one. This
            // way "string": "" overrides with an empty text, while an absent or null key keeps the
            // event's own.
            keyed.stringValue =
                Member(keys[i], "string") != nullptr ? Text(keys[i], "string", place, false) : event->stringValue;
            animation.events.events.push_back(std::move(keyed));
        }
    }
    // A given duration wins even when keys lie beyond it: with 1 in the file and a last key at
    // 1.5, the duration is 1. Without one it is `end`, which is 0 for an animation with no keys.
    animation.duration = Member(description, "duration") != nullptr ? Number(description, "duration", 0, at) : end;
    if (animation.duration < 0) Fail(at + ": 'duration' is negative");
    return animation;
}

} // namespace

Result<std::shared_ptr<const SkeletonData>> ReadSkeletonJson(std::span<const uint8_t> bytes, const std::string& name) {
    std::string where = "skeleton '" + name + "'";
    // A parse error returns from here directly, before the try block and its handlers.
    auto parsed = SKIFF_TRY(ParseBoundedJson(bytes, where));
    const json& root = parsed;
    if (!root.is_object()) return MakeError(where + ": the file must hold a JSON object");
    try {
        auto data = std::make_shared<SkeletonData>();
        data->name = name;
        // The name in the file replaces only the stored one; errors keep quoting the caller's name
        // through `where`.
        if (const json* header = Member(root, "skeleton"); header != nullptr) {
            std::string named = Text(*header, "name", where, false);
            if (!named.empty()) data->name = named;
        }
        // The order of these calls matters, as each step looks up names that the earlier ones
        // stored. The data stays local until the return, so a throw at any point discards it
        // whole.
        ReadBones(root, *data, where);
        if (data->bones.empty()) Fail(where + ": it has no bones");
        ReadSlots(root, *data, where);
        ReadSkins(root, *data, where);
        ReadEvents(root, *data, where);
        for (const auto& [animationName, description] : ObjectOf(root, "animations", where).items())
            data->animations.push_back(ReadAnimation(animationName, description, *data, where));
        return std::shared_ptr<const SkeletonData>(std::move(data));
    } catch (const FormatError& error) {
        // The message already begins with `where`, whereas the library's own exceptions below know
        // nothing of the skeleton and get it put in front.
        return MakeError(error.what());
    } catch (const json::exception& error) {
        return MakeError(where + ": " + error.what());
    }
}

} // namespace skiff::engine::skeleton
