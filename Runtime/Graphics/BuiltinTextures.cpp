#include "Runtime/Graphics/BuiltinTextures.h"
#include <atomic>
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

// By binding dimension (kTexBindNone to kTexBindCubeArray and one spare); read by the value
// writers on whichever thread writes parameters.
constexpr int kDefaultTextureDimensions = 8;
std::atomic<uint32_t> s_DefaultTextureIDs[kDefaultTextureDimensions] = {};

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
    if (white != nullptr)
        SetDefaultTextureIDForDimension(kTexBind2D, uint32_t(white->GetTextureID()));
    return white;
}

uint32_t BuiltinTextures::DefaultTextureIDForDimension(int dimension)
{
    if (dimension < 0 || dimension >= kDefaultTextureDimensions)
        return 0;
    return s_DefaultTextureIDs[dimension].load(std::memory_order_relaxed);
}

void BuiltinTextures::SetDefaultTextureIDForDimension(int dimension, uint32_t textureID)
{
    if (dimension >= 0 && dimension < kDefaultTextureDimensions)
        s_DefaultTextureIDs[dimension].store(textureID, std::memory_order_relaxed);
}

void BuiltinTextures::ForgetDefaultTexture(uint32_t textureID)
{
    if (textureID == 0)
        return;
    for (std::atomic<uint32_t>& id : s_DefaultTextureIDs)
    {
        uint32_t expected = textureID;
        id.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
    }
}

Tessik::TextureBinding BuiltinTextures::DefaultTexEnvForDimension(int dimension, int)
{
    const int bound = dimension == kTexBindAny ? kTexBind2D : dimension;
    Tessik::TextureBinding binding = Tessik::TextureBinding::MakeEmpty();
    binding.textureID = DefaultTextureIDForDimension(bound);
    binding.dimension = bound;
    binding.requiredDimension = dimension;
    return binding;
}
