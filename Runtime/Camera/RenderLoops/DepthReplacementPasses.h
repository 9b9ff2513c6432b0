#pragma once
// The passes that draw objects into a camera's depth texture and depth-normals texture, over every
// node of the camera's scene before its render loop or over a loop list inside it: the depth pass
// draws each opaque object's shadow-caster pass, the replacement pass each object with the
// subshader of a replacement shader chosen by a tag. Entries are sorted on a job worker and drawn
// through the batch renderer as device jobs. Created and executed on the main thread; the drawing
// jobs read the pass, the scene and the entries only, each with a scratch of its own.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/RenderLoopObject.h"
#include "Runtime/Camera/RenderLoops/RenderPassEntries.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Utilities/DynamicArray.h"

class Shader;
class SharedRendererScene;

// What a pass draws objects with instead of their own shader: a null shader means none.
struct ReplacementShaderRecord
{
    Shader* shader = nullptr;
    int32_t tag = 0;
};

// What a filled depth or replacement pass owns: one reference on its scene and its entries, which
// its sort job orders before the drawing jobs read them, and the view they are drawn with.
// Reference counted across threads; the last holder destroys it (waiting for the sort first).
template<class Entry>
class ScenePassArg : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit ScenePassArg(MemLabelId label) : GfxDeviceAsyncCommand::Arg(label), entries(label) {}
    ~ScenePassArg() override;

    SharedRendererScene* scene = nullptr;
    dynamic_array<Entry> entries;
    JobFence sortFence;
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
};
extern template class ScenePassArg<DepthPassEntry>;
extern template class ScenePassArg<ReplacementPassEntry>;

// A depth pass, with the quality level's shadow projection and the batching flags its job reads.
class DepthPass : public ScenePassArg<DepthPassEntry>
{
public:
    explicit DepthPass(MemLabelId label) : ScenePassArg<DepthPassEntry>(label) {}

    int32_t shadowProjection = 1;
    bool dynamicBatching = false;
    bool secondBatcherFlag = true;
};

// A replacement pass, with the batching flag its job reads.
class ReplacementPass : public ScenePassArg<ReplacementPassEntry>
{
public:
    explicit ReplacementPass(MemLabelId label) : ScenePassArg<ReplacementPassEntry>(label) {}

    bool dynamicBatching = false;
};

// One drawing job's state: its own copy of the caller's keywords and properties and its range of
// the sorted entries.
class DepthOrReplacementPassScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit DepthOrReplacementPassScratch(MemLabelId label) : GfxDeviceAsyncCommand::ArgScratch(label) {}

    ShaderContext shaderContext;
    int32_t firstEntry = 0;
    int32_t entryCount = 0;
};

// How a pass of entryCount entries is cut into drawing jobs on a device that allows deviceJobLimit
// of them: min(limit, entries / 256 + 1) jobs, never fewer than one, of entries / jobs each, the
// last taking the rest. Fills firsts and counts (one element a job) and answers the job count.
int32_t SplitPassEntries(int32_t entryCount, int32_t deviceJobLimit, dynamic_array<int32_t>& firsts, dynamic_array<int32_t>& counts);

// Fills a depth pass over every node of the scene (nodes that only cast shadows left out) and
// draws it into the active target; nothing for a scene without nodes.
void RenderDepthPassForScene(SharedRendererScene* scene, const ReplacementShaderRecord& replacement, bool noBatching, ShaderContext& context);
// Sorts and draws a filled pass as device jobs, then drops the caller's reference on it.
void RenderDepthPass(DepthPass* pass, ShaderContext& context);
// Adds one material of one node when it has an opaque queue (2500 or less), a subshader under the
// replacement and a shadow-caster pass in that subshader.
void AddDepthPassObject(DepthPass& pass, uint32_t nodeIndex, int32_t materialIndex, const ReplacementShaderRecord& replacement, float sortValue);
// The drawing job: the scratch's range of the sorted entries, with the shadow bias zero and the
// keywords of hard directional shadows.
void RunDepthPassJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* pass);
// A depth pass over a loop list, each object at its sort distance; nothing for an empty list.
void RenderDepthPassForList(const dynamic_array<RenderLoopObject>& objects, SharedRendererScene* scene,
                            const ReplacementShaderRecord& replacement, bool noBatching, ShaderContext& context);

// Fills a replacement pass over every node of the scene that has a material (shadows-only nodes
// too), the tag named by tagName; nothing without nodes or without a replacement shader.
void RenderReplacementPassForScene(SharedRendererScene* scene, Shader* replacementShader, const char* tagName, ShaderContext& context);
// The same over a loop list, each object at its sort distance; nothing for an empty list.
void RenderReplacementPassForList(const dynamic_array<RenderLoopObject>& objects, SharedRendererScene* scene,
                                  const ReplacementShaderRecord& replacement, ShaderContext& context);
// Sorts and draws a filled replacement pass as device jobs, then drops the caller's reference.
void RenderReplacementPass(ReplacementPass* pass, ShaderContext& context);
// Adds one material of one node when the replacement shader has a subshader for it; no queue test.
void AddReplacementPassObject(ReplacementPass& pass, uint32_t nodeIndex, int32_t materialIndex, const ReplacementShaderRecord& replacement,
                              float sortValue);
// The drawing job: every entry drawn alone once per pass of its replacement subshader, in pass
// order, with its fade and its winding sign.
void RunReplacementPassJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* pass);
