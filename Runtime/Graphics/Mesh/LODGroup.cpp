/*
 * Keeps the list of a group's renderers and their level masks in step with the renderers' own link
 * to the group. Each change goes through SetRendererLevels, which adds, updates or removes the
 * single entry of a renderer and then tells that renderer.
 */
#include "Runtime/Graphics/Mesh/LODGroup.h"
#include "Runtime/Graphics/Renderer.h"

LODGroup::~LODGroup()
{
    for (const Entry& entry : m_Renderers)
        entry.renderer->SetLODGroup(nullptr);
}

void LODGroup::SetLODGroupIndex(uint32_t index)
{
    m_GroupIndex = index;
    for (const Entry& entry : m_Renderers)
        entry.renderer->UpdateLODInScene();
}

uint8_t LODGroup::GetRendererLODMask(const Renderer& renderer) const
{
    for (const Entry& entry : m_Renderers)
        if (entry.renderer == &renderer)
            return entry.mask;
    return 0;
}

void LODGroup::SetRendererLevels(Renderer& renderer, uint8_t mask)
{
    for (size_t i = 0; i < m_Renderers.size(); ++i)
    {
        if (m_Renderers[i].renderer != &renderer)
            continue;
        if (mask == 0)
        {
            // The entry goes before the renderer is told, so a mask asked for during the call is
            // already 0. Adding keeps the same order: the entry first, then the link.
            m_Renderers.erase(m_Renderers.begin() + i);
            renderer.SetLODGroup(nullptr);
            return;
        }
        m_Renderers[i].mask = mask;
        renderer.UpdateLODInScene();
        return;
    }
    if (mask == 0)
        return;
    m_Renderers.push_back(Entry{&renderer, mask});
    renderer.SetLODGroup(this);
}

void LODGroup::RemoveCachedRenderer(Renderer& renderer)
{
    SetRendererLevels(renderer, 0);
}

bool LODGroup::LevelHasRenderers(int level) const
{
    for (const Entry& entry : m_Renderers)
        if (level >= 0 && level < kMaxLevels && (entry.mask & (1u << level)) != 0)
            return true;
    return false;
}
