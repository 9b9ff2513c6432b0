#include "Platform/PhysicsKit/KitSceneCheck.h"
#include <cstdio>
#include <unordered_map>

namespace physkit
{
namespace internal
{
namespace
{
std::string Numbered(const char* format, size_t first, size_t second = 0)
{
    char text[160];
    snprintf(text, sizeof(text), format, first, second);
    return text;
}
}

bool ValidateKitScene(const KitSceneRecord& record, std::string& problem)
{
    problem.clear();
    std::unordered_map<const void*, size_t> actorIndex;
    for (size_t i = 0; i < record.actors.size(); ++i)
    {
        const KitSceneRecord::Actor& actor = record.actors[i];
        if (!actorIndex.emplace(actor.core, i).second)
            problem = Numbered("actor %zu is listed again as actor %zu", actorIndex[actor.core], i);
        else if (actor.scene != record.scene)
            problem = Numbered("actor %zu names another scene", i);
        else if (actor.world != record.world)
            problem = Numbered("actor %zu names another world", i);
        else if (!actor.inPhysics)
            problem = Numbered("actor %zu is not in the physics' actor list", i);
        for (size_t j = 0; problem.empty() && j < actor.shapeActors.size(); ++j)
            if (actor.shapeActors[j] != actor.core)
                problem = Numbered("shape %zu of actor %zu names another actor", j, i);
        if (!problem.empty())
            return false;
    }
    std::unordered_map<const void*, size_t> dirtyIndex;
    for (size_t d = 0; d < record.dirtyBounds.size(); ++d)
    {
        const auto found = actorIndex.find(record.dirtyBounds[d]);
        if (found == actorIndex.end())
            problem = Numbered("dirty-bounds entry %zu names no actor of the scene", d);
        else if (!record.actors[found->second].boundsDirty)
            problem = Numbered("dirty-bounds entry %zu names actor %zu, which is not marked dirty", d, found->second);
        else if (!dirtyIndex.emplace(record.dirtyBounds[d], d).second)
            problem = Numbered("actor %zu's bounds are listed dirty twice", found->second);
        if (!problem.empty())
            return false;
    }
    for (size_t i = 0; i < record.actors.size(); ++i)
        if (record.actors[i].boundsDirty && dirtyIndex.find(record.actors[i].core) == dirtyIndex.end())
        {
            problem = Numbered("actor %zu is marked dirty but not in the dirty-bounds list", i);
            return false;
        }
    return true;
}
}
}
