#pragma once
// The motion-vector step of a camera render that asks for depth and motion vectors: the camera's
// own motion written with a full-screen quad, then every opaque object that moved (or insists on
// per-object motion) drawn with a motion-vector pass that reads its last-frame model matrix, into
// the stack's motion-vector texture, published as "_CameraMotionVectorsTexture". The camera keeps
// its current non-jittered view-projection for the next frame. Filled on the main thread; the
// drawing jobs read the pass and their own scratch only.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/RenderLoopObject.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class Shader;
class SharedMaterialData;
struct RenderLoopContext;
namespace Tessik
{
class Pass;
}

// One object to draw: its material and motion-vector pass (the object's own when its shader has
// one, else the hidden material's), its index in the pass's copy of the opaque list, and every
// matrix the job sends, so that jobs never read the camera.
struct MotionVectorEntry
{
    const SharedMaterialData* material;
    Shader* shader;
    Tessik::Pass* pass;
    int32_t passIndex;
    int32_t objectIndex;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousModel;
    Matrix4x4f nonJitteredViewProjection;
    Matrix4x4f stereoPreviousViewProjection[2];
    Matrix4x4f stereoNonJitteredViewProjection[2];
};

// A filled motion-vector pass: its copy of the opaque list and its entries, sorted by its sort job
// before the drawing jobs read them, with one reference on the hidden material's shared data.
// The context is borrowed (the scratch objects hold references on it). Reference counted across
// threads; the last holder destroys it.
class MotionVectorRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit MotionVectorRenderLoop(MemLabelId label);
    ~MotionVectorRenderLoop() override;

    RenderLoopContext* context = nullptr;
    dynamic_array<RenderLoopObject> objects;
    dynamic_array<MotionVectorEntry> entries;
    SharedMaterialData* hiddenMaterial = nullptr;
    JobFence sortFence;
    bool dynamicBatching = false;
    bool singlePassStereo = false;
};

// One drawing job's state: its own copy of the caller's keywords and properties, one reference on
// the context (dropped after the job) and its range [firstEntry, endEntry).
class MotionVectorRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit MotionVectorRenderLoopScratch(MemLabelId label) : GfxDeviceAsyncCommand::ArgScratch(label) {}
    ~MotionVectorRenderLoopScratch() override;
    void ThreadedCleanup() override;

    ShaderContext shaderContext;
    RenderLoopContext* context = nullptr;
    int32_t firstEntry = 0;
    int32_t endEntry = 0;
};

// Whether the graphics settings' motion-vector slot names a shader the device supports and the
// device renders into the two-channel half-float format.
bool MotionVectorsSupported();
// The camera's non-jittered projection (eye 2: mono, else that eye's) in the device's convention,
// times its view.
Matrix4x4f GetNonJitteredViewProjection(const Camera& camera, int eye);
// How the motion-vector entries are cut over the job workers: max(128, entries / workers + 1) a
// job (workers at least 1), at least one job also for no entries. Fills the job starts (one a job)
// and answers the job count; job i ends where job i + 1 starts, the last at entryCount.
int32_t SplitMotionVectorEntries(int32_t entryCount, int32_t workers, dynamic_array<int32_t>& firsts);
// The drawing job over [firstEntry, endEntry) of the pass.
void RunMotionVectorJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* pass);
