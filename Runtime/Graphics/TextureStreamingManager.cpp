#include "Runtime/Graphics/TextureStreamingManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

int TextureStreamingManager::AddTexture(Texture2D* texture)
{
    auto found = std::find(m_Textures.begin(), m_Textures.end(), texture);
    if (found != m_Textures.end())
        return int(found - m_Textures.begin());
    // A freed slot is taken again, so slots stay small.
    auto freeSlot = std::find(m_Textures.begin(), m_Textures.end(), nullptr);
    if (freeSlot != m_Textures.end())
    {
        *freeSlot = texture;
        return int(freeSlot - m_Textures.begin());
    }
    m_Textures.push_back(texture);
    return int(m_Textures.size()) - 1;
}

void TextureStreamingManager::RemoveTexture(Texture2D* texture)
{
    auto found = std::find(m_Textures.begin(), m_Textures.end(), texture);
    if (found != m_Textures.end())
        *found = nullptr;
}

bool TextureStreamingManager::IsRegistered(const Texture2D* texture) const
{
    return texture != nullptr && std::find(m_Textures.begin(), m_Textures.end(), texture) != m_Textures.end();
}

size_t TextureStreamingManager::GetTextureCount() const
{
    return size_t(std::count_if(m_Textures.begin(), m_Textures.end(), [](const Texture2D* t) { return t != nullptr; }));
}

void TextureStreamingManager::SetMemoryBudget(float megabytes)
{
    m_MemoryBudget = megabytes;
    const float bytes = megabytes * 1024.0f * 1024.0f;
    // NaN passes the quality level's clamps; no conversion sees a value outside the integer's range.
    if (!std::isfinite(bytes) || !(bytes > 0.0f))
        m_MemoryBudgetBytes = 0;
    else
        m_MemoryBudgetBytes = bytes >= 18446744073709551615.0f ? UINT64_MAX : uint64_t(bytes);
}

int TextureStreamingManager::GetLoadedLevel(const Texture2D*) const
{
    return 0;
}

namespace
{
LazyStaticObject<TextureStreamingManager> s_Manager(kMemTexture, "Graphics", "TextureStreamingManager", false);
}

TextureStreamingManager& GetTextureStreamingManager()
{
    return s_Manager.GetOrCreate();
}

TextureStreamingManager* GetTextureStreamingManagerPtr()
{
    return s_Manager.Get();
}
