// The OpenGL ES device's GPU fences: each one a sync object made when the fence is inserted, so
// that a later wait or poll sees the commands issued before it. Without sync objects every fence
// has passed and a wait returns at once: the one queue runs the commands in order anyway.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// The device's record behind a fence handle: the sync object of the last insertion (null before).
struct GfxGPUFence
{
    GLsync sync = nullptr;
};

GfxGPUFence* GfxDeviceGLES::CreateGPUFence()
{
    return ZELKO_NEW(GfxGPUFence, kMemGfxDevice);
}

void GfxDeviceGLES::InsertGPUFence(GfxGPUFence* fence, int stage)
{
    (void)stage;
    if (fence == nullptr || !GraphicsCaps::Instance().gles.hasSync)
        return;
    if (fence->sync != nullptr)
        m_Api.gl.glDeleteSync(fence->sync);
    fence->sync = m_Api.gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void GfxDeviceGLES::WaitOnGPUFence(GfxGPUFence* fence, int stage)
{
    (void)stage;
    if (fence != nullptr && fence->sync != nullptr)
        m_Api.gl.glWaitSync(fence->sync, 0, GL_TIMEOUT_IGNORED);
}

bool GfxDeviceGLES::HasGPUFencePassed(GfxGPUFence* fence)
{
    if (fence == nullptr || fence->sync == nullptr)
        return true;
    const GLenum state = m_Api.gl.glClientWaitSync(fence->sync, 0, 0);
    return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED || state == GL_WAIT_FAILED;
}

void GfxDeviceGLES::ReleaseGPUFence(GfxGPUFence* fence)
{
    DestroyGPUFence(&fence);
}

void GfxDeviceGLES::DestroyGPUFence(GfxGPUFence** fence)
{
    if (fence == nullptr || *fence == nullptr)
        return;
    if ((*fence)->sync != nullptr)
        m_Api.gl.glDeleteSync((*fence)->sync);
    ZELKO_DELETE(*fence, kMemGfxDevice);
    *fence = nullptr;
}
