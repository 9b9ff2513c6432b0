#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include <atomic>
#include <type_traits>

RTTI Texture::s_TypeRecord;
int Texture::s_GlobalMipLimit = 0;

namespace
{
// Device handles are never reused within a run: a texture's ID outlives nothing it names.
std::atomic<int32_t> s_NextTextureID{1};
}

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(s_NextTextureID.fetch_add(1)), m_FilterMode(kTexFilterBilinear),
      m_WrapU(kTexWrapRepeat), m_WrapV(kTexWrapRepeat), m_WrapW(kTexWrapRepeat), m_Aniso(1), m_MipBias(0.0f),
      m_ForcedFallbackFormat(4), m_DownscaleFallback(false)
{
}

void Texture::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // After graphics shutdown there is no context left to hold the ID.
    if (ShaderContext* context = FindGlobalShaderContext(); context != nullptr && m_TexID != 0)
        context->m_Properties.ClearTextureReferences(uint32_t(m_TexID));
    BuiltinTextures::ForgetDefaultTexture(uint32_t(m_TexID));
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a texture holds no references of its own
    else
    {
        transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
        transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
        transfer.Align();
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Texture)

void Texture::RegisterClass()
{
    RegisterObjectClassOf<Texture>("Texture", "", "Core", 27, kClassFlagAbstract, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
