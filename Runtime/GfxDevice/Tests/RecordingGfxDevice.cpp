/*
 * Carries out device calls on the CPU and keeps them for inspection, as text entries, structured
 * records and byte or pixel copies. An override usually passes its name and arguments to Record
 * and then updates the store behind it: surface pixels, texture bytes, buffer bytes, counters or
 * the last state set. Dynamic geometry takes a longer path: the dynamic buffer's DrawBuffers
 * copies a submitted chunk, and AddDynamicDraw joins that copy with the pass from BindPassForDraw,
 * the viewport and the current matrices. A draw is a snapshot, so pass, properties, viewport and
 * matrices have to be set before it. ClearRecords empties the main logs but leaves the stores and
 * current state alone.
 */
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/DrawBuffersBatch.h"
#include <algorithm>
#include <cstring>
#include <sstream>
#include "Runtime/Graphics/Mesh/CpuDynamicVBO.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Joins its arguments with a comma and a space by printing the first and recursing on the rest, so
// Args(1, true, 0.5f) gives "1, 1, 0.5". The stream's default formatting applies: bools print as 1
// or 0, floats with six significant digits, and byte-sized integers as characters, so small fields
// need a cast to int first.
template<class T, class... Rest>
std::string Args(const T& first, const Rest&... rest)
{
    std::ostringstream out;
    out << first;
    // The branch has to be decided at compile time: there is no Args without arguments, so an
    // ordinary if would fail to compile for the last element.
    if constexpr (sizeof...(rest) > 0)
        out << ", " << Args(rest...);
    return out.str();
}

std::string RectText(const GfxDisplayRect& r)
{
    return Args(r.x, r.y, r.width, r.height);
}

// Gives a surface as its kind and size, for example "color 256x128", or "null", so expected texts
// do not depend on pointer values.
std::string SurfaceText(const RenderSurfaceBase* s)
{
    if (s == nullptr)
        return "null";
    return Args(std::string(s->isColor ? "color " : "depth ") + std::to_string(s->width) + "x" + std::to_string(s->height));
}

// Sets the kind and nothing else. The caller then fills the field that belongs to that kind, and
// the others keep the defaults of RecordedCall.
RecordedCall MakeRecordedCall(RecordedCall::Kind kind)
{
    RecordedCall call;
    call.kind = kind;
    return call;
}

// A property the sheet lacks reads as four zeros, so a recorded zero vector does not tell whether
// the property was set.
Vector4f VectorOrZero(const ShaderPropertySheet& sheet, const char* name)
{
    const Vector4f* value = sheet.FindVector(FastPropertyName(FastPropertyName::Make(name)));
    return value != nullptr ? *value : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

// The recording device's dynamic buffer: chunks in CPU memory, each call recorded under its name,
// and a submitted chunk handed to the device as a dynamic draw with its bytes, its counts and the
// shader channels of its declaration.
class RecordingDynamicVBO : public CpuDynamicVBO
{
public:
    // Keeps a reference to the device for the whole life of the buffer, because each override
    // reports to it before or after the base class does its work.
    explicit RecordingDynamicVBO(RecordingGfxDevice& device) : CpuDynamicVBO(kMemGfxDevice), m_Device(device) {}
    // The request is recorded before the base class tries to serve it, so an acquire that returns
    // false still shows in the log.
    bool AcquireChunk(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices, int renderMode,
                      DynamicVBOChunkHandle& handle) override
    {
        m_Device.Record("DynamicVBO::AcquireChunk", Args(stride, maxVertices, indexSize, maxIndices, renderMode));
        return CpuDynamicVBO::AcquireChunk(stride, maxVertices, indexSize, maxIndices, renderMode, handle);
    }
    void CommitChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override
    {
        m_Device.Record("DynamicVBO::CommitChunk", Args(vertices, indices));
        CpuDynamicVBO::CommitChunk(handle, vertices, indices);
    }
    // The text holds just the number of sub-ranges. The ranges, vertices and indices of a
    // submission are found in the DynamicDraw that DrawBuffers builds.
    void SubmitChunk(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DynamicVBOSubRange* subRanges,
                     int subRangeCount) override
    {
        m_Device.Record("DynamicVBO::SubmitChunk", Args(subRangeCount));
        CpuDynamicVBO::SubmitChunk(handle, declaration, subRanges, subRangeCount);
    }
    void NewFrame(uint32_t frame) override
    {
        m_Device.Record("DynamicVBO::NewFrame", Args(frame));
        CpuDynamicVBO::NewFrame(frame);
    }

protected:
    // Copies the chunk's contents into a DynamicDraw instead of keeping pointers, so the record
    // stays readable after the chunk's memory is used again. The unnamed last parameter is
    // ignored.
    void DrawBuffers(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount,
                     uint32_t rangeStride, uint32_t) override
    {
        // Without a chunk record no draw is added, so the list of dynamic draws can be shorter
        // than the count of "DynamicVBO::SubmitChunk" entries.
        const DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
        if (record == nullptr)
            return;
        RecordingGfxDevice::DynamicDraw draw;
        if (ranges != nullptr && rangeCount > 0)
            draw.ranges.assign(ranges, ranges + rangeCount);
        draw.rangeStride = rangeStride;
        draw.vertexStride = record->stride;
        draw.topology = record->renderMode;
        draw.channels = m_Device.GetDeclarationChannelMask(declaration);
        // The bytes copied are the vertex count times the stride: 4 vertices of 24 bytes give 96,
        // which AddDynamicDraw later divides back to 4. The count is widened before the
        // multiplication so that the product is not formed in 32 bits.
        const uint8_t* vertices = GetBlockBytes(record->vertexBuffer);
        if (vertices != nullptr)
            draw.vertices.assign(vertices, vertices + size_t(record->vertexCount) * record->stride);
        // Indices are taken when the chunk has an index block and its record says it has indices.
        // Otherwise the draw's index list stays empty, which marks a draw without indices.
        const uint8_t* indices = GetBlockBytes(record->indexBuffer);
        if (indices != nullptr && record->hasIndices != 0)
            for (uint32_t i = 0; i < record->indexCount; ++i)
            {
                // Zeroed first because a chunk with 2-byte indices overwrites just part of this
                // word. The memcpy also avoids reading through a pointer that may not be aligned
                // for the index type.
                uint32_t index = 0;
                memcpy(&index, indices + size_t(i) * record->indexSize, record->indexSize == 4 ? 4 : 2);
                draw.indices.push_back(uint16_t(index));
            }
        m_Device.AddDynamicDraw(std::move(draw));
    }

private:
    // Not owned. The device has to outlive this buffer.
    RecordingGfxDevice& m_Device;
};
}

RecordingGfxDevice::RecordingGfxDevice()
    : GfxThreadableDevice(kMemGfxDevice), m_Blend(kMemGfxDevice), m_Depth(kMemGfxDevice), m_Stencil(kMemGfxDevice), m_Raster(kMemGfxDevice)
{
    SetRenderer(kGfxRendererNull);
    // Writes the null device's limits into the process-wide caps instance. Constructing this
    // device therefore changes what other code reads there, and a test that wants a different
    // capability has to set it afterwards.
    NullGfxDevice::DescribeLimits(GraphicsCaps::Instance());
}

// Releases what the device created with the label it was created under. Members and base classes
// are destroyed after this body, so links and pointers to freed objects must be gone by its end.
RecordingGfxDevice::~RecordingGfxDevice()
{
    DestroyDeviceBuffers();
    DestroyDeviceStates(m_Blend, m_MemLabel);
    DestroyDeviceStates(m_Depth, m_MemLabel);
    DestroyDeviceStates(m_Stencil, m_MemLabel);
    DestroyDeviceStates(m_Raster, m_MemLabel);
    DeallocRenderSurface(m_BackBufferColor);
    DeallocRenderSurface(m_BackBufferDepth);
    // Cleared so that nothing running later in the destruction finds the freed surfaces.
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    // The temporary buffers were linked into the live list by GetOrCreateTempBuffer, so they are
    // unlinked before deletion; the list would otherwise keep pointers to freed memory.
    for (Buffer*& temp : m_TempBuffers)
        if (temp != nullptr)
        {
            UnlinkBuffer(temp);
            ZELKO_DELETE(temp, m_MemLabel);
        }
}

// Appends in call order, which is what makes the log usable for order checks. It takes no lock, so
// callers must not record from two threads at once.
void RecordingGfxDevice::Record(const char* name, const std::string& args)
{
    m_Calls.push_back(Call{name, args});
}

// Compares whole names, so a target change has to be looked up as "SetRenderTargetsImpl", and
// chunk calls need their "DynamicVBO::" prefix. An unknown name gives 0.
int RecordingGfxDevice::CountCalls(const std::string& name) const
{
    int count = 0;
    for (const Call& call : m_Calls)
        count += call.name == name ? 1 : 0;
    return count;
}

