/*
 * Frees an atlas record's textures, provided that no system output still counts as a user.
 */
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"

void AtlasTextures::Release(AtlasTextures& record)
{
    if (record.useCount.load(std::memory_order_acquire) > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (int32_t& id : record.textureIDs)
    {
        // A texture that is already gone resolves to null; its ID is cleared all the same.
        if (Object* texture = Object::IDToPointer(id))
            DestroyObjectImmediately(texture);
        id = 0;
    }
}
