#pragma once
// The preload screen's mediator: hands progress notifications and the loading switch to the preload view.

#include "engine/mvc/Mediator.h"
#include "engine/object/Object.h"

namespace skiff::host {

class PreloadView;

class PreloadMediator : public engine::Mediator {
public:
    static constexpr const char* NAME = "PreloadMediator";

    explicit PreloadMediator(PreloadView* view);

    std::vector<std::string> ListNotificationInterests() const override;
    void HandleNotification(const engine::Notification& notification) override;

    // The view component, or nullptr when it is gone.
    PreloadView* View() const { return mView.Get(); }

private:
    engine::Ref<PreloadView> mView;
};

} // namespace skiff::host
