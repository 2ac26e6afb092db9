// Delivering the native side's messages to named screen objects in the frame loop.
#include "engine/input/NativeActivityHost.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"

#include <algorithm>

namespace skiff::engine {

NativeActivityHost::NativeActivityHost(App& app) : mApp(app) {
    mHook = mApp.AddPhaseHook(FramePhase::Input, [this] { DeliverMessages(); });
}

NativeActivityHost::~NativeActivityHost() { mApp.RemovePhaseHook(mHook); }

void NativeActivityHost::DeliverMessages() {
    const double now = mApp.GetClock().UnscaledTime();
    if (mActivity != nullptr)
        for (NativeMessage& message : mActivity->TakeMessages()) {
            const double due = now + message.delaySeconds;
            mPending.push_back({std::move(message), due, mNextOrder++});
        }
    if (mPending.empty()) return;
    // Due messages leave the list before any is delivered: a receiver may call the activity again, and
    // the messages that call sends wait for the next frame.
    std::vector<Pending> due;
    auto notDue = std::stable_partition(mPending.begin(), mPending.end(),
                                        [now](const Pending& pending) { return pending.dueTime <= now; });
    due.assign(std::make_move_iterator(mPending.begin()), std::make_move_iterator(notDue));
    mPending.erase(mPending.begin(), notDue);
    std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.dueTime != b.dueTime ? a.dueTime < b.dueTime : a.order < b.order;
    });
    for (const Pending& pending : due) {
        ScreenObject* target = mApp.GetWorld().Find(pending.message.objectName);
        if (target == nullptr) {
            Log::Warning("Native message for a missing object '" + pending.message.objectName + "' dropped");
            continue;
        }
        for (NativeMessageReceiver* receiver : target->GetComponents<NativeMessageReceiver>())
            receiver->OnNativeMessage(pending.message.operation, pending.message.text);
    }
}

} // namespace skiff::engine
