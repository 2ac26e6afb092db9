#pragma once
// Asset: the base of every object a bundle hands out (textures, sprites, clips, fonts...). Adds to Object
// the one thing bundles need: destroying an asset that other code may still share.

#include "engine/object/Object.h"

#include <memory>
#include <string>
#include <string_view>

namespace skiff::engine {

class Asset : public Object, public std::enable_shared_from_this<Asset> {
public:
    using Object::Object;

    // A share of this asset when it is owned by std::shared_ptr (as loaded assets are), else empty; so a
    // component given a plain pointer (a template's asset reference) can keep the asset alive.
    std::shared_ptr<Asset> Share() { return weak_from_this().lock(); }

    // Ends every Ref to this asset and frees its payload (pixels, samples, bytes). Holders of a
    // std::shared_ptr keep a shell whose IsAlive() is false; they must check it, as Ref holders do.
    // Destroying twice does nothing.
    void Destroy();

    // The bundle type name the asset was loaded as ("texture", "sprite", ...).
    virtual std::string_view TypeName() const = 0;

protected:
    // Drops the payload; called once by Destroy.
    virtual void ReleasePayload() {}
};

} // namespace skiff::engine
