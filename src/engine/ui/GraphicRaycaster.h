#pragma once
// GraphicRaycaster: finds the graphics of a canvas under a screen point, for pointer events. It covers
// the graphics of its canvas and of nested canvases that have no raycaster of their own; the results run
// from the topmost down: higher canvas sorting order first, then later in drawing (hierarchy) order.

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <vector>

namespace skiff::engine {

class Camera;
class Canvas;
class ComponentRegistry;
class Graphic;

class GraphicRaycaster : public Component {
    SKIFF_COMPONENT(GraphicRaycaster)
public:
    GraphicRaycaster() = default;

    // Skip graphics that face away from the viewer (turned round about x or y). On by default.
    bool IgnoreReversedGraphics() const { return mIgnoreReversedGraphics; }
    void SetIgnoreReversedGraphics(bool value) { mIgnoreReversedGraphics = value; }

    // The canvas on this object, or nullptr.
    Canvas* GetCanvas() const;
    // The camera the canvas is seen through: nullptr for an overlay (or a camera-mode canvas without a
    // camera), the canvas's camera or else the main camera for a world-space canvas.
    Camera* EventCamera() const;

    // Active, enabled raycast targets whose rectangle holds the point, topmost first. Empty when the
    // raycaster or its canvas is disabled.
    std::vector<Graphic*> Raycast(Vector2 screenPoint) const;

    // Every enabled raycaster of the world at once, merged in the same topmost-first order.
    static std::vector<Graphic*> RaycastAll(World& world, Vector2 screenPoint);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend void RegisterUiComponents(ComponentRegistry& registry);

    struct Hit {
        Graphic* graphic;
        int sortingOrder;
    };
    void CollectHits(Vector2 screenPoint, std::vector<Hit>& hits) const;
    static std::vector<Graphic*> SortHits(std::vector<Hit>& hits);

    bool mIgnoreReversedGraphics = true;
};

} // namespace skiff::engine
