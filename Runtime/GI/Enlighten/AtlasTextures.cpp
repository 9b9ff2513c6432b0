#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/GameObjectUtility.h"

void AtlasTextures::Release(AtlasTextures& record)
{
    for (int32_t& id : record.textureIDs)
    {
        if (Object* texture = Object::IDToPointer(id))
            DestroyObjectImmediately(texture);
        id = 0;
    }
}
