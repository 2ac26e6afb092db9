// The preload label printer of `skiff run --print-preload`.
#include "PreloadPrinter.h"

#include "host/core/AppFacade.h"
#include "host/core/Notice.h"
#include "host/core/PreloadViewData.h"

#include <cstdio>

namespace skiff::app {

std::vector<std::string> PreloadPrinter::ListNotificationInterests() const {
    return {std::string(host::Notice::UPDATE_PROGRESS)};
}

void PreloadPrinter::HandleNotification(const engine::Notification& notification) {
    const auto* data = notification.BodyAs<host::PreloadViewData>();
    // The boot repeats its label every frame while the fraction moves; only a new label is news.
    if (data == nullptr || (mPrinted && data->label == mLastLabel)) return;
    mLastLabel = data->label;
    mPrinted = true;
    std::printf("[preload] %s\n", data->label.c_str());
    std::fflush(stdout);
}

void PreloadPrinter::Start() {
    host::AppFacade::Instance().RemoveMediator(NAME);
    host::AppFacade::Instance().RegisterMediator(std::make_shared<PreloadPrinter>());
}

} // namespace skiff::app
