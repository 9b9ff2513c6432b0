/*
 * Gives a test its own GL ES context and an offscreen framebuffer built from two renderbuffers,
 * colour first and depth second. Construction stops early when no context can be made current, so
 * the destructor has to cope with a partly built object.
 */
#include "Runtime/GfxDevice/opengles/Tests/Support/HeadlessGLContext.h"
// Test support calls GL by name: it is no part of the engine's entry-point table.
#include <GLES3/gl3.h>
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

HeadlessGLContext::HeadlessGLContext(int majorVersion, int width, int height)
    : m_Context(ShellGLContext::Create(majorVersion)), m_Framebuffer(0), m_Renderbuffers{0, 0}, m_Width(width),
      m_Height(height), m_Valid(false)
{
    if (m_Context == nullptr || !m_Context->MakeCurrent())
        return;
    glGenRenderbuffers(2, m_Renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[0]);
    // Below version 3 the storage falls back to RGBA4 colour and 16-bit depth, formats that ES 2
    // guarantees as renderable.
    glRenderbufferStorage(GL_RENDERBUFFER, majorVersion >= 3 ? GL_RGBA8 : GL_RGBA4, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, majorVersion >= 3 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffers[1]);
    // The packed depth-stencil image is one renderbuffer on two attachment points; the 16-bit
    // depth format has no stencil bits to attach.
    if (majorVersion >= 3)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffers[1]);
    m_Valid = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!m_Valid)
        ErrorString("HeadlessGLContext: the framebuffer is not complete");
    glViewport(0, 0, width, height);
}

HeadlessGLContext::~HeadlessGLContext()
{
    if (m_Context == nullptr)
        return;
    // The GL names belong to this context, so it must be current before they are deleted. Names
    // still 0 after an early return are ignored by GL.
    if (m_Context->MakeCurrent())
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteRenderbuffers(2, m_Renderbuffers);
        glFinish();
    }
    ShellGLContext::ReleaseCurrent();
    ZELKO_DELETE(m_Context, kMemGfxDevice);
}
