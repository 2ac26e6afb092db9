#pragma once
// NativeActivityHost: the app's native activity (none until one is attached) and the delivery of its
// messages. Each frame, in the input phase, messages whose delay has passed (unscaled game time) go to
// the screen object of their name: every NativeMessageReceiver component on it runs the operation. A
// message for an object that does not exist is logged and dropped, as the phone's player drops it.

#include "engine/device/NativeActivity.h"

#include <memory>
#include <vector>

namespace skiff::engine {

class App;

class NativeActivityHost {
public:
    explicit NativeActivityHost(App& app);
    ~NativeActivityHost();
    NativeActivityHost(const NativeActivityHost&) = delete;
    NativeActivityHost& operator=(const NativeActivityHost&) = delete;

    // The activity, or null when the application runs without one.
    NativeActivity* Activity() const { return mActivity.get(); }
    void SetActivity(std::shared_ptr<NativeActivity> activity) { mActivity = std::move(activity); }

    // Takes the activity's new messages and delivers those that are due. The frame loop calls it.
    void DeliverMessages();

private:
    struct Pending {
        NativeMessage message;
        double dueTime;
        uint64_t order;
    };

    App& mApp;
    std::shared_ptr<NativeActivity> mActivity;
    std::vector<Pending> mPending;
    uint64_t mNextOrder = 0;
    int mHook = 0;
};

} // namespace skiff::engine
