// The pointer event record's shared owner.
#include "engine/ui/PointerEventData.h"

namespace skiff::engine {

std::shared_ptr<PointerEventData> PointerEventData::Shared() {
    if (auto self = weak_from_this().lock()) return self;
    return std::make_shared<PointerEventData>(*this);
}

} // namespace skiff::engine
