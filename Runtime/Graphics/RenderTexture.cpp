#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
bool s_RegistryCreated = false;
}

bool RenderTexture::SetActive(RenderTexture* rt)
{
    if (rt != nullptr || !IsGfxDevice())
        return false;
    GetGfxDevice().SetBackBufferActive();
    return true;
}

void CreateRenderTextureRegistry()
{
    s_RegistryCreated = true;
}

void DestroyRenderTextureRegistry()
{
    s_RegistryCreated = false;
}

bool IsRenderTextureRegistryCreated()
{
    return s_RegistryCreated;
}

Texture* RenderTexture::GetActive(int)
{
    return nullptr;
}
