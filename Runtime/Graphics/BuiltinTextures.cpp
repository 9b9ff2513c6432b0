#include "Runtime/Graphics/BuiltinTextures.h"
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
constexpr uint32_t kHideAndDontSave = 61;

struct BuiltinTextureIDs
{
    InstanceID white = 0;
};
LazyStaticObject<BuiltinTextureIDs> s_IDs(kMemTexture, "Graphics", "BuiltinTextures", false);

void FillWhite(Texture2D*, uint8_t* texels, int, int, int width, int height)
{
    std::memset(texels, 255, size_t(width) * size_t(height) * 4);
}
}

Texture2D* BuiltinTextures::CreateGenerated(const char* name, int width, int height, int32_t format, FillCallback fill)
{
    Texture2D* texture = CreateObject<Texture2D>(kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName(name);
    if (width < 1 || height < 1 || !texture->ValidateAndAllocate(width, height, format, 0, 1, 1))
    {
        DeleteObject(texture);
        return nullptr;
    }
    ImageView image;
    if (fill != nullptr && texture->GetWriteImageReference(image))
        fill(texture, image.GetData(), 0, 0, width, height);
    texture->m_IsReadable = false;
    texture->Apply();
    return texture;
}

Texture2D* BuiltinTextures::White()
{
    BuiltinTextureIDs& ids = s_IDs.GetOrCreate();
    if (Object* existing = Object::FindObjectInMemory(ids.white))
        return static_cast<Texture2D*>(existing);
    Texture2D* white = CreateGenerated("White", 4, 4, kTexFormatRGBA32, &FillWhite);
    ids.white = white != nullptr ? white->GetInstanceID() : 0;
    return white;
}
