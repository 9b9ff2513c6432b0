#pragma once
// How an actor is dressed: the materials of its body and trim slots from an outfit.
#include "Game/Gameplay/Actors/OutfitMaterials.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Dresses the two objects (found as the body child and its trim child when not given): with the
// second layout body slot 0, trim slot 0 and body slot 4 take material 2, the variant and
// material 3; otherwise body slot 4, trim slot 0 and body slot 1 take material 1, the variant and
// material 3. The body's renderer needs five slots and the trim's one; a shorter one raises an
// index error before either renderer is given anything.
void DressActor(ZelkoEngine::Transform* owner, ZelkoEngine::GameObject*& body, ZelkoEngine::GameObject*& trim, bool secondLayout,
                const OutfitMaterials& materials);
