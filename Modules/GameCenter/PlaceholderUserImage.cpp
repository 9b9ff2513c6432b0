#include "Modules/GameCenter/PlaceholderUserImage.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

ScriptingObjectPtr CreatePlaceholderUserImage()
{
    Texture2D* texture = CreateObject<Texture2D>(kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    // A texture whose storage cannot be made is returned as it is, empty.
    texture->ValidateAndAllocate(kPlaceholderUserImageSize, kPlaceholderUserImageSize, kTexFormatARGB32, 0, 1, 1);
    texture->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return GetOrCreateScriptingWrapper(texture);
}
