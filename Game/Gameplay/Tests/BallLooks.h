#pragma once
// What a ball needs beside its body for its looks in the game's tests: a mesh renderer with one
// material (the skin) and the light of its state, the light set as the ball body's state light.
// The skin is one material shared by all balls of a test; the test destroys it at the end.
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Balls/BallBoundsBox.h"
#include "Game/Gameplay/Balls/TiltRoller.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"

namespace BallLooks
{
// Adds the renderer and the light to the ball's object before its body starts.
inline void Dress(ZelkoEngine::GameObject* ball, BallBody* body, ::Material* skin)
{
    auto* renderer = ball->AddComponent<ZelkoEngine::MeshRenderer>();
    auto* native = static_cast<::Renderer*>(renderer->GetNativePointer());
    native->SetMaterialCount(1);
    native->SetMaterial(skin, 0);
    body->stateLight = ball->AddComponent<ZelkoEngine::Light>();
}

inline ::Material* NewSkin()
{
    ::Material* skin = CreateObject<::Material>();
    skin->SetName("BallSkin");
    return skin;
}
}
