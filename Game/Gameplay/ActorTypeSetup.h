#pragma once
// The behaviours placed around a level's actors: three set-up behaviours write the actors' table
// indices and aim targets at start. ActorSkin dresses an actor in the player's theme (side A) or
// the world's (side B), once at start. ActorOutfit dresses a preview figure in a theme entry.
// BallChaser makes an actor follow the nearest ball inside its volume and HomeZone puts it back
// home. AlertZone holds an actor in its alert stance while balls are near. Balls are known by the
// ball tag, actors by the actor tag. Main thread, in engine messages.
#include "Game/Gameplay/ActorValueEntry.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ActorTypeSetup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ActorValueEntry*>* entries;
    void Start();
    ZELKO_MANAGED_CLASS();
};
