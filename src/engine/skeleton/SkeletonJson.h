#pragma once
// SkeletonJson: reads skeleton data from our JSON format (bundle asset type "skeleton", file extension
// ".skeleton"). Outside bytes: every name, index and key order is checked, and a bad file gives an error
// naming the skeleton and the part that is wrong, never a partly built skeleton.
//
// The format (every field but the names is optional; numbers default to 0, scales and colours to 1):
//
//   {
//     "skeleton": { "name": "hero" },
//     "bones": [ { "name": "root" },
//                { "name": "body", "parent": "root", "x": 0, "y": 40, "rotation": 0,
//                  "scaleX": 1, "scaleY": 1 } ],
//     "slots": [ { "name": "body", "bone": "body", "color": [1, 1, 1, 1], "attachment": "body" } ],
//     "skins": [ { "name": "default",
//                  "attachments": { "body": { "body": { "region": [0, 0, 64, 64], "x": 0, "y": 0,
//                                                       "rotation": 0, "width": 64, "height": 64 } } } } ],
//     "events": [ { "name": "step", "int": 1, "float": 0.5, "string": "left" } ],
//     "animations": {
//       "walk": {
//         "duration": 1,
//         "bones": { "body": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ],
//                              "translate": [ { "time": 0, "x": 0, "y": 0 } ],
//                              "scale": [ { "time": 0, "x": 1, "y": 1 } ] } },
//         "slots": { "body": { "attachment": [ { "time": 0, "name": "body" }, { "time": 0.5, "name": null } ],
//                              "color": [ { "time": 0, "color": [1, 1, 1, 1] } ] } },
//         "drawOrder": [ { "time": 0, "order": ["body"] }, { "time": 0.5 } ],
//         "events": [ { "time": 0.5, "name": "step" } ]
//       }
//     }
//   }
//
// Bones may be listed in any order; each names its parent (none for a root) and the hierarchy must not
// loop. Bone values are local to the parent: x and y in design units, rotation in degrees counter-
// clockwise. An attachment's region is a rectangle of the skeleton graphic's texture in pixels from its
// bottom-left corner; it is drawn width x height around (x, y) of its bone, turned by its rotation. The
// first skin is the default one. Timeline keys are relative to the setup pose (angles and offsets are
// added, scales multiply), interpolate linearly (attachments and draw orders step), and must be in
// strictly increasing time order from 0. A draw order key lists every slot once, or nothing for the setup
// order. An event key may override the event's int, float and string. An animation lasts "duration"
// seconds, or up to its last key without one; an animation of length 0 completes once when played.

#include "engine/base/Result.h"
#include "engine/skeleton/SkeletonData.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace skiff::engine::skeleton {

// `name` names the skeleton in errors and is used when the file names none.
[[nodiscard]] Result<std::shared_ptr<const SkeletonData>> ReadSkeletonJson(std::span<const uint8_t> bytes,
                                                                           const std::string& name);

} // namespace skiff::engine::skeleton