// Returns copies in call order, so the result stays usable after ClearRecords.
std::vector<RecordingGfxDevice::Call> RecordingGfxDevice::FindCalls(const std::string& name) const
{
    std::vector<Call> found;
    for (const Call& call : m_Calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

// Writes one line per call as name(arguments), for example "SetStencilRef(3)" and a line break.
// With no calls the text is empty.
std::string RecordingGfxDevice::CallsText() const
{
    std::string text;
    for (const Call& call : m_Calls)
        text += call.name + "(" + call.args + ")\n";
    return text;
}

// The pointer leads into the map, whose nodes do not move, so it stays valid until DeleteTexture
// removes this id. A later upload to the same id changes the object it points to.
const RecordingGfxDevice::Texture* RecordingGfxDevice::GetTexture(TextureID id) const
{
    std::map<TextureID, Texture>::const_iterator it = m_Textures.find(id);
    return it != m_Textures.end() ? &it->second : nullptr;
}

// Color target 0 is the one surface whose pixels are changed. Other targets, depth and stencil
// values appear in the text alone.
void RecordingGfxDevice::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    Record("Clear", Args(clearFlags, color.r, color.g, color.b, color.a, depth, stencil));
    if ((clearFlags & kGfxClearColor) == 0 || m_ActiveColorCount < 1)
        return;
    auto found = m_SurfacePixels.find(m_ActiveColor[0]);
    if (found == m_SurfacePixels.end())
        return;
    SurfacePixels& target = found->second;
    // Builds a half-open rectangle and cuts it to the scissor. On an 8x8 surface, a scissor at x 6
    // with width 4 gives x0 = 6 and x1 = min(8, 10) = 8, so columns 6 and 7 are filled. A scissor
    // outside the surface leaves x1 at or below x0 and the loops do not run. The viewport has no
    // influence.
    int x0 = 0, y0 = 0, x1 = target.width, y1 = target.height;
    if (m_ScissorEnabled)
    {
        x0 = std::max(x0, m_Scissor.x);
        y0 = std::max(y0, m_Scissor.y);
        x1 = std::min(x1, m_Scissor.x + m_Scissor.width);
        y1 = std::min(y1, m_Scissor.y + m_Scissor.height);
    }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            target.pixels[size_t(y) * size_t(target.width) + size_t(x)] = color;
}

// Immediate-mode geometry is kept as text by this method and the four after it. It adds nothing to
// the draw lists, so its vertices have to be read from the call log in order.
void RecordingGfxDevice::ImmediateBegin(int topology, uint32_t channels)
{
    Record("ImmediateBegin", Args(topology, channels));
}

void RecordingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    Record("ImmediateColor", Args(r, g, b, a));
}

void RecordingGfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    Record("ImmediateTexCoord", Args(unit, x, y, z));
}

void RecordingGfxDevice::ImmediateVertex(float x, float y, float z)
{
    Record("ImmediateVertex", Args(x, y, z));
}

void RecordingGfxDevice::ImmediateEnd()
{
    Record("ImmediateEnd");
}

// Returns -1 in all four channels for a surface without stored pixels or a position outside it,
// which cannot be confused with the zeros a new surface starts with. ReadPixels and
// GrabIntoRenderTexture read through here and so pass these values on.
ColorRGBAf RecordingGfxDevice::GetSurfacePixel(const RenderSurfaceBase* surface, int x, int y) const
{
    auto found = m_SurfacePixels.find(surface);
    if (found == m_SurfacePixels.end() || x < 0 || y < 0 || x >= found->second.width || y >= found->second.height)
        return ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    // Pixels are stored row after row: on a surface 8 wide, position (3, 2) is element 2 * 8 + 3 =
    // 19.
    return found->second.pixels[size_t(y) * size_t(found->second.width) + size_t(x)];
}

// Recorded before the lookup in the cache, so the log counts requests and not distinct states. The
// depth, stencil and raster versions work the same way with their own caches.
const DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    Record("CreateBlendState");
    return FindOrCreateDeviceState(m_Blend, state, m_MemLabel);
}

const DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    Record("CreateDepthState", Args(int(state.depthWrite), int(state.depthFunc)));
    return FindOrCreateDeviceState(m_Depth, state, m_MemLabel);
}

const DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    Record("CreateStencilState");
    return FindOrCreateDeviceState(m_Stencil, state, m_MemLabel);
}

const DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    Record("CreateRasterState");
    return FindOrCreateDeviceState(m_Raster, state, m_MemLabel);
}

// The text says just whether a state was given, as 1 or 0, because an address would differ between
// runs. The pointer itself is kept for identity checks; the raster, depth and stencil setters
// follow the same pattern.
void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state)
{
    m_LastBlend = state;
    Record("SetBlendState", Args(state != nullptr));
}

void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state)
{
    m_LastRaster = state;
    Record("SetRasterState", Args(state != nullptr));
}

void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state)
{
    m_LastDepth = state;
    Record("SetDepthState", Args(state != nullptr));
}

void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    m_LastStencil = state;
    m_StencilRef = stencilRef;
    Record("SetStencilState", Args(state != nullptr, stencilRef));
}

// Changes the reference value alone and leaves the last stencil state in place.
void RecordingGfxDevice::SetStencilRef(int stencilRef)
{
    m_StencilRef = stencilRef;
    Record("SetStencilRef", Args(stencilRef));
}

// Keeps the shader set and a copy of each slot's stream, so the caller's stream memory may be
// reused afterwards. The text lists slots that have a program as slot:size, for example "0:64,
// 1:32".
void RecordingGfxDevice::SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams)
{
    m_LastShaderSet = shaders;
    std::string args;
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
    {
        const uint8_t* bytes = streams != nullptr ? streams[slot] : nullptr;
        // A null stream assigns an empty range, which clears whatever an earlier call left in this
        // slot. It runs before the program check, so a slot without a program is refreshed as
        // well.
        m_LastShaderStreams[slot].assign(bytes, bytes != nullptr ? bytes + shaders.streamSizes[slot] : bytes);
        if (shaders.programs[slot] == nullptr)
            continue;
        args += (args.empty() ? "" : ", ") + std::to_string(slot) + ":" + std::to_string(shaders.streamSizes[slot]);
    }
    Record("SetShadersThreadable", args);
}

void RecordingGfxDevice::DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    Record("DrawProcedural", Args(topology, vertexCount, instanceCount));
}

void RecordingGfxDevice::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    Record("SetSRGBWrite", Args(enable));
}

// Raises stateChanged without comparing against the old value, so setting the same mode twice
// still marks the state as changed. SetForceCullMode does likewise.
void RecordingGfxDevice::SetUserBackfaceMode(bool enable)
{
    m_State.userBackfaceFlip = enable ? 1 : 0;
    m_State.stateChanged = 1;
    Record("SetUserBackfaceMode", Args(enable));
}

void RecordingGfxDevice::SetForceCullMode(int cullMode)
{
    m_State.forceCullMode = cullMode;
    m_State.stateChanged = 1;
    Record("SetForceCullMode", Args(cullMode));
}

void RecordingGfxDevice::SetWireframe(bool enable)
{
    m_Wireframe = enable;
    Record("SetWireframe", Args(enable));
}

// Records the pass, shows it to the observer and then hands the jobs to the base class.
void RecordingGfxDevice::ExecuteAsyncJobs(int count, GfxAsyncJobFunc job, GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                                          const GfxDeviceAsyncCommand::Arg* arg, const JobFence& dependsOn)
{
    // Waiting here means the observer sees data that the dependency has finished writing. It is
    // also why the base call at the end can be given an empty fence.
    WaitForFence(dependsOn);
    AsyncPass pass;
    // The argument is kept as a pointer, not a copy, so it can be followed later only while the
    // caller keeps it alive.
    pass.arg = arg;
    pass.job = job;
    pass.jobCount = count;
    m_AsyncPasses.push_back(pass);
    Record("ExecuteAsyncJobs", Args(count));
    if (m_AsyncPassObserver)
        m_AsyncPassObserver(pass);
    GfxDevice::ExecuteAsyncJobs(count, job, scratches, arg, JobFence());
}

void RecordingGfxDevice::SetInvertFrontFace(bool invert) { Record("SetInvertFrontFace", Args(invert)); }

// The rectangle goes to three places: m_Viewport, which later dynamic draws copy; the ordered list
// shared with matrices, uploads and draws; and the text log.
void RecordingGfxDevice::SetViewport(const GfxDisplayRect& rect)
{
    m_Viewport = rect;
    RecordedCall call = MakeRecordedCall(RecordedCall::kViewport);
    call.viewport = rect;
    m_RecordedCalls.push_back(call);
    Record("SetViewport", RectText(rect));
}

// Setting a rectangle also turns the scissor on. DisableScissor turns it off but leaves the
// rectangle stored, and Clear looks at both.
void RecordingGfxDevice::SetScissorRect(const GfxDisplayRect& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
    Record("SetScissorRect", RectText(rect));
}

void RecordingGfxDevice::DisableScissor()
{
    m_ScissorEnabled = false;
    Record("DisableScissor");
}

// The text is the stage and the count, then four numbers per binding, so two bindings give ten
// numbers. The array must hold at least count entries.
void RecordingGfxDevice::SetTextures(ShaderType stage, int count, const TextureBinding* bindings)
{
    std::string args = Args(int(stage), count);
    for (int i = 0; i < count; ++i)
        args += ", " + Args(bindings[i].textureIndex, bindings[i].samplerIndex, bindings[i].multisampled, bindings[i].textureID);
    Record("SetTextures", args);
}

// Texture states live in a map apart from the uploaded bytes. Parameters can therefore arrive
// before the first upload, and they are still there after DeleteTexture.
void RecordingGfxDevice::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    TextureState& state = m_TextureStates[texture];
    state.hasParams = true;
    state.params = params;
    Record("SetTextureParams", Args(texture, params.dimension, params.filterMode, params.wrapU, params.wrapV, params.wrapW,
                                    params.anisoLevel, int(params.hasMips)));
}

