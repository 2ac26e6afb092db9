#pragma once
// RectOffset: inner margins along the four borders of a rectangle (a layout's padding in design units, a
// scratch card's uncounted border in texture pixels). Templates write it as [left, right, top, bottom].

namespace skiff::host {

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    bool operator==(const RectOffset&) const = default;
};

} // namespace skiff::host
