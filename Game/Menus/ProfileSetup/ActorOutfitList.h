#pragma once
// The profile screen's preview figures, dressed in the theme under its slider.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct ActorOutfit;

struct ActorOutfitList : ManagedList<ActorOutfit*>
{
    ZELKO_MANAGED_CLASS();
};
