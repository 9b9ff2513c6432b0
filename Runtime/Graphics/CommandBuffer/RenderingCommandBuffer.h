#pragma once
// A recorded list of rendering commands replayed against the device at a camera or light event:
// one contiguous byte stream of fixed-layout commands and the arrays its commands index (property
// sheets, draw records, texture, material and render-texture references by instance ID, fences,
// managed handles). Reference counted: every event list, render context or light-data copy that
// holds a buffer holds one reference, the count changes atomically and the last release destroys
// the buffer on the releasing thread. The stream and the arrays do not change while an execution
// of the buffer runs. This program records no commands: only the tests' writer fills a stream.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class Material;
class Mesh;
class RenderTexture;
class Renderer;
class RenderNodeQueue;
class Shader;
class ShaderContext;
class SharedMaterialData;
class ShaderPropertySheet;
class Texture;
struct GpuFence;

// The command ids of a stream, in id order.
enum RenderCommandId : uint32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh,
    kRenderCommandDrawProcedural,
    kRenderCommandDrawProceduralIndirect,
    kRenderCommandDrawMeshInstanced,
    kRenderCommandDrawMeshInstancedIndirect,
    kRenderCommandSetComputeParam,
    kRenderCommandSetComputeTextureParam,
    kRenderCommandSetComputeBufferParam,
    kRenderCommandDispatchCompute,
    kRenderCommandCopyCounterValue,
    kRenderCommandSetRenderTarget,
    kRenderCommandSetRenderTargetMulti,
    kRenderCommandSetRandomWriteTarget,
    kRenderCommandSetRandomWriteTargetBuffer,
    kRenderCommandClearRandomWriteTargets,
    kRenderCommandSetViewport,
    kRenderCommandEnableScissorRect,
    kRenderCommandDisableScissorRect,
    kRenderCommandCopyTexture,
    kRenderCommandConvertTexture,
    kRenderCommandBlit,
    kRenderCommandClearRenderTarget,
    kRenderCommandGetTemporaryRT,
    kRenderCommandReleaseTemporaryRT,
    kRenderCommandSetGlobalFloat,
    kRenderCommandSetGlobalVector,
    kRenderCommandSetGlobalMatrix,
    kRenderCommandSetGlobalTexture,
    kRenderCommandSetGlobalBuffer,
    kRenderCommandSetGlobalFloatArray,
    kRenderCommandSetGlobalVectorArray,
    kRenderCommandSetGlobalMatrixArray,
    kRenderCommandSetShaderKeyword,
    kRenderCommandSetViewProjectionMatrices,
    kRenderCommandSetGlobalDepthBias,
    kRenderCommandSetShadowSamplingMode,
    kRenderCommandIssuePluginEvent,
    kRenderCommandReservedCommand38,
    kRenderCommandReservedCommand39,
    kRenderCommandInsertGpuFence,
    kRenderCommandWaitOnGpuFence,
    kRenderCommandGenerateMips,
    kRenderCommandIssuePluginEventAndData,
    kRenderCommandIssuePluginCustomBlit,
    kRenderCommandIssuePluginCustomTextureUpdate,
    kRenderCommandSetInvertCulling,
    kRenderCommandRequestAsyncReadbackBuffer,
    kRenderCommandRequestAsyncReadbackTexture,
    kRenderCommandCount
};

// The byte layout of one command kind: its name, whether its arguments start at the next 8-byte
// boundary after the id (their first argument is a pointer), the bytes of its fixed arguments and,
// for the variable-length kinds, the offset of the element count within the arguments and the
// bytes of one element.
struct RenderCommandLayout
{
    const char* name;
    bool pointerAligned;
    uint16_t fixedArgumentBytes;
    uint8_t countOffset;
    uint8_t elementBytes;
};

// Null for an id of 49 or more.
const RenderCommandLayout* GetRenderCommandLayout(uint32_t id);

// Where one command of a stream lies: its id, the offset of its arguments and the offset just past
// its last argument (the next command starts at the next 4-byte boundary).
struct RenderCommandSpan
{
    uint32_t id = 0;
    size_t arguments = 0;
    size_t end = 0;
};

enum RenderCommandReadResult
{
    kRenderCommandRead = 0,
    // The offset is the stream's end.
    kRenderCommandStreamEnd,
    // An id of 49 or more: the span holds the id only.
    kRenderCommandInvalidId,
    // The id, the element count or the arguments reach past the stream's end.
    kRenderCommandTruncated
};

// Reads the command that starts at the first 4-byte boundary at or after offset, checking every
// byte it names against the stream's size before it is read.
RenderCommandReadResult ReadRenderCommandSpan(const uint8_t* stream, size_t size, size_t offset, RenderCommandSpan& span);

