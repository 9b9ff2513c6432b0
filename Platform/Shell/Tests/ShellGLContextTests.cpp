/*
 * Checks that GL contexts can be made, made current, shared and released on real threads. A helper
 * runs one context through its whole life and is called on the main thread and on a worker,
 * because the current context belongs to a thread. The other tests compare what several contexts
 * see, count display initializations and read the log for refused versions.
 */
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <GLES3/gl3.h>
#include "Platform/Shell/ShellGLContext.h"
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// Lets unique_ptr free a context through ZELKO_DELETE under its memory label, where the default
// deleter would use plain delete.
struct ContextDeleter
{
    void operator()(ShellGLContext* context) const { ZELKO_DELETE(context, kMemGfxDevice); }
};
typedef std::unique_ptr<ShellGLContext, ContextDeleter> ContextPtr;

// Makes a context of the major version current, checks what the thread then sees, and releases it.
void CheckContextOnThisThread(int major)
{
    // A failed ASSERT returns from this helper only; the calling test goes on with its next
    // version.
    ContextPtr context(ShellGLContext::Create(major));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), 0u);
    ASSERT_TRUE(context->MakeCurrent());
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), context->GetHandle());
    EXPECT_EQ(ZelkoGetCurrentGLESContext(), context->GetHandle());
    GLint driverMajor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &driverMajor);
    // A version 2 context may be any later version the driver offers; it never offers less.
    EXPECT_GE(driverMajor, major);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;
    ShellGLContext::ReleaseCurrent();
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), 0u);
}
}

TEST(ShellGLContext, ContextsOfVersion2And3AreMadeCurrentAndReleasedOnTheMainThread)
{
    CheckContextOnThisThread(2);
    CheckContextOnThisThread(3);
}

TEST(ShellGLContext, ContextsAreMadeCurrentAndReleasedOnASecondThread)
{
    std::thread worker([] {
        CheckContextOnThisThread(3);
        CheckContextOnThisThread(2);
    });
    worker.join();
    // Read after the join: what the worker made current must not show up on this thread.
    EXPECT_EQ(ShellGLContext::GetCurrentContextHandle(), 0u);
}

TEST(ShellGLContext, ASharingContextSeesTheTexturesOfTheFirst)
{
    ContextPtr first(ShellGLContext::Create(3));
    ASSERT_NE(first, nullptr);
    ContextPtr second(ShellGLContext::Create(3, first.get()));
    ASSERT_NE(second, nullptr);
    ContextPtr unshared(ShellGLContext::Create(3));
    ASSERT_NE(unshared, nullptr);

    ASSERT_TRUE(first->MakeCurrent());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Written and read back with the same format and type, so the comparison does not depend on
    // byte order.
    const uint32_t pixel = 0xff336699u;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    // The upload has to be complete before another context may rely on the texture's contents.
    glFinish();

    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    // The shared texture's pixel reads back through a framebuffer of the second context.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    uint32_t read = 0;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &read);
    EXPECT_EQ(read, pixel);
    glDeleteFramebuffers(1, &framebuffer);

    ASSERT_TRUE(unshared->MakeCurrent());
    // Texture names are private to a share group. This context has made none, so the same number
    // names nothing here.
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);

    // The texture is deleted through a context that owns it, and nothing stays current when the
    // three pointers free their contexts.
    ASSERT_TRUE(first->MakeCurrent());
    glDeleteTextures(1, &texture);
    ShellGLContext::ReleaseCurrent();
}

TEST(ShellGLContext, TheDisplayIsMadeOnceForEveryThread)
{
    ContextPtr context(ShellGLContext::Create(3));
    ASSERT_NE(context, nullptr);
    void* display = ShellGLContext::GetDisplay();
    ASSERT_NE(display, nullptr);
    void* otherThreadDisplay = nullptr;
    std::thread worker([&] {
        ContextPtr own(ShellGLContext::Create(2));
        otherThreadDisplay = ShellGLContext::GetDisplay();
    });
    worker.join();
    EXPECT_EQ(otherThreadDisplay, display);
    // Exactly 1, although this test alone has made two contexts on two threads.
    EXPECT_EQ(ShellGLContext::GetDisplayInitializationCount(), 1);
}

TEST(ShellGLContext, AnUnknownVersionMakesNoContext)
{
    LogCapture log;
    // 1 and 4 lie just outside the versions 2 and 3 that the other tests create; each refusal must
    // be logged once.
    EXPECT_EQ(ShellGLContext::Create(1), nullptr);
    EXPECT_EQ(ShellGLContext::Create(4), nullptr);
    EXPECT_EQ(CountOccurrences(log.Text(), "EGL: no OpenGL ES 1 context is made"), 1) << log.Text();
    EXPECT_EQ(CountOccurrences(log.Text(), "EGL: no OpenGL ES 4 context is made"), 1) << log.Text();
}
