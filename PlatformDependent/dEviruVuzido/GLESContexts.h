#pragma once
#include <cstdint>
#include "Runtime/Utilities/ShellRendering.h"

class ShellGLContext;

// The shell's OpenGL ES contexts as the engine sees them. Headless the master context is one the
// shell makes on the process's EGL display and current without a surface (the engine renders
// into the system framebuffer object); windowed the window's context is the master, current with
// the window's surface. Contexts go at the shell's end; the EGL display is never terminated.
// Main thread, except ZelkoGetCurrentGLESContext (any thread).

// The context current on the calling thread (made by the shell or by the window's library) as a
// 64-bit handle; 0 when none is.
uint64_t ZelkoGetCurrentGLESContext();

// The window's context: make-current and release for the calling thread, the handle, and the
// window's swap. The render worker takes the context from the main thread and gives it back
// (the device's ownership hooks), so the release is the window's own as the make-current is: the
// window's library keeps per thread what it made current.
struct ShellWindowGLESContext
{
    bool (*makeCurrent)(void* window) = nullptr;
    void (*releaseCurrent)(void* window) = nullptr;
    void* window = nullptr;
    uint64_t handle = 0;
};
// Windowed: the window's context becomes the master (null target: headless again).
void ZelkoSetWindowGLESContext(const ShellWindowGLESContext& context);
bool ZelkoIsWindowedGLES();

// Whether a master context of that major version (2 or 3) can be made: the headless context is
// made on the first ask and kept; windowed the window's context answers.
bool CanMakeMasterGLESContext(int majorVersion);
// The shell's contexts: the headless master (null windowed or before it exists), the context the
// engine renders the main display with, the context current as the shell set it.
ShellGLContext* ZelkoGetMasterGLESContext();
ShellGLContext* ZelkoGetGLESContext();
ShellGLContext* ZelkoMainDisplayGLESContext();
// A new context of the master's major version in its share group (textures, renderbuffers,
// buffers and programs are common; framebuffers and vertex arrays stay each context's own), for a
// display of its own. Null, logged, without a master or when it cannot be made. The caller owns it
// (ZelkoReleaseSharedGLESContext).
ShellGLContext* MakeSharedGLESContext(const ShellGLContext* master);
void ZelkoReleaseSharedGLESContext(ShellGLContext* context);
// Tests: every following MakeSharedGLESContext fails while set.
void ZelkoRefuseSharedGLESContextsForTests(bool refuse);
// Makes the context current (null: none); false when it cannot be.
bool ZelkoSetCurrentGLESContext(ShellGLContext* context);

// Makes the master context of that major version (or takes the window's), prepares the main
// display's rendering and makes the main display's context current; zeroes the frame record.
// Answers whether a master context exists.
bool CreateMasterGraphicsContext(int apiVersion);
void ZelkoInitMainDisplayRendering();
// The main display's context current on the calling thread (always true once a master exists),
// and no context current on it (windowed, through the window's release).
bool AcquireGLESContext();
void ReleaseGLESContext();
// Never lost here: lost becomes false, the answer is true.
bool IsGLESContextLost(bool* lost);
// Releases the master context (the shell's end).
void ZelkoDestroyGLESContexts();

// Hands the frame's record to the shell's present (ZelkoNotifyPresent).
void PresentFrameGLES(const ZelkoPresentRecord& record);
// The last record handed over (zero after CreateMasterGraphicsContext and ReleaseGLESFrameRecord).
const ZelkoPresentRecord& GetLastGLESFrameRecord();
void ReleaseGLESFrameRecord();