// Offset of the next command start after a command ending at end.
inline size_t AlignRenderCommandOffset(size_t end)
{
    return (end + 3) & ~size_t(3);
}

// Scale kind of a matrix: 0 when every axis is of unit length, 1 for a uniform scale, else 2
// (squared lengths compared within 1e-5).
uint32_t ComputeTransformType(const Matrix4x4f& matrix);

// One renderer or mesh a draw command draws: the renderer (0 for a mesh draw), the mesh, the
// material's index in the buffer's material references and the flags (bit 0: an instanced draw).
struct RenderCommandDrawRecord
{
    PPtr<Renderer> renderer;
    PPtr<Mesh> mesh;
    int32_t materialIndex = -1;
    uint8_t flags = 0;
};

class RenderingCommandBuffer
    : public ThreadSharedObject<RenderingCommandBuffer, SharedObjectDeleteReleaseOp<RenderingCommandBuffer> >
{
public:
    // Queue type of buffers run on the graphics queue; any other runs as asynchronous compute.
    static constexpr int32_t kGraphicsQueue = 3;

    explicit RenderingCommandBuffer(MemLabelId label, const char* name = "");
    // A deep copy under label: stream, draw records, references and name copied, property sheets
    // and fences shared (one reference more each); count 1, no managed handles, the graphics queue.
    RenderingCommandBuffer(const RenderingCommandBuffer& source, MemLabelId label);
    ~RenderingCommandBuffer() override;

    // Empties the stream and every array, giving back the sheets', fences' and handles' references;
    // the buffer stays alive and attached.
    void Clear();

    const core::string& GetName() const { return m_Name; }
    int32_t GetQueueType() const { return m_QueueType; }
    const uint8_t* GetStreamData() const { return m_CommandStream.data(); }
    size_t GetStreamSize() const { return m_CommandStream.size(); }
    const dynamic_array<ShaderPropertySheet*>& GetPropertySheets() const { return m_PropertySheets; }
    const dynamic_array<RenderCommandDrawRecord>& GetDrawRecords() const { return m_DrawRecords; }
    const dynamic_array<PPtr<Texture> >& GetTextureRefs() const { return m_TextureRefs; }
    const dynamic_array<PPtr<Material> >& GetMaterialRefs() const { return m_MaterialRefs; }
    const dynamic_array<PPtr<RenderTexture> >& GetRenderTextureRefs() const { return m_RenderTextureRefs; }
    const dynamic_array<GpuFence*>& GetFences() const { return m_Fences; }
    size_t GetManagedHandleCount() const { return m_ManagedHandles.size(); }
    const dynamic_array<ScriptingGCHandle>& GetManagedHandles() const { return m_ManagedHandles; }

private:
    // The tests' stream writer appends commands and references.
    friend class RenderCommandTestWriter;

    dynamic_array<uint8_t, 64> m_CommandStream;
    dynamic_array<ShaderPropertySheet*> m_PropertySheets;
    dynamic_array<RenderCommandDrawRecord> m_DrawRecords;
    dynamic_array<PPtr<Texture> > m_TextureRefs;
    dynamic_array<PPtr<Material> > m_MaterialRefs;
    dynamic_array<PPtr<RenderTexture> > m_RenderTextureRefs;
    core::string m_Name;
    dynamic_array<GpuFence*> m_Fences;
    dynamic_array<ScriptingGCHandle> m_ManagedHandles;
    int32_t m_QueueType = kGraphicsQueue;
};

// The command buffers attached to each of an owner's numbered events (25 for a camera, 6 for a
// light's shared data), in attachment order, each with the mask an execution must intersect. Every
// listed buffer holds one reference of the list. One owner's thread uses it.
class CommandBufferEventArray
{
public:
    explicit CommandBufferEventArray(int eventCount);
    // A deep copy: every buffer replaced by a copy of its own (for a copied light's shared data).
    CommandBufferEventArray(const CommandBufferEventArray& source);
    CommandBufferEventArray& operator=(const CommandBufferEventArray&) = delete;
    ~CommandBufferEventArray();

    int GetEventCount() const { return m_Count; }
    // Takes a reference of buffer for the list of the event; false for an event out of range or null.
    bool AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t mask = 0xFFFFFFFFu);
    void RemoveAllCommandBuffers();
    void RemoveCommandBuffers(int event);
    // Buffers of every event together; 0 without events.
    int GetCommandBufferCount() const;
    // The list of one event, 0 <= event < GetEventCount().
    const dynamic_array<RenderingCommandBuffer*>& GetCommandBuffers(int event) const;
    const dynamic_array<uint32_t>& GetMasks(int event) const;
    // Runs the buffers of the event whose masks intersect mask, in order, with the context.
    void ExecuteCommandBuffers(int event, uint32_t mask, ShaderContext& context) const;