void RecordingGfxDevice::SetTextureName(TextureID texture, const char* name)
{
    m_TextureStates[texture].name = name != nullptr ? name : "";
    Record("SetTextureName", Args(texture, m_TextureStates[texture].name.c_str()));
}

// Leaves no text entry. Freed ids go to their own list, which ClearRecords does not empty.
void RecordingGfxDevice::FreeTextureID(TextureID texture)
{
    GfxDevice::FreeTextureID(texture);
    m_FreedTextureIDs.push_back(texture);
}

// Counts registrations as well as keeping the pointer, so registering the same texture again can
// be told from a single registration.
void RecordingGfxDevice::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    GfxDevice::RegisterNativeTexture(texture, nativeTexture);
    TextureState& state = m_TextureStates[texture];
    state.nativeTexture = nativeTexture;
    ++state.nativeRegistrations;
    Record("RegisterNativeTexture", Args(texture));
}

void RecordingGfxDevice::UnregisterNativeTexture(TextureID texture)
{
    GfxDevice::UnregisterNativeTexture(texture);
    // Only the pointer is reset. After two registrations and one unregistration the state has a
    // null pointer and a count of 2.
    m_TextureStates[texture].nativeTexture = nullptr;
    Record("UnregisterNativeTexture", Args(texture));
}

// Returns a copy, and a default state for an unknown id, so asking about a texture does not create
// an entry for it.
RecordingGfxDevice::TextureState RecordingGfxDevice::GetTextureState(TextureID id) const
{
    auto found = m_TextureStates.find(id);
    return found != m_TextureStates.end() ? found->second : TextureState();
}

// Finds a level by adding up the sizes of the levels before it, which takes them as packed from
// the largest down. For an 8x4 texture with four bytes a texel, level 0 takes 128 bytes and level
// 1 (4x2) takes 32, so level 2 (2x1) is the 8 bytes from offset 160.
std::vector<uint8_t> RecordingGfxDevice::Texture::LevelBytes(int level) const
{
    uint64_t offset = 0;
    int w = width, h = height;
    for (int i = 0; i < level; ++i)
    {
        offset += ComputeGraphicsFormatImageSize(w, h, format);
        // Each side stops at 1, so a texture that is not square still has valid sizes in its small
        // levels: 8x4 goes to 4x2, 2x1 and then 1x1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    const uint64_t size = ComputeGraphicsFormatImageSize(w, h, format);
    // A negative level skips the loop above and is caught here. The check against the stored bytes
    // covers an upload that had no data or too little for its level count; these cases return an
    // empty vector.
    if (level < 0 || level >= mipCount || offset + size > bytes.size())
        return {};
    return std::vector<uint8_t>(bytes.begin() + ptrdiff_t(offset), bytes.begin() + ptrdiff_t(offset + size));
}

// Keeps the properties twice: as one entry per call, and merged into the set that the next
// DrawBuffers copies.
void RecordingGfxDevice::SetShaderProperties(const ShaderPropertySheet& properties)
{
    PropertyValues values;
    // Floats per element, indexed by property type from float to matrix. An array multiplies this,
    // so an array of three vectors is stored as 4 * 3 = 12 floats.
    const int floatsPer[3] = {1, 4, 16};
    for (int type = kShaderPropFloat; type <= kShaderPropMatrix; ++type)
        for (int i = properties.GetRangeBegin(ShaderPropertyType(type)); i < properties.GetRangeEnd(ShaderPropertyType(type)); ++i)
        {
            const float* v = properties.GetValuePtr(i);
            values[properties.GetName(i).index].assign(v, v + floatsPer[type] * properties.GetArraySize(i));
        }
    // Properties add up over several calls until BindPassForDraw clears them, and a repeated name
    // replaces its whole earlier value. This must come before the move below, which gives the
    // values away.
    for (const auto& [name, value] : values)
        m_DrawProperties[name] = value;
    m_PropertyCalls.push_back(std::move(values));
    // Textures go to a list of their own and are not merged into the draw's properties. Both lists
    // grow by one per call, so the same index in each refers to the same call.
    PropertyTextures textures;
    for (int i = properties.GetRangeBegin(kShaderPropTexture); i < properties.GetRangeEnd(kShaderPropTexture); ++i)
        textures[properties.GetName(i).index] = properties.GetTextureBinding(i).textureID;
    m_PropertyTextureCalls.push_back(std::move(textures));
    Record("SetShaderProperties", Args(properties.GetPropertyCount()));
}

bool RecordingGfxDevice::IsShaderActive(ShaderType stage) const
{
    // One bit per stage: a mask of 5 makes stages 0 and 2 active. Masking the shift count with 31
    // keeps the shift defined for a stage number outside the word.
    return (m_ActiveStagesForTests & (1u << (int(stage) & 31))) != 0;
}

// Has to be called before the program is created, since CreateGpuProgram looks the text up once
// and stores the answer in the program.
void RecordingGfxDevice::MarkProgramCodeUnsupported(const std::string& code)
{
    std::lock_guard<std::mutex> lock(m_ProgramMutex);
    m_UnsupportedProgramCode.insert(code);
}

// Defers to the base class unless recorded programs are switched on. When they are, the program is
// made from the text without compiling it, and the vertex inputs are read from the record the
// caller passes in.
GpuProgram* RecordingGfxDevice::CreateGpuProgram(int programType, const char* source, size_t sourceLength, GpuProgramCreateRecord& outputs)
{
    if (!m_CreatesRecordedPrograms)
        return GfxThreadableDevice::CreateGpuProgram(programType, source, sourceLength, outputs);
    // The text up to its first zero byte, as the text programs read it.
    const std::string code(source != nullptr ? source : "", source != nullptr ? strnlen(source, sourceLength) : 0);
    // Held to the end, so the lookup, the counter and the log entry of one creation are not mixed
    // with those of another thread creating a program.
    std::lock_guard<std::mutex> lock(m_ProgramMutex);
    GpuProgram* program = ZELKO_NEW(GpuProgram, kMemGfxDevice)();
    // A marked text still gives a program object, flagged as not supported; callers have to test
    // the flag and not expect null.
    program->m_NotSupported = m_UnsupportedProgramCode.count(code) != 0 ? 1 : 0;
    program->m_VertexInputWord = outputs.vertexInputWord;
    memcpy(program->m_VertexInputs, outputs.vertexInputs, sizeof(program->m_VertexInputs));
    ++m_CreatedPrograms;
    Record("CreateGpuProgram", std::to_string(programType) + ", " + code);
    return program;
}

// Null is neither counted nor passed on. The count covers any program destroyed here, while
// m_CreatedPrograms counts just those built as recorded programs.
void RecordingGfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    ++m_DestroyedPrograms;
    GfxThreadableDevice::DestroyGpuProgram(program);
}

void RecordingGfxDevice::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    Record("DestroyGpuProgramParameters");
    if (parameters != nullptr)
        ZELKO_DELETE(parameters, kMemGfxDevice);
}

// The contents start as zeros, so reading a buffer before its first update gives defined bytes.
// Linking it makes it part of the live list, which DeleteBuffer has to undo.
GfxBuffer* RecordingGfxDevice::CreateBuffer(const GfxBufferDesc& desc)
{
    Buffer* buffer = ZELKO_NEW(Buffer, m_MemLabel)();
    buffer->desc = desc;
    buffer->bytes.assign(desc.size, 0);
    LinkBuffer(buffer);
    Record("CreateBuffer", Args(desc.size, desc.stride, desc.target, desc.flags));
    return buffer;
}

void RecordingGfxDevice::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    Record("UpdateBuffer", Args(flags));
    if (buffer == nullptr || data == nullptr)
        return;
    Buffer* own = static_cast<Buffer*>(buffer);
    // Copies as many bytes as the buffer holds, so the caller's data must be at least that long.
    memcpy(own->bytes.data(), data, own->bytes.size());
}

// The data pointer is an image of the whole buffer, not a packed list of the changed parts: source
// and destination use the same offset, so a range at 64 of size 16 copies bytes 64 to 79 onto
// bytes 64 to 79. A range that would end past the buffer is skipped as a whole.
void RecordingGfxDevice::UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange* ranges, int rangeCount)
{
    Record("UpdateBufferRanges", Args(rangeCount));
    if (buffer == nullptr || data == nullptr)
        return;
    Buffer* own = static_cast<Buffer*>(buffer);
    for (int i = 0; i < rangeCount; ++i)
        if (size_t(ranges[i].offset) + ranges[i].size <= own->bytes.size())
            memcpy(own->bytes.data() + ranges[i].offset, static_cast<const uint8_t*>(data) + ranges[i].offset, ranges[i].size);
}

// Hands out a pointer straight into the buffer's CPU copy, so the caller's writes are visible at
// once.
void* RecordingGfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    Record("BeginBufferWrite", Args(offset, size));
    if (buffer == nullptr)
        return nullptr;
    Buffer* own = static_cast<Buffer*>(buffer);
    // Grows the copy when the write would pass its end: 32 bytes at offset 48 make a 64-byte
    // buffer 80 bytes long. Growing can move the storage, which makes pointers from earlier calls
    // invalid.
    if (own->bytes.size() < offset + size)
        own->bytes.resize(offset + size, 0);
    return own->bytes.data() + offset;
}

// There is nothing to copy back, because the caller has written into the buffer's own bytes. The
// written size is just recorded.
void RecordingGfxDevice::EndBufferWrite(GfxBuffer*, size_t bytesWritten)
{
    Record("EndBufferWrite", Args(bytesWritten));
}

void RecordingGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    Record("DeleteBuffer");
    if (buffer == nullptr)
        return;
    // Unlinked while the object still exists; deleting it first would leave the live list pointing
    // at freed memory.
    UnlinkBuffer(buffer);
    // Counters are keyed by address. Without this, a later buffer allocated at the same address
    // would start with the old count.
    m_ComputeCounters.erase(buffer);
    Buffer* own = static_cast<Buffer*>(buffer);
    ZELKO_DELETE(own, m_MemLabel);
}

// ---- Compute ----

ComputeProgram* RecordingGfxDevice::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    // The kernel is found by its exact code bytes, length included, among the registered sources.
    // Null or unregistered code records "failed" and returns null, which lets a test exercise the
    // failure path.
    auto found = code != nullptr ? m_ComputeSources.find(std::string(reinterpret_cast<const char*>(code), codeSize)) : m_ComputeSources.end();
    if (found == m_ComputeSources.end())
    {
        Record("CreateComputeProgram", "failed");
        return nullptr;
    }
    // Keeps a pointer to the map's value, not a copy. Creating the same code twice adds two
    // entries, so each creation gets its own number.
    m_ComputePrograms.push_back(&found->second);
    Record("CreateComputeProgram", Args(m_ComputePrograms.size()));
    // A number, never dereferenced: the program's index plus one.
    return reinterpret_cast<ComputeProgram*>(uintptr_t(m_ComputePrograms.size()));
}

// Clears the caller's pointer and leaves the list entry in place. Numbers therefore do not shift:
// after program 1 is destroyed, program 2 still finds its resources at index 1.
void RecordingGfxDevice::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    Record("DestroyComputeProgram", Args(ComputeProgramNumber(program)));
    program = nullptr;
}

void RecordingGfxDevice::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel, bool merge)
{
    // Turns the handle back into its number, which is one above the list index. Number 0 stands
    // for no program. Those cases, numbers past the list and merge requests leave the kernel as
    // the caller passed it.
    const size_t number = size_t(ComputeProgramNumber(program));
    if (number == 0 || number > m_ComputePrograms.size() || merge)
        return;
    kernel = *m_ComputePrograms[number - 1];
}

// A size of zero gets id 0 and uses up no number: sizes 64, 0 and 16 with the counter at 7 give
// the ids 7, 0 and 8.
void RecordingGfxDevice::CreateComputeConstantBuffers(int count, const uint32_t* sizes, int* outIDs)
{
    for (int i = 0; i < count; ++i)
        outIDs[i] = sizes[i] != 0 ? m_NextComputeConstantBuffer++ : 0;
    Record("CreateComputeConstantBuffers", Args(count));
}

// Zeroes the caller's ids. The counter is not set back, so a destroyed id is not given out again.
void RecordingGfxDevice::DestroyComputeConstantBuffers(int count, int* ids)
{
    for (int i = 0; i < count; ++i)
        ids[i] = 0;
    Record("DestroyComputeConstantBuffers", Args(count));
}

void RecordingGfxDevice::SetComputeUniform(ComputeProgram* program, const ComputeKernelUniform& parameter, size_t byteSize, const void* data)
{
    std::string values;
    // Reads the data as consecutive floats and leaves out a tail shorter than four bytes. Three
    // floats 1, 2 and 3 give "1 2 3". Integer uniforms show up as the float with the same bits, so
    // an integer 1 prints as a tiny number and not as 1.
    for (size_t i = 0; data != nullptr && i + 4 <= byteSize; i += 4)
    {
        float value;
        memcpy(&value, static_cast<const uint8_t*>(data) + i, 4);
        values += (i == 0 ? "" : " ") + Args(value);
    }
    Record("SetComputeUniform", Args(ComputeProgramNumber(program), FastPropertyName::GetName(parameter.nameID), byteSize, values));
}

void RecordingGfxDevice::UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes,
                                                      const uint32_t* offsets, const int* bindings)
{
    // Keeps the buffers that are bound and marked dirty: a mask of 5 uploads entries 0 and 2.
    // Testing the index against 32 before the shift keeps the shift defined. All entries share one
    // data block, with each entry's start given by its offset.
    for (int i = 0; i < count; ++i)
        if (bindings[i] >= 0 && i < 32 && (dirtyMask & (1u << i)) != 0 && data != nullptr)
        {
            ConstantBufferUpload upload;
            upload.id = ids[i];
            const uint8_t* bytes = static_cast<const uint8_t*>(data) + offsets[i];
            upload.bytes.assign(bytes, bytes + sizes[i]);
            m_ComputeConstantUploads.push_back(std::move(upload));
        }
    Record("UpdateComputeConstantBuffers", Args(count, dirtyMask));
}

void RecordingGfxDevice::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    // The full bindings are kept for the last call alone; the text carries just how many of each
    // kind there were.
    m_LastComputeResources = bindings;
    Record("UpdateComputeResources", Args(bindings.textures.size(), bindings.buffers.size(), bindings.images.size()));
}

void RecordingGfxDevice::EndComputeEncoding()
{
    Record("EndComputeEncoding");
}

void RecordingGfxDevice::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    Record("DispatchComputeProgram", Args(ComputeProgramNumber(program), x, y, z));
}

void RecordingGfxDevice::DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset)
{
    Record("DispatchComputeProgramIndirect", Args(ComputeProgramNumber(program), args != nullptr ? args->desc.id : 0, offset));
}

void RecordingGfxDevice::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    Record("SetComputeBufferData", Args(size, offset));
    if (buffer == nullptr || data == nullptr)
        return;
    std::vector<uint8_t>& bytes = static_cast<Buffer*>(buffer)->bytes;
    // The offset is tested first so that the subtraction cannot wrap, and comparing against the
    // remaining space avoids an overflowing sum. A write that does not fit is dropped whole,
    // though its call has been recorded.
    if (offset <= bytes.size() && size <= bytes.size() - offset)
        memcpy(bytes.data() + offset, data, size);
}

// Leaves no entry in the log. A range that does not fit leaves the destination untouched.
void RecordingGfxDevice::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    if (buffer == nullptr || destination == nullptr)
        return;
    const std::vector<uint8_t>& bytes = static_cast<Buffer*>(buffer)->bytes;
    if (offset <= bytes.size() && size <= bytes.size() - offset)
        memcpy(destination, bytes.data() + offset, size);
}

void RecordingGfxDevice::SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value)
{
    Record("SetComputeBufferCounter", Args(value));
    m_ComputeCounters[buffer] = value;
}

// Writes the counter as four bytes at the offset. It goes through SetComputeBufferData, so one
// copy leaves two log entries, this one and the data write of size 4.
void RecordingGfxDevice::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    Record("CopyComputeBufferCount", Args(offset));
    const uint32_t count = GetComputeCounter(source);
    SetComputeBufferData(destination, &count, 4, offset);
}

// A buffer whose counter was not set reads as 0, and the lookup does not add it to the map.
uint32_t RecordingGfxDevice::GetComputeCounter(const GfxBuffer* buffer) const
{
    auto found = m_ComputeCounters.find(buffer);
    return found != m_ComputeCounters.end() ? found->second : 0;
}

// Pixels are copied when both surfaces have stored pixels and equal sizes. Otherwise the
// destination keeps its old contents and the text is the sole trace of the call.
void RecordingGfxDevice::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    Record("ResolveColorSurface", Args(SurfaceText(source), SurfaceText(destination)));
    auto from = m_SurfacePixels.find(source);
    auto to = m_SurfacePixels.find(destination);
    if (from != m_SurfacePixels.end() && to != m_SurfacePixels.end() && from->second.width == to->second.width &&
        from->second.height == to->second.height)
        to->second.pixels = from->second.pixels;
}

void RecordingGfxDevice::ResolveDepthSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    Record("ResolveDepthSurface", Args(SurfaceText(source), SurfaceText(destination)));
}

void RecordingGfxDevice::DiscardContents(RenderSurfaceBase** surface)
{
    // The surface's stored pixels stay as they were, so a later read still returns the contents
    // from before the discard.
    Record("DiscardContents", SurfaceText(surface != nullptr ? *surface : nullptr));
}

void RecordingGfxDevice::SetDynamicScaleRecord(const DynamicScaleRecord* record)
{
    Record("SetDynamicScaleRecord", record == nullptr ? std::string("null")
                                                      : Args(record->widthScale, record->heightScale, record->vSyncCount));
}

void RecordingGfxDevice::ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale)
{
    Record("ScaleRenderSurface", Args(SurfaceText(surface), widthScale, heightScale));
}

namespace
{
// Decides where the three getters below look. When it is false they answer from the last
// SetRenderTargetsImpl, otherwise from the current subpass.
bool NativePassOpen(int subpass, size_t subpassCount)
{
    return subpass >= 0 && size_t(subpass) < subpassCount && GraphicsCaps::Instance().hasNativeRenderPasses;
}
}

RenderSurfaceBase* RecordingGfxDevice::GetActiveRenderColorSurface(int index) const
{
    if (NativePassOpen(m_CurrentSubPass, m_SubPasses.size()))
    {
        const CopiedSubPass& sub = m_SubPasses[size_t(m_CurrentSubPass)];
        // The subpass lists attachment numbers, not surfaces. With color attachments 2 and 0,
        // index 0 gives the surface of attachment 2. An index outside the subpass gives null and
        // does not fall back to the active targets.
        return index >= 0 && index < sub.colorCount ? m_Attachments[size_t(sub.colorAttachments[index])].surface : nullptr;
    }
    return index >= 0 && index < m_ActiveColorCount ? m_ActiveColor[index] : nullptr;
}

