#pragma once
#include <cstddef>
#include <cstdint>

class GfxDevice;
class GpuProgram;
class GpuProgramCreateRecord;

// How rendering runs: direct on the calling thread, through a client that forwards every call at
// once, or through a client feeding a worker thread (modes 2-4 count as threaded). Fixed when the
// device is created; main thread.
enum GfxThreadingMode
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeNonThreaded = 1,
    kGfxThreadingModeThreaded = 2,
    kGfxThreadingModeGraphicsJobs = 3,
    kGfxThreadingModeNativeGraphicsJobs = 4
};

GfxThreadingMode GetGfxThreadingMode();
void SetGfxThreadingMode(GfxThreadingMode mode);
inline bool IsGfxThreadingModeThreaded(int mode)
{
    return unsigned(mode - 2) < 3u;
}

// The decision from the boot options "force-gfx-direct", "force-gfx-st", "force-gfx-mt",
// "gfx-disable-mt-rendering", the kind of run and the processor count.
GfxThreadingMode ChooseGfxThreadingMode();
GfxThreadingMode AdjustGfxThreadingModeForRenderer(GfxThreadingMode mode, int renderer);
// The renderer of a shell rendering API: 2 -> 8, 3 -> 11, 4 -> 16, anything else 4.
int GetRendererForRenderingAPI(int api);

// The families of renderers a driver serves: the null device (renderer 4), OpenGL ES (8, 11, 17)
// and Metal (16).
enum GfxDriverKind
{
    kGfxDriverNull = 0,
    kGfxDriverOpenGLES = 1,
    kGfxDriverMetal = 2,
    kGfxDriverKindCount = 3
};
// The family of a renderer; -1 for a renderer no driver serves.
int GetGfxDriverKindForRenderer(int renderer);

// What a graphics driver gives the device setup, which never includes the driver: each driver
// registers its own before main, and the setup calls whichever is registered for a renderer's
// family (a family without one makes no device). Written before main, read afterwards.
struct GfxDriver
{
    // The driver's name in the setup's fall-back line ("OpenGL ES").
    const char* apiName = nullptr;
    // Whether this program builds the driver's device: a device that cannot be made falls back to
    // the null device only for a driver that is not built.
    bool built = false;
    // The device for a renderer of the family; null when it cannot be made.
    GfxDevice* (*createDevice)(int renderer) = nullptr;
    // The driver's program for GLSL source (program types 2-8); null where the driver has none.
    GpuProgram* (*createGlslProgram)(const char* source, GpuProgramCreateRecord& record) = nullptr;
    // The driver's program of a Metal program blob (types 23 vertex and 24 fragment) of length
    // bytes; null where the driver has none.
    GpuProgram* (*createMetalProgram)(int type, const uint8_t* blob, size_t length, GpuProgramCreateRecord& record) = nullptr;
};
void RegisterGfxDriver(GfxDriverKind kind, const GfxDriver& driver);
// The driver registered for the family; null when none is.
const GfxDriver* FindGfxDriver(int kind);

// Creates the device for a renderer in the mode adjusted for it; the previous mode comes back
// when nothing could be made.
GfxDevice* CreateGfxDeviceForRenderer(int renderer, int flags);
// The device of the current mode: the API device itself in mode 0, otherwise a GfxDeviceClient
// around it (the API device stored as the real device). A threaded mode runs the client without
// its worker for now and becomes mode 1.
GfxDevice* CreateClientGfxDevice(int renderer, int flags);
// Whether the boot options force a client mode ("force-gfx-st" or "force-gfx-mt" without
// "force-gfx-direct"): such a mode is kept for the OpenGL ES renderers.
bool IsGfxThreadingModeForced();
// Makes the calling thread the render thread and calls the API factory. An API whose device is
// not built falls back to the null device; renderer 4 gets the null device only in a run
// without graphics ("-nographics").
GfxDevice* CreateRealGfxDevice(int renderer);
// Tests that run the whole player in their own process: the device CreateRealGfxDevice makes in
// place of the API's, for any renderer (null gives the API's back). Its device is the engine's
// from then on, destroyed as any device the start-up made.
typedef GfxDevice* (*GfxDeviceFactoryForTests)(int renderer);
void SetGfxDeviceFactoryForTests(GfxDeviceFactoryForTests factory);

// Whether the run was asked to go without graphics; tests override the command line with 0 or
// 1, and -1 gives the command line back.
bool IsNoGraphicsRun();
void SetNoGraphicsRunOverride(int value);

// The whole start-up: mode, pre-creation callbacks, creation for the shell's rendering API, caps
// adjustment, render-texture registry, GPU-fence pool, back buffer active, frame-end hook and the
// shell's notification. Null (with the previous mode back) when no device could be made.
GfxDevice* InitializeGfxDevice();

// The end-of-frame maintenance: asynchronous jobs, the dynamic buffer's next frame, passed GPU
// fences. The frame's render step runs it (after completing the geometry jobs) for devices that
// end frames in the player loop; the native hook runs it, geometry jobs first, for the others.
void GfxDeviceFrameMaintenance(bool inPlayerLoop);
void GfxDeviceFrameEndCallback();
