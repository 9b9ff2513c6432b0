/*
 * Manages a single engine-owned texture object that stands for a surface it does not own.
 * GetLowerResBlitTexture finds or creates it through a remembered instance ID; SetSize and
 * BindNativeTexture then describe the surface and point the texture's handle at it. Cleanup undoes
 * the mapping and forgets the ID, so a later request creates a fresh object.
 */
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI LowerResBlitTexture::s_TypeRecord;

namespace
{
constexpr uint32_t kHideFlagsOfEngineTextures = 61;
// Instance ID of the current texture, 0 when there is none. An ID can be looked up again, whereas
// a stored pointer could dangle after destruction.
int32_t s_BlitTextureID = 0;
}

LowerResBlitTexture::LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    // The mapping goes before the base class cleanup, while the handle is still known here.
    if (m_TexID != 0)
        UpdateResource(GetResourceIDMap(), m_TexID, nullptr);
    if (s_BlitTextureID == GetInstanceID())
        s_BlitTextureID = 0;
    Super::CleanupBeforeDestroy();
}

void LowerResBlitTexture::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    // A zero dimension yields a texel size of 1 instead of a division by zero; 1280 by 720 gives
    // 1/1280 and 1/720, the latter becoming -1/720 on Metal.
    m_TexelSizeX = width != 0 ? 1.0f / float(width) : 1.0f;
    m_TexelSizeY = height != 0 ? 1.0f / float(height) : 1.0f;
    if (GetGfxDeviceRenderer() == kGfxRendererMetal)
        m_TexelSizeY = -m_TexelSizeY;
}

void LowerResBlitTexture::BindNativeTexture(void* nativeTexture)
{
    if (m_TexID != 0)
        UpdateResource(GetResourceIDMap(), m_TexID, nativeTexture);
}

template<class TransferFunction>
void LowerResBlitTexture::Transfer(TransferFunction& transfer)
{
    // Width and height are not transferred; they hold only what SetSize last wrote.
    Super::Transfer(transfer);
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(LowerResBlitTexture)

void LowerResBlitTexture::RegisterClass()
{
    RegisterObjectClassOf<LowerResBlitTexture>("LowerResBlitTexture", "", "Core", 1480428607, kClassFlagNone, ObjectClassCallbacks(),
                                               GetTrackedAssetAttribute(), 1);
}

LowerResBlitTexture* GetLowerResBlitTexture()
{
    // If the ID no longer resolves to a texture of this type, control falls through and a new one
    // replaces it.
    if (s_BlitTextureID != 0)
        if (LowerResBlitTexture* existing = dynamic_pptr_cast<LowerResBlitTexture>(Object::IDToPointer(s_BlitTextureID)))
            return existing;
    LowerResBlitTexture* texture = CreateObject<LowerResBlitTexture>(kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(kHideFlagsOfEngineTextures);
    // Recorded only once the object is set up, so a failed creation leaves no ID behind and the
    // next call tries again.
    s_BlitTextureID = texture->GetInstanceID();
    return texture;
}
