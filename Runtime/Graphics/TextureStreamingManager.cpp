#include "Runtime/Graphics/TextureStreamingManager.h"
#include <algorithm>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Renderer.h"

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

int TextureStreamingManager::GetLoadedLevel(const Texture2D*) const
{
    return 0;
}

void TextureStreamingManager::AddRenderer(Renderer& renderer)
{
    const int32_t slot = renderer.GetTextureStreamingSlot();
    if (slot >= 0 && size_t(slot) < m_Renderers.size() && m_Renderers[size_t(slot)] == &renderer)
        return;
    auto freeSlot = std::find(m_Renderers.begin(), m_Renderers.end(), nullptr);
    if (freeSlot == m_Renderers.end())
    {
        m_Renderers.push_back(&renderer);
        renderer.SetTextureStreamingSlot(int32_t(m_Renderers.size()) - 1);
        return;
    }
    *freeSlot = &renderer;
    renderer.SetTextureStreamingSlot(int32_t(freeSlot - m_Renderers.begin()));
}

void TextureStreamingManager::RemoveRenderer(Renderer& renderer)
{
    const int32_t slot = renderer.GetTextureStreamingSlot();
    if (slot >= 0 && size_t(slot) < m_Renderers.size() && m_Renderers[size_t(slot)] == &renderer)
        m_Renderers[size_t(slot)] = nullptr;
    renderer.SetTextureStreamingSlot(-1);
}

size_t TextureStreamingManager::GetRendererCount() const
{
    return size_t(std::count_if(m_Renderers.begin(), m_Renderers.end(), [](const Renderer* r) { return r != nullptr; }));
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
