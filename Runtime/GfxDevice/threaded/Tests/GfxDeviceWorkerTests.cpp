/*
 * Checks that a worker which reads graphics commands from a stream and applies them to a device
 * leaves the same recorded calls and state as calling the device directly. The main test holds
 * pairs of a hand-written stream and the equivalent direct calls; it replays each stream on a
 * fresh worker, compares two recording devices, and then walks the command table to demand a case
 * for each command. The other tests drive single behaviours, either by running a growable stream
 * on the test's own thread or by feeding a ring to a worker with a thread of its own. In both
 * set-ups commands are written, then published, then run, and the width and order of the written
 * values must be what the worker reads, because a value is known only by its place. Results come
 * back through the recording device, the worker's semaphores, its log lines or memory whose
 * address travelled in the stream.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <chrono>
#include <thread>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/DrawBuffersBatch.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/GfxDevice/threaded/ClientComputeHandles.h"
#include "Runtime/GfxDevice/threaded/ClientRenderSurfaces.h"
#include "Runtime/GfxDevice/threaded/ClientStateObjects.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/FrameTimingRecord.h"

namespace
{
// A worker over a recording device of its own, reading a growable stream that a test fills.
class WorkerFixture
{
public:
    // Members are initialised in the order they are declared, so the stream exists before the
    // writer and the worker that are given it. Declaring m_Stream after either of them would hand
    // out an object that is not built yet.
    WorkerFixture() : m_Stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread), m_Writer(m_Stream), m_Worker(&m_Stream)
    {
        // The fixture allocates the device but has no code to delete it: ownership goes to the
        // worker with SetRealDevice. m_Device is kept only to look at what was recorded, so it
        // must not be used once m_Worker is gone.
        m_Device = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
        m_Worker.SetRealDevice(m_Device);
    }
    // Ends the stream and replays it.
    void Replay()
    {
        // The end marker has to be the last command, as it is what makes RunCommands return to the
        // test. It goes through the fixture's own writer, not a case's writer, so the round-trip
        // test does not see it in its set of written ids and lists it by hand.
        m_Writer.WriteCommand(kGfxCmd_EndDisplayList);
        // Publishing comes after the end marker so that the reader sees the marker together with
        // the commands before it.
        m_Writer.Publish();
        // This runs on the calling thread. When it returns, the commands have been applied, and a
        // test can read m_Device and the worker without waiting for anything.
        m_Worker.RunCommands(m_Stream);
    }

    ThreadedStreamBuffer m_Stream;
    GfxCommandWriter m_Writer;
    GfxDeviceWorker m_Worker;
    // A view of the device the worker holds. Cases also call it directly before the replay, to
    // make buffers that their commands then name by address.
    RecordingGfxDevice* m_Device = nullptr;
};

// A worker on its own thread over a ring the test writes, with a device of the test's kind (the
// worker destroys it).
template<class Device>
struct WorkerThreadFixture
{
    // The device is set before the thread starts because the thread takes the device over as it
    // comes up. The ownership test sees this as ReleaseThreadOwnership(main) followed by
    // AcquireThreadOwnership(worker), ahead of the first command's call.
    WorkerThreadFixture()
    {
        worker.SetRealDevice(device);
        worker.StartThread();
    }
    // Writes a command the worker answers on its completion semaphore and waits for the answer.
    void RunAndWait(GfxCommand id)
    {
        // This write and the publish below also send whatever the test wrote earlier without
        // publishing, so a test can queue several commands and let this call release them
        // together, in order.
        writer.WriteCommand(id);
        writer.Publish();
        // Pass only commands that signal the completion semaphore, as the tests do with
        // FinishRendering, the two ownership commands and WorkerShutdown. With another command
        // this wait would not end. One signal is taken for one command, so the semaphore is back
        // at zero for the next call.
        worker.GetCompletionSemaphore().WaitForSignal();
    }

    // The order of these members matters twice. The ring is built before the writer and the worker
    // that refer to it, and as destruction runs backwards the worker goes first, while the ring it
    // reads from still exists.
    ThreadedStreamBuffer ring{ThreadedStreamBuffer::kModeThreaded, 0x10000, kMemGfxThread};
    GfxCommandWriter writer{ring};
    // Once the constructor has run, the device belongs to the worker's thread. A test reads it
    // after RunAndWait has returned, and calls into it from the main thread only between the
    // Acquire and Release ownership commands.
    Device* device = ZELKO_NEW(Device, kMemGfxDevice)();
    GfxDeviceWorker worker{&ring};
};

// Lets a test choose the fence value a worker starts from. Starting two steps below the 32-bit
// wrap makes the wrap reachable with two commands instead of more than four billion.
class FenceStartWorker : public GfxDeviceWorker
{
public:
    FenceStartWorker(ThreadedStreamBuffer* stream, uint32_t fence) : GfxDeviceWorker(stream) { SetCompletedCpuFence(fence); }
};

// A recording device that notes, beside its calls, which thread held it and the name of the
// thread that began a frame.
class OwnershipNotingDevice : public RecordingGfxDevice
{
public:
    // Both ownership overrides put their line in the same call list as the drawing calls, so one
    // text comparison checks who took the device, on which thread, and where that fell among the
    // commands. They do not call the base class's versions.
    void AcquireThreadOwnership() override { Record("AcquireThreadOwnership", std::string(IsMainThreadHere() ? "main" : "worker")); }
    void ReleaseThreadOwnership() override { Record("ReleaseThreadOwnership", std::string(IsMainThreadHere() ? "main" : "worker")); }
    void BeginFrame() override
    {
        // The base version runs first so that the frame still leaves its usual BeginFrame line in
        // the call list.
        RecordingGfxDevice::BeginFrame();
        // The buffer starts zeroed, so if the name cannot be read the result is an empty string
        // and the test's comparison fails cleanly instead of reading stray bytes.
        char name[32] = {};
        // The name is asked for from inside the call, so it is that of the thread replaying the
        // command. The system cuts names to 15 characters: ZelkoGfxDeviceWorker, 20 characters
        // long, comes back as ZelkoGfxDeviceW.
        pthread_getname_np(pthread_self(), name, sizeof(name));
        // Written on the worker's thread and read by the test on the main one. The test reads it
        // after waiting on the completion semaphore, which puts the write before the read.
        m_FrameThreadName = name;
    }
    std::string m_FrameThreadName;
    // Taken when the device is constructed, so the device has to be created on the test's main
    // thread. Built elsewhere, the labels "main" and "worker" would be wrong.
    pthread_t m_MainThread = pthread_self();

private:
    // Thread handles are opaque to callers, so they are compared with pthread_equal and not with
    // ==.
    bool IsMainThreadHere() const { return pthread_equal(pthread_self(), m_MainThread) != 0; }
};

// The writer of one round-trip case: it notes each id it writes, and it names the device the
// worker replays onto, for the cases whose commands name that device's objects.
class CaseWriter : public GfxCommandWriter
{
public:
    CaseWriter(ThreadedStreamBuffer& stream, RecordingGfxDevice& replayDevice, std::set<uint32_t>& written)
        : GfxCommandWriter(stream), device(replayDevice), m_Written(written)
    {
    }
    // No override is declared here, so an id is sure to be noted only when the call is made
    // through a CaseWriter. Helpers that take a plain GfxCommandWriter, such as WriteRect and
    // WriteMatrix, write payload only and leave the command id to the case itself.
    void WriteCommand(GfxCommand id)
    {
        m_Written.insert(id);
        GfxCommandWriter::WriteCommand(id);
    }
    // Calls made on this while a case is being written happen at once, before the stream is
    // replayed. A case relies on that to create a buffer first and then write commands that carry
    // the buffer's address.
    RecordingGfxDevice& device;

private:
    // Refers to one set shared by all the cases of a run. It gathers ids across them, and the test
    // looks the ids up after the last case.
    std::set<uint32_t>& m_Written;
};

// Makes a buffer of 32 bytes with a stride of 16, that is two elements, and just large enough for
// the whole of kCaseBytes. Both sides of a case call it with the same target, so the creation is
// recorded alike on the two devices.
GfxBuffer* SmallBuffer(GfxDevice& device, int target)
{
    GfxBufferDesc desc;
    desc.size = 32;
    desc.target = target;
    desc.stride = 16;
    return device.CreateBuffer(desc);
}

// The values run from 1 to 32 without a repeat, so a block read from the wrong offset holds
// different bytes: one starting at kCaseBytes + 4 begins with 5. No case may ask for more than 32
// bytes.
const uint8_t kCaseBytes[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// A batch of two items on two geometry records: the second item advances to the second record,
// carries an extra buffer and draws two ranges; three textures, 8 constant bytes an item.
struct CaseBatch
{
    DrawBuffersBatchItem items[2];
    // Three ranges serve both items: the first item's rangeCount takes one and the second's takes
    // the other two. The sum of the items' counts has to stay equal to this length.
    DrawBuffersRange ranges[3] = {};
    // The three bindings are shared out by the items' counts: one before the first item for the
    // fragment stage, then one vertex and one fragment binding after the second item, 1 + 1 + 1 =
    // 3.
    TextureBinding textures[3] = {{0, 0, 0, 71}, {1, 0, 0, 72}, {0, 1, 0, 73}};
    DrawBuffersBatchGeometry geometry[2];
    // Points into the arrays of this same object. A copied CaseBatch would still point at the
    // original's arrays, so both uses build one in place and leave it there while it is drawn.
    DrawBuffersBatch batch;

    CaseBatch()
    {
        items[0].rangeCount = 1;
        items[0].fragmentTexturesBefore = 1;
        items[1].flags = DrawBuffersBatchItem::kAdvanceDrawRecord | DrawBuffersBatchItem::kHasExtraBuffer;
        // A made-up address that stands for a buffer. It is good for being carried and compared,
        // not for being read through.
        items[1].extraBuffer = reinterpret_cast<GfxBuffer*>(uintptr_t(0x2000));
        items[1].rangeCount = 2;
        items[1].vertexTexturesAfter = 1;
        items[1].fragmentTexturesAfter = 1;
        // Gives the ranges 6, 12 and 18 indices, so a range that is lost, repeated or swapped can
        // be told from the right one.
        for (int i = 0; i < 3; ++i)
            ranges[i].indexCount = uint32_t(6 * (i + 1));
        // The geometry records differ in their stream count, 1 against 2, so it can be seen
        // whether the second item really moved on to the second record.
        geometry[0].streamCount = 1;
        geometry[1].streamCount = 2;
        batch.itemCount = 2;
        batch.items = items;
        batch.ranges = ranges;
        batch.textures = textures;
        batch.geometry = geometry;
        // Two items of 8 bytes each use the first 16 bytes. The case that writes this batch to a
        // stream sends exactly those 16.
        batch.itemConstants = kCaseBytes;
        batch.itemConstantSize = 8;
        batch.itemConstantBindings = DrawBuffersBatch::kVertexStageBit | (3u << 4);
        batch.constantBufferSize = 8;
    }
};

// Both callbacks are empty, so it makes no difference to a test whether or how often a device
// calls them; the cases need only a valid function of each signature.
void NoCaseEvent(int, void*) {}
void NoIssuedCaseEvent(int) {}

// A proxy the worker makes the surface of, as the client hands it out, and the direct device's
// surface of the same description.
ClientRenderSurface* WriteMadeProxy(CaseWriter& w, bool isColor, uint32_t width, uint32_t height)
{
    // The proxy is what the commands name; the worker makes the surface behind it during the
    // replay. Until then there is only this description, so a case writes commands about the proxy
    // and does not look at a surface.
    ClientRenderSurface* proxy = ClientRenderSurfaces::AllocProxy(isColor, kMemGfxThread);
    proxy->width = width;
    proxy->height = height;
    // Allocation is written ahead of creation, the order MadeSurface uses for the direct device.
    // The proxy's size must be filled in above, because the description is copied into the stream
    // at the moment it is written.
    w.WriteCommand(kGfxCmd_AllocRenderSurface);
    w.WritePointer(proxy);
    w.WriteBool(isColor);
    w.WriteCommand(isColor ? kGfxCmd_CreateColorRenderSurfacePlatform : kGfxCmd_CreateDepthRenderSurfacePlatform);
    // The cell's first word matches the last argument of the direct creation call, 0 here and 5 in
    // the SurfaceLifeCycle case. The proxy's address travels in it as a 64-bit integer.
    w.WriteAligned(ClientRenderSurfaces::SurfaceCreationCell{0, 0, uint64_t(reinterpret_cast<uintptr_t>(proxy))});
    // The cast keeps just the base part of the proxy, the description of the surface. What the
    // client adds to it does not travel.
    w.WriteAligned(static_cast<const RenderSurfaceBase&>(*proxy));
    return proxy;
}

void WriteFreedProxy(CaseWriter& w, ClientRenderSurface* proxy)
{
    // The platform surface goes before the allocation that holds it, the reverse of how
    // WriteMadeProxy made them. This has to be the last thing a case writes about a proxy, as
    // later commands would name something already given up.
    w.WriteCommand(kGfxCmd_DestroyRenderSurfacePlatform);
    w.WritePointer(proxy);
    w.WriteCommand(kGfxCmd_DeallocRenderSurface);
    w.WritePointer(proxy);
}

RenderSurfaceBase* MadeSurface(GfxDevice& d, bool isColor, uint32_t width, uint32_t height)
{
    // Does directly what the commands of WriteMadeProxy ask of the worker. The size is set between
    // the two calls, so that creation sees it.
    RenderSurfaceBase* surface = d.AllocRenderSurface(isColor);
    surface->width = width;
    surface->height = height;
    if (isColor)
        d.CreateColorRenderSurfacePlatform(surface, 0);
    else
        d.CreateDepthRenderSurfacePlatform(surface, 0);
    return surface;
}

void FreeSurface(GfxDevice& d, RenderSurfaceBase* surface)
{
    // Mirrors WriteFreedProxy. A case must free its surfaces in the same order on both sides, or
    // the recorded calls come out in a different order.
    d.DestroyRenderSurfacePlatform(surface);
    d.DeallocRenderSurface(surface);
}

void WriteRect(GfxCommandWriter& writer, int x, int y, int width, int height)
{
    // The four numbers go in as one GfxDisplayRect, so the bytes are laid out as the structure has
    // them. Taking the base writer lets the tests with a worker thread use this too.
    writer.Write(GfxDisplayRect{x, y, width, height});
}

void WriteMatrix(GfxCommandWriter& writer, const Matrix4x4f& matrix)
{
    writer.Write(matrix);
}

TextureBinding Binding(int index, TextureID texture)
{
    TextureBinding binding;
    binding.textureIndex = index;
    // The sampler index is made one higher than the texture index, so an exchange of the two
    // fields would show: Binding(3, TextureID(32)) has texture index 3 and sampler index 4.
    binding.samplerIndex = index + 1;
    binding.multisampled = 0;
    binding.textureID = texture;
    return binding;
}

Matrix4x4f SampleMatrix(float offset)
{
    // Fills the 16 elements with consecutive values from the offset on. SampleMatrix(1), (20) and
    // (40) hold 1 to 16, 20 to 35 and 40 to 55; they share no value, so matrices that change
    // places or shift by an element are noticed.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = offset + float(i);
    return m;
}
}

// Each built command, written with its payload and replayed by the worker, leaves the calls and
// the device record that the same operation made directly leaves.
TEST(GfxDeviceWorker, ReplayedCommandsLeaveWhatTheDirectCallsLeave)
{
    // Declared ahead of every device and worker in the test, so it outlives them all: locals are
    // destroyed in reverse order.
    GraphicsCapsScope caps;
    struct Case
    {
        // The name is used for the trace, so that a failed comparison in the shared loop tells
        // which case it came from.
        const char* name;
        // Fills a stream with commands and payload and may also act on w.device at once. It
        // returns before the worker reads anything, so whatever a command carries only by address
        // must live on after it; this is why such objects in the cases are static.
        std::function<void(CaseWriter&)> write;
        // Makes the same operation straight on a device. Its calls finish before it returns, so
        // its arguments can be plain locals.
        std::function<void(GfxDevice&)> call;
    };
    // A case gets a new pair of devices, so it cannot lean on state another case left. To add a
    // command, write its id and payload in the first function and the equivalent calls, in the
    // same order, in the second.
    const Case cases[] = {
        {"InvalidateState", [](CaseWriter& w) { w.WriteCommand(kGfxCmd_InvalidateState); }, [](GfxDevice& d) { d.InvalidateState(); }},
        {"SetMaxBufferedFrames",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetMaxBufferedFrames);
             // The template argument fixes the width of the value in the stream, whatever the type
             // of the literal. With a wrong width the worker would take part of this value for the
             // next one, and the ids after it would be out of step.
             w.Write<int32_t>(3);
         },
         [](GfxDevice& d) { d.SetMaxBufferedFrames(3); }},
        {"Clear",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_Clear);
             // The payload follows the argument order of the direct call: flags, colour, 0.5 and
             // then 7. The colour is one value of four floats, each different, so exchanged
             // channels do not go unseen.
             w.Write<uint32_t>(kGfxClearColor);
             const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
             w.Write(ColorRGBAf(color[0], color[1], color[2], color[3]));
             w.Write<float>(0.5f);
             w.Write<int32_t>(7);
         },
         [](GfxDevice& d) { d.Clear(kGfxClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 0.5f, 7); }},
        {"SetUserBackfaceMode",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetUserBackfaceMode);
             w.WriteBool(true);
         },
         [](GfxDevice& d) { d.SetUserBackfaceMode(true); }},
        {"SetForceCullMode",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetForceCullMode);
             w.Write<int32_t>(2);
         },
         [](GfxDevice& d) { d.SetForceCullMode(2); }},
        {"SetInvertProjectionMatrix",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
             // This flag is a 32-bit word, unlike the flags of the neighbouring commands, which go
             // through WriteBool. The choice is part of the command's layout and has to match the
             // reader.
             w.Write<uint32_t>(1);
         },
         [](GfxDevice& d) { d.SetInvertProjectionMatrix(true); }},
        {"SetSRGBWrite",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetSRGBWrite);
             w.WriteBool(true);
         },
         [](GfxDevice& d) { d.SetSRGBWrite(true); }},
        {"matrices",
         [](CaseWriter& w) {
             // The three matrices have ranges of values that do not overlap, so one landing in
             // another's place changes the recorded state. The loop compares these matrices byte
             // by byte besides the list of calls.
             w.WriteCommand(kGfxCmd_SetWorldMatrix);
             WriteMatrix(w, SampleMatrix(1.0f));
             w.WriteCommand(kGfxCmd_SetViewMatrix);
             WriteMatrix(w, SampleMatrix(20.0f));
             w.WriteCommand(kGfxCmd_SetProjectionMatrix);
             WriteMatrix(w, SampleMatrix(40.0f));
             // Has no payload and comes last, because it works from the view and projection
             // matrices set just before. Moved up, it would combine old ones.
             w.WriteCommand(kGfxCmd_UpdateViewProjectionMatrix);
         },
         [](GfxDevice& d) {
             d.SetWorldMatrix(SampleMatrix(1.0f));
             d.SetViewMatrix(SampleMatrix(20.0f));
             d.SetProjectionMatrix(SampleMatrix(40.0f));
             d.UpdateViewProjectionMatrix();
         }},
        {"viewport and scissor",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetViewport);
             WriteRect(w, 1, 2, 300, 200);
             w.WriteCommand(kGfxCmd_SetScissorRect);
             WriteRect(w, 4, 5, 60, 70);
             // An id with nothing after it: the next word in the stream is already the next
             // command. A stray value written here would be taken for an id.
             w.WriteCommand(kGfxCmd_DisableScissor);
         },
         [](GfxDevice& d) {
             d.SetViewport(GfxDisplayRect{1, 2, 300, 200});
             d.SetScissorRect(GfxDisplayRect{4, 5, 60, 70});
             d.DisableScissor();
         }},
        {"stereo",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetStereoMatrix);
             w.Write<int32_t>(1);
             // The shared loop reads back index 1 of this same kind after the replay. This is the
             // one case that sets it, so a change of index or kind here needs the same change in
             // the loop.
             w.Write<int32_t>(kStereoMatrixKind4);
             WriteMatrix(w, SampleMatrix(5.0f));
             w.WriteCommand(kGfxCmd_UpdateStereoViewProjection);
             w.Write<int32_t>(1);
             w.WriteCommand(kGfxCmd_SetStereoEyeMask);
             w.Write<int32_t>(2);
             w.WriteCommand(kGfxCmd_SaveStereoConstants);
             w.WriteCommand(kGfxCmd_RestoreStereoConstants);
             w.WriteCommand(kGfxCmd_SetInvertFrontFace);
             w.WriteBool(true);
             w.WriteCommand(kGfxCmd_SetStereoViewport);
             w.Write<int32_t>(1);
             WriteRect(w, 10, 20, 30, 40);
             w.WriteCommand(kGfxCmd_SetStereoScissorRect);
             // The two rectangles follow each other without a count, as this command has a fixed
             // pair. The direct call takes them as an array of two, and they differ in all four
             // numbers so their order is checked.
             WriteRect(w, 1, 1, 8, 8);
             WriteRect(w, 2, 2, 9, 9);
         },
         [](GfxDevice& d) {
             d.SetStereoMatrix(1, kStereoMatrixKind4, SampleMatrix(5.0f));
             d.UpdateStereoViewProjection(1);
             d.SetStereoEyeMask(2);
             d.SaveStereoConstants();
             d.RestoreStereoConstants();
             d.SetInvertFrontFace(true);
             d.SetStereoViewport(1, GfxDisplayRect{10, 20, 30, 40});
             const GfxDisplayRect rects[2] = {{1, 1, 8, 8}, {2, 2, 9, 9}};
             d.SetStereoScissorRects(rects);
         }},
        {"textures",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetTextures);
             w.Write<int32_t>(int32_t(kShaderFragment));
             // The count comes before the bindings because the worker has to know how many to
             // read; here 2, followed by exactly two bindings.
             w.Write<int32_t>(2);
             w.Write(Binding(0, TextureID(31)));
             w.Write(Binding(3, TextureID(32)));
             GfxTextureParams params;
             params.filterMode = 2;
             params.anisoLevel = 4;
             w.WriteCommand(kGfxCmd_SetTextureParams);
             // Texture ids travel as bare 32-bit words, and the whole parameter record follows by
             // value. The record can therefore be a local of this function.
             w.Write<uint32_t>(31);
             w.Write(params);
             w.WriteCommand(kGfxCmd_CopyTexture);
             w.Write<uint32_t>(31);
             w.Write<uint32_t>(32);
             // The two ids are given up at the end, after the commands that use them, in the same
             // order as on the direct side.
             w.WriteCommand(kGfxCmd_UnregisterNativeTexture);
             w.Write<uint32_t>(32);
             w.WriteCommand(kGfxCmd_DeleteTexture);
             w.Write<uint32_t>(31);
         },
         [](GfxDevice& d) {
             const TextureBinding bindings[2] = {Binding(0, TextureID(31)), Binding(3, TextureID(32))};
             d.SetTextures(kShaderFragment, 2, bindings);
             GfxTextureParams params;
             params.filterMode = 2;
             params.anisoLevel = 4;
             d.SetTextureParams(TextureID(31), params);
             d.CopyTexture(TextureID(31), TextureID(32));
             d.UnregisterNativeTexture(TextureID(32));
             d.DeleteTexture(TextureID(31));
         }},
        {"batches and geometry jobs",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_AddBatchStatistic);
             w.WriteCommand(kGfxCmd_CompleteGeometryJob);
             w.Write<uint32_t>(5);
             w.WriteCommand(kGfxCmd_CompleteAllGeometryJobs);
         },
         [](GfxDevice& d) {
             d.AddBatchStatistic();
             // The qualified names call the base class's own functions and skip virtual dispatch,
             // so an override in the device's class does not run here.
             d.GfxDevice::CompleteGeometryJob(5);
             d.GfxDevice::CompleteAllGeometryJobs();
         }},
        {"draw",
         [](CaseWriter& w) {
             VertexStreamSource streams[2];
             streams[0].stride = 24;
             streams[1].stride = 12;
             DrawBuffersRange ranges[2];
             ranges[0].vertexCount = 3;
             ranges[1].vertexCount = 6;
             ranges[1].instanceCount = 2;
             // The stream does not keep the argument order of the direct call. The 5 and the two
             // counts come ahead of the arrays, so the worker knows how many streams and ranges to
             // read before it reaches them.
             w.WriteCommand(kGfxCmd_DrawBuffers);
             w.WritePointer(nullptr);
             w.Write<uint32_t>(5);
             w.Write<int32_t>(2);
             w.Write<int32_t>(2);
             w.WritePointer(nullptr);
             // Streams go through WriteAligned and ranges through Write. The two are not
             // interchangeable, since the padding an aligned write may add moves everything behind
             // it and the reader has to skip the same amount.
             w.WriteAligned(streams[0]);
             w.WriteAligned(streams[1]);
             w.Write(ranges[0]);
             w.Write(ranges[1]);
         },
         [](GfxDevice& d) {
             VertexStreamSource streams[2];
             streams[0].stride = 24;
             streams[1].stride = 12;
             DrawBuffersRange ranges[2];
             ranges[0].vertexCount = 3;
             ranges[1].vertexCount = 6;
             ranges[1].instanceCount = 2;
             d.DrawBuffers(nullptr, streams, 2, ranges, 2, nullptr, 5);
         }},
        {"constant-buffer and instancing-buffer binds",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetConstantBuffers);
             w.WriteAligned<uint64_t>(2);
             // The ids come first as a group and then the bindings: 7, 9, 0, 3 means id 7 at
             // binding 0 and id 9 at binding 3. All of them are widened to 64 bits, although the
             // direct call takes ints.
             for (uint64_t cell : {7, 9, 0, 3})
                 w.WriteAligned<uint64_t>(cell);
             // This closing word has no argument of its own in the direct call, yet it has to be
             // written so that the next command's id is found where it should be.
             w.Write<int32_t>(0);
             w.WriteCommand(kGfxCmd_SetInstancingConstantBuffers);
             // The count, 1, and the size, 16, are written ahead of the two 64-bit values, whereas
             // the direct call takes the arrays first.
             w.Write<int32_t>(1);
             w.Write<int32_t>(16);
             w.WriteAligned<uint64_t>(0x1234);
             w.WriteAligned<uint64_t>(0x5678);
         },
         [](GfxDevice& d) {
             const int ids[2] = {7, 9};
             const int bindings[2] = {0, 3};
             d.SetConstantBuffers(2, ids, bindings);
             const uint64_t declared = 0x1234, replacement = 0x5678;
             d.SetInstancingConstantBuffers(&declared, &replacement, 1, 16);
         }},
        {"kept setters",
         [](CaseWriter& w) {
             // The two floats differ, so their order is checked. The shared loop also compares the
             // slope bias in the saved state, which this case sets on both devices.
             w.WriteCommand(kGfxCmd_SetGlobalDepthBias);
             w.Write<float>(0.5f);
             w.Write<float>(1.5f);
             w.WriteCommand(kGfxCmd_SetSinglePassStereoMode);
             w.Write<int32_t>(0);
             w.WriteCommand(kGfxCmd_SetBuiltinMatrixParam);
             w.Write<int32_t>(kShaderMatView);
             WriteMatrix(w, SampleMatrix(3.0f));
         },
         [](GfxDevice& d) {
             d.SetGlobalDepthBias(0.5f, 1.5f);
             d.SetSinglePassStereoMode(0);
             d.SetBuiltinMatrixParam(kShaderMatView, SampleMatrix(3.0f));
         }},
        {"world matrix with its type and with its inverse",
         [](CaseWriter& w) {
             // One command id serves two device calls, chosen by the flag that follows it. False
             // means one matrix follows and the call is SetWorldMatrixAndType, here with type 4;
             // true means a second matrix, the inverse, follows as well and the call is
             // SetWorldMatrixWithInverse. The amount of payload thus depends on the flag.
             w.WriteCommand(kGfxCmd_SetWorldMatrixWithInverse);
             w.WriteBool(false);
             w.Write<int32_t>(4);
             WriteMatrix(w, SampleMatrix(2.0f));
             w.WriteCommand(kGfxCmd_SetWorldMatrixWithInverse);
             w.WriteBool(true);
             w.Write<int32_t>(0);
             WriteMatrix(w, SampleMatrix(6.0f));
             WriteMatrix(w, SampleMatrix(-6.0f));
         },
         [](GfxDevice& d) {
             d.SetWorldMatrixAndType(SampleMatrix(2.0f), 4);
             d.SetWorldMatrixWithInverse(SampleMatrix(6.0f), SampleMatrix(-6.0f), 0);
         }},
        {"shader bind with a stream, property sheet, parameters",
         [](CaseWriter& w) {
             // Static because the stream carries only the address, which is read after this
             // function has returned. The direct side has a program object of its own, so the two
             // sides can agree only on what does not depend on its address.
             static GpuProgram program;
             w.WriteCommand(kGfxCmd_SetShadersMainThread);
             // One pointer is written for each shader type, null where no program is bound, so the
             // place in the sequence tells the stage. A second run of the same length, all null
             // here, follows it.
             for (int s = 0; s < kShaderTypeCount; ++s)
                 w.WritePointer(s == kShaderFragment ? &program : nullptr);
             for (int s = 0; s < kShaderTypeCount; ++s)
                 w.WritePointer(nullptr);
             const uint8_t values[6] = {9, 8, 7, 6, 5, 4};
             // The byte count, 6, stands before the block. The direct side gives the same number
             // as the fragment stage's stream size, and the loop later compares the bytes the two
             // devices kept for that stage.
             w.Write<uint32_t>(sizeof(values));
             w.WriteDataBlock(values, sizeof(values), false);
             ShaderPropertySheet sheet;
             sheet.SetFloat(FastPropertyName(8), 0, 0.25f);
             w.WriteCommand(kGfxCmd_SetShaderProperties);
             // The serialised size is written first and then exactly that many bytes are reserved,
             // into which the sheet writes itself. Both have to come from the same unchanged
             // sheet. As the sheet's content is in the stream from then on, the sheet itself can
             // be a local.
             w.WriteAligned<uint64_t>(sheet.GetSerializedSize());
             sheet.SerializeTo(w.ReserveDataBlock(uint32_t(sheet.GetSerializedSize())));
             w.WriteCommand(kGfxCmd_DestroyGpuProgramParameters);
             w.WritePointer(nullptr);
         },
         [](GfxDevice& d) {
             static GpuProgram program;
             GfxShaderSet shaders;
             shaders.programs[kShaderFragment] = &program;
             shaders.streamSizes[kShaderFragment] = 6;
             const uint8_t values[6] = {9, 8, 7, 6, 5, 4};
             // Null for all stages but the fragment one, which agrees with the single program and
             // the single non-zero stream size set above.
             const uint8_t* streams[kShaderTypeCount] = {};
             streams[kShaderFragment] = values;
             // The cast is needed because SetShadersThreadable is reached through
             // GfxThreadableDevice, while the case is handed a plain GfxDevice.
             static_cast<GfxThreadableDevice&>(d).SetShadersThreadable(shaders, streams);
             ShaderPropertySheet sheet;
             sheet.SetFloat(FastPropertyName(8), 0, 0.25f);
             d.SetShaderProperties(sheet);
             d.DestroyGpuProgramParameters(nullptr);
         }},
        {"frame",
         [](CaseWriter& w) {
             // None of these commands has a payload, so what this case checks is their order and
             // that each id leads to its own call.
             w.WriteCommand(kGfxCmd_BeginFrame);
             w.WriteCommand(kGfxCmd_ResetFrameStats);
             w.WriteCommand(kGfxCmd_BeginFrameStats);
             w.WriteCommand(kGfxCmd_EndFrameStats);
             w.WriteCommand(kGfxCmd_SaveFrameStats);
             w.WriteCommand(kGfxCmd_RestoreFrameStats);
             w.WriteCommand(kGfxCmd_EndFrame);
             w.WriteCommand(kGfxCmd_Flush);
         },
         [](GfxDevice& d) {
             d.BeginFrame();
             d.ResetFrameStats();
             d.BeginFrameStats();
             d.EndFrameStats();
             d.SaveFrameStats();
             d.RestoreFrameStats();
             d.EndFrame();
             d.Flush();
         }},
        {"SurfaceLifeCycle",
         [](CaseWriter& w) {
             // A proxy as the client hands it out; the worker makes, uses and frees what it stands for.
             ClientRenderSurface* proxy = ClientRenderSurfaces::AllocProxy(true, kMemGfxThread);
             proxy->width = 8;
             proxy->height = 4;
             ClientRenderSurface* other = ClientRenderSurfaces::AllocProxy(true, kMemGfxThread);
             other->width = 2;
             other->height = 2;
             for (ClientRenderSurface* p : {proxy, other})
             {
                 w.WriteCommand(kGfxCmd_AllocRenderSurface);
                 w.WritePointer(p);
                 w.WriteBool(true);
                 w.WriteCommand(kGfxCmd_CreateColorRenderSurfacePlatform);
                 // The 5 in the cell comes out as the second argument of the direct creation
                 // calls. WriteMadeProxy uses 0 there, so this case is the one that shows the
                 // value is carried.
                 w.WriteAligned(ClientRenderSurfaces::SurfaceCreationCell{5, 0, uint64_t(reinterpret_cast<uintptr_t>(p))});
                 w.WriteAligned(static_cast<const RenderSurfaceBase&>(*p));
             }
             RenderTargetSetup setup = {};
             // The set-up names the proxy, and the record is written as it stands. The worker has
             // to put the real surface in its place before the device sees it, as the direct side
             // passes a real surface here.
             setup.color[0] = proxy;
             setup.colorCount = 1;
             setup.cubemapFace = -1;
             w.WriteCommand(kGfxCmd_SetRenderTargets);
             w.WriteAligned(setup);
             w.WriteCommand(kGfxCmd_ScaleRenderSurface);
             w.WritePointer(proxy);
             w.Write<float>(0.5f);
             w.Write<float>(0.25f);
             w.WriteCommand(kGfxCmd_CopyRenderSurfaceDesc);
             w.WritePointer(proxy);
             w.WritePointer(other);
             w.WriteCommand(kGfxCmd_SetBackBufferSurfaces);
             // One surface and one null pointer: a missing surface still takes up its place in the
             // stream, so the null has to be written.
             w.WritePointer(other);
             w.WritePointer(nullptr);
             for (ClientRenderSurface* p : {proxy, other})
             {
                 // Nothing written before this may follow it for the same proxy: the two commands
                 // end the life of the surface. The loop goes through the proxies in the order the
                 // direct side frees its surfaces.
                 w.WriteCommand(kGfxCmd_DestroyRenderSurfacePlatform);
                 w.WritePointer(p);
                 w.WriteCommand(kGfxCmd_DeallocRenderSurface);
                 w.WritePointer(p);
             }
         },
         [](GfxDevice& d) {
             RenderSurfaceBase* surface = d.AllocRenderSurface(true);
             surface->width = 8;
             surface->height = 4;
             RenderSurfaceBase* other = d.AllocRenderSurface(true);
             other->width = 2;
             other->height = 2;
             d.CreateColorRenderSurfacePlatform(surface, 5);
             d.CreateColorRenderSurfacePlatform(other, 5);
             RenderTargetSetup setup = {};
             setup.color[0] = surface;
             setup.colorCount = 1;
             setup.cubemapFace = -1;
             d.SetRenderTargets(setup);
             d.ScaleRenderSurface(surface, 0.5f, 0.25f);
             d.CopyRenderSurfaceDesc(surface, other);
             d.SetBackBufferSurfaces(other, nullptr);
             for (RenderSurfaceBase* s : {surface, other})
             {
                 d.DestroyRenderSurfacePlatform(s);
                 d.DeallocRenderSurface(s);
             }
         }},
        {"barrier, wireframe, a dynamic batch ended with none open",
         [](CaseWriter& w) {
             // Sent with no batch begun, to check that an end without a begin is passed on to the
             // device in the same way as the direct call.
             w.WriteCommand(kGfxCmd_EndDynamicBatch);
             w.Write<int32_t>(0);
             w.WriteCommand(kGfxCmd_BlendBarrier);
             w.WriteCommand(kGfxCmd_SetWireframe);
             w.WriteBool(true);
         },
         [](GfxDevice& d) {
             d.EndDynamicBatch(0);
             d.BlendBarrier();
             d.SetWireframe(true);
         }},
        {"state objects made into the client's records and set from them",
         [](CaseWriter& w) {
             // These records work in both directions: the worker reads sourceState from them,
             // stores the device's object in them, and finds it there when a later command sets
             // the state. They are static because the stream holds their addresses, which are used
             // after this function returns.
             static ClientBlendState blend;
             static ClientDepthState depth;
             static ClientStencilState stencil;
             static ClientRasterState raster;
             blend.sourceState.targets[0].writeMask = 7;
             depth.sourceState.depthWrite = 0;
             stencil.sourceState.stencilEnable = 1;
             raster.sourceState.cullMode = 1;
             // This array and the one below run in parallel: entry i of the first makes the state
             // described by entry i of the second. An entry added to one needs its partner in the
             // other at the same place.
             const GfxCommand creates[4] = {kGfxCmd_CreateBlendState, kGfxCmd_CreateDepthState, kGfxCmd_CreateStencilState, kGfxCmd_CreateRasterState};
             const void* records[4] = {&blend, &depth, &stencil, &raster};
             for (int i = 0; i < 4; ++i)
             {
                 w.WriteCommand(creates[i]);
                 w.WritePointer(records[i]);
             }
             // A set command carries the address of the client's record, not of a device object,
             // so the creation of that record has to be earlier in the stream. Before it, the
             // record would have no device object to set.
             w.WriteCommand(kGfxCmd_SetBlendState);
             w.WritePointer(&blend);
             w.WriteCommand(kGfxCmd_SetDepthState);
             w.WritePointer(&depth);
             w.WriteCommand(kGfxCmd_SetStencilState);
             w.WritePointer(&stencil);
             // The 5 is the second argument of SetStencilState. It travels with the set command
             // and not in the state record, so one record can be set with different values.
             w.Write<int32_t>(5);
             w.WriteCommand(kGfxCmd_SetRasterState);
             w.WritePointer(&raster);
         },
         [](GfxDevice& d) {
             GfxBlendState blend = {};
             blend.targets[0].writeMask = 7;
             GfxDepthState depth = {};
             depth.depthWrite = 0;
             GfxStencilState stencil = {};
             stencil.stencilEnable = 1;
             GfxRasterState raster = {};
             raster.cullMode = 1;
             const DeviceBlendState* b = d.CreateBlendState(blend);
             const DeviceDepthState* z = d.CreateDepthState(depth);
             const DeviceStencilState* st = d.CreateStencilState(stencil);
             const DeviceRasterState* r = d.CreateRasterState(raster);
             d.SetBlendState(b);
             d.SetDepthState(z);
             d.SetStencilState(st, 5);
             d.SetRasterState(r);
         }},
        {"UpdateConstantBuffer with and without data",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_UpdateConstantBuffer);
             w.WriteAligned<uint64_t>(3);
             // The size tells whether data follows. Here 20 is followed by a block of 20 bytes; in
             // the second command 0 is followed by no block, and the device is given a null
             // pointer and size 0.
             w.Write<uint64_t>(20);
             w.WriteDataBlock(kCaseBytes, 20, false);
             w.WriteCommand(kGfxCmd_UpdateConstantBuffer);
             w.WriteAligned<uint64_t>(4);
             w.Write<uint64_t>(0);
         },
         [](GfxDevice& d) {
             d.UpdateConstantBuffer(3, kCaseBytes, 20);
             d.UpdateConstantBuffer(4, nullptr, 0);
         }},
        {"surface settings, updates and mips",
         [](CaseWriter& w) {
             ClientRenderSurface* color = WriteMadeProxy(w, true, 16, 8);
             ClientRenderSurface* depth = WriteMadeProxy(w, false, 16, 8);
             w.WriteCommand(kGfxCmd_SetColorSurfaceOption);
             w.WritePointer(color);
             w.WriteBool(true);
             w.WriteCommand(kGfxCmd_SetDepthSurfaceOption);
             w.WritePointer(depth);
             w.WriteBool(false);
             w.WriteCommand(kGfxCmd_SetRenderSurfaceParamsA);
             w.WritePointer(color);
             // The values 3, -4, true and 9 are in the order of the direct call and all differ,
             // one of them being negative. That checks both the order and that the sign survives
             // the trip.
             w.Write<int32_t>(3);
             w.Write<int32_t>(-4);
             w.WriteBool(true);
             w.Write<int32_t>(9);
             w.WriteCommand(kGfxCmd_SetRenderSurfaceParamsB);
             w.WritePointer(depth);
             w.WriteBool(true);
             w.Write<int32_t>(5);
             w.Write<int32_t>(6);
             w.WriteBool(false);
             w.Write<int32_t>(-7);
             w.WriteCommand(kGfxCmd_SetRenderSurfaceFlags);
             // In this cell the surface's address comes first and the value 0x104 after it, while
             // the creation cell in WriteMadeProxy has the address last. The two cells must not be
             // mixed up.
             w.WriteAligned(ClientRenderSurfaces::SurfaceFlagsCell{uint64_t(reinterpret_cast<uintptr_t>(color)), 0x104, 0});
             w.WriteCommand(kGfxCmd_GenerateMips);
             w.WritePointer(color);
             // Two commands with similar names lead to different calls: GenerateMips takes a
             // surface and becomes GenerateSurfaceMips, while GenerateTextureMips takes a texture
             // id and becomes the device's GenerateMips.
             w.WriteCommand(kGfxCmd_GenerateTextureMips);
             w.Write<uint32_t>(41);
             // The description travels with the update: the worker's surface takes texture id 42.
             color->textureID = TextureID(42);
             w.WriteCommand(kGfxCmd_UpdateRenderSurface);
             w.WritePointer(color);
             // The 41 becomes the texture argument of AliasRenderSurfacePlatform, the call this
             // command stands for, while 42 comes from the description written next. Two numbers
             // are used so that one cannot pass for the other.
             w.Write<int32_t>(41);
             w.WriteAligned(static_cast<const RenderSurfaceBase&>(*color));
             // The change has no effect on the update above, whose description was copied when it
             // was written. It puts the proxy's own id back to 0 before the commands that discard
             // and free it.
             color->textureID = TextureID(0);
             w.WriteCommand(kGfxCmd_DiscardContents);
             w.WritePointer(color);
             WriteFreedProxy(w, color);
             WriteFreedProxy(w, depth);
         },
         [](GfxDevice& d) {
             RenderSurfaceBase* color = MadeSurface(d, true, 16, 8);
             RenderSurfaceBase* depth = MadeSurface(d, false, 16, 8);
             d.SetColorSurfaceOption(color, true);
             d.SetDepthSurfaceOption(depth, false);
             d.SetRenderSurfaceParamsA(color, 3, -4, true, 9);
             d.SetRenderSurfaceParamsB(depth, true, 5, 6, false, -7);
             d.SetRenderSurfaceFlags(color, 0x104);
             d.GenerateSurfaceMips(color);
             d.GenerateMips(TextureID(41));
             // Set before the alias call, as the replayed side takes this id from the description
             // that comes with the update.
             color->textureID = TextureID(42);
             d.AliasRenderSurfacePlatform(color, TextureID(41));
             // The direct call takes the address of a surface pointer, while the command carries
             // the proxy itself.
             d.DiscardContents(&color);
             FreeSurface(d, color);
             FreeSurface(d, depth);
         }},
        {"resolves and grabs",
         [](CaseWriter& w) {
             ClientRenderSurface* color = WriteMadeProxy(w, true, 8, 8);
             ClientRenderSurface* other = WriteMadeProxy(w, true, 8, 8);
             ClientRenderSurface* depth = WriteMadeProxy(w, false, 8, 8);
             w.WriteCommand(kGfxCmd_ResolveColorSurface);
             w.WritePointer(color);
             w.WritePointer(other);
             w.WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
             w.WritePointer(color);
             w.WritePointer(depth);
             w.WriteCommand(kGfxCmd_GrabIntoRenderTexture);
             w.WritePointer(other);
             // This null pointer sits between the surface and the rectangle and has no argument in
             // the direct call. Left out, the rectangle's first numbers would be read as a
             // pointer.
             w.WritePointer(nullptr);
             const int32_t rect[4] = {1, 2, 3, 4};
             // Array elements go out in order, so these become the arguments 1, 2, 3, 4. The count
             // given here is not itself a command field in the direct call; the rectangle has four
             // numbers each time.
             w.WriteArray(rect, 4);
             w.WriteCommand(kGfxCmd_SetRenderSurfaceName);
             w.WritePointer(other);
             w.WriteString("Grab");
             for (ClientRenderSurface* p : {color, other, depth})
                 WriteFreedProxy(w, p);
         },
         [](GfxDevice& d) {
             RenderSurfaceBase* color = MadeSurface(d, true, 8, 8);
             RenderSurfaceBase* other = MadeSurface(d, true, 8, 8);
             RenderSurfaceBase* depth = MadeSurface(d, false, 8, 8);
             d.ResolveColorSurface(color, other);
             d.ResolveDepthIntoTexture(color, depth);
             d.GrabIntoRenderTexture(other, 1, 2, 3, 4);
             d.SetRenderSurfaceName(other, "Grab");
             for (RenderSurfaceBase* s : {color, other, depth})
                 FreeSurface(d, s);
         }},
        {"back buffer rebuilt and resynchronised",
         [](CaseWriter& w) {
             // The client's back-buffer records, which the worker points at the real back buffer.
             static ClientRenderSurface color, depth;
             // AllocProxy is not used here, so the mark that these are client records has to be
             // set by hand, before the replay reads them. They are static since the commands carry
             // their addresses.
             color.isClientSurface = depth.isClientSurface = 1;
             w.WriteCommand(kGfxCmd_ReconfigureBackBuffer);
             w.Write<int32_t>(2);
             w.WritePointer(&color);
             w.WritePointer(&depth);
             w.WriteCommand(kGfxCmd_ResyncStateFromContext);
             w.WritePointer(nullptr);
             w.WritePointer(&color);
             w.WritePointer(&depth);
             // This acts on the device at once, while the commands above wait for the replay, so
             // the back buffer is 4 by 4 before the first of them runs even though the line comes
             // after them. The direct side has to do it first, because there the calls take effect
             // in order.
             w.device.SetBackBufferSize(4, 4);
             // Drops whatever the preparation left in the call list, so that both lists start with
             // the commands under test.
             w.device.ClearCalls();
         },
         [](GfxDevice& d) {
             static_cast<RecordingGfxDevice&>(d).SetBackBufferSize(4, 4);
             static_cast<RecordingGfxDevice&>(d).ClearCalls();
             d.ReconfigureBackBuffer(2);
             d.ResyncStateFromContext();
         }},
        {"native render pass",
         [](CaseWriter& w) {
             ClientRenderSurface* color = WriteMadeProxy(w, true, 8, 8);
             ClientRenderSurface* depth = WriteMadeProxy(w, false, 8, 8);
             w.WriteCommand(kGfxCmd_BeginRenderPass);
             // Two subpasses follow. Each is a counted list, a second counted list and a flag. The
             // first reads 0, then 1 and {0}, then false, matching {nullptr, 0, zero, 1, 0}; the
             // second reads 1 and {0}, 1 and {0}, then true, matching {zero, 1, zero, 1, 1}.
             w.WriteAligned<uint64_t>(2);
             // Despite its name this is a list of one index, and the index is 0. An empty list is
             // written as the count 0 with no array behind it, as in the line after this.
             const int32_t none[1] = {0};
             w.WriteAligned<uint64_t>(0);
             w.WriteAligned<uint64_t>(1);
             w.WriteArray(none, 1);
             w.WriteBool(false);
             w.WriteAligned<uint64_t>(1);
             w.WriteArray(none, 1);
             w.WriteAligned<uint64_t>(1);
             w.WriteArray(none, 1);
             w.WriteBool(true);
             // The attachments come after the subpasses in the stream, the other way round from
             // RenderPassSetup. They name the proxies, for which the worker has to put in the real
             // surfaces.
             w.WriteAligned<uint64_t>(2);
             w.WriteAligned(RenderPassAttachment{color, kGfxLoadActionClear, kGfxStoreActionStore, {1.0f, 0.0f, 0.0f, 1.0f}, 0});
             w.WriteAligned(RenderPassAttachment{depth, kGfxLoadActionClear, kGfxStoreActionDontCare, {1.0f, 0.0f, 0.0f, 0.0f}, 0});
             // The last field of the set-up, 1, closes the command. It comes behind both counted
             // groups, so a wrong count above would make the worker read it from the wrong place.
             w.Write<int32_t>(1);
             // Two subpasses need one step between them: beginning the pass opens the first, this
             // moves to the second, and the end closes it.
             w.WriteCommand(kGfxCmd_NextSubPass);
             w.WriteCommand(kGfxCmd_EndRenderPass);
             WriteFreedProxy(w, color);
             WriteFreedProxy(w, depth);
         },
         [](GfxDevice& d) {
             RenderSurfaceBase* color = MadeSurface(d, true, 8, 8);
             RenderSurfaceBase* depth = MadeSurface(d, false, 8, 8);
             const RenderPassAttachment attachments[2] = {{color, kGfxLoadActionClear, kGfxStoreActionStore, {1.0f, 0.0f, 0.0f, 1.0f}, 0},
                                                          {depth, kGfxLoadActionClear, kGfxStoreActionDontCare, {1.0f, 0.0f, 0.0f, 0.0f}, 0}};
             const int32_t zero[1] = {0};
             // Entries are an input-like list with its length, a second list with its length, and
             // the flag. A null list goes with length 0, which is what an empty counted list in
             // the stream must turn into.
             const RenderSubPass subpasses[2] = {{nullptr, 0, zero, 1, 0}, {zero, 1, zero, 1, 1}};
             d.BeginRenderPass(RenderPassSetup{attachments, 2, subpasses, 2, 1});
             d.NextSubPass();
             d.EndRenderPass();
             FreeSurface(d, color);
             FreeSurface(d, depth);
         }},
        {"texture uploads of every form, names, copies, sparse tiles, native registration",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_UploadTexture2D);
             // The ints hold the id 51, the 2, the byte count 16, the size 2 by 2 and the format
             // 4, then 1 and two zeros. The direct call has the format third and the byte count
             // after the data, so the worker has to reorder them; one of the zeros has no argument
             // there.
             const int32_t upload2D[9] = {51, 2, 16, 2, 2, 4, 1, 0, 0};
             w.WriteArray(upload2D, 9);
             w.WriteDataBlock(kCaseBytes, 16, false);
             w.WriteCommand(kGfxCmd_UploadTextureSubData2D);
             const int32_t sub[8] = {51, 4, 4, 0, 1, 1, 1, 1};
             w.WriteArray(sub, 8);
             // Starts 4 bytes into the table, so the first byte sent is 5. A worker that passed on
             // the data of the upload before it would be found out.
             w.WriteDataBlock(kCaseBytes + 4, 4, false);
             w.WriteCommand(kGfxCmd_UploadTextureCube);
             // Here the byte count, 24, follows the id directly: six faces of 4 bytes each. The
             // direct call takes the same 24 after the data pointer.
             const int32_t cube[7] = {52, 24, 4, 4, 1, 1, 0};
             w.WriteArray(cube, 7);
             w.WriteDataBlock(kCaseBytes, 24, false);
             w.WriteCommand(kGfxCmd_UploadTexture3D);
             // The byte count comes third in the direct call's numbers but second here. A volume
             // of 2 by 2 by 2 with 32 bytes has 4 bytes for each element, and uses the whole of
             // kCaseBytes.
             const int32_t volume[8] = {53, 32, 4, 2, 2, 2, 1, 0};
             w.WriteArray(volume, 8);
             w.WriteDataBlock(kCaseBytes, 32, false);
             w.WriteCommand(kGfxCmd_UploadTexture2DArray);
             w.WriteAligned<uint32_t>(54);
             // The stream holds the size of one slice and the direct call the size of all: two
             // slices of 16 bytes make the 32 bytes of the block and of the direct argument.
             w.Write<uint64_t>(16);
             const int32_t array[5] = {2, 2, 2, 1, 4};
             w.WriteArray(array, 5);
             w.Write<uint32_t>(0);
             w.WriteDataBlock(kCaseBytes, 32, false);
             w.WriteCommand(kGfxCmd_UploadTextureCubeArray);
             w.WriteAligned<uint32_t>(55);
             w.Write<uint64_t>(2);
             // The format, 4, is the last of these ints, as in the array upload before it; in the
             // cube and volume uploads it comes straight after the byte count. Each upload command
             // has its own layout, so one cannot be copied from another.
             const int32_t cubes[4] = {1, 2, 1, 4};
             w.WriteArray(cubes, 4);
             w.Write<uint32_t>(0);
             w.Write<uint32_t>(0);
             w.WriteDataBlock(kCaseBytes, 24, false);
             w.WriteCommand(kGfxCmd_SetTextureName);
             w.Write<uint32_t>(51);
             w.WriteString("Mask");
             w.WriteCommand(kGfxCmd_CopyTextureElement);
             // The first six numbers are the arguments of the direct call, source 51 and then
             // target 56 with their positions. The two zeros at the end have no argument there but
             // belong to the command.
             const int32_t element[8] = {51, 0, 0, 56, 1, 0, 0, 0};
             w.WriteArray(element, 8);
             w.WriteCommand(kGfxCmd_CopyTextureRegion);
             // The twelve leading numbers follow the direct call: seven about the source 51, then
             // 56 and four more. As above, two closing zeros fill out the command.
             const int32_t region[14] = {51, 0, 0, 0, 0, 1, 1, 56, 0, 0, 1, 1, 0, 0};
             w.WriteArray(region, 14);
             // The worker answers the tile size through this address during the replay, so the
             // array has to outlive this function. The direct call gives the same answer through
             // two reference arguments.
             static int32_t tile[2] = {0, 0};
             w.WriteCommand(kGfxCmd_CreateSparseTexture);
             w.WriteAligned<uint32_t>(57);
             const int32_t sparse[4] = {64, 64, 4, 1};
             w.WriteArray(sparse, 4);
             w.WritePointer(tile);
             w.WriteCommand(kGfxCmd_UploadSparseTextureTile);
             // The data pointer of the direct call sits between the third 0 and the 32. In the
             // stream the numbers come together and the block follows them, with the same 32 bytes
             // that the fifth number states.
             const int32_t tileArgs[6] = {57, 0, 0, 0, 32, 16};
             w.WriteArray(tileArgs, 6);
             w.WriteDataBlock(kCaseBytes, 32, false);
             w.WriteCommand(kGfxCmd_RegisterNativeTexture);
             w.WriteAligned<uint32_t>(58);
             // A made-up native handle. The case only checks that the pointer's value arrives, so
             // it must not point to anything that is used. The number written after it has no
             // argument in the direct call.
             w.WritePointer(reinterpret_cast<void*>(uintptr_t(0x1000)));
             w.Write<int32_t>(2);
         },
         [](GfxDevice& d) {
             d.UploadTexture2D(TextureID(51), 2, GraphicsFormat(4), kCaseBytes, 16, 2, 2, 1, 0);
             d.UploadTextureSubData2D(TextureID(51), GraphicsFormat(4), kCaseBytes + 4, 4, 0, 1, 1, 1, 1);
             d.UploadTextureCube(TextureID(52), GraphicsFormat(4), kCaseBytes, 24, 4, 1, 1, 0);
             d.UploadTexture3D(TextureID(53), GraphicsFormat(4), kCaseBytes, 32, 2, 2, 2, 1, 0);
             d.UploadTexture2DArray(TextureID(54), GraphicsFormat(4), kCaseBytes, 32, 2, 2, 2, 1, 0);
             d.UploadTextureCubeArray(TextureID(55), GraphicsFormat(4), kCaseBytes, 24, 1, 2, 1, 0);
             d.SetTextureName(TextureID(51), "Mask");
             d.CopyTextureElement(TextureID(51), 0, 0, TextureID(56), 1, 0);
             d.CopyTextureRegion(TextureID(51), 0, 0, 0, 0, 1, 1, TextureID(56), 0, 0, 1, 1);
             int tileWidth = 0, tileHeight = 0;
             d.CreateSparseTexture(TextureID(57), 64, 64, 4, 1, tileWidth, tileHeight);
             d.UploadSparseTextureTile(TextureID(57), 0, 0, 0, kCaseBytes, 32, 16);
             d.RegisterNativeTexture(TextureID(58), reinterpret_cast<void*>(uintptr_t(0x1000)));
         }},
        {"immediate mode",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_ImmediateBegin);
             w.Write<int32_t>(0);
             w.Write<uint32_t>(0x1F);
             w.WriteCommand(kGfxCmd_ImmediateNormal);
             // The comma operator runs its operands from left to right, so the three floats enter
             // the stream in this order. Passing them as arguments of one function would not
             // promise that.
             w.Write<float>(0.0f), w.Write<float>(1.0f), w.Write<float>(0.0f);
             w.WriteCommand(kGfxCmd_ImmediateColor);
             w.Write<float>(1.0f), w.Write<float>(0.5f), w.Write<float>(0.25f), w.Write<float>(1.0f);
             w.WriteCommand(kGfxCmd_ImmediateTexCoordAll);
             w.Write<float>(0.5f), w.Write<float>(0.5f), w.Write<float>(0.0f);
             w.WriteCommand(kGfxCmd_ImmediateTexCoord);
             // This command has the unit number ahead of the coordinates, which the one for all
             // units before it does not have. Otherwise the two payloads look alike.
             w.Write<int32_t>(1);
             w.Write<float>(0.25f), w.Write<float>(0.75f), w.Write<float>(0.0f);
             w.WriteCommand(kGfxCmd_ImmediateVertex);
             w.Write<float>(1.0f), w.Write<float>(2.0f), w.Write<float>(3.0f);
             w.WriteCommand(kGfxCmd_ImmediateEnd);
         },
         [](GfxDevice& d) {
             d.ImmediateBegin(0, 0x1F);
             d.ImmediateNormal(0.0f, 1.0f, 0.0f);
             d.ImmediateColor(1.0f, 0.5f, 0.25f, 1.0f);
             d.ImmediateTexCoordAll(0.5f, 0.5f, 0.0f);
             d.ImmediateTexCoord(1, 0.25f, 0.75f, 0.0f);
             d.ImmediateVertex(1.0f, 2.0f, 3.0f);
             d.ImmediateEnd();
         }},
        {"readbacks answer through the caller's memory",
         [](CaseWriter& w) {
             // The worker writes the pixels and the two results through the addresses sent below,
             // after this function has returned. They are static so that those writes land in
             // memory that still exists.
             static bool imageResult = false, pixelsResult = false;
             static uint8_t pixels[16];
             w.WriteCommand(kGfxCmd_ReadbackImage);
             w.WriteAligned<int32_t>(0);
             w.Write<int32_t>(1);
             w.Write<int32_t>(2);
             w.Write<int32_t>(3);
             // Addresses go in here as 64-bit integers and not through WritePointer: first the
             // place for the pixels, then the one for the result. The read of pixels below has its
             // result address last as well, after the rectangle.
             w.Write<uint64_t>(reinterpret_cast<uintptr_t>(pixels));
             w.Write<uint64_t>(reinterpret_cast<uintptr_t>(&imageResult));
             w.WriteCommand(kGfxCmd_ReadPixels);
             w.WritePointer(pixels);
             const int32_t rect[6] = {0, 0, 2, 2, 0, 0};
             w.WriteArray(rect, 6);
             w.Write<uint64_t>(reinterpret_cast<uintptr_t>(&pixelsResult));
         },
         [](GfxDevice& d) {
             // A local is enough on this side, as the calls have written to it before they return.
             // The loop compares what was recorded, not the pixels read.
             uint8_t pixels[16];
             d.ReadbackImage(0, 1, 2, 3, pixels);
             d.ReadPixels(pixels, 0, 0, 2, 2, 0, 0);
         }},
        {"buffers: updates, ranges, staged writes, names, deletion",
         [](CaseWriter& w) {
             // Made on the replay device right away, since the commands need the address of an
             // existing buffer. The direct side also creates its buffer first, so both call lists
             // begin the same way.
             GfxBuffer* buffer = SmallBuffer(w.device, 1);
             w.WriteCommand(kGfxCmd_SetBufferName);
             w.WritePointer(buffer);
             w.WriteString("Vertices");
             w.WriteCommand(kGfxCmd_UpdateBuffer);
             w.WritePointer(buffer);
             w.WriteBool(true);
             w.Write<uint32_t>(0);
             w.WriteDataBlock(kCaseBytes, 32, false);
             w.WriteCommand(kGfxCmd_UpdateBufferRanges);
             w.WritePointer(buffer);
             w.Write<int32_t>(1);
             w.Write<int32_t>(1);
             // The range is {8, 16}, but the block after it holds all 32 bytes. The direct call
             // likewise gets the start of the whole data along with the range, so the worker must
             // not pack the data down to the range.
             w.Write(GfxBufferRange{8, 16});
             w.WriteDataBlock(kCaseBytes, 32, false);
             // One command stands for three steps of the direct side: begin the write, copy the
             // bytes into the memory it returns, end the write. The bytes travel with the end
             // command, and the worker does the copy. The two sizes, both 16, are those of the
             // begin and the end.
             w.WriteCommand(kGfxCmd_EndBufferWrite);
             w.WritePointer(buffer);
             w.Write<uint64_t>(16);
             w.Write<uint64_t>(16);
             w.WriteDataBlock(kCaseBytes, 16, false);
             w.WriteCommand(kGfxCmd_DeleteBuffer);
             w.WritePointer(buffer);
         },
         [](GfxDevice& d) {
             GfxBuffer* buffer = SmallBuffer(d, 1);
             d.SetBufferName(buffer, "Vertices");
             d.UpdateBuffer(buffer, kCaseBytes, 0);
             const GfxBufferRange range{8, 16};
             d.UpdateBufferRanges(buffer, kCaseBytes, &range, 1);
             void* memory = d.BeginBufferWrite(buffer, 16, 16);
             memcpy(memory, kCaseBytes, 16);
             d.EndBufferWrite(buffer, 16);
             d.DeleteBuffer(buffer);
         }},
        {"plug-in events",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_InvokePluginCallback);
             // The function's address is carried as a 64-bit integer. The 3 follows it, then
             // another 64-bit word and a null pointer, of which the direct call has only the one
             // null argument.
             w.WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(&NoCaseEvent));
             w.Write<int32_t>(3);
             w.WriteAligned<uint64_t>(0);
             w.WritePointer(nullptr);
             w.WriteCommand(kGfxCmd_IssuePluginEvent);
             w.WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(&NoIssuedCaseEvent));
             w.Write<int32_t>(4);
             w.WriteCommand(kGfxCmd_SendPluginDeviceEvent);
             w.WritePointer(nullptr);
         },
         [](GfxDevice& d) {
             d.InvokePluginCallback(&NoCaseEvent, 3, nullptr);
             d.IssuePluginEvent(&NoIssuedCaseEvent, 4);
             d.SendPluginDeviceEvent(nullptr);
         }},
        {"resource lists, stereo buffers, profile events, retained operations, framebuffer and compute settings",
         [](CaseWriter& w) {
             // Static because the list holds their addresses. The direct side has its own pair, so
             // the two lists hold different addresses with the same shape.
             static uint64_t first = 81, second = 82;
             // The count set below is 3 for two commands. Each command drops one reference,
             // leaving 1, so the worker never brings the count to zero and does not try to free an
             // object with static storage.
             static GfxThreadSharedObject retained;
             w.WriteCommand(kGfxCmd_SetResourceList);
             w.Write<int32_t>(2);
             w.Write<int32_t>(3);
             // The empty entry in the middle has to keep its place: the list must arrive as three
             // entries with a null second one, not closed up to two.
             for (const void* item : {static_cast<const void*>(&first), static_cast<const void*>(nullptr), static_cast<const void*>(&second)})
                 w.Write<uint64_t>(reinterpret_cast<uintptr_t>(item));
             w.WriteCommand(kGfxCmd_LinkStereoConstantBuffers);
             w.WriteAligned<uint32_t>(11);
             w.Write<int32_t>(12);
             w.Write<int32_t>(13);
             w.WriteAligned<uint64_t>(1088);
             w.WriteCommand(kGfxCmd_BeginProfileEvent);
             w.Write<int32_t>(5);
             w.Write<int32_t>(-6);
             w.WriteCommand(kGfxCmd_EndProfileEvent);
             // The number does not fit in 32 bits. Cut to its lower half it would be 7, so a
             // narrowing anywhere on the way shows up.
             w.WriteAligned<uint64_t>(0x100000007ull);
             w.Write<uint64_t>(reinterpret_cast<uintptr_t>(&first));
             w.Write<int32_t>(8);
             // The client's reference for each command, which the worker drops.
             retained.refCount = 3;
             w.WriteCommand(kGfxCmd_ExecuteRetainedOpA);
             w.WritePointer(&retained);
             w.Write<int32_t>(9);
             w.WriteCommand(kGfxCmd_ExecuteRetainedOpB);
             w.WritePointer(&retained);
             w.Write<int32_t>(10);
             w.WriteCommand(kGfxCmd_BindDefaultFramebuffer);
             w.Write<int32_t>(1);
             w.WriteCommand(kGfxCmd_SetComputeOption);
             w.Write<int32_t>(4);
         },
         [](GfxDevice& d) {
             static uint64_t first = 81, second = 82;
             GfxThreadSharedObject retained;
             void* items[3] = {&first, nullptr, &second};
             d.SetResourceList(2, 3, items);
             d.DeclareStereoConstantBuffers(11, 12, 13, 1088);
             d.BeginProfileEvent(5, -6);
             d.EndProfileEvent(0x100000007ull, &first, 8);
             d.ExecuteRetainedOpA(&retained, 9);
             d.ExecuteRetainedOpB(&retained, 10);
             d.BindDefaultFramebuffer(1);
             d.SetComputeOption(4);
         }},
        {"a batch draw with the arrays its record names",
         [](CaseWriter& w) {
             static CaseBatch sample;
             w.WriteCommand(kGfxCmd_DrawBuffersBatch);
             // The record is copied with its pointers, which lead to the static sample. The arrays
             // themselves follow in a fixed order, each behind its count: 2 items, 3 ranges, 3
             // textures, 2 geometry records and 16 constant bytes.
             w.WriteAligned(sample.batch);
             w.Write<uint32_t>(2);
             for (const DrawBuffersBatchItem& item : sample.items)
                 w.WriteAligned(item);
             w.Write<uint32_t>(3);
             w.WriteArray(sample.ranges, 3);
             w.Write<uint32_t>(3);
             w.WriteArray(sample.textures, 3);
             w.Write<uint32_t>(2);
             for (const DrawBuffersBatchGeometry& geometry : sample.geometry)
                 w.WriteAligned(geometry);
             // The byte count is the number of items times the constants of one: 2 × 8 = 16. It
             // has to follow a change to either number in CaseBatch.
             w.Write<uint32_t>(16);
             w.WriteDataBlock(kCaseBytes, 16, false);
         },
         [](GfxDevice& d) {
             const CaseBatch sample;
             d.DrawBatchedItems(&sample.batch);
         }},
        {"dynamic batch, indirect draw, scale record, back-buffer discard, VR event, compute program",
         [](CaseWriter& w) {
             // These arrays go into the stream only as addresses, so they must live until the
             // replay; static storage does that. The same holds for the scale record and the
             // program below.
             static const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
             static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
             static const DynamicScaleRecord scale = {0.5f, 0.25f, 1};
             static ClientComputeProgram program;
             // Takes part in the indirect draw as the source of its arguments. It is deleted
             // further down, after the draw that names it, at the same point as on the direct
             // side.
             GfxBuffer* args = SmallBuffer(w.device, 0x100);
             w.WriteCommand(kGfxCmd_BeginDynamicBatch);
             w.WriteAligned<uint32_t>(1);
             w.Write<uint32_t>(1);
             w.Write<uint32_t>(12);
             w.WriteAligned<uint64_t>(0);
             // The limits 4 and 6 are exactly the four vertices and six indices that the added
             // geometry brings, so the batch is filled without room to spare.
             w.Write<int64_t>(4);
             w.Write<int64_t>(6);
             w.Write<int32_t>(kDynamicVBOTriangles);
             w.Write<uint32_t>(0);
             w.WriteCommand(kGfxCmd_AddDynamicBatchGeometry);
             Matrix4x4f world;
             world.SetIdentity();
             // One element is changed from the identity, so a worker that dropped the matrix and
             // used an identity in its place would be noticed.
             world[12] = 3.0f;
             w.WriteAligned(world);
             w.Write<uint64_t>(reinterpret_cast<uintptr_t>(quad));
             w.Write<uint32_t>(0);
             w.Write<uint32_t>(4);
             w.Write<uint64_t>(reinterpret_cast<uintptr_t>(indices));
             w.Write<uint32_t>(6);
             // The last value packed is the 12 bytes of one vertex, three floats of 4 bytes. The
             // direct side packs the same four values, so both hand over the same word.
             w.WriteAligned<uint64_t>(PackBatchSourceLayout(0, 0, 0, 12));
             w.Write<uint32_t>(0);
             w.Write<uint32_t>(0xFFFFFFFFu);
             w.WriteCommand(kGfxCmd_EndDynamicBatch);
             w.Write<int32_t>(0);
             w.WriteCommand(kGfxCmd_DrawBuffersIndirect);
             w.WritePointer(nullptr);
             // The number of streams, 2, comes early, though the streams themselves close the
             // command. In between are the argument buffer, 1, 16, 0x3 and a pointer, in a
             // different order from the direct call.
             w.Write<int32_t>(2);
             w.WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(args));
             w.Write<int32_t>(1);
             w.Write<uint32_t>(16);
             w.Write<uint32_t>(0x3);
             w.WritePointer(nullptr);
             w.WriteAligned(VertexStreamSource{nullptr, 12});
             w.WriteAligned(VertexStreamSource{nullptr, 8});
             w.WriteCommand(kGfxCmd_DeleteBuffer);
             w.WritePointer(args);
             w.WriteCommand(kGfxCmd_SetDynamicScaleRecord);
             w.WritePointer(&scale);
             // This command comes out as the device's InvalidateBackBuffer. The 0 after it has no
             // argument there.
             w.WriteCommand(kGfxCmd_DiscardBackBuffer);
             w.Write<int32_t>(0);
             w.WriteCommand(kGfxCmd_ForwardToVRDevice);
             w.Write<int32_t>(7);
             w.WritePointer(&scale);
             // The handle's real program is what the device is given.
             program.real = reinterpret_cast<ComputeProgram*>(uintptr_t(0x3000));
             w.WriteCommand(kGfxCmd_SetComputeProgram);
             w.WritePointer(&program);
             // A null handle must reach the device as a null program. The worker cannot look up
             // the real program in this case, so both the set and the unset handle are tried.
             w.WriteCommand(kGfxCmd_SetComputeProgram);
             w.WritePointer(nullptr);
         },
         [](GfxDevice& d) {
             static const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
             static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
             static const DynamicScaleRecord scale = {0.5f, 0.25f, 1};
             GfxBuffer* args = SmallBuffer(d, 0x100);
             d.BeginDynamicBatch(1, 1, 12, nullptr, 4, 6, kDynamicVBOTriangles);
             Matrix4x4f world;
             world.SetIdentity();
             world[12] = 3.0f;
             d.AddDynamicBatchGeometry(world, reinterpret_cast<const uint8_t*>(quad), 0, 4, indices, 6, PackBatchSourceLayout(0, 0, 0, 12), 0, 0xFFFFFFFFu);
             d.EndDynamicBatch(0);
             const VertexStreamSource streams[2] = {{nullptr, 12}, {nullptr, 8}};
             d.DrawBuffersIndirect(nullptr, streams, 2, 1, args, 16, nullptr, 0x3);
             d.DeleteBuffer(args);
             d.SetDynamicScaleRecord(&scale);
             d.InvalidateBackBuffer();
             d.ForwardToVRDevice(7, const_cast<DynamicScaleRecord*>(&scale));
             d.SetComputeProgram(reinterpret_cast<ComputeProgram*>(uintptr_t(0x3000)));
             d.SetComputeProgram(nullptr);
         }},
        {"GPU skinning: pose buffers, poses, skinning, compute poses",
         [](CaseWriter& w) {
             // This has to come before the creation on the next line, which depends on the device
             // being told to make such buffers. Both act at once on the replay device, as on the
             // direct one.
             w.device.SetMakesSkinPoseBuffers(true);
             GPUSkinPoseBuffer* pose = w.device.CreateGPUSkinPoseBuffer();
             // The client makes the buffer and the command only sets it up, which the direct side
             // does with OnGPUSkinPoseBufferCreated. The creation itself is therefore not part of
             // the stream.
             w.WriteCommand(kGfxCmd_InitGPUSkinPoseBuffer);
             w.WritePointer(pose);
             w.WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
             w.WritePointer(pose);
             // A fresh output is made for each command that needs one, and nothing here frees it
             // or uses it again: it is given away with the call. Naming one output in two commands
             // would break that.
             w.WritePointer(CreateMatrixArrayJobOutput(3, kMemTempJobAllocId));
             w.WriteCommand(kGfxCmd_SkinOnGPU);
             w.WriteAligned<int32_t>(2);
             w.WritePointer(pose);
             w.Write<uint64_t>(0);
             w.Write<int32_t>(24);
             w.Write<int32_t>(2);
             w.Write<uint64_t>(0);
             w.Write<uint32_t>(3);
             // The final argument of the direct call, true, is sent as a 32-bit 1. The two streams
             // follow it, their number having been given at the start of the command.
             w.Write<uint32_t>(1);
             w.WriteAligned(VertexStreamSource{nullptr, 32});
             w.WriteAligned(VertexStreamSource{nullptr, 16});
             w.WriteCommand(kGfxCmd_UpdateSkinBonePosesCompute);
             w.WritePointer(nullptr);
             w.WritePointer(CreateMatrixArrayJobOutput(2, kMemTempJobAllocId));
             w.WriteCommand(kGfxCmd_DeleteGPUSkinPoseBuffer);
             w.WritePointer(pose);
         },
         [](GfxDevice& d) {
             static_cast<RecordingGfxDevice&>(d).SetMakesSkinPoseBuffers(true);
             GPUSkinPoseBuffer* pose = d.CreateGPUSkinPoseBuffer();
             d.OnGPUSkinPoseBufferCreated(pose);
             d.UpdateSkinPoseBuffer(pose, CreateMatrixArrayJobOutput(3, kMemTempJobAllocId));
             const VertexStreamSource streams[2] = {{nullptr, 32}, {nullptr, 16}};
             d.SkinOnGPU(streams, 2, pose, nullptr, 24, 2, nullptr, 3, true);
             d.UpdateSkinBonePosesCompute(nullptr, CreateMatrixArrayJobOutput(2, kMemTempJobAllocId));
             d.DeleteGPUSkinPoseBuffer(pose);
         }},
        {"plug-in texture events: the record's proxy becomes its surface; an update's record is the worker's copy",
         [](CaseWriter& w) {
             ClientRenderSurface* color = WriteMadeProxy(w, true, 8, 4);
             GfxPluginTextureEvent event;
             event.value = 5;
             // The proxy goes into the record, and the record is copied into the stream. The
             // worker must swap it for the real surface before the call, because the direct side
             // puts a real surface there.
             event.surface = color;
             event.words[0] = 6;
             event.words[1] = 7;
             w.WriteCommand(kGfxCmd_InvokePluginTextureEvent);
             w.WritePointer(reinterpret_cast<void*>(uintptr_t(0x4000)));
             w.WriteAligned(event);
             w.WriteCommand(kGfxCmd_UpdateTextureByPluginCallback);
             // The texture id is widened to 64 bits in this command, while most others here send
             // ids as 32-bit words.
             w.WriteAligned<uint64_t>(91);
             GfxPluginTextureEvent copied;
             // The record is a local of this function and is gone by the time of the replay. The
             // device can only be given the worker's copy, and this value shows that the copy has
             // the content.
             copied.value = 0x1234;
             w.WriteAligned(copied);
             w.WritePointer(reinterpret_cast<void*>(&NoCaseEvent));
             w.Write<int32_t>(8);
             w.WriteBool(true);
             WriteFreedProxy(w, color);
         },
         [](GfxDevice& d) {
             RenderSurfaceBase* color = MadeSurface(d, true, 8, 4);
             GfxPluginTextureEvent event;
             event.value = 5;
             event.surface = color;
             event.words[0] = 6;
             event.words[1] = 7;
             d.InvokePluginTextureEvent(reinterpret_cast<void*>(uintptr_t(0x4000)), event);
             GfxPluginTextureEvent copied;
             copied.value = 0x1234;
             d.UpdateTextureByPluginCallback(TextureID(91), reinterpret_cast<void*>(&NoCaseEvent), 8, &copied);
             FreeSurface(d, color);
         }},
        {"compute resources: two textures, one buffer, three images",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_UpdateComputeResources);
             w.Write<uint32_t>(2);
             // The fields are grouped, not the records: both first fields, then both second fields
             // and so on. 11, 12, 0, 1, 21, 22, 2, 3 is therefore {11, 0, 21, 2} and {12, 1, 22,
             // 3}, as the direct side spells out.
             for (uint32_t v : {11u, 12u, 0u, 1u, 21u, 22u, 2u, 3u})
                 w.Write<uint32_t>(v);
             w.Write<uint32_t>(1);
             w.Write<uint32_t>(31);
             w.Write<uint32_t>(4);
             w.Write<int64_t>(MakeComputeCounterWord(5, 16));
             w.Write<uint32_t>(3);
             // The same grouping for three images: 41, 42, 43, then 6, 7, 8, and after them the
             // 64-bit values -1, 9, 10. The first image is {41, 6, -1}; the negative value checks
             // that the sign is kept.
             for (uint32_t v : {41u, 42u, 43u, 6u, 7u, 8u})
                 w.Write<uint32_t>(v);
             for (int32_t v : {-1, 9, 10})
                 w.Write<int64_t>(v);
         },
         [](GfxDevice& d) {
             ComputeResourceBindings bindings;
             bindings.textures = {{11, 0, 21, 2}, {12, 1, 22, 3}};
             bindings.buffers = {{31, 4, MakeComputeCounterWord(5, 16)}};
             bindings.images = {{41, 6, -1}, {42, 7, 9}, {43, 8, 10}};
             d.UpdateComputeResources(bindings);
         }},
        {"compute data, counters, random-write targets, dispatches",
         [](CaseWriter& w) {
             GfxBuffer* buffer = SmallBuffer(w.device, 0x10);
             GfxBuffer* other = SmallBuffer(w.device, 0x10);
             // The readback writes here during the replay, so the memory has to outlast this
             // function. It has 16 bytes, the amount the command asks for.
             static uint8_t back[16];
             w.WriteCommand(kGfxCmd_SetComputeBufferData);
             w.WritePointer(buffer);
             // Size and offset-like second number stay in the order of the direct call, 16 and
             // then 8, and the readback below uses the same pair. As they differ, an exchange
             // would show.
             w.WriteAligned<uint64_t>(16);
             w.WriteAligned<uint64_t>(8);
             w.WriteDataBlock(kCaseBytes, 16, false);
             w.WriteCommand(kGfxCmd_SetComputeBufferCounter);
             w.WritePointer(buffer);
             w.Write<uint32_t>(9);
             w.WriteCommand(kGfxCmd_CopyComputeBufferCount);
             w.WritePointer(buffer);
             w.WritePointer(other);
             w.Write<uint32_t>(4);
             w.WriteCommand(kGfxCmd_GetComputeBufferData);
             w.WritePointer(buffer);
             w.WriteAligned<uint64_t>(16);
             w.WriteAligned<uint64_t>(8);
             w.WritePointer(back);
             w.WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
             w.Write<int32_t>(1);
             w.Write<uint32_t>(61);
             w.WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
             w.Write<int32_t>(2);
             w.WritePointer(other);
             w.WriteCommand(kGfxCmd_ClearRandomWriteTargets);
             w.WriteCommand(kGfxCmd_DispatchComputeProgram);
             w.WritePointer(nullptr);
             const int32_t groups[3] = {1, 2, 3};
             w.WriteArray(groups, 3);
             w.WriteCommand(kGfxCmd_DispatchComputeProgramIndirect);
             w.WritePointer(nullptr);
             w.WritePointer(other);
             w.Write<uint32_t>(12);
             w.WriteCommand(kGfxCmd_DestroyComputeProgram);
             w.WritePointer(nullptr);
             // The buffers are deleted once no later command names them, and in the same order as
             // on the direct side.
             for (GfxBuffer* b : {buffer, other})
             {
                 w.WriteCommand(kGfxCmd_DeleteBuffer);
                 w.WritePointer(b);
             }
         },
         [](GfxDevice& d) {
             GfxBuffer* buffer = SmallBuffer(d, 0x10);
             GfxBuffer* other = SmallBuffer(d, 0x10);
             uint8_t back[16];
             d.SetComputeBufferData(buffer, kCaseBytes, 16, 8);
             d.SetComputeBufferCounter(buffer, 9);
             d.CopyComputeBufferCount(buffer, other, 4);
             d.GetComputeBufferData(buffer, back, 16, 8);
             d.SetRandomWriteTargetTexture(1, TextureID(61));
             d.SetRandomWriteTargetBuffer(2, other);
             d.ClearRandomWriteTargets();
             d.DispatchComputeProgram(nullptr, 1, 2, 3);
             d.DispatchComputeProgramIndirect(nullptr, other, 12);
             // The direct call takes its argument by reference, so a named pointer is needed;
             // nullptr could not be passed there.
             ComputeProgram* none = nullptr;
             d.DestroyComputeProgram(none);
             d.DeleteBuffer(buffer);
             d.DeleteBuffer(other);
         }},
        {"procedural draws",
         [](CaseWriter& w) {
             GfxBuffer* indices = SmallBuffer(w.device, 2);
             GfxBuffer* args = SmallBuffer(w.device, 0x100);
             w.WriteCommand(kGfxCmd_DrawProcedural);
             const int32_t counts[3] = {4, 6, 2};
             w.WriteArray(counts, 3);
             w.WriteCommand(kGfxCmd_DrawProceduralIndirect);
             w.Write<int32_t>(4);
             w.WritePointer(args);
             w.Write<uint32_t>(16);
             w.WriteCommand(kGfxCmd_DrawProceduralIndexed);
             // The 4 comes before the buffer here, though the direct call has the buffer first.
             // The indirect variant below keeps the same order in the stream.
             w.Write<int32_t>(4);
             w.WritePointer(indices);
             // The direct call ends with 12 and 3. The third number, 0, fills out the command and
             // has no argument there.
             const int32_t indexed[3] = {12, 3, 0};
             w.WriteArray(indexed, 3);
             w.WriteCommand(kGfxCmd_DrawProceduralIndexedIndirect);
             w.Write<int32_t>(4);
             w.WritePointer(indices);
             w.WritePointer(args);
             // Differs from the 16 of the other indirect draw, so that a value left over from one
             // cannot pass for the other's.
             w.Write<uint32_t>(32);
             for (GfxBuffer* b : {indices, args})
             {
                 w.WriteCommand(kGfxCmd_DeleteBuffer);
                 w.WritePointer(b);
             }
         },
         [](GfxDevice& d) {
             GfxBuffer* indices = SmallBuffer(d, 2);
             GfxBuffer* args = SmallBuffer(d, 0x100);
             d.DrawProcedural(4, 6, 2);
             d.DrawProceduralIndirect(4, args, 16);
             d.DrawProceduralIndexed(indices, 4, 12, 3);
             d.DrawProceduralIndexedIndirect(indices, 4, args, 32);
             d.DeleteBuffer(indices);
             d.DeleteBuffer(args);
         }},
        {"programs: names, pass binds, destruction; a new dynamic-buffer frame",
         [](CaseWriter& w) {
             w.WriteCommand(kGfxCmd_SetGpuProgramName);
             w.WritePointer(nullptr);
             w.WriteString("Blit");
             w.WriteCommand(kGfxCmd_BindPassForDraw);
             // The pass travels as its separate fields: three pointers, all null, and the index 2.
             // The direct side reaches the same by clearing a GfxBoundPass and setting only its
             // index.
             w.WritePointer(nullptr);
             w.WritePointer(nullptr);
             w.WritePointer(nullptr);
             w.Write<int32_t>(2);
             w.WriteCommand(kGfxCmd_DestroyGpuProgram);
             w.WritePointer(nullptr);
             w.WriteCommand(kGfxCmd_NewDynamicVBOFrame);
             w.Write<uint32_t>(7);
         },
         [](GfxDevice& d) {
             d.SetGpuProgramName(nullptr, "Blit");
             GfxBoundPass pass = {};
             pass.passIndex = 2;
             d.BindPassForDraw(pass);
             d.DestroyGpuProgram(nullptr);
             d.NewDynamicVBOFrame(7);
         }},
    };
    // Outside the loop on purpose: the check of the command table afterwards needs the ids of all
    // the cases together.
    std::set<uint32_t> written;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingGfxDevice direct;
        // The direct calls run first and give the expected result. They share nothing with the
        // worker's device except what a case keeps in statics or constants.
        c.call(direct);
        WorkerFixture replayed;
        // A second writer on the fixture's stream. The case writes through this one so that its
        // ids are noted, and Replay then adds the end marker through the fixture's own.
        CaseWriter writer(replayed.m_Stream, *replayed.m_Device, written);
        c.write(writer);
        replayed.Replay();
        // The strictest of the checks: the same calls with the same recorded arguments in the same
        // order. The comparisons after it look at state that the text of the calls need not show.
        EXPECT_EQ(replayed.m_Device->CallsText(), direct.CallsText());
        GfxDeviceState expected, actual;
        direct.SaveDeviceState(expected);
        replayed.m_Device->SaveDeviceState(actual);
        // Whole blocks are compared byte by byte, so the case need not say which of the matrices
        // it changed. A case that sets none compares the initial values.
        EXPECT_EQ(memcmp(&actual.builtins.matrices, &expected.builtins.matrices, sizeof(actual.builtins.matrices)), 0);
        EXPECT_EQ(memcmp(&actual.world, &expected.world, sizeof(actual.world)), 0);
        EXPECT_EQ(actual.invertProjection, expected.invertProjection);
        EXPECT_EQ(actual.forceCullMode, expected.forceCullMode);
        EXPECT_EQ(actual.userBackfaceFlip, expected.userBackfaceFlip);
        EXPECT_EQ(replayed.m_Device->GetMaxBufferedFrames(), direct.GetMaxBufferedFrames());
        EXPECT_EQ(replayed.m_Device->GetSRGBWrite(), direct.GetSRGBWrite());
        EXPECT_EQ(replayed.m_Device->GetViewport().width, direct.GetViewport().width);
        EXPECT_EQ(replayed.m_Device->GetStereoEyeMask(), direct.GetStereoEyeMask());
        {
            // Both matrices are copied into named variables because memcmp needs addresses to read
            // from.
            const Matrix4x4f replayedMatrix = replayed.m_Device->GetStereoMatrix(1, kStereoMatrixKind4), directMatrix = direct.GetStereoMatrix(1, kStereoMatrixKind4);
            EXPECT_EQ(memcmp(&replayedMatrix, &directMatrix, sizeof(Matrix4x4f)), 0);
        }
        EXPECT_EQ(replayed.m_Device->GetFrameStats().batches, direct.GetFrameStats().batches);
        EXPECT_EQ(actual.globalSlopeDepthBias, expected.globalSlopeDepthBias);
        EXPECT_EQ(replayed.m_Device->GetLastShaderStream(kShaderFragment), direct.GetLastShaderStream(kShaderFragment));
        EXPECT_EQ(replayed.m_Device->GetShaderPropertyCalls(), direct.GetShaderPropertyCalls());
        // An ASSERT and not an EXPECT, since the loop below uses one index for both lists. With
        // unequal lengths it would read past the shorter one. The same goes for the stream and
        // range counts inside.
        ASSERT_EQ(replayed.m_Device->GetBufferDraws().size(), direct.GetBufferDraws().size());
        for (size_t i = 0; i < direct.GetBufferDraws().size(); ++i)
        {
            const RecordingGfxDevice::BufferDraw& a = replayed.m_Device->GetBufferDraws()[i];
            const RecordingGfxDevice::BufferDraw& b = direct.GetBufferDraws()[i];
            ASSERT_EQ(a.streams.size(), b.streams.size());
            ASSERT_EQ(a.ranges.size(), b.ranges.size());
            EXPECT_EQ(a.channels, b.channels);
            for (size_t r = 0; r < a.ranges.size(); ++r)
                EXPECT_EQ(memcmp(&a.ranges[r], &b.ranges[r], sizeof(DrawBuffersRange)), 0);
            // Only the strides of the streams are compared. Their buffers belong to two separate
            // devices, so addresses are no measure of equality.
            for (size_t k = 0; k < a.streams.size(); ++k)
                EXPECT_EQ(a.streams[k].stride, b.streams[k].stride);
        }
    }

    // The cases above and the tests named here cover every command of the one command table
    // (those only the reader understands aside): a command added to the table needs a case.
    const std::map<uint32_t, const char*> coveredElsewhere = {
        {kGfxCmd_PresentFrameOnDisplay, "PresentsOnTheDisplayAskedAndSignalsOnlyWhenAsked"},
        {kGfxCmd_InsertCPUFence, "CpuFencesCountUpSignalAndSkipZeroWhenTheyWrap"},
        {kGfxCmd_FinishRendering, "FinishAndShutDownSignalCompletionAndShutDownStopsReading"},
        {kGfxCmd_WorkerShutdown, "FinishAndShutDownSignalCompletionAndShutDownStopsReading"},
        {kGfxCmd_SynchronizeFrameStats, "SynchronisingCopiesTheRealDevicesStatisticsIntoTheSnapshot"},
        {kGfxCmd_ReleaseThreadOwnership, "ItsThreadReplaysTheRingAndHandsTheDeviceOverOnTheOwnershipCommands"},
        {kGfxCmd_AcquireThreadOwnership, "ItsThreadReplaysTheRingAndHandsTheDeviceOverOnTheOwnershipCommands"},
        {kGfxCmd_EndDisplayList, "every replay here"},
        // Payloads of records the client's objects own or of jobs: their client suites.
        {kGfxCmd_SetShaderPropertiesShared, "ClientStateObjects.ProgramsBindsSheetsAndKeptSettersLeaveTheDirectCallsInEveryMode"},
        {kGfxCmd_CreateGpuProgramWakeUp, "ClientStateObjects.ProgramsBindsSheetsAndKeptSettersLeaveTheDirectCallsInEveryMode"},
        {kGfxCmd_UpdateAndFreeTempConstantBuffers, "ClientResources.TemporaryConstantBufferBlocksReachTheirBuffersAndAreFreedInBothModes"},
        {kGfxCmd_ScheduleGeometryJobs, "ClientResources.GeometryJobsFillTheRealBuffersAndTravelAsCommands"},
        {kGfxCmd_ScheduleGeometryJobsTempMemory, "ClientResources.TempMemoryAndChunkJobsAreScheduledByTheWorkerAndReportedToTheCaller"},
        {kGfxCmd_ScheduleDynamicVBOGeometryJobs, "ClientResources.TempMemoryAndChunkJobsAreScheduledByTheWorkerAndReportedToTheCaller"},
        {kGfxCmd_ReleaseSharedMeshData, "GfxDeviceClient.SharedReleasesRunAfterTheCommandsBeforeThemSoByAddressUploadsReadLiveBytes"},
        {kGfxCmd_ReleaseSharedTextureData, "GfxDeviceClient.SharedReleasesRunAfterTheCommandsBeforeThemSoByAddressUploadsReadLiveBytes"},
        {kGfxCmd_ReleaseSharedObject, "GfxDeviceClient.SharedReleasesRunAfterTheCommandsBeforeThemSoByAddressUploadsReadLiveBytes"},
        {kGfxCmd_DynamicVBOChunkDraw, "ThreadedDynamicVBO.ChunksArriveWithTheirBytesAndRangesAsDirectChunksDoInBothModes"},
        {kGfxCmd_DynamicVBOSubRangeDraw, "ThreadedDynamicVBO.ChunksArriveWithTheirBytesAndRangesAsDirectChunksDoInBothModes"},
        {kGfxCmd_CreateAsyncReadbackData, "ClientResources.AsyncReadbacksAnswerThroughTheClientsRecordsInEveryMode"},
        {kGfxCmd_DeleteAsyncReadbackData, "ClientResources.AsyncReadbacksAnswerThroughTheClientsRecordsInEveryMode"},
        {kGfxCmd_RequestAsyncReadback, "ClientResources.AsyncReadbacksAnswerThroughTheClientsRecordsInEveryMode"},
        {kGfxCmd_UpdateAsyncReadback, "ClientResources.AsyncReadbacksAnswerThroughTheClientsRecordsInEveryMode"},
        {kGfxCmd_CallDisplayList, "ThreadedDisplayList.ACallSendsItsValuesAndTheRealDeviceBindsThoseOfItsSheet"},
        {kGfxCmd_CreateComputeProgram, "ClientResources.ComputeHandlesStandForTheRealObjectsInBothModes"},
        {kGfxCmd_ResolveComputeProgramResources, "ClientResources.ComputeHandlesStandForTheRealObjectsInBothModes"},
        {kGfxCmd_CreateComputeConstantBuffers, "ClientResources.ComputeHandlesStandForTheRealObjectsInBothModes"},
        {kGfxCmd_DestroyComputeConstantBuffers, "ClientResources.ComputeHandlesStandForTheRealObjectsInBothModes"},
        {kGfxCmd_UpdateComputeConstantBuffers, "ClientResources.ComputeHandlesStandForTheRealObjectsInBothModes"},
    };
    // Commands no writer sends, which the worker reports as not handled: the client answers
    // SetShadersFromSheets with false while it records (the sheets may change before the worker
    // binds), and the caller then sends the bind with its streams as SetShadersMainThread.
    const std::set<uint32_t> notReplayed = {
        kGfxCmd_SetShadersFromSheets,
    };
    // Filled in by the call below with the length of the table, and valid only after it.
    uint32_t count = 0;
    const GfxCommandInfo* table = GetGfxCommandTable(&count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t id = table[i].id;
        // Entries with this flag are the ones only the reader understands; no writer sends them,
        // so no case can be asked for.
        if ((table[i].flags & kGfxCmdReadOnly) != 0)
            continue;
        // For the commands covered elsewhere just the ids are looked up; the test names beside
        // them are for people, and nothing checks that those tests exist.
        const bool covered = written.count(id) != 0 || coveredElsewhere.count(id) != 0;
        // Exactly one of the two must hold. A new command without a case gives false and false and
        // fails with "no round-trip case". A command listed as not replayed that has gained a case
        // gives true and true and fails the other way, as a reminder to take it off the list.
        EXPECT_NE(covered, notReplayed.count(id) != 0) << id << " " << table[i].operation
                                                       << (covered ? ": replayed, no longer one the worker leaves out" : ": no round-trip case");
    }
    for (uint32_t id : notReplayed)
    {
        // A new worker for each id, so the log and the stream hold nothing from another.
        WorkerFixture fixture;
        // The id is written as a plain word and not as a command with payload. The worker does not
        // handle it, so it would not know how many words to skip.
        fixture.m_Writer.Write<uint32_t>(id);
        // Has to exist before the replay, which is when the worker writes its message.
        LogCapture log;
        fixture.Replay();
        // The space at the end of the text looked for keeps an id from matching a longer one that
        // starts with the same digits: "12 " is not found in "123 ".
        EXPECT_NE(log.Text().find("Gfx command not handled: " + std::to_string(id) + " "), std::string::npos) << id;
    }
}

TEST(GfxDeviceWorker, PresentsOnTheDisplayAskedAndSignalsOnlyWhenAsked)
{
    GraphicsCapsScope caps;
    WorkerFixture fixture;
    GfxCommandWriter& w = fixture.m_Writer;
    // Signal, display, the client's count, then the shell's tag (frame and bits: 1 suppressed, 2
    // given) and the player loop's timing of the frame.
    w.WriteCommand(kGfxCmd_PresentFrameOnDisplay);
    // The first present asks for a signal with 1 and the second declines with 0. The other fields
    // are only there to fill the layout, but all of them must be written for the second command to
    // be found.
    w.Write<uint8_t>(1);
    w.Write<int32_t>(-1);
    w.Write<int32_t>(1);
    w.WriteAligned<int64_t>(195);
    w.Write<uint8_t>(2);
    w.WriteAligned(FrameTimingRecord{});
    w.WriteCommand(kGfxCmd_PresentFrameOnDisplay);
    w.Write<uint8_t>(0);
    w.Write<int32_t>(0);
    w.Write<int32_t>(2);
    w.WriteAligned<int64_t>(-1);
    w.Write<uint8_t>(0);
    w.WriteAligned(FrameTimingRecord{});
    fixture.Replay();
    // Both frames are presented: the signal byte decides about the semaphore, not about the
    // present.
    EXPECT_EQ(fixture.m_Device->CountCalls("PresentFrame"), 2);
    // The first try takes the one signal and the second finds none. Together they show exactly one
    // signal for two presents, and because neither try blocks, a missing signal fails the test
    // instead of hanging it.
    EXPECT_TRUE(fixture.m_Worker.GetPresentSemaphore().TryWaitForSignal());
    EXPECT_FALSE(fixture.m_Worker.GetPresentSemaphore().TryWaitForSignal());
}

TEST(GfxDeviceWorker, CpuFencesCountUpSignalAndSkipZeroWhenTheyWrap)
{
    GraphicsCapsScope caps;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxCommandWriter writer(stream);
    // The start value makes the two fences land on either side of the wrap: 0xFFFFFFFE + 1 is
    // 0xFFFFFFFF, and one more would be 0, which is passed over for 1.
    FenceStartWorker worker(&stream, 0xFFFFFFFEu);
    worker.SetRealDevice(ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)());
    // 0xFFFFFFFF, then 1: 0 is never a fence.
    for (int i = 0; i < 2; ++i)
        writer.WriteCommand(kGfxCmd_InsertCPUFence);
    writer.WriteCommand(kGfxCmd_EndDisplayList);
    writer.Publish();
    // Run directly, as this worker is not part of a fixture. The end marker written above is what
    // brings the call back.
    worker.RunCommands(stream);
    EXPECT_EQ(worker.GetCompletedCpuFence(), 1u);
    int signals = 0;
    // Empties the semaphore and counts as it goes. The count must be 2: the fence that wraps
    // signals once, without an extra signal for the skipped 0.
    while (worker.GetFenceSemaphore().TryWaitForSignal())
        ++signals;
    EXPECT_EQ(signals, 2);

    // The new worker has read nothing, so its completed fence is 0. That value can mean "none yet"
    // only because 0 is never given to a fence. It shares the stream but does not run it.
    GfxDeviceWorker fresh(&stream);
    EXPECT_EQ(fresh.GetCompletedCpuFence(), 0u);
}

TEST(GfxDeviceWorker, FinishAndShutDownSignalCompletionAndShutDownStopsReading)
{
    GraphicsCapsScope caps;
    WorkerFixture fixture;
    GfxCommandWriter& w = fixture.m_Writer;
    w.WriteCommand(kGfxCmd_FinishRendering);
    w.WriteCommand(kGfxCmd_WorkerShutdown);
    // Never reached: the shut-down stops the reading.
    w.WriteCommand(kGfxCmd_BeginFrame);
    // Written although the shut-down ends the reading earlier. If it did not, this marker would
    // still bring RunCommands back, and the test would fail on the BeginFrame count instead of
    // reading on.
    w.WriteCommand(kGfxCmd_EndDisplayList);
    w.Publish();
    fixture.m_Worker.RunCommands(fixture.m_Stream);
    EXPECT_EQ(fixture.m_Device->CountCalls("FinishRendering"), 1);
    EXPECT_EQ(fixture.m_Device->CountCalls("BeginFrame"), 0);
    // One signal comes from FinishRendering and one from WorkerShutdown; the third try must fail.
    // A client waiting on either command relies on getting one signal for it.
    EXPECT_TRUE(fixture.m_Worker.GetCompletionSemaphore().TryWaitForSignal());
    EXPECT_TRUE(fixture.m_Worker.GetCompletionSemaphore().TryWaitForSignal());
    EXPECT_FALSE(fixture.m_Worker.GetCompletionSemaphore().TryWaitForSignal());
    // The last command stays the shut-down, which shows a second time that the BeginFrame behind
    // it was not read.
    EXPECT_EQ(fixture.m_Worker.GetLastCommand(), uint32_t(kGfxCmd_WorkerShutdown));
}

TEST(GfxDeviceWorker, UnknownIdsAreLoggedAndTheNextWordIsReadAsTheNextId)
{
    GraphicsCapsScope caps;
    WorkerFixture fixture;
    GfxCommandWriter& w = fixture.m_Writer;
    w.WriteCommand(kGfxCmd_BeginFrame);
    // Two words that are not commands. The worker cannot know how long an unknown command is, so
    // it moves on by one word and takes the next, 42, for an id as well.
    w.Write<uint32_t>(10049);
    w.Write<uint32_t>(42);
    w.WriteCommand(kGfxCmd_EndFrame);
    // Begins to collect after the writing and before the replay, so the text holds only what the
    // worker logs.
    LogCapture log;
    fixture.Replay();
    // Both lines name 10093 as the last command, the BeginFrame that was handled before them. Had
    // an unknown id replaced it, the second line would say 10049.
    EXPECT_EQ(log.Text(), "Gfx command not handled: 10049 (Last command: 10093)\n"
                          "Gfx command not handled: 42 (Last command: 10093)\n");
    // EndFrame is still carried out: each unknown id used up one word, so the reader was back in
    // step when it came to the next real command.
    EXPECT_EQ(fixture.m_Device->CallsText(), "BeginFrame()\nEndFrame()\n");
}

TEST(GfxDeviceWorker, SynchronisingCopiesTheRealDevicesStatisticsIntoTheSnapshot)
{
    GraphicsCapsScope caps;
    WorkerFixture fixture;
    // Counted straight on the real device before the replay, so the 2 seen at the end cannot come
    // from a replayed command. It can only have been copied by the synchronise command.
    fixture.m_Device->AddBatchStatistic();
    fixture.m_Device->AddBatchStatistic();
    fixture.m_Writer.WriteCommand(kGfxCmd_SynchronizeFrameStats);
    fixture.Replay();
    // Reads the worker's own copy and not the device. The copy is as new as the last synchronise
    // command, so statistics counted later would not be in it.
    EXPECT_EQ(fixture.m_Worker.GetFrameStatsSnapshot().batches, 2);
}

TEST(GfxDeviceWorker, ItsThreadReplaysTheRingAndHandsTheDeviceOverOnTheOwnershipCommands)
{
    GraphicsCapsScope caps;
    WorkerThreadFixture<OwnershipNotingDevice> fixture;
    GfxCommandWriter& writer = fixture.writer;
    OwnershipNotingDevice* device = fixture.device;
    // Without a thread nobody would answer the waits below, and the test would hang. Stopping here
    // turns that into a plain failure.
    ASSERT_TRUE(fixture.worker.HasThread());
    auto runAndWait = [&](GfxCommand id) { fixture.RunAndWait(id); };

    // These commands are written but not yet published. The next wait publishes them together with
    // FinishRendering, so when it returns the worker has gone through them all.
    writer.WriteCommand(kGfxCmd_BeginFrame);
    writer.WriteCommand(kGfxCmd_SetViewport);
    WriteRect(writer, 0, 0, 64, 48);
    runAndWait(kGfxCmd_FinishRendering);
    // The main thread takes the device (the worker lets it go) and gives it back.
    runAndWait(kGfxCmd_AcquireThreadOwnership);
    // The command names are from the main thread's side, so the worker does the opposite: on
    // Acquire it releases the device, and on Release it takes the device again. The last two lines
    // of the expected text show this.
    runAndWait(kGfxCmd_ReleaseThreadOwnership);
    // The text is read on the main thread after the last wait, when the worker has nothing more to
    // replay. The first two lines come from the start of the thread; the rest follow the commands
    // one by one.
    EXPECT_EQ(device->CallsText(), "ReleaseThreadOwnership(main)\nAcquireThreadOwnership(worker)\nBeginFrame()\nSetViewport(0, 0, 64, 48)\n"
                                   "FinishRendering()\nReleaseThreadOwnership(worker)\nAcquireThreadOwnership(worker)\n");
    // The system keeps 15 characters of a thread's name.
    EXPECT_EQ(device->m_FrameThreadName, std::string("ZelkoGfxDeviceWorker").substr(0, 15));
    // Sent while the fixture is still whole. The wait returns when the worker has answered, so the
    // thread is done reading before the ring and the device go away.
    runAndWait(kGfxCmd_WorkerShutdown);
}

// The worker's frame time leaves out the time its thread was blocked waiting for commands: the time
// it counts as worked and the time it waited together fit in the interval the main thread saw from
// the interval's start to its end's completion (counted with the wait, they would exceed it by the
// wait; on a loaded machine the worker's own time may be long, so the check never compares the
// two against each other). The wait is made by holding the next command back; it is held longer
// until the wait shows.
TEST(GfxDeviceWorker, TheFrameTimeLeavesOutTheTimeBlockedWaitingForCommands)
{
    GraphicsCapsScope caps;
    WorkerThreadFixture<RecordingGfxDevice> fixture;
    GfxCommandWriter& writer = fixture.writer;
    RecordingGfxDevice* device = fixture.device;
    auto runAndWait = [&](GfxCommand id) { fixture.RunAndWait(id); };
    double waited = 0.0, seen = 0.0;
    float worked = 0.0f;
    // Tries holds of 40, 80, 160, 320 and 640 ms, at most five rounds, and stops as soon as a
    // round shows a wait of 20 ms. A round replaces the numbers of the one before, so the checks
    // below see the last round only.
    for (int holdMs = 40; holdMs <= 640 && waited < 0.02; holdMs *= 2)
    {
        // The statistics are reset by a direct call from this thread, so the device has to be
        // taken from the worker first and given back after, before the commands that use it.
        runAndWait(kGfxCmd_AcquireThreadOwnership);
        device->ResetFrameStats();
        runAndWait(kGfxCmd_ReleaseThreadOwnership);
        // Taken before the begin command is written, and the end is taken after FinishRendering is
        // answered. The measured span therefore encloses everything the worker does or waits for
        // in the frame.
        const auto start = std::chrono::steady_clock::now();
        writer.WriteCommand(kGfxCmd_BeginFrameStats);
        // Published at once, so the worker can open the frame and then run dry during the sleep.
        // Left unpublished, the begin would arrive with the end, and the wait would fall before
        // the frame.
        writer.Publish();
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        // Not published here: the FinishRendering behind it publishes both, and its answer tells
        // that the end of the frame has been replayed.
        writer.WriteCommand(kGfxCmd_EndFrameStats);
        runAndWait(kGfxCmd_FinishRendering);
        seen = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Ticks are turned into nanoseconds and then, times 1e-9, into seconds, the unit of the
        // other two numbers.
        waited = double(TicksToNanoseconds(GfxDeviceWorker::GetWaitTicks())) * 1e-9;
        runAndWait(kGfxCmd_AcquireThreadOwnership);
        // The worker's time for the frame is read from this field of the device's statistics,
        // which again needs the device to be held by this thread.
        worked = device->GetFrameStats().gpuSeconds;
        runAndWait(kGfxCmd_ReleaseThreadOwnership);
    }
    // If no round showed a wait, the comparison below would hold whether or not the wait was left
    // out. Stopping here keeps the test from passing without having tested anything.
    ASSERT_GT(waited, 0.02);
    // The 2 ms allow for the different points at which the times are taken. With 0.040 s waited,
    // 0.001 s worked and 0.042 s seen, 0.041 is within 0.044. If the wait were counted as work,
    // 0.041 + 0.040 = 0.081 would be far outside.
    EXPECT_LE(double(worked) + waited, seen + 0.002) << "worked " << worked << " s, waited " << waited << " s";
    // The bound from below catches a wait that is taken off too often or too large, which would
    // make the worked time clearly negative. One millisecond is left for rounding of the clocks.
    EXPECT_GT(double(worked), -0.001);
    runAndWait(kGfxCmd_WorkerShutdown);
}
