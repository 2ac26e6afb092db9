// Progress notifications to the preload view.
#include "host/startup/PreloadMediator.h"

#include "host/core/Notice.h"
#include "host/startup/PreloadView.h"

#include <any>

namespace skiff::host {

// Routes the loading switch to the view's Loading and both progress notifications to its SetData.
// The view is fetched anew each time and may be null, since StartupCommand destroys it before
// removing this mediator.
PreloadMediator::PreloadMediator(PreloadView* view) : engine::Mediator(NAME, view), mView(view) {}

std::vector<std::string> PreloadMediator::ListNotificationInterests() const {
    return {std::string(Notice::UPDATE_PROGRESS), std::string(Notice::UPDATE_FINISH),
            std::string(Notice::PRELOAD_LOADING)};
}

void PreloadMediator::HandleNotification(const engine::Notification& notification) {
    if (notification.Name() == Notice::PRELOAD_LOADING) {
        // The pointer form of any_cast gives null for a body that is not exactly a bool, so an int
        // 1 is ignored.
        const auto* flag = std::any_cast<bool>(&notification.Body());
        if (PreloadView* view = mView.Get(); view != nullptr && flag != nullptr) view->Loading(*flag);
        return;
    }
    if (notification.Name() != Notice::UPDATE_PROGRESS && notification.Name() != Notice::UPDATE_FINISH) return;
    if (PreloadView* view = mView.Get()) view->SetData(notification.Body());
}

} // namespace skiff::host
