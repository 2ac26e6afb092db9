#pragma once
// One entry of the timer manager's list: a host callback with a count of its runs and two marks
// (stopped, to be removed). Whoever makes an entry owns it; the manager only lists it.

#include <cstdint>
#include <functional>
#include <memory>

namespace skiff::host {

class TimerInfo : public std::enable_shared_from_this<TimerInfo> {
public:
    explicit TimerInfo(std::function<void()> callback) : callback(std::move(callback)) {}

    int64_t tick = 0;     // completed runs of the callback
    bool stop = false;    // no longer run, still listed; nothing clears it
    bool delete_ = false; // dropped at the end of the next run ("delete" to scripts and the manager)
    std::function<void()> callback;
};

} // namespace skiff::host
