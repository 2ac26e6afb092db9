// The timer list and its schedule.
#include "host/services/TimerGameMgr.h"

#include "host/core/GameConst.h"

#include <algorithm>

namespace skiff::host {

void TimerGameMgr::Start() { StartTimer(static_cast<float>(GameConst::TimerInterval)); }

void TimerGameMgr::StartTimer(float period) {
    interval = period;
    InvokeRepeating([this] { Run(); }, 0, period);
}

void TimerGameMgr::StopTimer() { CancelInvoke(); }

std::shared_ptr<TimerInfo> TimerGameMgr::Listed(const std::shared_ptr<TimerInfo>& info) const {
    if (info == nullptr) return nullptr;
    return std::find(objects.begin(), objects.end(), info) != objects.end() ? info : nullptr;
}

void TimerGameMgr::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (info != nullptr && Listed(info) == nullptr) objects.push_back(info);
}

void TimerGameMgr::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (auto entry = Listed(info)) entry->delete_ = true;
}

void TimerGameMgr::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (auto entry = Listed(info)) entry->stop = true;
}

void TimerGameMgr::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (auto entry = Listed(info)) entry->delete_ = false;
}

void TimerGameMgr::Run() {
    if (objects.empty()) return;
    // The length is read again at every step, so entries a callback appends run in this same run; each
    // entry is held for its call, so a callback may drop its own owner's reference.
    for (size_t i = 0; i < objects.size(); ++i) {
        std::shared_ptr<TimerInfo> entry = objects[i];
        if (entry->delete_ || entry->stop) continue;
        if (entry->callback) entry->callback();
        ++entry->tick;
    }
    for (size_t i = objects.size(); i-- > 0;)
        if (objects[i]->delete_) objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
}

} // namespace skiff::host
