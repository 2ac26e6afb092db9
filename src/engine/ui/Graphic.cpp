// Graphics: dirty marking, the default quad, the mesh-modifier chain and placement in a canvas.
#include "engine/ui/Graphic.h"

#include "engine/assets/Material.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "engine/ui/AssetField.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/IMeshModifier.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VertexHelper.h"

#include <array>

namespace skiff::engine {

void Graphic::SetColor(Color color) {
    if (mColor == color) return;
    mColor = color;
    SetVerticesDirty();
}

// ---- Drawing ----

const std::shared_ptr<Material>& Graphic::DefaultMaterial() {
    // Shared by every graphic without a material of its own, as the one default UI shader is.
    static const std::shared_ptr<Material> material = std::make_shared<Material>("UI/Default", "Default UI Material");
    return material;
}

bool Graphic::HasOwnMaterial() const { return mMaterial != nullptr && mMaterial->IsAlive(); }

const std::shared_ptr<Material>& Graphic::GetMaterial() const {
    return HasOwnMaterial() ? mMaterial : DefaultMaterial();
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
    if (mMaterial == material) return;
    mMaterial = std::move(material);
    SetMaterialDirty();
}

// ---- Rebuilding ----

void Graphic::SetVerticesDirty() {
    mVerticesDirty = true;
    if (IsActiveAndEnabled()) UiSystem::Of(GetApp()).QueueRebuild(*this);
}

void Graphic::SetMaterialDirty() {
    mMaterialDirty = true;
    if (IsActiveAndEnabled()) UiSystem::Of(GetApp()).QueueRebuild(*this);
}

void Graphic::SetAllDirty() {
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::Rebuild() {
    // Cleared first: a modifier may mark the graphic dirty again for the next pass.
    mVerticesDirty = false;
    mMaterialDirty = false;
    const auto& components = GetScreenObject().Components();
    // Only graphics that write their mesh directly pay for the look for modifiers here, and only when
    // the world's components changed since the last look.
    bool direct = WritesMeshDirectly();
    const uint64_t structure = GetWorld().StructureRevision();
    if (direct && structure != mModifiersSeenAt) {
        mHasModifiers = false;
        for (size_t i = 0; !mHasModifiers && i < components.size(); ++i) {
            const Component* component = components[i].get();
            mHasModifiers = !component->IsDestroyed() && component != &GetTransform() &&
                            dynamic_cast<const IMeshModifier*>(component) != nullptr;
        }
        mModifiersSeenAt = structure;
    }
    direct = direct && !mHasModifiers;
    if (direct && PopulateMeshDirect(mMesh)) {
        mBuiltRect = GetPixelAdjustedRect();
        ++mMeshRevision;
        return;
    }
    UiSystem::HelperLease lease(UiSystem::Of(GetApp()));
    VertexHelper& helper = lease.Helper();
    OnPopulateMesh(helper);
    // Index loop: a modifier may add components while the chain runs.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* component = components[i].get();
        // The transform is never a modifier; skipping it saves a cross-cast on every rebuild.
        if (component->IsDestroyed() || component == &GetTransform()) continue;
        if (auto* modifier = dynamic_cast<IMeshModifier*>(component)) modifier->ModifyMesh(helper);
    }
    helper.FillMesh(mMesh);
    mBuiltRect = GetPixelAdjustedRect();
    ++mMeshRevision;
}

void Graphic::OnPopulateMesh(VertexHelper& helper) {
    helper.Clear();
    AddQuad(helper, GetPixelAdjustedRect(), {0, 0, 1, 1}, VertexColor());
}

void Graphic::AddQuad(VertexHelper& helper, Rect area, Rect uv, Color32 color) {
    std::array<UIVertex, 4> quad;
    const Vector3 corners[4] = {{area.xMin(), area.yMax(), 0},
                                {area.xMax(), area.yMax(), 0},
                                {area.xMax(), area.yMin(), 0},
                                {area.xMin(), area.yMin(), 0}};
    const Vector2 uvs[4] = {
        {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}, {uv.xMin(), uv.yMin()}};
    for (size_t i = 0; i < 4; ++i) {
        quad[i].position = corners[i];
        quad[i].color = color;
        quad[i].uv0 = uvs[i];
    }
    helper.AddUIVertexQuad(quad);
}

// ---- Placement ----

Canvas* Graphic::GetCanvas() const { return Canvas::FindEnclosing(GetScreenObject()); }

RectTransform* Graphic::RectTransformOf() const { return GetScreenObject().GetRectTransform(); }

Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rect = RectTransformOf();
    return rect != nullptr ? rect->GetRect() : Rect{};
}

bool Graphic::Raycast(Vector2, Camera*) const { return true; }

void Graphic::OnEnable() {
    // A graphic is laid out by a rectangle; adding one replaces a plain transform.
    if (GetScreenObject().GetRectTransform() == nullptr) GetScreenObject().AddComponent<RectTransform>();
    UiSystem::Of(GetApp()).Add(*this);
    SetAllDirty();
}

void Graphic::OnDisable() {
    UiSystem::Of(GetApp()).Remove(*this);
    mDepth = -1;
}

std::vector<FieldInfo> Graphic::Fields() {
    return {Field("color", &Graphic::mColor), Field("raycastTarget", &Graphic::mRaycastTarget),
            AssetField("material", &Graphic::mMaterial)};
}

std::vector<FieldInfo> MaskableGraphic::Fields() {
    auto fields = Graphic::Fields();
    fields.push_back(Field("maskable", &MaskableGraphic::mMaskable));
    return fields;
}

} // namespace skiff::engine
