/*
 * Gathers what a mesh draw binds: the index buffer, up to four vertex streams, a vertex
 * declaration and the sub-mesh's index range. A MeshRenderingData record carries the shared
 * records of a mesh and an optional second mesh, either borrowed or held by references that
 * Release gives back. The general fill adds streams in a fixed order (own, additional mesh,
 * previous positions, defaults) and picks the declaration last, because later steps build on the
 * stream count and available channels left by earlier ones. A skinned buffer then replaces the
 * buffer of stream 0. PrepareMeshDrawBuffers decides the common case before writing anything and
 * otherwise takes the general path.
 */
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include <cstring>
#include <type_traits>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawSteps.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"

using namespace MeshDrawSteps;

// Pointers already in out are overwritten without being released, so a record that owns references
// needs Release before it is filled again.
void MeshRenderingData::Init(MeshRenderingData& out, const Mesh& mesh, const Mesh* additional, int32_t instanceID, GfxBuffer* skinned,
                             GfxBuffer* previousSkinned)
{
    Borrow(out, mesh, additional, instanceID, skinned, previousSkinned);
    out.TakeReferences();
}

// Takes no references: the record is valid only while both meshes keep their current shared
// records. A geometry change can swap a mesh's record for a private copy, so a record that must
// outlive such a change needs Init or TakeReferences.
void MeshRenderingData::Borrow(MeshRenderingData& out, const Mesh& mesh, const Mesh* additional, int32_t instanceID, GfxBuffer* skinned,
                               GfxBuffer* previousSkinned)
{
    // The record names them for reading, as the references Acquire hands out do.
    out.sharedMeshData = const_cast<SharedMeshData*>(&mesh.GetSharedMeshData());
    out.sharedRenderingData = const_cast<SharedMeshRenderingData*>(&mesh.GetSharedMeshRenderingData());
    // Without an additional mesh both additional pointers are null, which is what the fill and the
    // release code test for.
    out.additionalSharedMeshData = additional != nullptr ? const_cast<SharedMeshData*>(&additional->GetSharedMeshData()) : nullptr;
    out.additionalSharedRenderingData =
        additional != nullptr ? const_cast<SharedMeshRenderingData*>(&additional->GetSharedMeshRenderingData()) : nullptr;
    out.instanceID = instanceID;
    out.skinnedVertexBuffer = skinned;
    out.previousSkinnedVertexBuffer = previousSkinned;
}

// Turns a borrowed record into an owning one. The mesh's own two records are used unchecked, since
// a mesh never has null ones; the additional pair may be null. The two skinned buffers get no
// reference, so their owner must keep them alive as long as the record is used.
void MeshRenderingData::TakeReferences()
{
    sharedMeshData->AddRef();
    sharedRenderingData->AddRef();
    if (additionalSharedMeshData != nullptr)
        additionalSharedMeshData->AddRef();
    if (additionalSharedRenderingData != nullptr)
        additionalSharedRenderingData->AddRef();
}

// Gives back one reference per non-null record and nulls the pointer, so a second call does
// nothing. It belongs to records that took references; after a plain Borrow it would drop
// references the record never had.
void MeshRenderingData::Release()
{
    for (SharedMeshData** data : {&sharedMeshData, &additionalSharedMeshData})
    {
        if (*data != nullptr)
            (*data)->Release();
        *data = nullptr;
    }
    for (SharedMeshRenderingData** data : {&sharedRenderingData, &additionalSharedRenderingData})
    {
        if (*data != nullptr)
            (*data)->Release();
        *data = nullptr;
    }
}

void AppendDefaultChannelStream(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requestedChannels,
                                uint32_t availableChannels)
{
    // A channel is lacking when its bit is requested but not available: requested 1011 and
    // available 0011 leave 1000.
    if (!NeedsDefaultChannelStream(requestedChannels, availableChannels))
        return;
    // With all four streams in use there is no place for it: the declaration leaves the missing
    // channels out instead (MeshVertexFormat::BuildDeclarationLayout).
    if (buffers.streamCount >= MeshBuffers::kMaxStreams)
        return;
    const VertexStreamSource stream = device.GetOrCreateTempBuffer(0, vertexCount, requestedChannels, availableChannels);
    // Without a buffer the stream count stays as it was, so the streams gathered so far remain
    // usable.
    if (stream.buffer == nullptr)
        return;
    buffers.streams[buffers.streamCount++] = stream;
}

void AppendDefaultChannelStreamForRange(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range, uint32_t requestedChannels,
                                        uint32_t availableChannels)
{
    // The default stream is addressed from vertex 0, so it must reach the end of the range and not
    // just hold the range's own vertices: base 100, first 20 and count 30 need 150 vertices.
    AppendDefaultChannelStream(device, buffers, range.baseVertex + range.firstVertex + range.vertexCount, requestedChannels, availableChannels);
}

