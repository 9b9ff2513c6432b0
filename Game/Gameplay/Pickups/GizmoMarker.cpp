#include "Game/Gameplay/Pickups/GizmoMarker.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void GizmoMarker::OnDrawGizmos()
{
    Gizmos::set_color(Color{1.0f, 0.0f, 1.0f, 1.0f});
    Gizmos::DrawWireSphere(get_transform()->get_position(), 1.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(GizmoMarker, GAME_ASSEMBLY, "", "GizmoMarker", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnDrawGizmos, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
