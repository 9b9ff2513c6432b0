#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/UnusedObjectCollector.h"
#include <atomic>

RTTI Texture::s_TypeRecord;
int Texture::s_GlobalMipLimit = 0;

namespace
{
// Device handles are never reused within a run: a texture's ID outlives nothing it names.
std::atomic<int32_t> s_NextTextureID{1};
}

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(s_NextTextureID.fetch_add(1)), m_FilterMode(kTexFilterBilinear),
      m_WrapU(kTexWrapRepeat), m_WrapV(kTexWrapRepeat), m_WrapW(kTexWrapRepeat)
{
}

void Texture::RegisterClass()
{
    RegisterObjectClassOf<Texture>("Texture", "", "Core", 27, kClassFlagAbstract, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
