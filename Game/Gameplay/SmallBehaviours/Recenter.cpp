/*
 * Places its object at a fixed point whenever the public method is called, and does nothing by
 * itself.
 */
#include "Game/Gameplay/SmallBehaviours/Recenter.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;

// The position is overwritten, not offset: an object at (5, -3, 2) ends at (0, 1, 0), and a second
// call changes nothing more. Rotation and scale are not touched here.
void Recenter::MoveToOrigin()
{
    // This sets the world position, so the result does not depend on where a parent stands.
    get_transform()->set_position(Vector3{0.0f, 1.0f, 0.0f});
}

ZELKO_BEGIN_MANAGED_CLASS(Recenter, GAME_ASSEMBLY, "", "Recenter", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(MoveToOrigin, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
