/*
 * Turns one random number into an entry index by walking the running sum of the weights.
 */
#include "Game/Gameplay/LevelProps/LevelProps.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelProps/SpawnEntry.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

int32_t PickSpawnEntry(ManagedArrayOf<SpawnEntry*>* entries, float r)
{
    float sum = 0.0f;
    for (int32_t i = 0; entries != nullptr && i < entries->length; ++i)
    {
        SpawnEntry* entry = Item(entries, i);
        if (entry == nullptr)
            RaiseManagedNullReference();
        // With weights 0.5, 0.3 and 0.2, a draw of 0.6 fails against 0.5, passes against 0.8 and
        // returns 1. The comparison is strict, so an entry of weight 0 is never picked.
        if (r < sum + entry->weight)
            return i;
        sum += entry->weight;
    }
    // Reached for a null or empty list, or when the weights add up to no more than r: 0.5 and 0.3
    // with a draw of 0.9 give no entry.
    return -1;
}
