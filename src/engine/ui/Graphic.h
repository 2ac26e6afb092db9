#pragma once
// Graphic: the base of everything a canvas draws. A graphic builds its mesh in its rectangle's local space
// (the pivot at the origin) when it is dirty: it populates a vertex helper, every mesh modifier on its
// object rewrites it in component order, and the result fills the graphic's mesh. The UI system rebuilds
// dirty graphics in the layout pass of each frame; a change of the graphic's rectangle marks it dirty.

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/ui/Mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace skiff::engine {

class Camera;
class Canvas;
class ComponentRegistry;
class Material;
class RectTransform;
class Texture;
class VertexHelper;
struct FieldInfo;

class Graphic : public Component {
public:
    Graphic() = default;

    Color GetColor() const { return mColor; }
    void SetColor(Color color);
    // Whether pointer raycasts can hit this graphic.
    bool RaycastTarget() const { return mRaycastTarget; }
    void SetRaycastTarget(bool value) { mRaycastTarget = value; }

    // ---- Drawing ----
    // The material the graphic draws with: its own, or the shared default UI material (shader
    // "UI/Default") when it has none or its own was destroyed.
    const std::shared_ptr<Material>& GetMaterial() const;
    // nullptr goes back to the default material.
    void SetMaterial(std::shared_ptr<Material> material);
    // Whether a material of the graphic's own is set (and alive).
    bool HasOwnMaterial() const;
    static const std::shared_ptr<Material>& DefaultMaterial();
    // The texture uv0 samples; nullptr draws the vertex colours alone. A text draws from its font's
    // glyph atlas instead (Text::GetFontFace().Atlas()).
    virtual const Texture* MainTexture() const { return nullptr; }

    // ---- Rebuilding ----
    // The geometry must be built again (text, size, colour, an effect changed).
    void SetVerticesDirty();
    // The material or texture changed.
    void SetMaterialDirty();
    void SetAllDirty();
    bool IsDirty() const { return mVerticesDirty || mMaterialDirty; }
    bool VerticesDirty() const { return mVerticesDirty; }
    bool MaterialDirty() const { return mMaterialDirty; }
    // Builds the mesh now and clears the dirty marks. An exception from a modifier leaves the previous
    // mesh in place (the marks stay cleared, so a faulty modifier is not retried every frame).
    void Rebuild();
    const Mesh& GetMesh() const { return mMesh; }
    // Bumps at every rebuild, so a renderer knows when to read the mesh again.
    uint64_t MeshRevision() const { return mMeshRevision; }

    // ---- Placement ----
    // The nearest enabled canvas at or above the graphic's object; nullptr outside any canvas.
    Canvas* GetCanvas() const;
    // The graphic's index in the drawing order of its sorting canvas (0 draws first), as of the last
    // layout pass; -1 when it is not drawn (disabled, inactive, outside a canvas, or not laid out yet).
    int Depth() const { return mDepth; }
    // The graphic's rectangle transform; nullptr only before the graphic is first enabled on an object
    // that had a plain transform.
    RectTransform* RectTransformOf() const;
    // The rectangle the mesh fills, in local space.
    Rect GetPixelAdjustedRect() const;

    // A hit test beyond the rectangle (an alpha test, a custom shape); the raycaster has checked the
    // rectangle already. The default accepts every point.
    virtual bool Raycast(Vector2 screenPoint, Camera* eventCamera) const;

    // The colour as the mesh stores it.
    Color32 VertexColor() const { return Color32::From(mColor); }

    // The fields every graphic shares ("color", "raycastTarget", "material"), for the registry entries of the
    // concrete graphic types.
    static std::vector<FieldInfo> Fields();

protected:
    // For graphic types whose default colour is not white.
    explicit Graphic(Color initialColor) : mColor(initialColor) {}

    // Builds the graphic's own geometry; the default is one quad over the rectangle in the graphic's
    // colour, uv (0, 0) at the bottom-left to (1, 1) at the top-right.
    virtual void OnPopulateMesh(VertexHelper& helper);
    // A graphic that rebuilds a large mesh every frame (a skeleton, a particle cloud) may write it straight
    // into `mesh` instead, skipping the vertex helper; it returns false to take the helper path. Used only
    // when no mesh modifier is on the object, as modifiers work on the helper.
    virtual bool WritesMeshDirectly() const { return false; }
    virtual bool PopulateMeshDirect(Mesh& /*mesh*/) { return false; }
    // Appends one quad (top-left, top-right, bottom-right, bottom-left) covering `area`, with texture
    // coordinates running over `uv` the same way (uv.Min() at the bottom-left corner).
    static void AddQuad(VertexHelper& helper, Rect area, Rect uv, Color32 color);

    // Subclasses that override these call them.
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;

    Color mColor = Color::White();
    bool mRaycastTarget = true;
    std::shared_ptr<Material> mMaterial;
    bool mVerticesDirty = true;
    bool mMaterialDirty = true;
    bool mQueued = false; // in the UI system's rebuild queue
    int mDepth = -1;
    Rect mBuiltRect;
    Mesh mMesh;
    uint64_t mMeshRevision = 0;
    // Whether the object had a mesh modifier at the world's structure revision `mModifiersSeenAt`: adding
    // or destroying a component bumps that revision, so a direct rebuild looks again only then.
    uint64_t mModifiersSeenAt = ~uint64_t{0};
    bool mHasModifiers = false;
};

// A graphic that masks can clip. Masks themselves are not built here; the flag is kept for templates
// and for the widgets that derive from it.
class MaskableGraphic : public Graphic {
public:
    MaskableGraphic() = default;
    bool Maskable() const { return mMaskable; }
    void SetMaskable(bool maskable) { mMaskable = maskable; }

    // Graphic's fields and "maskable".
    static std::vector<FieldInfo> Fields();

protected:
    explicit MaskableGraphic(Color initialColor) : Graphic(initialColor) {}

private:
    bool mMaskable = true;
};

} // namespace skiff::engine
