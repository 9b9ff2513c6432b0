#pragma once
// The behaviours placed around a level's actors: three set-up behaviours write the actors' table
// indices and aim targets at start; ActorSkin dresses an actor in the player's theme (side A) or
// the world's (side B), once at start; ActorOutfit dresses a preview figure in a theme entry;
// BallChaser makes an actor follow the nearest ball inside its volume and HomeZone puts it back
// home; AlertZone holds an actor in its alert stance while balls are near. Balls are known by the
// ball tag, actors by the actor tag. Main thread, in engine messages.
#include "Game/Gameplay/OutfitMaterials.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Dresses the two objects (found as the body child and its trim child when not given): with the
// second layout body slot 0, trim slot 0 and body slot 4 take material 2, the variant and
// material 3; otherwise body slot 4, trim slot 0 and body slot 1 take material 1, the variant and
// material 3. The body's renderer needs five slots and the trim's one; a shorter one raises an
// index error before either renderer is given anything.
void DressActor(ZelkoEngine::Transform* owner, ZelkoEngine::GameObject*& body, ZelkoEngine::GameObject*& trim, bool secondLayout,
                const OutfitMaterials& materials);