private:
    dynamic_array<dynamic_array<RenderingCommandBuffer*> > m_Buffers;
    dynamic_array<dynamic_array<uint32_t> > m_Masks;
    int m_Count;
};

// A temporary render texture an execution made under a name, to give back to the pool.
struct TempRenderTexturePair
{
    int32_t nameID = -1;
    RenderTexture* texture = nullptr;
};

// Gives every pair's texture back to the temporary pool and empties the list.
void ReleaseTempRTList(dynamic_array<TempRenderTexturePair>& list);

// Execution flag: keep the device state the stream left instead of restoring it.
constexpr uint32_t kCommandBufferExecuteKeepState = 1;

// What one execution of a buffer resolved before its stream runs: the buffer's references by
// index (missing objects null), each material's shader and shared data (one reference held until
// the state goes), the camera's 20 built-in render textures, the render node of each draw record
// (-1 for none) and the temporary render textures the stream made. Lives for one execution on the
// thread that renders; its lookups refuse to work before the preparation finished.
class CommandBufferState
{
public:
    static constexpr int kBuiltinTextureCount = 20;

    // Resolves the references and appends one render node per draw record to nodes. callerList,
    // when given, receives the temporary render textures instead of the state's own list;
    // targetOverride, when given, is built-in texture 2.
    CommandBufferState(const RenderingCommandBuffer& buffer, RenderNodeQueue& nodes, dynamic_array<TempRenderTexturePair>* callerList,
                       RenderTexture* targetOverride);
    // Gives the own list's textures back to the pool and the material references back.
    ~CommandBufferState();
    CommandBufferState(const CommandBufferState&) = delete;
    CommandBufferState& operator=(const CommandBufferState&) = delete;

    // Resolves a render-target identifier: type 1 the active render texture, 2-19 the built-in
    // texture (type 2 may be null: the back buffer), any other type texture as given (nameID -1)
    // or the temporary render texture of that name. False, with a warning once, when the
    // identifier names nothing; context names the asking command in the warning.
    bool GetAndCheckRT(int type, int32_t nameID, const char* context, RenderTexture*& texture) const;
    // The first pair of that name in the list in use, null when there is none.
    TempRenderTexturePair* FindTempRTPair(int32_t nameID);

    const RenderingCommandBuffer& GetBuffer() const { return *m_Buffer; }
    dynamic_array<TempRenderTexturePair>& GetTempList() { return *m_TempList; }
    RenderTexture* GetBuiltinTexture(int type) const { return m_BuiltinTextures[type]; }
    Material* GetMaterial(size_t index) const { return m_Materials[index]; }
    Shader* GetShader(size_t index) const { return m_Shaders[index]; }
    SharedMaterialData* GetMaterialData(size_t index) const { return m_MaterialData[index]; }
    Texture* GetTexture(size_t index) const { return m_Textures[index]; }
    RenderTexture* GetRenderTexture(size_t index) const { return m_RenderTextures[index]; }
    int32_t GetNodeIndex(size_t record) const { return m_NodeIndices[record]; }
    RenderNodeQueue& GetNodes() const { return *m_Nodes; }

private:
    const RenderingCommandBuffer* m_Buffer;
    bool m_SetUp = false;
    dynamic_array<TempRenderTexturePair>* m_TempList;
    dynamic_array<TempRenderTexturePair> m_OwnTempList;
    RenderTexture* m_BuiltinTextures[kBuiltinTextureCount] = {};
    dynamic_array<RenderTexture*> m_RenderTextures;
    dynamic_array<Texture*> m_Textures;
    dynamic_array<Material*> m_Materials;
    dynamic_array<Shader*> m_Shaders;
    dynamic_array<SharedMaterialData*> m_MaterialData;
    dynamic_array<int32_t> m_NodeIndices;
    RenderNodeQueue* m_Nodes;
};

// Replays the buffer's stream on the device with the context's keywords and global properties:
// command by command until the stream's end, an unknown id or a command reaching past the end
// (both logged once), then restores the render targets (when a command changed them), the depth
// bias, the scissor (when a command changed it) and the projection, view and world matrices
// unless flags keep the state. A queue type other than the graphics queue's logs each command
// unsuitable for asynchronous compute once. The draw records' render nodes go to nodes (a queue
// of the execution's own when null); the temporary render textures to callerList when given,
// else they go back to the pool at the end. An empty stream touches nothing. The thread that
// renders.
void ExecuteCommandBuffer(const RenderingCommandBuffer& buffer, ShaderContext& context, uint32_t flags, int queueType,
                          RenderNodeQueue* nodes = nullptr, dynamic_array<TempRenderTexturePair>* callerList = nullptr,
                          RenderTexture* targetOverride = nullptr);
