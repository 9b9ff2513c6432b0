// Internal call of the managed sprite-atlas manager: a script hands over the atlas it loaded.
// Main thread.
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"

namespace
{
// A null or destroyed atlas registers instance ID 0, which resolves to nothing.
void SpriteAtlasManager_Register(ScriptingObjectPtr atlas)
{
    SpriteAtlas* object = GetScriptingObjectArgument<SpriteAtlas>(atlas);
    GetSpriteAtlasManager().Register(object != nullptr ? object->GetInstanceID() : 0);
}
}

ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.U2D", SpriteAtlasManager, Register)