namespace
{
// GetMeshBuffers over a device the caller has at hand (a draw has it already). Inlined into each
// caller: a draw pays for the checks of its own case only.
// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::always_inline]] inline bool FillMeshBuffers(GfxDevice* device, MeshBuffers& buffers, const SharedMeshData* mesh, const SharedMeshData* additional,
                            const SharedMeshRenderingData* rendering, const SharedMeshRenderingData* additionalRendering, uint32_t requestedChannels,
                            GfxBuffer* previousPositions, uint32_t flags)
{
    MeshVertexFormat* format = rendering != nullptr ? rendering->GetVertexFormat() : nullptr;
    if (format == nullptr || mesh == nullptr || mesh->GetVertexCount() == 0)
    {
        // A failed fill empties the whole output, also for an append, so streams gathered by an
        // earlier call are gone too.
        buffers = MeshBuffers();
        return false;
    }
    // An append keeps the index buffer, streams and declaration already there and adds streams
    // behind them; it makes neither a default stream nor a declaration.
    const bool append = (flags & kGetMeshBuffersAppend) != 0;
    uint32_t available = mesh->GetChannelMask();
    if (!append)
    {
        buffers.indexBuffer = rendering->GetIndexBuffer();
        buffers.streamCount = 0;
    }
    int streamCount = buffers.streamCount;
    // The first record without a buffer ends the mesh's streams. The second bound matters for an
    // append: with three slots taken, only one more stream fits.
    for (int s = 0; s < SharedMeshRenderingData::kMaxStreams && streamCount < MeshBuffers::kMaxStreams; ++s)
    {
        const VertexStreamSource& stream = rendering->GetStream(s);
        if (stream.buffer == nullptr)
            break;
        buffers.streams[streamCount++] = stream;
    }
    buffers.streamCount = streamCount;
    const MeshVertexFormat* second = nullptr;
    if (additionalRendering != nullptr && additional != nullptr && additionalRendering->GetVertexFormat() != nullptr)
    {
        // The count drops to the streams the format needs for the requested channels, so the
        // additional streams follow directly. If a fresh fill copied three own streams but the
        // format needs one, the additional mesh starts at slot 1.
        buffers.streamCount = format->GetStreamCount(requestedChannels);
        int copied = 0;
        if (buffers.streamCount <= 3)
            for (int s = 0; s < SharedMeshRenderingData::kMaxStreams && buffers.streamCount < MeshBuffers::kMaxStreams; ++s)
            {
                const VertexStreamSource& stream = additionalRendering->GetStream(s);
                if (stream.buffer == nullptr)
                    break;
                buffers.streams[buffers.streamCount++] = stream;
                ++copied;
            }
        // The second format and channel mask count only when a stream was really copied. Otherwise
        // the declaration would refer to channels that no bound stream supplies, and no default
        // stream would be made for them.
        if (copied > 0)
        {
            second = additionalRendering->GetVertexFormat();
            available |= additional->GetChannelMask();
        }
    }
    if (previousPositions != nullptr)
    {
        // Previous positions take the slot right after the mesh's own streams. Additional streams
        // placed there before fall out of the count, and their format gives way to the
        // previous-position format below.
        buffers.streamCount = format->GetStreamCount(requestedChannels);
        if (buffers.streamCount <= 3)
        {
            buffers.streams[buffers.streamCount].buffer = previousPositions;
            // Previous positions are stepped with the stride of stream 0, so that buffer must be
            // laid out with the same vertex size.
            buffers.streams[buffers.streamCount].stride = buffers.streams[0].stride;
            ++buffers.streamCount;
            second = PreviousPositionVertexFormat.GetFormat();
            // The bit goes into both masks: requested, so that the declaration covers it, and
            // available, so that the check below does not count it as lacking. The mask is a
            // by-value parameter, so the caller's copy stays unchanged.
            requestedChannels |= 1u << kShaderChannelTexCoord4;
            available |= 1u << kShaderChannelTexCoord4;
        }
    }
    if (!append)
    {
        // The global device is looked up only here, so an append never touches a device.
        GfxDevice& target = device != nullptr ? *device : GetGfxDevice();
        if ((requestedChannels & ~available) != 0)
            AppendDefaultChannelStream(target, buffers, mesh->GetVertexCount(), requestedChannels, available);
        buffers.vertexDecl = format->GetVertexDeclaration(target, requestedChannels, second);
    }
    // An index buffer or a single stream is enough to count as found.
    return buffers.indexBuffer != nullptr || buffers.streamCount > 0;
}
}

