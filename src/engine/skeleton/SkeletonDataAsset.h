#pragma once
// SkeletonDataAsset: skeleton data as a bundle asset (type "skeleton"), shared by every graphic that shows
// it.

#include "engine/assets/Asset.h"
#include "engine/skeleton/SkeletonData.h"

#include <memory>
#include <string>

namespace skiff::engine::skeleton {

class SkeletonDataAsset : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "skeleton";

    SkeletonDataAsset(std::shared_ptr<const SkeletonData> data, std::string name)
        : Asset(std::move(name)), mData(std::move(data)) {}
    std::string_view TypeName() const override { return TYPE_NAME; }
    // Empty once the asset was destroyed.
    const std::shared_ptr<const SkeletonData>& Data() const { return mData; }

    // Makes bundles load "skeleton" assets with SkeletonJson; a bad file fails that asset's load with the
    // reader's error. Registering again changes nothing.
    static void RegisterType();

protected:
    void ReleasePayload() override { mData.reset(); }

private:
    std::shared_ptr<const SkeletonData> mData;
};

} // namespace skiff::engine::skeleton
