#pragma once
// The consistency check of a scene's registrations, run where assertions are on (the test
// programs, Debug builds) after each actor joins or leaves a scene, and by tests on a record they
// may break. The scene's owner thread, between steps.
#include <string>
#include <vector>

namespace physkit
{
class PxScene;

namespace internal
{
// A copy of what the check reads, by address: each actor of the scene with the scene and world
// it names, whether the physics' actor list holds it, its dirty-bounds mark and the actor each of
// its shapes names; and the scene's list of actors with dirty bounds.
struct KitSceneRecord
{
    struct Actor
    {
        const void* core = nullptr;
        const void* scene = nullptr;
        const void* world = nullptr;
        bool inPhysics = false;
        bool boundsDirty = false;
        std::vector<const void*> shapeActors;
    };
    const void* scene = nullptr;
    const void* world = nullptr;
    std::vector<Actor> actors;
    std::vector<const void*> dirtyBounds;
};

// The record of a scene of this kit as it stands.
KitSceneRecord RecordOfScene(const PxScene& scene);

// Whether actors and shapes are registered both ways: every actor of the scene names the scene
// and its world, is listed once and is known to the physics; every shape names the actor that
// lists it; the dirty-bounds list holds exactly the scene's actors marked dirty, each once.
// False with the first rule broken in problem.
bool ValidateKitScene(const KitSceneRecord& record, std::string& problem);
}
}
