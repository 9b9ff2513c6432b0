/*
 * Collects what one pipeline call needs to keep alive and gives it all back in the destructor.
 * Command buffers are shared, so they are counted up on entry and released at the end, while
 * culling results are owned outright and deleted. The blit material is separate from this: it
 * outlives the context and is found again through a file-level ID.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace
{
// Made by the first context that finds its shader, for the rest of the run; known by its ID, so
// that a run whose objects all went (a test's engine shut down) makes it again.
InstanceID s_BlitMaterialID = 0;
constexpr uint32_t kHideAndDontSave = 61;
constexpr size_t kReservedEntries = 128;
}

ScriptableRenderContext::ScriptableRenderContext()
    : m_Pages("ScriptableRenderContext", kMemTempAlloc), m_Entries(kMemDynamicArray), m_Commands(kMemTempAlloc), m_Scratch(kMemTempAlloc),
      m_OwnedArrays(kMemTempAlloc), m_CommandBuffers(kMemTempAlloc), m_CullResults(kMemTempJobAlloc), m_More(kMemTempAlloc)
{
    m_Entries.reserve(kReservedEntries);
    // Only a context that finds no live material goes on to look up the shader.
    if (GetBlitMaterial() != nullptr)
        return;
    Shader* shader = ScriptMapper::LookupShader("Hidden/BlitCopyWithDepth");
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return;
    }
    if (Material* material = Material::CreateFromShader(shader, kHideAndDontSave))
        s_BlitMaterialID = material->GetInstanceID();
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    m_Commands.clear();
    for (OwnedArray& owned : m_OwnedArrays)
        owned.data.clear_dealloc();
    for (RenderingCommandBuffer* buffer : m_CommandBuffers)
        buffer->Release();
    // Deleted under this label, so results passed to StoreCullResults must have been allocated
    // with it.
    for (CullResults* results : m_CullResults)
        ZELKO_DELETE(results, kMemTempJobAlloc);
    m_Pages.ReleaseAllPages();
}

void ScriptableRenderContext::RetainCommandBuffer(RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    buffer->AddRef();
    m_CommandBuffers.push_back(buffer);
}

// Null is ignored, which leaves the previous results as the last. A pointer may be stored only
// once, because the destructor deletes every entry.
void ScriptableRenderContext::StoreCullResults(CullResults* results)
{
    if (results != nullptr)
        m_CullResults.push_back(results);
}

Material* ScriptableRenderContext::GetBlitMaterial()
{
    Object* object = s_BlitMaterialID != 0 ? Object::IDToPointer(s_BlitMaterialID) : nullptr;
    // The type is checked before the cast, since an ID alone does not prove what object it
    // resolves to.
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}
