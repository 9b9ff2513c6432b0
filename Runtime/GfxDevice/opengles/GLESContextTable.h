#pragma once
#include <cstdint>
#include <map>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"

class GLESFramebufferManager;

// What the device keeps per GL context it has seen: the context's default vertex array, its
// default framebuffer (framebuffer 0 until the shell registers another) and its render targets
// with their framebuffer cache (owned). Lives as long as the device.
struct GLESContextState
{
    uint64_t contextHandle;
    GLESApiLayer* api;
    GLESContextBoundName defaultVertexArray;
    GLESContextBoundName defaultFramebuffer;
    GLESFramebufferManager* framebuffers;
};

// The GL contexts of one device, by context handle. The first context registered is the master.
// Every switch runs the layer's full state reset, so the shadow always describes the context that
// is current. Records are never removed. Used on the thread that owns the contexts.
class GLESContextTable
{
public:
    // The handle value that means "the context current on this thread".
    static constexpr uint64_t kCurrentContext = 1;

    GLESContextTable();
    ~GLESContextTable();
    GLESContextTable(const GLESContextTable&) = delete;
    GLESContextTable& operator=(const GLESContextTable&) = delete;

    GLESContextState& SwitchToContext(GLESApiLayer& api, uint64_t contextHandle);
    // The current record's default vertex array, made anew first when GL no longer knows it.
    GLESContextBoundName GetDefaultVertexArray();
    GLESContextBoundName GetDefaultFramebuffer() const;
    void SetDefaultFramebuffer(GLESContextBoundName framebuffer);
    // Binds each record's default vertex array, then forgets which record is current.
    void ForgetAll(GLESApiLayer& api);

    template<class Function>
    void ForEachState(Function function)
    {
        for (auto& entry : m_States)
            function(*entry.second);
    }

    GLESContextState* GetCurrent() const { return m_Current; }
    // The current record's framebuffers (null with none current), read beside the table: every
    // draw looks at them.
    GLESFramebufferManager* GetCurrentFramebuffers() const { return m_CurrentFramebuffers; }
    GLESContextState* GetMaster() const { return m_First; }
    size_t GetContextCount() const { return m_States.size(); }

private:
    GLESContextState* CreateState(GLESApiLayer& api, uint64_t handle);
    void MakeCurrent(uint64_t handle, GLESContextState* state);

    std::map<uint64_t, GLESContextState*> m_States;
    uint64_t m_CurrentKey;
    GLESContextState* m_Current;
    GLESFramebufferManager* m_CurrentFramebuffers = nullptr;
    uint64_t m_FirstKey;
    GLESContextState* m_First;
};
