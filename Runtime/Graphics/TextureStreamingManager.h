#pragma once
#include "Runtime/Utilities/DynamicArray.h"
#include <cstdint>

class Renderer;
class Texture2D;

// The textures that take part in mip streaming and the streaming settings. It keeps the books only:
// registered textures by slot, whether streaming runs, its memory budget and renderers per frame;
// no level is loaded or dropped yet, so every texture's loaded level is its top one (0). Main
// thread.
class TextureStreamingManager
{
public:
    // Registers the texture (once) and returns its slot.
    int AddTexture(Texture2D* texture);
    void RemoveTexture(Texture2D* texture);
    bool IsRegistered(const Texture2D* texture) const;
    size_t GetTextureCount() const;
    // The mip level streaming has loaded for the texture (0 when not registered).
    int GetLoadedLevel(const Texture2D* texture) const;

    // Renderers in the renderer scene, whose materials' textures streaming looks at: adding gives
    // the renderer a slot (kept in the renderer), removing frees it for the next one. Built with
    // the renderers, whose slot they read.
    void AddRenderer(Renderer& renderer);
    void RemoveRenderer(Renderer& renderer);
    size_t GetRendererCount() const;

    bool IsRunning() const { return m_Active; }
    void SetActive(bool active) { m_Active = active; }
    float GetMemoryBudget() const { return m_MemoryBudget; }
    // The budget in megabytes as set, and in bytes as the selection job uses it: megabytes x 2^20
    // in single precision, truncated; a budget that is not a finite positive number is 0 (none).
    void SetMemoryBudget(float megabytes);
    uint64_t GetMemoryBudgetBytes() const { return m_MemoryBudgetBytes; }
    int GetRenderersPerFrame() const { return m_RenderersPerFrame; }
    void SetRenderersPerFrame(int count) { m_RenderersPerFrame = count; }

private:
    dynamic_array<Texture2D*> m_Textures{kMemTexture};
    dynamic_array<Renderer*> m_Renderers{kMemTexture};
    bool m_Active = false;
    float m_MemoryBudget = 512.0f;
    uint64_t m_MemoryBudgetBytes = uint64_t(512) << 20;
    int m_RenderersPerFrame = 512;
};

// The one manager of the process.
TextureStreamingManager& GetTextureStreamingManager();
// Null before the first GetTextureStreamingManager and after the run's clean-up.
TextureStreamingManager* GetTextureStreamingManagerPtr();
