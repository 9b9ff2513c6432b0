#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

namespace LayoutHelpers
{
using Gameplay::Required;
}
