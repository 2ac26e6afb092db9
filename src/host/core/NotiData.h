#pragma once
// The record a worker event travels in: its name and one value of any type (none for some events),
// both fixed at construction.

#include <any>
#include <string>
#include <utility>

namespace skiff::host {

struct NotiData {
    NotiData(std::string name, std::any value) : evName(std::move(name)), evParam(std::move(value)) {}

    const std::string evName;
    const std::any evParam;
};

} // namespace skiff::host