RenderSurfaceBase* RecordingGfxDevice::GetActiveRenderDepthSurface() const
{
    // The depth attachment belongs to the whole pass, so the subpass number plays no part in
    // choosing it. A negative number means the pass has none.
    if (NativePassOpen(m_CurrentSubPass, m_SubPasses.size()))
        return m_DepthAttachment >= 0 ? m_Attachments[size_t(m_DepthAttachment)].surface : nullptr;
    return m_ActiveDepth;
}

int RecordingGfxDevice::GetActiveRenderTargetCount() const
{
    if (NativePassOpen(m_CurrentSubPass, m_SubPasses.size()))
        return m_SubPasses[size_t(m_CurrentSubPass)].colorCount;
    return m_ActiveColorCount;
}

bool RecordingGfxDevice::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    Record("CreateColorRenderSurfacePlatform", Args(SurfaceText(surface), createFlags));
    // Pixels are stored for sizes from 1 to 4096 on each side, which bounds the memory used. A
    // larger surface is still created successfully, but GetSurfacePixel answers -1 for it, and
    // clears, resolves and grabs leave it out.
    if (!m_PlatformSurfaceFails && surface->width > 0 && surface->height > 0 && surface->width <= 4096 && surface->height <= 4096)
    {
        SurfacePixels& pixels = m_SurfacePixels[surface];
        pixels.width = int(surface->width);
        pixels.height = int(surface->height);
        pixels.pixels.assign(size_t(surface->width) * surface->height, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    }
    return !m_PlatformSurfaceFails;
}

// Depth surfaces get no pixel store, which is why their resolves and clears are visible as text
// alone.
bool RecordingGfxDevice::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    Record("CreateDepthRenderSurfacePlatform", Args(SurfaceText(surface), createFlags));
    return !m_PlatformSurfaceFails;
}

void RecordingGfxDevice::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    Record("DestroyRenderSurfacePlatform", SurfaceText(surface));
    // The store is keyed by address, so it must go with the surface or a new surface at the same
    // address would inherit the old pixels.
    m_SurfacePixels.erase(surface);
}

namespace
{
// Replaces the size, format and bytes of an earlier upload. Dimension, level count and flags are
// not touched here; UploadTexture2D sets them itself.
void KeepTexture(RecordingGfxDevice::Texture& t, int format, const void* data, size_t dataSize, int width, int height, int depth)
{
    t.format = format;
    t.width = width;
    t.height = height;
    t.depth = depth;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Null data leaves the bytes empty whatever size was given, while the width, height and depth
    // are still recorded.
    t.bytes.assign(bytes, bytes != nullptr ? bytes + dataSize : bytes);
}
}

// Besides the text it adds an entry to the ordered list, so an upload can be placed before or
// after a given draw. The other upload methods here do not do this.
void RecordingGfxDevice::UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height,
                                         int mipCount, uint32_t uploadFlags)
{
    RecordedCall call = MakeRecordedCall(RecordedCall::kUploadTexture);
    call.textureID = texture;
    m_RecordedCalls.push_back(call);
    Texture& t = m_Textures[texture];
    KeepTexture(t, format, data, dataSize, width, height, 1);
    t.dimension = dimension;
    t.mipCount = mipCount;
    t.uploadFlags = uploadFlags;
    Record("UploadTexture2D", Args(texture, dimension, format, dataSize, width, height, mipCount, uploadFlags));
}

// Changes stored bytes for a rectangle that lies inside level 0. Updates of other levels are
// recorded as text and leave the bytes alone.
void RecordingGfxDevice::UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y,
                                                int width, int height)
{
    Texture& t = m_Textures[texture];
    if (mipLevel == 0 && data != nullptr && x >= 0 && y >= 0 && x + width <= t.width && y + height <= t.height && t.height > 0)
    {
        const size_t pixel = t.bytes.size() / (size_t(t.width) * size_t(t.height));
        // The source rows follow one another without padding, so row r starts r row lengths into
        // the data. If the data is too short for all rows, none is copied.
        const size_t row = size_t(width) * pixel;
        if (pixel > 0 && dataSize >= row * size_t(height))
            for (int r = 0; r < height; ++r)
                memcpy(t.bytes.data() + ((size_t(y + r) * size_t(t.width)) + size_t(x)) * pixel, static_cast<const uint8_t*>(data) + row * size_t(r), row);
    }
    Record("UploadTextureSubData2D", Args(texture, format, dataSize, mipLevel, x, y, width, height));
}

void RecordingGfxDevice::UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size,
                                           int mipCount, uint32_t uploadFlags)
{
    // The six faces are kept as a depth of 6. The size of one face and the level count go into the
    // text.
    KeepTexture(m_Textures[texture], format, data, dataSize, size, size, 6);
    Record("UploadTextureCube", Args(texture, format, dataSize, faceDataSize, size, mipCount, uploadFlags));
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                                         int mipCount, uint32_t uploadFlags)
{
    KeepTexture(m_Textures[texture], format, data, dataSize, width, height, depth);
    Record("UploadTexture3D", Args(texture, format, dataSize, width, height, depth, mipCount, uploadFlags));
}

void RecordingGfxDevice::UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height,
                                              int depth, int mipCount, uint32_t uploadFlags)
{
    KeepTexture(m_Textures[texture], format, data, dataSize, width, height, depth);
    Record("UploadTexture2DArray", Args(texture, format, dataSize, width, height, depth, mipCount, uploadFlags));
}

void RecordingGfxDevice::UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count,
                                                int mipCount, uint32_t uploadFlags)
{
    // The depth counts faces: 3 cubes give 18, and a count of 0 or less is taken as one cube with
    // 6.
    KeepTexture(m_Textures[texture], format, data, dataSize, size, size, 6 * (count > 1 ? count : 1));
    Record("UploadTextureCubeArray", Args(texture, format, dataSize, size, count, mipCount, uploadFlags));
}

// Drops the bytes but keeps the texture's state and counts the deletion there, so a second
// deletion of the same id can be noticed.
void RecordingGfxDevice::DeleteTexture(TextureID texture)
{
    m_Textures.erase(texture);
    ++m_TextureStates[texture].deletions;
    Record("DeleteTexture", Args(texture));
}

// The frame number rises here and is stamped on each buffer draw. A draw made after EndFrame still
// counts for the frame that just ended, until the next BeginFrame.
void RecordingGfxDevice::BeginFrame()
{
    ++m_FrameIndex;
    SetInsideFrame(true);
    Record("BeginFrame");
}

void RecordingGfxDevice::EndFrame()
{
    SetInsideFrame(false);
    Record("EndFrame");
}

void RecordingGfxDevice::PresentFrame() { Record("PresentFrame"); }
void RecordingGfxDevice::FinishRendering() { Record("FinishRendering"); }

// Reports failure and writes nothing to the output, so callers must take their path for an image
// that could not be read.
bool RecordingGfxDevice::ReadbackImage(int left, int top, int right, int bottom, uint8_t*)
{
    Record("ReadbackImage", Args(left, top, right, bottom));
    return false;
}

// Ignores the destination object and puts the pixels in m_ReadPixels, row after row: a 2x2 read at
// (1, 0) gives (1,0), (2,0), (1,1) and (2,1). Positions outside the surface come out as -1, and
// the destination position appears only in the text.
bool RecordingGfxDevice::ReadPixels(void*, int x, int y, int width, int height, int destinationX, int destinationY)
{
    Record("ReadPixels", Args(x, y, width, height, destinationX, destinationY));
    auto found = m_ActiveColorCount > 0 ? m_SurfacePixels.find(m_ActiveColor[0]) : m_SurfacePixels.end();
    if (found == m_SurfacePixels.end() || width <= 0 || height <= 0)
        return false;
    // Cleared after the checks above, so a failed read leaves the pixels of the last successful
    // one.
    m_ReadPixels.clear();
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            m_ReadPixels.push_back(GetSurfacePixel(found->first, column, row));
    return true;
}

void RecordingGfxDevice::SetColorSurfaceOption(RenderSurfaceBase* surface, bool enable)
{
    Record("SetColorSurfaceOption", Args(SurfaceText(surface), enable));
}

void RecordingGfxDevice::SetDepthSurfaceOption(RenderSurfaceBase* surface, bool enable)
{
    Record("SetDepthSurfaceOption", Args(SurfaceText(surface), enable));
}

void RecordingGfxDevice::SetRenderSurfaceParamsA(RenderSurfaceBase* surface, int first, int second, bool flag, int last)
{
    Record("SetRenderSurfaceParamsA", Args(SurfaceText(surface), first, second, flag, last));
}

void RecordingGfxDevice::SetRenderSurfaceParamsB(RenderSurfaceBase* surface, bool flag, int first, int second, bool secondFlag, int last)
{
    Record("SetRenderSurfaceParamsB", Args(SurfaceText(surface), flag, first, second, secondFlag, last));
}

void RecordingGfxDevice::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    Record("SetRenderSurfaceFlags", Args(SurfaceText(surface), flags));
}

void RecordingGfxDevice::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID previousTextureID)
{
    Record("AliasRenderSurfacePlatform", Args(SurfaceText(surface), surface != nullptr ? uint32_t(surface->textureID) : 0u,
                                              uint32_t(previousTextureID)));
}

void RecordingGfxDevice::GenerateMips(TextureID texture)
{
    Record("GenerateMips", Args(uint32_t(texture)));
}

