#pragma once
// Camera: the view through which world objects (and canvases in camera mode) reach the screen. Screen
// coordinates are pixels of the device's screen with the origin at the bottom-left corner; a screen
// point's z is the distance in front of the camera along its forward axis (its local +z).

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <vector>

namespace skiff::engine {

class ComponentRegistry;

struct Ray {
    Vector3 origin;
    Vector3 direction; // of unit length
};

class Camera : public Component {
    SKIFF_COMPONENT(Camera)
public:
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";

    Camera() = default;

    // The enabled camera on an active object tagged "MainCamera" (the first enabled one), or else the
    // first enabled camera; nullptr when the world has none.
    static Camera* Main(World& world);
    // Every enabled camera of the world on an active object, in the order they were enabled.
    static std::vector<Camera*> AllCameras(World& world);

    bool Orthographic() const { return mOrthographic; }
    void SetOrthographic(bool orthographic) { mOrthographic = orthographic; }
    // Half the view's height in world units, for an orthographic camera.
    float OrthographicSize() const { return mOrthographicSize; }
    void SetOrthographicSize(float size) { mOrthographicSize = size; }
    // Vertical field of view in degrees, for a perspective camera.
    float FieldOfView() const { return mFieldOfView; }
    void SetFieldOfView(float degrees) { mFieldOfView = degrees; }
    float NearClipPlane() const { return mNearClipPlane; }
    void SetNearClipPlane(float distance) { mNearClipPlane = distance; }
    float FarClipPlane() const { return mFarClipPlane; }
    void SetFarClipPlane(float distance) { mFarClipPlane = distance; }
    // Drawing order among cameras: a higher depth draws later (on top).
    float Depth() const { return mDepth; }
    void SetDepth(float depth) { mDepth = depth; }

    // The screen the camera draws to (the device's screen), in pixels.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    // A world point to a screen point (x, y in pixels; z the distance in front of the camera). A point
    // in the camera's own plane under perspective maps to the screen centre.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The inverse: a screen point and a distance in front of the camera (z) to a world point.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // The ray from the camera through a screen point: from the near plane for perspective, from the
    // camera's plane along the forward axis for orthographic.
    Ray ScreenPointToRay(Vector2 screen) const;
    // World units covered by one screen pixel on the plane `distance` in front of the camera.
    float WorldUnitsPerPixel(float distance) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend void RegisterUiComponents(ComponentRegistry& registry);

    // Screen pixels per world unit at the given distance; never zero.
    float PixelsPerUnit(float distance) const;

    bool mOrthographic = false;
    float mOrthographicSize = 5;
    float mFieldOfView = 60;
    float mNearClipPlane = 0.3f;
    float mFarClipPlane = 1000;
    float mDepth = 0;
};

} // namespace skiff::engine
