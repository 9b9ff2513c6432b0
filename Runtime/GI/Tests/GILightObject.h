#pragma once
// A light on a game object of its own, in the light manager while enabled (the GI tests' lights).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

struct GILightObject
{
    GameObject* object;
    Light* light;
    GILightObject(int32_t type, const Vector3f& position)
        : object(CreateGameObject("GI light", true, "Transform", "Light", nullptr)), light(object->QueryComponent<Light>())
    {
        light->SetLightType(type);
        object->GetTransformPtr()->SetPosition(position);
    }
    ~GILightObject() { DestroyObjectImmediately(object); }
    GILightObject(const GILightObject&) = delete;
    GILightObject& operator=(const GILightObject&) = delete;
};
