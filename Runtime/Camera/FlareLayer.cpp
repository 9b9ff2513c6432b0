/*
 * Forwards a flare layer's registration to the flare manager: the camera on the layer's own game
 * object is added or removed there. Both are looked up anew on every call, and without a game
 * object, camera component or manager the call does nothing.
 */
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"

RTTI FlareLayer::s_TypeRecord;

namespace
{
Camera* CameraOf(const FlareLayer& layer)
{
    GameObject* owner = layer.GetGameObjectPtr();
    return owner != nullptr ? owner->QueryComponent<Camera>() : nullptr;
}
} // namespace

void FlareLayer::AddToManager()
{
    Camera* camera = CameraOf(*this);
    FlareManager* flares = GetFlareManagerPtr();
    if (camera != nullptr && flares != nullptr)
        flares->AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    Camera* camera = CameraOf(*this);
    FlareManager* flares = GetFlareManagerPtr();
    if (camera != nullptr && flares != nullptr)
        flares->RemoveCamera(*camera);
}

void FlareLayer::RegisterClass()
{
    RegisterObjectClassOf<FlareLayer>("FlareLayer", "", "Core", 124, kClassFlagNone);
}
