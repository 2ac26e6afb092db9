#pragma once
// The timer manager: runs a list of host callbacks once per period (one second unless changed) on the
// engine's repeating invoke, starting when the component starts. The socket client's connect time-out
// is one of its entries.

#include "host/core/GameMgr.h"
#include "host/services/TimerInfo.h"

#include <memory>
#include <vector>

namespace skiff::host {

class TimerGameMgr : public GameMgr {
    SKIFF_COMPONENT(TimerGameMgr)
public:
    // Keeps `period` as the interval and calls Run at once, then every `period` seconds of game time. A
    // schedule already running goes on beside the new one.
    void StartTimer(float period);
    // Cancels every schedule of Run.
    void StopTimer();

    // Script property `Interval`: the period of the last schedule started; writing it changes no schedule.
    float Interval() const { return interval; }
    void SetInterval(float value) { interval = value; }

    // Entries are compared by identity; the last three ignore an entry that is not listed (or none).
    void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);

    // One scheduled run: calls every entry that is neither stopped nor marked (entries added by a
    // callback are visited in the same run), counts its tick, then drops the marked entries. A callback
    // that throws ends the run there: later entries wait, marked ones stay until the next run.
    void Run();

    const std::vector<std::shared_ptr<TimerInfo>>& Objects() const { return objects; }

protected:
    void Start() override;

private:
    std::shared_ptr<TimerInfo> Listed(const std::shared_ptr<TimerInfo>& info) const;

    float interval = 0;
    std::vector<std::shared_ptr<TimerInfo>> objects;
};

} // namespace skiff::host
