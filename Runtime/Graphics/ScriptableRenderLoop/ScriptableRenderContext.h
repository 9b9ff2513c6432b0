#pragma once
// What one hand-off of the cameras to a managed render pipeline holds: built on the caller's stack
// for the call and destroyed after it, releasing everything stored in it (the command buffers it
// references, the culling results it owns, its transient arrays and page memory). The pipeline
// gets its address; this system gives it no recording operations. The first context of the run
// makes the process-wide blit material from "Hidden/BlitCopyWithDepth" (a missing shader is
// logged and asked for again by the next context). Main thread.
#include <cstdint>
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Utilities/DynamicArray.h"

class Material;
class RenderingCommandBuffer;
struct CullResults;

class ScriptableRenderContext
{
public:
    typedef void (*RenderCallback)(void* data);

    ScriptableRenderContext();
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    void SetRenderCallback(void* callback, void* data)
    {
        m_RenderCallback = callback;
        m_RenderCallbackData = data;
    }
    void* GetRenderCallback() const { return m_RenderCallback; }
    void* GetRenderCallbackData() const { return m_RenderCallbackData; }

    // A command buffer the context keeps a reference to until it goes (the caller's reference is
    // added to, not taken).
    void RetainCommandBuffer(RenderingCommandBuffer* buffer);
    // Culling results the context owns from now on; the last one is the hand-off's answer.
    void StoreCullResults(CullResults* results);
    CullResults* GetLastCullResults() const { return m_CullResults.empty() ? nullptr : m_CullResults.back(); }
    size_t GetCommandBufferCount() const { return m_CommandBuffers.size(); }
    size_t GetReservedEntryCount() const { return m_Entries.capacity(); }

    // The run's blit material, null while its shader is missing.
    static Material* GetBlitMaterial();

private:
    struct Entry
    {
        uint64_t words[2];
    };
    struct OwnedArray
    {
        dynamic_array<uint8_t> data;
    };

    PageAllocator m_Pages;
    dynamic_array<Entry> m_Entries;
    dynamic_array<uint8_t> m_Commands;
    [[maybe_unused]] uint64_t m_Word = 0;
    dynamic_array<uint8_t> m_Scratch;
    dynamic_array<OwnedArray> m_OwnedArrays;
    dynamic_array<RenderingCommandBuffer*> m_CommandBuffers;
    dynamic_array<CullResults*> m_CullResults;
    dynamic_array<uint8_t> m_More;
    [[maybe_unused]] uint64_t m_Words[2] = {0, 0};
    void* m_RenderCallback = nullptr;
    void* m_RenderCallbackData = nullptr;
};