bool RecordingGfxDevice::ReconfigureBackBuffer(int value)
{
    Record("ReconfigureBackBuffer", Args(value));
    return true;
}

void RecordingGfxDevice::ResyncStateFromContext()
{
    Record("ResyncStateFromContext", std::string());
}

void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height)
{
    Record("GrabIntoRenderTexture", Args(SurfaceText(surface), x, y, width, height));
    auto from = m_ActiveColorCount > 0 ? m_SurfacePixels.find(m_ActiveColor[0]) : m_SurfacePixels.end();
    auto to = m_SurfacePixels.find(surface);
    // Both surfaces need stored pixels. Grabbing a surface into itself does nothing, since the
    // loop would read pixels it had already overwritten.
    if (from == m_SurfacePixels.end() || to == m_SurfacePixels.end() || from == to)
        return;
    // Destination pixel (0, 0) receives source pixel (x, y). Rows and columns past the
    // destination's size are skipped, and positions outside the source arrive as -1.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if (column < to->second.width && row < to->second.height)
                to->second.pixels[size_t(row) * size_t(to->second.width) + size_t(column)] = GetSurfacePixel(from->first, x + column, y + row);
}

void RecordingGfxDevice::BeforeDrawCall() { Record("BeforeDrawCall"); }

DynamicVBO* RecordingGfxDevice::CreateDynamicVBO()
{
    Record("CreateDynamicVBO");
    return ZELKO_NEW(RecordingDynamicVBO, m_MemLabel)(*this);
}

// Without native passes the base class handles the pass and no "BeginRenderPass" entry is made
// here. NextSubPassImpl and EndRenderPassImpl test the same capability, so it must not change
// while a pass is open.
void RecordingGfxDevice::BeginRenderPassImpl(const RenderPassSetup& pass)
{
    if (!GraphicsCaps::Instance().hasNativeRenderPasses)
        return GfxDevice::BeginRenderPassImpl(pass);
    std::string args = Args(pass.attachmentCount);
    for (int a = 0; a < pass.attachmentCount; ++a)
        args += ", " + SurfaceText(pass.attachments[a].surface) + " load " + std::to_string(pass.attachments[a].loadAction) + " store " +
                std::to_string(pass.attachments[a].storeAction);
    // A subpass lists its inputs, its color outputs and its flags. One that reads nothing and
    // writes attachment 0 with flags 0 appears as ", subpass in out 0 flags 0".
    for (int p = 0; p < pass.subpassCount; ++p)
    {
        const RenderSubPass& sub = pass.subpasses[p];
        args += ", subpass in";
        for (int k = 0; k < sub.inputCount; ++k)
            args += " " + std::to_string(sub.inputs[k]);
        args += " out";
        for (int j = 0; j < sub.colorCount; ++j)
            args += " " + std::to_string(sub.colorAttachments[j]);
        args += " flags " + std::to_string(sub.flags);
    }
    Record("BeginRenderPass", args + ", depth " + std::to_string(pass.depthAttachment));
}

void RecordingGfxDevice::NextSubPassImpl()
{
    if (!GraphicsCaps::Instance().hasNativeRenderPasses)
        return GfxDevice::NextSubPassImpl();
    Record("NextSubPass");
}

void RecordingGfxDevice::EndRenderPassImpl(int arg)
{
    if (!GraphicsCaps::Instance().hasNativeRenderPasses)
        return GfxDevice::EndRenderPassImpl(arg);
    Record("EndRenderPass");
}

void RecordingGfxDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    m_LastSetup = setup;
    m_ActiveColorCount = setup.colorCount;
    // Runs over all slots and not just the used ones, so going from three targets to one leaves no
    // old surface in slots 1 and 2.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    std::string args = Args(setup.colorCount);
    for (int i = 0; i < setup.colorCount; ++i)
        args += ", " + SurfaceText(setup.color[i]) + " load " + std::to_string(setup.colorLoadAction[i]) + " store " +
                std::to_string(setup.colorStoreAction[i]);
    args += ", depth " + SurfaceText(setup.depth) + " load " + std::to_string(setup.depthLoadAction) + " store " +
            std::to_string(setup.depthStoreAction) + ", flags " + std::to_string(setup.flags);
    Record("SetRenderTargetsImpl", args);
}

void RecordingGfxDevice::OnGPUSkinPoseBufferCreated(GPUSkinPoseBuffer* buffer)
{
    Record("OnGPUSkinPoseBufferCreated", Args(buffer == nullptr ? "null" : "buffer"));
}

// Gives null unless the test has asked for these buffers. The allocation label has to match the
// one in DeleteGPUSkinPoseBuffer.
GPUSkinPoseBuffer* RecordingGfxDevice::CreateGPUSkinPoseBuffer()
{
    return m_MakesSkinPoseBuffers ? ZELKO_NEW(GPUSkinPoseBuffer, kMemGfxDevice)() : nullptr;
}

void RecordingGfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    Record("DeleteGPUSkinPoseBuffer", Args(buffer == nullptr ? "null" : "buffer"));
    ZELKO_DELETE(buffer, kMemGfxDevice);
}

// Takes over the skin data: it is released at the end, so the caller must not use it afterwards.
// Null data returns without a log entry.
void RecordingGfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, MatrixArrayJobOutput* skinData)
{
    if (skinData == nullptr)
        return;
    // The jobs that produce the matrices have to finish before their output is released below.
    if (!skinData->fence.IsEmpty())
        SyncFence(skinData->fence);
    // Each matrix counts as 64 bytes, sixteen floats, so 10 bones give 640. The count has to be
    // read before the release on the next line.
    Record("UpdateSkinPoseBuffer", Args(buffer == nullptr ? "null" : "buffer", skinData->count, size_t(skinData->count) * 64));
    ReleaseMatrixArrayJobOutput(skinData);
}

void RecordingGfxDevice::SkinOnGPU(const VertexStreamSource* streams, int streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination,
                                   int vertexCount, int bonesPerVertex, VertexDeclaration* declaration, uint32_t channelFlags, bool flushNow)
{
    (void)streams;
    Record("SkinOnGPU", Args(streamCount, poseBuffer == nullptr ? "null" : "pose", destination == nullptr ? "null" : "destination", vertexCount,
                             bonesPerVertex, declaration == nullptr ? "null" : "declaration", channelFlags, flushNow ? "last" : "more"));
}

void RecordingGfxDevice::SkinOnGPUCompute(const ComputeSkinningMesh& mesh, GfxBuffer* poseBuffer, GfxBuffer* destination, int vertexCount,
                                          int bonesPerVertex, uint32_t channels)
{
    Record("SkinOnGPUCompute", Args(mesh.vertexBuffer == nullptr ? "null" : "vertices", mesh.skinBuffer == nullptr ? "null" : "skin",
                                    poseBuffer == nullptr ? "null" : "pose", destination == nullptr ? "null" : "destination", vertexCount,
                                    bonesPerVertex, channels));
    GfxThreadableDevice::SkinOnGPUCompute(mesh, poseBuffer, destination, vertexCount, bonesPerVertex, channels);
}

void RecordingGfxDevice::UpdateSkinBonePosesCompute(GfxBuffer* poseBuffer, MatrixArrayJobOutput* skinData)
{
    // The count is read before the base class receives the data, so the entry does not rely on the
    // data after that call. Null data is passed on without an entry.
    if (skinData != nullptr)
        Record("UpdateSkinBonePosesCompute", Args(poseBuffer == nullptr ? "null" : "pose", skinData->count, size_t(skinData->count) * 64));
    GfxThreadableDevice::UpdateSkinBonePosesCompute(poseBuffer, skinData);
}

void RecordingGfxDevice::NewDynamicVBOFrame(uint32_t frameIndex)
{
    Record("NewDynamicVBOFrame", Args(frameIndex));
    GfxThreadableDevice::NewDynamicVBOFrame(frameIndex);
}

// Stores one draw with the state in force now. Index buffer and declaration are kept as pointers,
// so they may be followed only while those objects live; ranges, stream records, properties and
// built-in vectors are copied. The draw is added to m_BufferDraws and not to the ordered list.
void RecordingGfxDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                     int rangeCount, VertexDeclaration* declaration, uint32_t channels)
{
    Record("DrawBuffers", Args(streamCount, rangeCount, channels));
    BufferDraw draw;
    draw.indexBuffer = indexBuffer;
    if (streams != nullptr && streamCount > 0)
        draw.streams.assign(streams, streams + streamCount);
    if (ranges != nullptr && rangeCount > 0)
        draw.ranges.assign(ranges, ranges + rangeCount);
    draw.declaration = declaration;
    draw.channels = channels;
    // The names and pass number come from the last BindPassForDraw, and the properties are those
    // set since then. A draw made without binding again repeats them.
    draw.materialName = m_BoundPass.materialName;
    draw.shaderName = m_BoundPass.shaderName;
    draw.passIndex = m_BoundPass.passIndex;
    draw.properties = m_DrawProperties;
    draw.world = GetWorldMatrix();
    const BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
    draw.builtinVectors.assign(builtins.vectors, builtins.vectors + kBuiltinVectorCount);
    draw.frame = m_FrameIndex;
    m_BufferDraws.push_back(std::move(draw));
}

int RecordingGfxDevice::CountBufferDraws(int frame) const
{
    int count = 0;
    for (const BufferDraw& draw : m_BufferDraws)
        count += draw.frame == frame ? 1 : 0;
    return count;
}

