/*
 * Keeps one record of GL objects per context handle, made on the first switch to that handle, and
 * tracks which record is current. SwitchToContext gives the layer its handle, picks the record,
 * then resets the layer's state; the default-object accessors work on whichever record that left
 * current. The table owns the records until it is destroyed, and the current and first pointers
 * only refer to them.
 */
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

GLESContextTable::GLESContextTable()
    : m_CurrentKey(kGLESInvalidContextHandle), m_Current(nullptr), m_FirstKey(kGLESInvalidContextHandle), m_First(nullptr)
{
}

GLESContextTable::~GLESContextTable()
{
    for (auto& entry : m_States)
    {
        // The manager was built with a reference to its record, so it goes first.
        ZELKO_DELETE(entry.second->framebuffers, kMemGfxDevice);
        ZELKO_DELETE(entry.second, kMemGfxDevice);
    }
}

GLESContextState* GLESContextTable::CreateState(GLESApiLayer& api, uint64_t handle)
{
    GLESContextState* state = ZELKO_NEW(GLESContextState, kMemGfxDevice)();
    state->contextHandle = handle;
    state->api = &api;
    state->defaultFramebuffer = GLESContextBoundName{0, handle};
    state->defaultVertexArray =
        GraphicsCaps::Instance().gles.hasVertexArrayObject ? api.GenerateVertexArray() : kGLESNoContextBoundName;
    // Comes last so that the record's other fields are filled before the manager receives it.
    state->framebuffers = ZELKO_NEW(GLESFramebufferManager, kMemGfxDevice)(api, *state);
    return state;
}

GLESContextState& GLESContextTable::SwitchToContext(GLESApiLayer& api, uint64_t contextHandle)
{
    uint64_t handle = contextHandle;
    if (contextHandle == kCurrentContext)
    {
        api.SetContextHandle(GetCurrentGLESContextHandle());
        if (!m_States.empty())
        {
            // Once records exist, a request for kCurrentContext returns to the first one made,
            // whichever was current before.
            MakeCurrent(m_FirstKey, m_First);
            api.ResetState(*this);
            return *m_Current;
        }
    }
    else
    {
        api.SetContextHandle(contextHandle);
    }

    // The null test matters after ForgetAll, which leaves the invalid handle as the key: a
    // matching key alone would skip the lookup with no record to return.
    if (handle != m_CurrentKey || m_Current == nullptr)
    {
        auto found = m_States.find(handle);
        GLESContextState* state = nullptr;
        if (found != m_States.end())
            state = found->second;
        else
        {
            const bool first = m_States.empty();
            state = CreateState(api, handle);
            m_States.emplace(handle, state);
            if (first)
            {
                m_FirstKey = handle;
                m_First = state;
            }
        }
        MakeCurrent(handle, state);
    }
    api.ResetState(*this);
    return *m_Current;
}

GLESContextBoundName GLESContextTable::GetDefaultVertexArray()
{
    if (m_Current == nullptr)
        return kGLESNoContextBoundName;
    // A name the layer does not recognise is replaced and stored, so later calls get the new one.
    if (GraphicsCaps::Instance().gles.hasVertexArrayObject && !m_Current->api->IsVertexArray(m_Current->defaultVertexArray))
        m_Current->defaultVertexArray = m_Current->api->GenerateVertexArray();
    return m_Current->defaultVertexArray;
}

GLESContextBoundName GLESContextTable::GetDefaultFramebuffer() const
{
    return m_Current != nullptr ? m_Current->defaultFramebuffer : GLESContextBoundName{0, kGLESInvalidContextHandle};
}

void GLESContextTable::SetDefaultFramebuffer(GLESContextBoundName framebuffer)
{
    if (m_Current != nullptr)
        m_Current->defaultFramebuffer = framebuffer;
}

void GLESContextTable::ForgetAll(GLESApiLayer& api)
{
    for (auto& entry : m_States)
    {
        api.BindVertexArray(entry.second->defaultVertexArray);
        entry.second->framebuffers->DropCache();
    }
    // The records stay in the table, so a later switch finds them again instead of creating new
    // ones.
    MakeCurrent(kGLESInvalidContextHandle, nullptr);
}

void GLESContextTable::MakeCurrent(uint64_t handle, GLESContextState* state)
{
    m_CurrentKey = handle;
    m_Current = state;
    m_CurrentFramebuffers = state != nullptr ? state->framebuffers : nullptr;
}
