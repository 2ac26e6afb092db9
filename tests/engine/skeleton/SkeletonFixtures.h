#pragma once
// A small skeleton for the runtime's tests: root > arm > hand, two slots with region attachments, an event,
// and animations whose poses are easy to work out by hand.

#include "engine/skeleton/SkeletonJson.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace skiff::engine::skeleton::testing {

// Durations: swing 1 s (root moves 20 right and doubles in size, the arm turns 90 degrees), blink 0.5 s
// (attachments, colour, draw order), step 1 s (events at 0, 0.5 and 1), idle 2 s (the arm turns -90 by
// 2 s), still 0 s.
inline constexpr std::string_view ARM_SKELETON = R"({
  "skeleton": { "name": "arm" },
  "bones": [
    { "name": "hand", "parent": "arm", "x": 10 },
    { "name": "root" },
    { "name": "arm", "parent": "root", "x": 10 }
  ],
  "slots": [
    { "name": "body", "bone": "root", "attachment": "torso" },
    { "name": "fist", "bone": "hand", "attachment": "fist", "color": [1, 0.5, 0.5, 1] }
  ],
  "skins": [
    { "name": "default", "attachments": {
        "body": { "torso": { "region": [0, 0, 32, 32], "width": 20, "height": 10 } },
        "fist": { "fist": { "region": [32, 0, 32, 32], "width": 4, "height": 4 },
                  "open": { "region": [0, 32, 32, 32], "width": 6, "height": 6 } } } },
    { "name": "gold", "attachments": {
        "fist": { "fist": { "region": [32, 32, 32, 32], "width": 4, "height": 4 } } } }
  ],
  "events": [ { "name": "foot", "int": 7, "string": "left" } ],
  "animations": {
    "swing": {
      "bones": {
        "root": { "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 1, "x": 20, "y": 0 } ],
                  "scale": [ { "time": 0, "x": 1, "y": 1 }, { "time": 1, "x": 2, "y": 2 } ] },
        "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ] }
      }
    },
    "blink": {
      "duration": 0.5,
      "slots": {
        "fist": { "attachment": [ { "time": 0.25, "name": "open" }, { "time": 0.4, "name": null } ],
                  "color": [ { "time": 0, "color": [1, 1, 1, 1] }, { "time": 0.5, "color": [0, 0, 0, 0] } ] }
      },
      "drawOrder": [ { "time": 0.25, "order": ["fist", "body"] } ]
    },
    "step": {
      "duration": 1,
      "events": [ { "time": 0, "name": "foot" }, { "time": 0.5, "name": "foot", "int": 8, "string": "right" },
                  { "time": 1, "name": "foot" } ]
    },
    "idle": { "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 2, "angle": -90 } ] } } },
    "still": { }
  }
})";

inline std::shared_ptr<const SkeletonData> ReadSkeleton(std::string_view text, const std::string& name = "arm") {
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    auto result = ReadSkeletonJson(bytes, name);
    EXPECT_TRUE(result.Ok()) << (result.Ok() ? "" : result.ErrorText());
    return result.Ok() ? result.Value() : nullptr;
}

} // namespace skiff::engine::skeleton::testing
