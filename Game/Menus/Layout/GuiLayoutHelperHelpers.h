#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

namespace GuiLayoutHelperHelpers
{
template<class T>
T* Required(T* reference)
{
    if (reference == nullptr)
        RaiseManagedNullReference();
    return reference;
}
}