void RecordingGfxDevice::SetBufferName(GfxBuffer* buffer, const char* name)
{
    Record("SetBufferName", name != nullptr ? name : "");
    if (buffer != nullptr)
        static_cast<Buffer*>(buffer)->name = name != nullptr ? name : "";
}

// Keeps one buffer for kind 1 with a stride of 28 and one for all other kinds with a stride of 16.
// The returned stream stays valid until a larger request for the same slot replaces its buffer.
VertexStreamSource RecordingGfxDevice::GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t requestedChannels, uint32_t availableChannels)
{
    Record("GetOrCreateTempBuffer", Args(kind, vertexCount, requestedChannels, availableChannels));
    const uint32_t stride = kind == 1 ? 28 : 16;
    // Rounds the count up to a power of two, so slightly larger requests can reuse the buffer: 100
    // vertices become 128, which is 2048 bytes at stride 16, and a later request for 120 fits. A
    // count of 0 gives 1. The limit at 2^30 stops the shift from overflowing.
    uint32_t rounded = 1;
    while (rounded < vertexCount && rounded < (1u << 30))
        rounded <<= 1;
    Buffer*& temp = m_TempBuffers[kind == 1 ? 1 : 0];
    if (temp == nullptr || temp->bytes.size() < size_t(rounded) * stride)
    {
        if (temp != nullptr)
        {
            // The old buffer is taken off the live list before it is deleted and the larger one is
            // linked in its place.
            UnlinkBuffer(temp);
            ZELKO_DELETE(temp, m_MemLabel);
        }
        temp = ZELKO_NEW(Buffer, m_MemLabel)();
        temp->desc.size = uint64_t(rounded) * stride;
        temp->desc.stride = stride;
        temp->desc.target = 1;
        temp->bytes.assign(size_t(rounded) * stride, 0);
        LinkBuffer(temp);
    }
    VertexStreamSource stream;
    stream.buffer = temp;
    stream.stride = stride;
    return stream;
}

// Adds an upload entry on every call. Null data or a size of zero or less gives an entry with the
// id and no bytes, so the call still counts.
void RecordingGfxDevice::UpdateConstantBuffer(int id, const void* data, int size)
{
    Record("UpdateConstantBuffer", Args(id, size));
    ConstantBufferUpload upload;
    upload.id = id;
    if (data != nullptr && size > 0)
        upload.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    m_ConstantBufferUploads.push_back(std::move(upload));
}

void RecordingGfxDevice::SetInstancingConstantBuffers(const uint64_t* declaredKeys, const uint64_t* replacementKeys, int count, int arraySize)
{
    std::string text;
    // The text shows the upper 32 bits of each key and drops the lower ones: a key of
    // 0x0000000500000040 prints as 5. Pairs that differ just in the lower half look the same.
    for (int i = 0; i < count; ++i)
        text += Args(declaredKeys[i] >> 32, replacementKeys[i] >> 32) + ";";
    Record("SetInstancingConstantBuffers", text + Args(count, arraySize));
}

VertexDeclaration* RecordingGfxDevice::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    // The layout by the mask of its present channels.
    Record("GetVertexDeclaration", Args(channels.GetChannelMask()));
    // The device owns one declaration per distinct layout and returns the same pointer for the
    // same layout, so callers can compare pointers and must not delete them. The request is
    // recorded even when the declaration already exists.
    std::unique_ptr<VertexDeclaration>& declaration = m_Declarations[channels];
    if (declaration == nullptr)
        declaration = std::make_unique<VertexDeclaration>(channels);
    return declaration.get();
}

// Searches the owned declarations by address, the reverse of GetVertexDeclaration. Null or a
// declaration from elsewhere gives 0.
uint32_t RecordingGfxDevice::GetDeclarationChannelMask(const VertexDeclaration* declaration) const
{
    for (const auto& entry : m_Declarations)
        if (entry.second.get() == declaration)
            return entry.first.GetChannelMask();
    return 0;
}

// Passes the matrix to the base class, from which draws later read it, and adds it to the ordered
// list. This and the view and projection setters leave no text entry, so they have to be looked up
// through GetRecordedCalls.
void RecordingGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetWorldMatrix(matrix);
    RecordedCall call = MakeRecordedCall(RecordedCall::kWorldMatrix);
    call.matrix = matrix;
    m_RecordedCalls.push_back(call);
}

void RecordingGfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetViewMatrix(matrix);
    RecordedCall call = MakeRecordedCall(RecordedCall::kViewMatrix);
    call.matrix = matrix;
    m_RecordedCalls.push_back(call);
}

void RecordingGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetProjectionMatrix(matrix);
    RecordedCall call = MakeRecordedCall(RecordedCall::kProjectionMatrix);
    call.matrix = matrix;
    m_RecordedCalls.push_back(call);
}

void RecordingGfxDevice::SetBuiltinMatrixParam(int index, const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetBuiltinMatrixParam(index, matrix);
    // Just the GUI clip matrix enters the ordered list. Other indices reach the base class and
    // leave no record.
    if (index != kShaderMatGUIClip)
        return;
    RecordedCall call = MakeRecordedCall(RecordedCall::kGUIClipMatrix);
    call.matrix = matrix;
    m_RecordedCalls.push_back(call);
}

// Sets the state that the following draws copy. It makes no log entry of its own.
void RecordingGfxDevice::BindPassForDraw(const GfxBoundPass& pass)
{
    // Both are reset before anything is read from the new pass, so a pass without properties does
    // not inherit the texture, vectors or values of the one before.
    m_BoundPass = RecordedDraw();
    m_DrawProperties.clear();
    m_BoundPass.materialName = pass.material != nullptr ? pass.material->GetName() : "";
    m_BoundPass.shaderName = pass.shader != nullptr ? pass.shader->GetName() : "";
    m_BoundPass.passIndex = pass.passIndex;
    if (pass.properties == nullptr)
        return;
    const ShaderPropertySheet& sheet = *pass.properties;
    const FastPropertyName mainTex(FastPropertyName::Make("_MainTex"));
    const Tessik::TextureBinding* binding = sheet.FindTextureBinding(mainTex);
    // A texture id of 0 means that the sheet binds no texture under this name.
    m_BoundPass.mainTexTextureID = binding != nullptr ? int32_t(binding->textureID) : 0;
    // The slot is the shader's: a texture bound under a name the shader does not declare has none.
    if (pass.shader != nullptr)
        for (FastPropertyName declared : pass.shader->GetTextureProperties())
            m_BoundPass.hasMainTexSlot = m_BoundPass.hasMainTexSlot || declared == mainTex;
    m_BoundPass.mainTexST = VectorOrZero(sheet, "_MainTex_ST");
    m_BoundPass.rect = VectorOrZero(sheet, "_Rect");
    m_BoundPass.borderWidths = VectorOrZero(sheet, "_BorderWidths");
    m_BoundPass.cornerRadiuses = VectorOrZero(sheet, "_CornerRadiuses");
    sheet.GetFloat(FastPropertyName(FastPropertyName::Make("_ManualTex2SRGB")), m_BoundPass.manualTex2SRGB);
}

// Called by the dynamic buffer for a submitted chunk. It makes two views of the same geometry:
// m_DynamicDraws has the raw draw with its ranges, and m_Draws has it joined with pass, viewport
// and matrices.
void RecordingGfxDevice::AddDynamicDraw(DynamicDraw draw)
{
    RecordedDraw record = m_BoundPass;
    record.stride = uint32_t(draw.vertexStride);
    // The vertex count is worked out from the bytes, and a stride of zero gives 0 instead of
    // dividing by it.
    record.vertexCount = draw.vertexStride > 0 ? uint32_t(draw.vertices.size() / draw.vertexStride) : 0;
    record.indexCount = uint32_t(draw.indices.size());
    record.channelMask = draw.channels;
    record.vertices = draw.vertices;
    record.indices = draw.indices;
    record.projection = GetProjectionMatrix();
    record.view = GetViewMatrix();
    record.world = GetWorldMatrix();
    record.guiClipMatrix = GetBuiltinParamValues().matrices[kShaderMatGUIClip];
    record.viewport = m_Viewport;
    RecordedCall call = MakeRecordedCall(RecordedCall::kDraw);
    // The current size is the index that the next line fills. Taking it after the push would point
    // one past the draw.
    call.drawIndex = m_Draws.size();
    m_Draws.push_back(std::move(record));
    m_RecordedCalls.push_back(call);
    // Moved last, because the record above still reads the draw's vertices and indices.
    m_DynamicDraws.push_back(std::move(draw));
}

// Keeps the order in which calls were made. For a draw, drawIndex leads to its full record in
// m_Draws.
std::vector<RecordedCall> RecordingGfxDevice::GetRecordedCalls(RecordedCall::Kind kind) const
{
    std::vector<RecordedCall> calls;
    for (const RecordedCall& call : m_RecordedCalls)
        if (call.kind == kind)
            calls.push_back(call);
    return calls;
}

// Draws and ordered calls are cleared together because the calls index into the draws. Copies
// taken earlier through GetRecordedCalls hold indices that no longer match. Stored textures,
// buffers, pixels, property calls, freed texture ids and fence records are kept.
void RecordingGfxDevice::ClearRecords()
{
    m_Calls.clear();
    m_DynamicDraws.clear();
    m_BufferDraws.clear();
    m_ConstantBufferUploads.clear();
    m_Draws.clear();
    m_RecordedCalls.clear();
    m_AsyncPasses.clear();
}