bool GetMeshBuffers(MeshBuffers& buffers, const SharedMeshData* mesh, const SharedMeshData* additional, const SharedMeshRenderingData* rendering,
                    const SharedMeshRenderingData* additionalRendering, uint32_t requestedChannels, GfxBuffer* previousPositions,
                    uint32_t flags)
{
    return FillMeshBuffers(nullptr, buffers, mesh, additional, rendering, additionalRendering, requestedChannels, previousPositions, flags);
}



namespace
{
// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::always_inline]] inline bool FillMeshBuffersForDraw(GfxDevice* device, MeshBuffers& buffers, const MeshRenderingData& data, uint32_t requestedChannels,
                                   uint32_t flags, bool withPreviousPositions)
{
    const bool found = FillMeshBuffers(device, buffers, data.sharedMeshData, data.additionalSharedMeshData, data.sharedRenderingData,
                                       data.additionalSharedRenderingData, requestedChannels,
                                       withPreviousPositions ? data.previousSkinnedVertexBuffer : nullptr, flags);
    if (data.skinnedVertexBuffer != nullptr)
    {
        // Only the buffer is swapped; the stride and other fields remain those of the mesh's
        // stream 0, so skinned output must keep that stream's layout.
        buffers.streams[0].buffer = data.skinnedVertexBuffer;
        if (buffers.streamCount < 1)
            buffers.streamCount = 1;
    }
    // The result is the one from before the swap: a skinned buffer does not turn a failed fill
    // into a success.
    return found;
}
}

bool GetMeshBuffersForDraw(MeshBuffers& buffers, const MeshRenderingData& data, uint32_t requestedChannels, uint32_t flags,
                           bool withPreviousPositions)
{
    return FillMeshBuffersForDraw(nullptr, buffers, data, requestedChannels, flags, withPreviousPositions);
}

// Quads are drawn as converted triangles unless tessellation is active; strips are converted only
// when it is. Other topologies keep their stored range. Only topology, first byte and index count
// change, so the vertex fields from SetStoredRange still apply.
DrawBuffersRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellationActive)
{
    DrawBuffersRange range;
    SetStoredRange(range, subMesh);
    if ((!tessellationActive && subMesh.topology == kPrimitiveQuads) || (tessellationActive && subMesh.topology == kPrimitiveTriangleStrip))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = subMesh.convertedFirstByte;
        range.indexCount = subMesh.convertedIndexCount;
    }
    return range;
}

void MeshDrawSteps::UseConvertedRange(DrawBuffersRange& range, const SubMesh& subMesh, GfxDevice& device)
{
    // Either stage being active counts as tessellation.
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    range = GetSubMeshDrawRange(subMesh, tessellation);
}

namespace
{
// The draws the fast path below leaves to the general fill: appends and additional streams.
// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::noinline]] bool FillMeshBuffersForDrawInGeneral(GfxDevice& device, MeshBuffers& buffers, const MeshRenderingData& data,
                                                       uint32_t requestedChannels, uint32_t flags)
{
    // Previous positions are switched off here, so a record's previous skinned buffer is not bound
    // on this path.
    return FillMeshBuffersForDraw(&device, buffers, data, requestedChannels, flags, false);
}

// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::noinline]] void AppendDefaultStreamForDraw(GfxDevice& device, MeshBuffers& buffers, const SharedMeshData& mesh, uint32_t requestedChannels,
                                                 uint32_t availableChannels)
{
    AppendDefaultChannelStream(device, buffers, mesh.GetVertexCount(), requestedChannels, availableChannels);
}
}

namespace
{
// PrepareMeshDrawBuffers for every case; the entry point below answers the common one itself.
// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::noinline]] bool PrepareMeshDrawBuffersInGeneral(MeshBuffers& buffers, DrawBuffersRange& range, GfxDevice& device, const MeshRenderingData& data,
                                                       uint32_t requestedChannels, int32_t subMeshIndex, uint32_t flags)
{
    OwnStreamsView view;
    bool found;
    if (!ViewOwnStreams(view, data, flags))
        found = FillMeshBuffersForDrawInGeneral(device, buffers, data, requestedChannels, flags);
    else
    {
        // The same result as the general fill, in the fewest steps: all four stream records are
        // copied at once.
        static_assert(SharedMeshRenderingData::kMaxStreams == MeshBuffers::kMaxStreams, "one record per stream");
        buffers.indexBuffer = view.rendering->GetIndexBuffer();
        static_assert(std::is_trivially_copyable_v<VertexStreamSource>, "stream records copy as bytes");
        std::memcpy(buffers.streams, &view.rendering->GetStream(0), sizeof(buffers.streams));
        buffers.streamCount = view.streamCount;
        const uint32_t available = view.mesh->GetChannelMask();
        if (__builtin_expect((requestedChannels & ~available) != 0, 0))
            AppendDefaultStreamForDraw(device, buffers, *view.mesh, requestedChannels, available);
        // Passing no second format matches this branch, where only the mesh's own streams are
        // bound.
        buffers.vertexDecl = view.format->GetVertexDeclaration(device, requestedChannels);
        found = buffers.indexBuffer != nullptr || buffers.streamCount > 0;
        if (data.skinnedVertexBuffer != nullptr)
        {
            buffers.streams[0].buffer = data.skinnedVertexBuffer;
            if (buffers.streamCount < 1)
                buffers.streamCount = 1;
        }
    }
    // A fill that found something had a mesh.
    return found && SetSubMeshRange(range, *data.sharedMeshData, subMeshIndex, device);
}
}

