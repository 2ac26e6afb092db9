// The listeners' shared look-up, failure log and drag-point conversion.
#include "host/ui/ListenerSupport.h"

#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/Camera.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransformUtility.h"

#include <string>

namespace skiff::host {

// Holds the steps the listeners have in common once an event has reached them. A failed script
// call ends up as one error line in the log and a false result, so the handler that made it
// carries on. For drags, the caller lends its own `parent` and `point` fields, which keep their
// values between events.
bool ReportScriptCall(const engine::lua::CallStatus& status, const engine::Component& listener,
                      std::string_view function) {
    if (!status.Failed()) return true;
    engine::Log::Error(std::string(listener.TypeName()) + " '" + listener.GetScreenObject().Name() + "' " +
                       std::string(function) + ": " + status.ErrorText());
    return false;
}

bool DragPointInParent(engine::Component& listener, engine::Ref<engine::RectTransform>& parent,
                       const engine::PointerEventData& eventData, engine::Vector2& point) {
    // Only an empty reference is looked up, so a space assigned beforehand wins, and moving the
    // object under another parent does not change one already stored.
    if (!parent) {
        engine::ScreenObject* above = listener.GetScreenObject().Parent();
        if (above != nullptr) parent = engine::Ref<engine::RectTransform>(above->GetRectTransform());
    }
    engine::RectTransform* space = parent.Get();
    if (space == nullptr) return false;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*space, eventData.position,
                                                                     eventData.enterEventCamera.Get(), point);
    return true;
}

} // namespace skiff::host