void RecordingGfxDevice::SetFencePending(GfxGPUFence* fence, bool pending)
{
    std::lock_guard<std::mutex> lock(m_FenceMutex);
    if (pending)
        m_PendingFences.insert(fence);
    else
        m_PendingFences.erase(fence);
}

// Returns a copy made under the lock, so the caller can walk it while another thread releases more
// fences.
std::vector<GfxGPUFence*> RecordingGfxDevice::GetReleasedFences() const
{
    std::lock_guard<std::mutex> lock(m_FenceMutex);
    return m_ReleasedFences;
}

// A fence counts as passed unless the test has marked it pending, so code that waits on fences
// does not block by default.
bool RecordingGfxDevice::HasGPUFencePassed(GfxGPUFence* fence)
{
    std::lock_guard<std::mutex> lock(m_FenceMutex);
    return m_PendingFences.count(fence) == 0;
}

void RecordingGfxDevice::ReleaseGPUFence(GfxGPUFence* fence)
{
    std::lock_guard<std::mutex> lock(m_FenceMutex);
    m_ReleasedFences.push_back(fence);
}

// The handle is a number raised by 16 each time, not an allocation. It is distinct for each fence
// and must not be dereferenced.
GfxGPUFence* RecordingGfxDevice::CreateGPUFence()
{
    std::lock_guard<std::mutex> lock(m_FenceMutex);
    m_LastFenceHandle += 16;
    return reinterpret_cast<GfxGPUFence*>(m_LastFenceHandle);
}

void RecordingGfxDevice::InsertGPUFence(GfxGPUFence* fence, int stage)
{
    Record("InsertGPUFence", Args(fence != nullptr, stage));
}

void RecordingGfxDevice::WaitOnGPUFence(GfxGPUFence* fence, int stage)
{
    Record("WaitOnGPUFence", Args(fence != nullptr, stage));
}

void RecordingGfxDevice::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    Record("SetRandomWriteTargetTexture", Args(index, texture));
}

void RecordingGfxDevice::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    Record("SetRandomWriteTargetBuffer", Args(index, buffer != nullptr ? buffer->desc.id : 0u));
}

// Calls the callback at once on the calling thread, with the event number and data as given. A
// null callback is just recorded. The texture's stored bytes are not changed here.
void RecordingGfxDevice::UpdateTextureByPluginCallback(TextureID texture, void* callback, int eventID, void* data)
{
    Record("UpdateTextureByPluginCallback", Args(texture, eventID));
    if (callback != nullptr)
        reinterpret_cast<GfxPluginCallback>(callback)(eventID, data);
}

void RecordingGfxDevice::SetResourceList(int first, int count, void* const* items)
{
    std::string listed;
    for (int i = 0; i < count; ++i)
    {
        // An item is shown by its first eight bytes read as a number, so each non-null item must
        // have at least that many readable bytes. A list of one item holding 7 and one null gives
        // "7 null".
        uint64_t bytes = 0;
        if (items[i] != nullptr)
            memcpy(&bytes, items[i], sizeof(bytes));
        listed += (i != 0 ? " " : "") + (items[i] != nullptr ? std::to_string(bytes) : std::string("null"));
    }
    Record("SetResourceList", Args(first, count, listed));
}

void RecordingGfxDevice::DeclareStereoConstantBuffers(int leftID, int rightID, int sharedID, int size)
{
    Record("DeclareStereoConstantBuffers", Args(leftID, rightID, sharedID, size));
    GfxThreadableDevice::DeclareStereoConstantBuffers(leftID, rightID, sharedID, size);
}

void RecordingGfxDevice::SynchronizeFrameStats()
{
    Record("SynchronizeFrameStats");
}

void RecordingGfxDevice::BeginProfileEvent(int first, int second)
{
    Record("BeginProfileEvent", Args(first, second));
}

void RecordingGfxDevice::EndProfileEvent(uint64_t first, const void* second, int third)
{
    Record("EndProfileEvent", Args(first, second != nullptr ? "marker" : "null", third));
}

void RecordingGfxDevice::ExecuteRetainedOpA(GfxThreadSharedObject* object, int value)
{
    Record("ExecuteRetainedOpA", Args(object != nullptr ? "object" : "null", value));
}

void RecordingGfxDevice::ExecuteRetainedOpB(GfxThreadSharedObject* object, int value)
{
    Record("ExecuteRetainedOpB", Args(object != nullptr ? "object" : "null", value));
}

void RecordingGfxDevice::BindDefaultFramebuffer(int value)
{
    Record("BindDefaultFramebuffer", Args(value));
}

void RecordingGfxDevice::SetComputeOption(int value)
{
    Record("SetComputeOption", Args(value));
}

// Turns a batch into one line: the header numbers, a part per item, then the stream count and a
// sum of the constants. The argument must point to a DrawBuffersBatch.
void RecordingGfxDevice::DrawBatchedItems(const void* record)
{
    const DrawBuffersBatch& batch = *static_cast<const DrawBuffersBatch*>(record);
    std::ostringstream out;
    out << batch.itemCount << " " << batch.extraBufferBindings << " " << batch.itemConstantBindings << " " << batch.itemConstantSize << " "
        << batch.constantBufferSize;
    // Ranges and textures lie in flat arrays shared by all items. These cursors move on across
    // items and are not reset: if item 0 has two ranges, item 1 starts at the third.
    const DrawBuffersRange* range = batch.ranges;
    const TextureBinding* texture = batch.textures;
    uint32_t constantSum = 0;
    for (uint32_t i = 0; i < batch.itemCount; ++i)
    {
        const DrawBuffersBatchItem& item = batch.items[i];
        out << " | " << int(item.flags) << " " << int(item.rangeCount) << (item.extraBuffer != nullptr ? " extra" : "");
        for (int r = 0; r < item.rangeCount; ++r, ++range)
            out << " r" << range->indexCount;
        // The three counts together tell how many textures belong to this item. A wrong count
        // would shift the textures of the items after it.
        for (int t = 0; t < item.fragmentTexturesBefore + item.vertexTexturesAfter + item.fragmentTexturesAfter; ++t, ++texture)
            out << " t" << texture->textureID;
        // Item i's constants start at i times the item size, so with 16 bytes per item, item 2
        // starts at byte 32. All bytes go into one sum, which shows a changed value but not a
        // changed order.
        for (uint32_t b = 0; b < batch.itemConstantSize; ++b)
            constantSum += batch.itemConstants[i * batch.itemConstantSize + b];
    }
    // A batch without geometry prints -1 as its stream count, which keeps it apart from geometry
    // with no streams.
    out << " | " << (batch.geometry != nullptr ? batch.geometry->streamCount : -1) << " " << constantSum;
    Record("DrawBatchedItems", out.str());
}

// Recorded as text with the stride of each stream. It adds no BufferDraw, so CountBufferDraws does
// not include indirect draws.
void RecordingGfxDevice::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology,
                                             GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels)
{
    std::string strides;
    for (int i = 0; i < streamCount; ++i)
        strides += (i != 0 ? " " : "") + std::to_string(streams[i].stride);
    Record("DrawBuffersIndirect", Args(indexBuffer != nullptr ? indexBuffer->desc.id : 0u, streamCount, strides, topology,
                                       argsBuffer != nullptr ? argsBuffer->desc.id : 0u, argsOffset, declaration != nullptr ? "declaration" : "null", channels));
}

void RecordingGfxDevice::InvalidateBackBuffer()
{
    Record("InvalidateBackBuffer");
}

void RecordingGfxDevice::ForwardToVRDevice(int event, void* data)
{
    Record("ForwardToVRDevice", Args(event, data != nullptr ? "data" : "null"));
}

void RecordingGfxDevice::SetComputeProgram(ComputeProgram* program)
{
    Record("SetComputeProgram", Args(program != nullptr ? "program" : "null"));
}

void RecordingGfxDevice::InvokePluginTextureEvent(void* texture, const GfxPluginTextureEvent& event)
{
    const std::string surface = SurfaceText(event.surface) + (event.surface != nullptr && event.surface->isClientSurface != 0 ? " proxy" : "");
    Record("InvokePluginTextureEvent", Args(texture != nullptr ? "texture" : "null", event.value, surface, event.words[0], event.words[1]));
}

void RecordingGfxDevice::SetBackBufferSize(int width, int height)
{
    RenderSurfaceBase color = {};
    color.isColor = 1;
    color.samples = 1;
    color.width = width;
    color.height = height;
    // Copied from the color surface so that both have the same size and sample count, then turned
    // into a depth surface.
    RenderSurfaceBase depth = color;
    depth.isColor = 0;
    SetBackBufferSurfaces(&color, &depth);
}

void RecordingGfxDevice::SelectComputeQueue(int queueType)
{
    Record("SelectComputeQueue", Args(queueType));
}

// This and the two copy methods after it are recorded as text. They do not touch the stored
// texture bytes, so GetTexture on the destination still shows its last upload.
void RecordingGfxDevice::CopyTexture(TextureID source, TextureID destination)
{
    Record("CopyTexture", Args(source, destination));
}

void RecordingGfxDevice::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                            int destinationMip)
{
    Record("CopyTextureElement", Args(source, sourceElement, sourceMip, destination, destinationElement, destinationMip));
}

void RecordingGfxDevice::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                                           TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    Record("CopyTextureRegion", Args(source, sourceElement, sourceMip, x, y, width, height, destination, destinationElement, destinationMip,
                                     destinationX, destinationY));
}
