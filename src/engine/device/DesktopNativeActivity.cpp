// The desktop native stand-in: a logged call, a scripted reply.
#include "engine/device/DesktopNativeActivity.h"

#include "engine/io/Log.h"

namespace skiff::engine {

DesktopNativeActivity::DesktopNativeActivity(std::unique_ptr<NativeResponder> responder)
    : mResponder(std::move(responder)) {}

NativeResult DesktopNativeActivity::Call(std::string_view method, const NativeArguments& arguments) {
    std::string described = DescribeNativeCall(method, arguments);
    Log::Info("Native call: " + described);
    mCallLog.push_back(std::move(described));
    if (mResponder == nullptr) return std::nullopt;
    std::optional<NativeReply> reply = mResponder->Answer(method, arguments);
    if (!reply) return std::nullopt;
    for (NativeMessage& message : reply->messages) mOutbox.push_back(std::move(message));
    if (reply->fails) throw NativeCallError(*reply->fails);
    return std::move(reply->returns);
}

std::vector<NativeMessage> DesktopNativeActivity::TakeMessages() {
    std::vector<NativeMessage> taken;
    taken.swap(mOutbox);
    return taken;
}

} // namespace skiff::engine
