#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <limits>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

namespace CameraUtilitiesHelpers
{
constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();
}
