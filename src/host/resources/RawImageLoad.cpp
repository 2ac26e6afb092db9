// Loading a bundle texture into a raw image by asset path.
#include "host/resources/RawImageLoad.h"

#include "engine/assets/Texture.h"
#include "engine/ui/RawImage.h"
#include "host/core/MgrUtil.h"
#include "host/resources/AssetGameMgr.h"

namespace skiff::host {

void RawImageLoad::set_source(std::optional<std::string> value) {
    m_Source = std::move(value);
    SetDirty();
}

void RawImageLoad::SetSavedSource(std::string value) {
    if (value.empty())
        m_Source.reset();
    else
        m_Source = std::move(value);
}

void RawImageLoad::SetDirty() {
    m_IsDirty = true;
    if (m_IsStart) Reload();
}

void RawImageLoad::Start() {
    assetmgr = MgrUtil::GetAssetGameMgr();
    gamemgr = MgrUtil::GetMainGameMgrRef();
    m_Image = GetComponent<engine::RawImage>();
    m_IsStart = true;
    if (m_IsDirty) Reload();
}

void RawImageLoad::Reload() {
    m_IsDirty = false;
    AssetGameMgr* assets = assetmgr.Get();
    if (assets == nullptr || !m_Source) return;
    // A failed load (logged by the manager) clears the picture rather than leaving the old one up.
    std::shared_ptr<engine::Texture> texture = assets->LoadTexture(*m_Source);
    if (engine::RawImage* image = m_Image.Get()) image->SetTexture(std::move(texture));
}

} // namespace skiff::host
