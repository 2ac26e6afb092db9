// The desktop native stand-in: a logged call, a scripted reply.
#include "engine/device/DesktopNativeActivity.h"

#include "engine/io/Log.h"
#include "engine/io/StreamingAssets.h"

namespace skiff::engine {

namespace {

// Answers native calls on the desktop: each call is logged and recorded, then put to the
// responder, with packaged-file reading as the fallback for an unscripted "loadAsset". Messages
// from a reply wait in an outbox until TakeMessages collects them.
NativeResult ReadPackagedFile(const NativeArguments& arguments) {
    const std::string* path = arguments.empty() ? nullptr : std::get_if<std::string>(&arguments.front());
    if (path == nullptr) throw NativeCallError("loadAsset: the first argument must be a text");
    auto bytes = StreamingAssets().Read(*path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

} // namespace

DesktopNativeActivity::DesktopNativeActivity(std::unique_ptr<NativeResponder> responder)
    : mResponder(std::move(responder)) {}

NativeResult DesktopNativeActivity::Call(std::string_view method, const NativeArguments& arguments) {
    std::string described = DescribeNativeCall(method, arguments);
    Log::Info("Native call: " + described);
    // Recorded before any answer is sought, so a call that ends in an exception is still in the
    // log.
    mCallLog.push_back(std::move(described));
    std::optional<NativeReply> reply;
    if (mResponder != nullptr) reply = mResponder->Answer(method, arguments);
    if (!reply) return method == "loadAsset" ? ReadPackagedFile(arguments) : std::nullopt;
    // Queued before the failure check, so a reply that fails still delivers its messages.
    for (NativeMessage& message : reply->messages) mOutbox.push_back(std::move(message));
    if (reply->fails) throw NativeCallError(*reply->fails);
    return std::move(reply->returns);
}

std::vector<NativeMessage> DesktopNativeActivity::TakeMessages() {
    std::vector<NativeMessage> taken;
    // The swap leaves the outbox empty, so no message is handed out twice.
    taken.swap(mOutbox);
    return taken;
}

} // namespace skiff::engine
