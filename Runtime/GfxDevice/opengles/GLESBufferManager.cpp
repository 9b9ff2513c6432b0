/*
 * Recycles GL buffers across frames, so that one is handed out again only after the GPU has
 * finished with it. Release sends a buffer to a pool or to the pending list; AdvanceFrame moves
 * the completed frame on, and Reclaim then shifts finished buffers into the pools that Acquire
 * searches. A buffer handed out is in neither place and belongs to its holder until Release.
 */
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include <algorithm>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
GLESBufferManager* s_Instance = nullptr;
}

// The starting gap of 4 is the whole lag where there are no fences: AdvanceFrame then raises both
// counters by one, so the gap stays.
GLESBufferManager::GLESBufferManager(GLESApiLayer& api) : m_Api(api), m_CurrentFrame(4), m_CompletedFrame(0)
{
}

GLESBufferManager::~GLESBufferManager()
{
    DestroyAll();
}

GLESBufferManager& GLESBufferManager::Get()
{
    if (s_Instance == nullptr)
    {
        GLESApiLayer* api = GLESApiLayer::GetCurrent();
        Assert(api != nullptr);
        s_Instance = ZELKO_NEW(GLESBufferManager, kMemGfxDevice)(*api);
    }
    return *s_Instance;
}

void GLESBufferManager::DestroyInstance()
{
    ZELKO_DELETE(s_Instance, kMemGfxDevice);
    s_Instance = nullptr;
}

DataBufferGLES* GLESBufferManager::Acquire(uint64_t size, uint32_t usage, bool clear)
{
    Assert(usage < kGLESBufferUsageCount);
    const uint64_t minimum = GraphicsCaps::Instance().gles.minBufferSize;
    if (usage < kGLESBufferUsageCount)
    {
        std::multimap<uint64_t, DataBufferGLES*>& pool = m_Pools[usage];
        auto found = pool.lower_bound(size);
        if (found != pool.end())
        {
            // lower_bound found the smallest capacity that fits, so one test decides. A request
            // for 1000 bytes accepts up to 1500; one for 10 bytes accepts up to the minimum, 64 as
            // InitBufferCaps sets it.
            const uint64_t limit = usage == kGLESBufferUsageCompute ? size : std::max(size * 3 / 2, minimum);
            if (found->first <= limit)
            {
                DataBufferGLES* buffer = found->second;
                pool.erase(found);
                if (clear)
                    buffer->Clear();
                return buffer;
            }
        }
    }
    const uint64_t capacity = usage == kGLESBufferUsageCompute ? size : std::max(size, minimum);
    return ZELKO_NEW(DataBufferGLES, kMemGfxDevice)(*this, capacity, usage, clear);
}

void GLESBufferManager::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    // A usage outside the pools has no pool to return to, so such a buffer stays pending until
    // DestroyAll.
    if (buffer->IsInFlight() || buffer->GetUsage() >= kGLESBufferUsageCount)
        m_Pending.push_back(buffer);
    else
        m_Pools[buffer->GetUsage()].emplace(buffer->GetCapacity(), buffer);
}

void GLESBufferManager::AdvanceFrame()
{
    GLESEntryPoints& gl = m_Api.gl;
    if (GraphicsCaps::Instance().gles.hasSync)
    {
        // Fences signal in order: an unsignalled one holds back every newer frame.
        size_t signalled = 0;
        // A timeout of 0 only polls, so the CPU does not wait here.
        while (signalled < m_Fences.size() && gl.glClientWaitSync(m_Fences[signalled].sync, 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_CompletedFrame = m_Fences[signalled].frame;
            gl.glDeleteSync(m_Fences[signalled].sync);
            ++signalled;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + ptrdiff_t(signalled));
        // If no fence could be made, the next frame's fence covers this frame too, since
        // completion is recorded as a frame number.
        if (GLsync sync = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
            m_Fences.push_back(Fence{sync, m_CurrentFrame});
    }
    else
        ++m_CompletedFrame;
    ++m_CurrentFrame;
    Reclaim();
    if (m_CurrentFrame % 10 == 0)
        Evict();
}

void GLESBufferManager::Reclaim()
{
    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInFlight() || buffer->GetUsage() >= kGLESBufferUsageCount)
        {
            ++i;
            continue;
        }
        m_Pools[buffer->GetUsage()].emplace(buffer->GetCapacity(), buffer);
        // The last entry fills the gap and i stays put, so the moved buffer is tested next.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
    }
}

void GLESBufferManager::Evict()
{
    for (std::multimap<uint64_t, DataBufferGLES*>& pool : m_Pools)
    {
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Unsigned subtraction keeps the idle count right when the frame counter wraps.
            const float idle = float(uint32_t(m_CurrentFrame - buffer->GetLastUseFrame()));
            // Bigger buffers go sooner: one of 1 MB has the full weight of 50 and may go after 9
            // idle frames, one of 64 bytes after 59.
            const float sizeWeight = std::min(float(buffer->GetCapacity()) * 0.00016666666f, 50.0f);
            if (idle + sizeWeight >= 59.0f && !buffer->IsInFlight())
            {
                ZELKO_DELETE(buffer, kMemGfxDevice);
                it = pool.erase(it);
            }
            else
                ++it;
        }
    }
}

void GLESBufferManager::DestroyAll()
{
    for (DataBufferGLES* buffer : m_Pending)
        ZELKO_DELETE(buffer, kMemGfxDevice);
    m_Pending.clear();
    for (std::multimap<uint64_t, DataBufferGLES*>& pool : m_Pools)
    {
        for (auto& entry : pool)
            ZELKO_DELETE(entry.second, kMemGfxDevice);
        pool.clear();
    }
    for (const Fence& fence : m_Fences)
        m_Api.gl.glDeleteSync(fence.sync);
    m_Fences.clear();
}

size_t GLESBufferManager::GetPooledCount(uint32_t usage) const
{
    return usage < kGLESBufferUsageCount ? m_Pools[usage].size() : 0;
}
