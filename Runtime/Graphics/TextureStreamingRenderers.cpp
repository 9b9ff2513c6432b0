#include "Runtime/Graphics/TextureStreamingManager.h"
#include <algorithm>
#include "Runtime/Graphics/Renderer.h"

// The streaming manager's books of renderers: they keep their slot in the renderer, which lives
// above the textures, so this part of the manager is built with the renderers.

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
