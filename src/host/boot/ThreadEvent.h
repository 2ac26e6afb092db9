#pragma once
// A job for the worker thread: its name ("ExtractStream" or "ExtractFile") and its arguments in order.

#include <any>
#include <string>
#include <vector>

namespace skiff::host {

struct ThreadEvent {
    std::string Key;
    std::vector<std::any> evParams;
};

} // namespace skiff::host
