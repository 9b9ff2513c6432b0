#pragma once
#include <cstdint>

class ShellGLContext;

// An OpenGL ES context for a test, current on the constructing thread for its whole life, with a
// framebuffer object of the given size (RGBA8 colour, 24-bit depth with 8-bit stencil) bound as
// the draw and read framebuffer. The destructor deletes the framebuffer, releases the context and
// destroys it, on the same thread. IsValid is false, with the reason logged, when no context or
// no complete framebuffer could be made.
class HeadlessGLContext
{
public:
    HeadlessGLContext(int majorVersion, int width, int height);
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool IsValid() const { return m_Valid; }
    ShellGLContext* GetContext() const { return m_Context; }
    uint32_t GetFramebuffer() const { return m_Framebuffer; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    ShellGLContext* m_Context;
    uint32_t m_Framebuffer;
    uint32_t m_Renderbuffers[2];
    int m_Width, m_Height;
    bool m_Valid;
};
