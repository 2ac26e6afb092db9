#pragma once
// The first scene's main component: launches the application once per process.

#include "engine/object/ScreenObject.h"

namespace skiff::host {

class Main : public engine::Component {
    SKIFF_COMPONENT(Main)
protected:
    void Start() override;
};

} // namespace skiff::host