bool PrepareMeshDrawBuffers(MeshBuffers& buffers, DrawBuffersRange& range, GfxDevice& device, const MeshRenderingData& data,
                            uint32_t requestedChannels, int32_t subMeshIndex, uint32_t flags)
{
    // The common draw, the mesh's own streams with every requested channel present, a cached
    // declaration and a sub-mesh that draws its own range, is decided before anything is
    // written and needs no call: the function stays a leaf that saves no registers. Anything
    // else goes to the general path from the start, which gives the same result for it.
    const SharedMeshRenderingData* rendering = data.sharedRenderingData;
    const SharedMeshData* mesh = data.sharedMeshData;
    if (__builtin_expect(flags != 0 || data.additionalSharedRenderingData != nullptr || rendering == nullptr || mesh == nullptr, 0))
        return PrepareMeshDrawBuffersInGeneral(buffers, range, device, data, requestedChannels, subMeshIndex, flags);
    const MeshVertexFormat* format = rendering->GetVertexFormat();
    const int32_t subMeshCount = int32_t(mesh->m_SubMeshes.size());
    // These cases need a default stream, have nothing to draw or carry a negative index, and the
    // general path settles them.
    if (__builtin_expect(format == nullptr || mesh->GetVertexCount() == 0 || (requestedChannels & ~mesh->GetChannelMask()) != 0 ||
                             subMeshCount == 0 || subMeshIndex < 0,
                         0))
        return PrepareMeshDrawBuffersInGeneral(buffers, range, device, data, requestedChannels, subMeshIndex, flags);
    // This only looks the declaration up; when none is cached, the general path obtains one
    // through the device.
    VertexDeclaration* declaration = format->GetCachedVertexDeclaration(requestedChannels);
    // An index past the end draws the last sub-mesh: index 7 of 3 sub-meshes becomes 2.
    const SubMesh& subMesh = mesh->m_SubMeshes[size_t(subMeshIndex < subMeshCount - 1 ? subMeshIndex : subMeshCount - 1)];
    // Quads and strips may need their converted range, which depends on the device's active shader
    // stages.
    if (__builtin_expect(declaration == nullptr || subMesh.topology == kPrimitiveQuads || subMesh.topology == kPrimitiveTriangleStrip, 0))
        return PrepareMeshDrawBuffersInGeneral(buffers, range, device, data, requestedChannels, subMeshIndex, flags);
    const VertexStreamSource* streams = &rendering->GetStream(0);
    // Counts up to the first record without a buffer, as the general fill does: buffers in records
    // 0, 1 and 3 give 2.
    int32_t streamCount = streams[0].buffer == nullptr ? 0 : streams[1].buffer == nullptr ? 1 : streams[2].buffer == nullptr ? 2 : streams[3].buffer == nullptr ? 3 : 4;
    GfxBuffer* indexBuffer = rendering->GetIndexBuffer();
    if (__builtin_expect(indexBuffer == nullptr && streamCount == 0, 0))
        return PrepareMeshDrawBuffersInGeneral(buffers, range, device, data, requestedChannels, subMeshIndex, flags);
    // Nothing was written up to here, so the general path could still start from untouched output;
    // from here on the call succeeds.
    buffers.indexBuffer = indexBuffer;
    // Copies four records whatever the count; those past streamCount are to be ignored.
    std::memcpy(buffers.streams, streams, sizeof(buffers.streams));
    if (data.skinnedVertexBuffer != nullptr)
    {
        buffers.streams[0].buffer = data.skinnedVertexBuffer;
        if (streamCount < 1)
            streamCount = 1;
    }
    buffers.streamCount = streamCount;
    buffers.vertexDecl = declaration;
    SetStoredRange(range, subMesh);
    return true;
}
