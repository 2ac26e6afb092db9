#pragma once
// Asset: the base of every object a bundle hands out (textures, sprites, clips, fonts...). Adds to Object
// the one thing bundles need: destroying an asset that other code may still share.

#include "engine/object/Object.h"

#include <string>
#include <string_view>

namespace skiff::engine {

class Asset : public Object {
public:
    using Object::Object;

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
