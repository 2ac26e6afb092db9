#pragma once
// Registration of the UI widget components (progress bar, rolling number, lists, pager) with their
// template fields.

#include "engine/object/ComponentRegistry.h"

namespace skiff::host {

void RegisterWidgetComponents(engine::ComponentRegistry& registry);

} // namespace skiff::host
