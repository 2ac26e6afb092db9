#pragma once
// `skiff run --print-preload`: prints the preload screen's label to stdout each time it changes, so that
// a headless run shows how far its boot got ("[preload] Update file: 12KB/98KB  ").

#include "engine/mvc/Mediator.h"

#include <memory>
#include <string>
#include <vector>

namespace skiff::app {

class PreloadPrinter : public engine::Mediator {
public:
    static constexpr const char* NAME = "PreloadPrinter";
    PreloadPrinter() : engine::Mediator(NAME) {}

    std::vector<std::string> ListNotificationInterests() const override;
    void HandleNotification(const engine::Notification& notification) override;

    // Registers a printer with the facade for the rest of the process (it survives restarts of the boot).
    static void Start();

private:
    std::string mLastLabel;
    bool mPrinted = false;
};

} // namespace skiff::app
