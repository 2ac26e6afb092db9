#pragma once
// How a text is laid out: font, size, spacing, anchor, overflow rules and the rectangle it fills.

#include "engine/base/Math.h"

namespace skiff::engine {

class FontFace;

// Where the text block sits in its rectangle: vertical (upper, middle, lower) by horizontal (left,
// centre, right).
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// Wrap: lines longer than the rectangle's width break at spaces (or inside a word longer than a line).
// Overflow: lines break only at line feeds and may run past the rectangle.
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
// Truncate: only the lines that fit the rectangle's height are kept. Overflow: every line is kept.
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    // Null lays out with the built-in default font.
    FontFace* font = nullptr;
    // In pixels; clamped to the face's supported range.
    int fontSize = 14;
    // Multiplies the font's line height to give the distance between baselines.
    float lineSpacing = 1;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    // The rectangle to fill, in the graphic's local space (the pivot at the origin), y up.
    Rect rect;
    Color32 color;
};

} // namespace skiff::engine
