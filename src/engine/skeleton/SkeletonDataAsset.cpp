// The bundle loader of skeleton data.
#include "engine/skeleton/SkeletonDataAsset.h"

#include "engine/assets/AssetTypeRegistry.h"
#include "engine/skeleton/SkeletonJson.h"

namespace skiff::engine::skeleton {

void SkeletonDataAsset::RegisterType() {
    AssetTypeRegistry::Register(
        std::string(TYPE_NAME),
        [](std::vector<uint8_t> bytes, const std::string& name) -> Result<std::shared_ptr<Object>> {
            // A failed read returns from the lambda here with the reader's error, so no asset is
            // built without data.
            auto data = SKIFF_TRY(ReadSkeletonJson(bytes, name));
            // Skeletons share ownership of this data, so they can keep posing after the asset
            // releases its own reference.
            return std::shared_ptr<Object>(std::make_shared<SkeletonDataAsset>(std::move(data), name));
        });
}

} // namespace skiff::engine::skeleton
