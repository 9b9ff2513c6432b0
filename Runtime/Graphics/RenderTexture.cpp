#include "Runtime/Graphics/RenderTexture.h"

Texture* RenderTexture::GetActive(int)
{
    return nullptr;
}
