#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Memory/MemoryManager.h"

GfxDeviceClient::GfxDeviceClient(GfxDevice* realDevice)
    : GfxThreadableDevice(kMemGfxDevice), m_Worker(ZELKO_NEW(GfxDeviceWorker, kMemGfxThread)(nullptr)), m_RealDevice(realDevice)
{
    m_Worker->SetRealDevice(realDevice);
    // The engine picks its program-binding path from this flag and then binds through the
    // threadable entries, which the client forwards: it must answer as the real device does.
    m_IsThreadable = m_RealDevice->IsThreadable();
    SetRenderer(m_RealDevice->GetRenderer());
    TakeRealRecords();
    TakeRealFrameStats();
}

GfxDeviceClient::~GfxDeviceClient()
{
    // The client's dynamic buffer was made by the real device and releases its buffers there.
    DestroyDynamicVBO();
    // The worker destroys the real device.
    ZELKO_DELETE(m_Worker, kMemGfxThread);
}

GfxThreadableDevice* GfxDeviceClient::RealThreadable() const
{
    return m_RealDevice->IsThreadable() ? static_cast<GfxThreadableDevice*>(m_RealDevice) : nullptr;
}

void GfxDeviceClient::TakeRealRecords()
{
    const GfxDevice& real = *m_RealDevice;
    m_State.invertProjection = real.GetInvertProjectionMatrix() ? 1 : 0;
    m_State.userBackfaceFlip = real.GetUserBackfaceFlip() ? 1 : 0;
    m_State.forceCullMode = real.GetForceCullMode();
    real.GetGlobalDepthBias(m_State.globalDepthBias, m_State.globalSlopeDepthBias);
    m_State.stereoMode = real.GetSinglePassStereoMode();
    m_State.stereoEyeMask = real.GetStereoEyeMask();
    m_State.insideFrame = real.IsInsideFrame() ? 1 : 0;
    m_StencilRef = real.GetStencilRef();
    m_MaxBufferedFrames = real.GetMaxBufferedFrames();
}

void GfxDeviceClient::TakeRealFrameStats()
{
    m_Stats = m_RealDevice->GetFrameStats();
    m_FrameStatsResets = m_RealDevice->GetFrameStatsResetCount();
}

// ---- Kept in step on the client, then forwarded ----

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    m_RealDevice->SetInvertProjectionMatrix(enable);
    TakeRealRecords();
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_RealDevice->SetUserBackfaceMode(enable);
    TakeRealRecords();
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    m_RealDevice->SetForceCullMode(cullMode);
    TakeRealRecords();
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
    TakeRealRecords();
}

void GfxDeviceClient::SetSinglePassStereoMode(int mode)
{
    m_RealDevice->SetSinglePassStereoMode(mode);
    TakeRealRecords();
}

void GfxDeviceClient::SetStereoEyeMask(int mask)
{
    m_RealDevice->SetStereoEyeMask(mask);
    TakeRealRecords();
}

void GfxDeviceClient::SetStencilRef(int stencilRef)
{
    m_RealDevice->SetStencilRef(stencilRef);
    TakeRealRecords();
}

void GfxDeviceClient::SetMaxBufferedFrames(int count)
{
    m_RealDevice->SetMaxBufferedFrames(count);
    TakeRealRecords();
}

void GfxDeviceClient::InvalidateState()
{
    m_RealDevice->InvalidateState();
    TakeRealRecords();
    m_State.stateChanged = 1;
}

void GfxDeviceClient::BeginFrame()
{
    m_RealDevice->BeginFrame();
    TakeRealRecords();
    m_State.stateChanged = 1;
}

void GfxDeviceClient::EndFrame()
{
    m_RealDevice->EndFrame();
    TakeRealRecords();
    m_State.stateChanged = 1;
}

void GfxDeviceClient::ResetFrameStats()
{
    m_RealDevice->ResetFrameStats();
    TakeRealFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    m_RealDevice->BeginFrameStats();
    TakeRealFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    m_RealDevice->EndFrameStats();
    TakeRealFrameStats();
}

void GfxDeviceClient::SaveFrameStats()
{
    m_RealDevice->SaveFrameStats();
    TakeRealFrameStats();
    m_SavedStats = m_Stats;
}

void GfxDeviceClient::RestoreFrameStats()
{
    m_RealDevice->RestoreFrameStats();
    TakeRealFrameStats();
}

void GfxDeviceClient::SaveDeviceState(GfxDeviceState& out) const
{
    // The real device's record is the one its draws read.
    m_RealDevice->SaveDeviceState(out);
}

void GfxDeviceClient::RestoreDeviceState(const GfxDeviceState& state)
{
    m_RealDevice->RestoreDeviceState(state);
    GfxDevice::RestoreDeviceState(state);
    TakeRealRecords();
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    if (&other == this)
        return;
    m_RealDevice->CopyStateFrom(other);
    TakeRealRecords();
}

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    m_RealDevice->SetRenderTargets(setup);
}

void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup& pass)
{
    m_RealDevice->BeginRenderPass(pass);
}

void GfxDeviceClient::NextSubPassImpl()
{
    m_RealDevice->NextSubPass();
}

void GfxDeviceClient::EndRenderPassImpl(int arg)
{
    m_RealDevice->EndRenderPass(arg);
}

// ---- Threadable binding ----

void GfxDeviceClient::OnClientAttached(int arg)
{
    if (GfxThreadableDevice* real = RealThreadable())
        real->OnClientAttached(arg);
}

void GfxDeviceClient::SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams)
{
    if (GfxThreadableDevice* real = RealThreadable())
        real->SetShadersThreadable(shaders, streams);
}

uint32_t GfxDeviceClient::GetRecordedValueStages() const
{
    const GfxThreadableDevice* real = RealThreadable();
    return real != nullptr ? real->GetRecordedValueStages() : 0;
}

bool GfxDeviceClient::SetShadersFromSheets(const GfxShaderSet& shaders, uint32_t stages, const ShaderPropertySheet* material,
                                           const ShaderPropertySheet* global, bool besideMaterial)
{
    GfxThreadableDevice* real = RealThreadable();
    return real != nullptr && real->SetShadersFromSheets(shaders, stages, material, global, besideMaterial);
}

// ---- RenderState ----

void GfxDeviceClient::BlendBarrier()
{
    m_RealDevice->BlendBarrier();
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return m_RealDevice->CreateBlendState(state);
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return m_RealDevice->CreateDepthState(state);
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return m_RealDevice->CreateStencilState(state);
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return m_RealDevice->CreateRasterState(state);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    m_RealDevice->SetBlendState(state);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    m_RealDevice->SetRasterState(state);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    m_RealDevice->SetDepthState(state);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    m_RealDevice->SetStencilState(state, stencilRef);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_RealDevice->SetSRGBWrite(enable);
}

bool GfxDeviceClient::GetSRGBWrite()
{
    return m_RealDevice->GetSRGBWrite();
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    m_RealDevice->SetWireframe(enable);
}

bool GfxDeviceClient::GetWireframe() const
{
    return m_RealDevice->GetWireframe();
}

void GfxDeviceClient::SetWorldMatrixAndType(const Matrix4x4f& matrix, int type)
{
    m_RealDevice->SetWorldMatrixAndType(matrix, type);
}

void GfxDeviceClient::SetWorldMatrixWithInverse(const Matrix4x4f& matrix, const Matrix4x4f& inverse, int type)
{
    m_RealDevice->SetWorldMatrixWithInverse(matrix, inverse, type);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_RealDevice->SetWorldMatrix(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_RealDevice->SetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_RealDevice->SetProjectionMatrix(matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    m_RealDevice->UpdateViewProjectionMatrix();
}

void GfxDeviceClient::UpdateStereoViewProjection()
{
    m_RealDevice->UpdateStereoViewProjection();
}

void GfxDeviceClient::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    m_RealDevice->SetStereoMatrix(eye, kind, matrix);
}

const Matrix4x4f& GfxDeviceClient::GetStereoMatrix(int eye, int kind) const
{
    return m_RealDevice->GetStereoMatrix(eye, kind);
}

void GfxDeviceClient::SetStereoViewport(int eye, const GfxDisplayRect& rect)
{
    m_RealDevice->SetStereoViewport(eye, rect);
}

void GfxDeviceClient::SetStereoScissorRects(const GfxDisplayRect* rects)
{
    m_RealDevice->SetStereoScissorRects(rects);
}

void GfxDeviceClient::DeclareStereoConstantBuffers()
{
    m_RealDevice->DeclareStereoConstantBuffers();
}

void GfxDeviceClient::SaveStereoConstants()
{
    m_RealDevice->SaveStereoConstants();
}

void GfxDeviceClient::RestoreStereoConstants()
{
    m_RealDevice->RestoreStereoConstants();
}

const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix() const
{
    return m_RealDevice->GetWorldViewMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetWorldMatrix() const
{
    return m_RealDevice->GetWorldMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetViewMatrix() const
{
    return m_RealDevice->GetViewMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetProjectionMatrix() const
{
    return m_RealDevice->GetProjectionMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix() const
{
    return m_RealDevice->GetDeviceProjectionMatrix();
}

void GfxDeviceClient::CalculateDeviceProjection(Matrix4x4f& matrix, bool clipDepthMinusOneToOne, bool invert) const
{
    m_RealDevice->CalculateDeviceProjection(matrix, clipDepthMinusOneToOne, invert);
}

void GfxDeviceClient::SetInvertFrontFace(bool invert)
{
    m_RealDevice->SetInvertFrontFace(invert);
}

void GfxDeviceClient::SetViewport(const GfxDisplayRect& rect)
{
    m_RealDevice->SetViewport(rect);
}

GfxDisplayRect GfxDeviceClient::GetViewport() const
{
    return m_RealDevice->GetViewport();
}

GfxDisplayRect GfxDeviceClient::GetViewportCopy() const
{
    return m_RealDevice->GetViewportCopy();
}

void GfxDeviceClient::SetScissorRect(const GfxDisplayRect& rect)
{
    m_RealDevice->SetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_RealDevice->DisableScissor();
}

bool GfxDeviceClient::IsScissorEnabled() const
{
    return m_RealDevice->IsScissorEnabled();
}

GfxDisplayRect GfxDeviceClient::GetScissorRect() const
{
    return m_RealDevice->GetScissorRect();
}

void GfxDeviceClient::GetGlobalDepthBias(float& bias, float& slopeBias) const
{
    m_RealDevice->GetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceClient::SetBuiltinMatrixParam(int index, const Matrix4x4f& matrix)
{
    m_RealDevice->SetBuiltinMatrixParam(index, matrix);
}

// ---- Draw ----

void GfxDeviceClient::DrawBatchedItems(const void* batch)
{
    m_RealDevice->DrawBatchedItems(batch);
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration, uint32_t channels)
{
    m_RealDevice->DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology, GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels)
{
    m_RealDevice->DrawBuffersIndirect(indexBuffer, streams, streamCount, topology, argsBuffer, argsOffset, declaration, channels);
}

void GfxDeviceClient::ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobInstruction* instructions, uint32_t count)
{
    m_RealDevice->ScheduleGeometryJobs(jobFunction, instructions, count);
}

void GfxDeviceClient::ScheduleGeometryJobsTempMemory(JobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule, const GeometryJobTempInstruction* instructions, uint32_t count)
{
    m_RealDevice->ScheduleGeometryJobsTempMemory(jobFunction, postSchedule, instructions, count);
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc combineFunction, GeometryJobPostScheduleFunc postSchedule, void* userData, DynamicVBOGeometryJob* jobs, uint32_t count, int topology, GeometryJobChunk* outChunk)
{
    m_RealDevice->ScheduleDynamicVBOGeometryJobs(jobFunction, combineFunction, postSchedule, userData, jobs, count, topology, outChunk);
}

void GfxDeviceClient::CompleteGeometryJob(uint32_t jobIndex)
{
    m_RealDevice->CompleteGeometryJob(jobIndex);
}

void GfxDeviceClient::CompleteAllGeometryJobs()
{
    m_RealDevice->CompleteAllGeometryJobs();
}

void GfxDeviceClient::SyncAsyncJobs()
{
    m_RealDevice->SyncAsyncJobs();
}

void GfxDeviceClient::BeginDynamicBatch(uint32_t requestChannels, uint32_t batchedChannels, uint32_t vertexStride, VertexDeclaration* declaration, int maxVertices, int maxIndices, int topology)
{
    m_RealDevice->BeginDynamicBatch(requestChannels, batchedChannels, vertexStride, declaration, maxVertices, maxIndices, topology);
}

void GfxDeviceClient::AddDynamicBatchGeometry(const Matrix4x4f& worldMatrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint64_t packedLayout, uint32_t flagsWord, uint32_t extraWord)
{
    m_RealDevice->AddDynamicBatchGeometry(worldMatrix, vertexData, firstVertex, vertexCount, indices, indexCount, packedLayout, flagsWord, extraWord);
}

void GfxDeviceClient::EndDynamicBatch(int transformType)
{
    m_RealDevice->EndDynamicBatch(transformType);
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    m_RealDevice->ImmediateVertex(x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    m_RealDevice->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    m_RealDevice->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    m_RealDevice->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(int topology, uint32_t channels)
{
    m_RealDevice->ImmediateBegin(topology, channels);
}

void GfxDeviceClient::ImmediateEnd()
{
    m_RealDevice->ImmediateEnd();
}

void GfxDeviceClient::BeforeDrawCall()
{
    m_RealDevice->BeforeDrawCall();
}

void GfxDeviceClient::UpdateStereoConstantsForDraw()
{
    m_RealDevice->UpdateStereoConstantsForDraw();
}

void GfxDeviceClient::DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    m_RealDevice->DrawProcedural(topology, vertexCount, instanceCount);
}

void GfxDeviceClient::DrawProceduralIndirect(int topology, GfxBuffer* args, uint32_t offset)
{
    m_RealDevice->DrawProceduralIndirect(topology, args, offset);
}

void GfxDeviceClient::DrawProceduralIndexed(GfxBuffer* indices, int topology, int indexCount, int instanceCount)
{
    m_RealDevice->DrawProceduralIndexed(indices, topology, indexCount, instanceCount);
}

void GfxDeviceClient::DrawProceduralIndexedIndirect(GfxBuffer* indices, int topology, GfxBuffer* args, uint32_t offset)
{
    m_RealDevice->DrawProceduralIndexedIndirect(indices, topology, args, offset);
}

void GfxDeviceClient::BindPassForDraw(const GfxBoundPass& pass)
{
    m_RealDevice->BindPassForDraw(pass);
}

// ---- Buffer ----

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc)
{
    return m_RealDevice->CreateBuffer(desc);
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    m_RealDevice->UpdateBuffer(buffer, data, flags);
}

void GfxDeviceClient::UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange* ranges, int rangeCount)
{
    m_RealDevice->UpdateBufferRanges(buffer, data, ranges, rangeCount);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return m_RealDevice->BeginBufferWrite(buffer, offset, size);
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    m_RealDevice->EndBufferWrite(buffer, bytesWritten);
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    m_RealDevice->DeleteBuffer(buffer);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_RealDevice->GetVertexDeclaration(channels);
}

VertexStreamSource GfxDeviceClient::GetDefaultVertexBuffer(int kind, int vertexCount)
{
    return m_RealDevice->GetDefaultVertexBuffer(kind, vertexCount);
}

VertexStreamSource GfxDeviceClient::GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t requestedChannels, uint32_t availableChannels)
{
    return m_RealDevice->GetOrCreateTempBuffer(kind, vertexCount, requestedChannels, availableChannels);
}

void GfxDeviceClient::ReleaseSharedMeshData(GfxThreadSharedObject* data)
{
    m_RealDevice->ReleaseSharedMeshData(data);
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    return m_RealDevice->CreateGPUSkinPoseBuffer();
}

void GfxDeviceClient::OnGPUSkinPoseBufferCreated(GPUSkinPoseBuffer* buffer)
{
    m_RealDevice->OnGPUSkinPoseBufferCreated(buffer);
}

GPUSkinPoseBuffer* GfxDeviceClient::NewGPUSkinPoseBuffer()
{
    return m_RealDevice->NewGPUSkinPoseBuffer();
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    m_RealDevice->DeleteGPUSkinPoseBuffer(buffer);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, MatrixArrayJobOutput* skinData)
{
    m_RealDevice->UpdateSkinPoseBuffer(buffer, skinData);
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource* streams, int streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex, VertexDeclaration* declaration, uint32_t channelFlags, bool flushNow)
{
    m_RealDevice->SkinOnGPU(streams, streamCount, poseBuffer, destination, vertexCount, bonesPerVertex, declaration, channelFlags, flushNow);
}

void GfxDeviceClient::SkinOnGPUCompute(const ComputeSkinningMesh& mesh, GfxBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channels)
{
    m_RealDevice->SkinOnGPUCompute(mesh, poseBuffer, destination, vertexCount, bonesPerVertex, channels);
}

void GfxDeviceClient::UpdateSkinBonePosesCompute(GfxBuffer* poseBuffer, MatrixArrayJobOutput* skinData)
{
    m_RealDevice->UpdateSkinBonePosesCompute(poseBuffer, skinData);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    m_RealDevice->SetBufferName(buffer, name);
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    return m_RealDevice->GetNativeBufferPointer(buffer);
}

void GfxDeviceClient::OnBufferDeletedWithFlags(uint32_t flags)
{
    m_RealDevice->OnBufferDeletedWithFlags(flags);
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return m_RealDevice->CreateDynamicVBO();
}

// ---- Program ----

void GfxDeviceClient::SetShaderProperties(const ShaderPropertySheet& properties)
{
    m_RealDevice->SetShaderProperties(properties);
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    m_RealDevice->SetShaderPropertiesShared(properties);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const char* source, GpuProgramCreateRecord& outputs)
{
    return m_RealDevice->CreateGpuProgram(programType, source, outputs);
}

void GfxDeviceClient::SetShadersMainThread(const GfxShaderSet& shaders, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    m_RealDevice->SetShadersMainThread(shaders, material, global);
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage) const
{
    return m_RealDevice->IsShaderActive(stage);
}

void GfxDeviceClient::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    m_RealDevice->DestroyGpuProgramParameters(parameters);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    m_RealDevice->DestroyGpuProgram(program);
}

void GfxDeviceClient::UpdateConstantBuffer(int id, const void* data, int size)
{
    m_RealDevice->UpdateConstantBuffer(id, data, size);
}

void GfxDeviceClient::SetConstantBuffers(int count, const int* ids, const int* bindIndices)
{
    m_RealDevice->SetConstantBuffers(count, ids, bindIndices);
}

void GfxDeviceClient::AllocateTempConstantBufferMemory(void** out, const int* sizes, int count)
{
    m_RealDevice->AllocateTempConstantBufferMemory(out, sizes, count);
}

void GfxDeviceClient::UpdateAndFreeTempConstantBuffers(JobFence* fence, void** data, const int* ids, const int* sizes, int count)
{
    m_RealDevice->UpdateAndFreeTempConstantBuffers(fence, data, ids, sizes, count);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    m_RealDevice->SetGpuProgramName(program, name);
}

void GfxDeviceClient::SetInstancingConstantBuffers(const uint64_t* declaredKeys, const uint64_t* replacementKeys, int count, int arraySize)
{
    m_RealDevice->SetInstancingConstantBuffers(declaredKeys, replacementKeys, count, arraySize);
}

// ---- Texture ----

void GfxDeviceClient::SetTextures(ShaderType stage, int count, const TextureBinding* bindings)
{
    m_RealDevice->SetTextures(stage, count, bindings);
}

void GfxDeviceClient::SetSamplerBindings(ShaderType stage, int count, const uint64_t* samplers)
{
    m_RealDevice->SetSamplerBindings(stage, count, samplers);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    m_RealDevice->SetTextureParams(texture, params);
}

void GfxDeviceClient::ReleaseSharedTextureData(GfxThreadSharedObject* data)
{
    m_RealDevice->ReleaseSharedTextureData(data);
}

TextureID GfxDeviceClient::CreateTextureID()
{
    return m_RealDevice->CreateTextureID();
}

void GfxDeviceClient::EnsureSurfaceTextureID(RenderSurfaceBase* surface)
{
    m_RealDevice->EnsureSurfaceTextureID(surface);
}

void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    m_RealDevice->FreeTextureID(texture);
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    m_RealDevice->RegisterNativeTexture(texture, nativeTexture);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    m_RealDevice->UnregisterNativeTexture(texture);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int mipCount, uint32_t uploadFlags)
{
    m_RealDevice->UploadTexture2D(texture, dimension, format, data, dataSize, width, height, mipCount, uploadFlags);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y, int width, int height)
{
    m_RealDevice->UploadTextureSubData2D(texture, format, data, dataSize, mipLevel, x, y, width, height);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size, int mipCount, uint32_t uploadFlags)
{
    m_RealDevice->UploadTextureCube(texture, format, data, dataSize, faceDataSize, size, mipCount, uploadFlags);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount, uint32_t uploadFlags)
{
    m_RealDevice->UploadTexture3D(texture, format, data, dataSize, width, height, depth, mipCount, uploadFlags);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    m_RealDevice->DeleteTexture(texture);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount, uint32_t uploadFlags)
{
    m_RealDevice->UploadTexture2DArray(texture, format, data, dataSize, width, height, depth, mipCount, uploadFlags);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count, int mipCount, uint32_t uploadFlags)
{
    m_RealDevice->UploadTextureCubeArray(texture, format, data, dataSize, size, count, mipCount, uploadFlags);
}

void GfxDeviceClient::GenerateMips(TextureID texture)
{
    m_RealDevice->GenerateMips(texture);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    m_RealDevice->CopyTexture(source, destination);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement, int destinationMip)
{
    m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement, destinationMip);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height, TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    m_RealDevice->CopyTextureRegion(source, sourceElement, sourceMip, x, y, width, height, destination, destinationElement, destinationMip, destinationX, destinationY);
}

void GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int& tileWidth, int& tileHeight)
{
    m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, tileWidth, tileHeight);
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const void* data, size_t dataSize, int stride)
{
    m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize, stride);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    m_RealDevice->SetTextureName(texture, name);
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    return m_RealDevice->GetNativeTexturePointer(texture);
}

void GfxDeviceClient::UpdateTextureByPluginCallback(TextureID texture, void* callback, int eventID, void* data)
{
    m_RealDevice->UpdateTextureByPluginCallback(texture, callback, eventID, data);
}

void GfxDeviceClient::ProcessAsyncTextureUploads(int timeSliceMs, int arg)
{
    m_RealDevice->ProcessAsyncTextureUploads(timeSliceMs, arg);
}

void GfxDeviceClient::WaitForAsyncTextureUpload(const volatile int* request, int progressValue, int arg)
{
    m_RealDevice->WaitForAsyncTextureUpload(request, progressValue, arg);
}

// ---- RenderTarget ----

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    m_RealDevice->Clear(clearFlags, color, depth, stencil);
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth, int format, uint32_t createFlags, uint32_t flags, int dimension)
{
    return m_RealDevice->CreateRenderColorSurface(textureID, width, height, samples, depth, format, createFlags, flags, dimension);
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth, int format, uint32_t createFlags, uint32_t flags, int dimension)
{
    return m_RealDevice->CreateRenderDepthSurface(textureID, width, height, samples, depth, format, createFlags, flags, dimension);
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceBase** surface)
{
    m_RealDevice->DestroyRenderSurface(surface);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    m_RealDevice->ResolveColorSurface(source, destination);
}

void GfxDeviceClient::ResolveDepthSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    m_RealDevice->ResolveDepthSurface(source, destination);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase** surface)
{
    m_RealDevice->DiscardContents(surface);
}

void GfxDeviceClient::OnCameraSetupComplete()
{
    m_RealDevice->OnCameraSetupComplete();
}

void GfxDeviceClient::DiscardDepthContents(RenderSurfaceBase* surface)
{
    m_RealDevice->DiscardDepthContents(surface);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return m_RealDevice->GetActiveRenderColorSurface(index);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    return m_RealDevice->GetActiveRenderDepthSurface();
}

int GfxDeviceClient::GetActiveRenderTargetCount() const
{
    return m_RealDevice->GetActiveRenderTargetCount();
}

int GfxDeviceClient::GetActiveRenderSurfaces(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut) const
{
    return m_RealDevice->GetActiveRenderSurfaces(colorOut, depthOut);
}

int GfxDeviceClient::GetCurrentTargetWidth() const
{
    return m_RealDevice->GetCurrentTargetWidth();
}

int GfxDeviceClient::GetCurrentTargetHeight() const
{
    return m_RealDevice->GetCurrentTargetHeight();
}

bool GfxDeviceClient::IsRenderingToBackBuffer() const
{
    return m_RealDevice->IsRenderingToBackBuffer();
}

RenderSurfaceBase* GfxDeviceClient::GetBackBufferColorSurface()
{
    return m_RealDevice->GetBackBufferColorSurface();
}

RenderSurfaceBase* GfxDeviceClient::GetBackBufferDepthSurface()
{
    return m_RealDevice->GetBackBufferDepthSurface();
}

void GfxDeviceClient::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    m_RealDevice->SetBackBufferSurfaces(color, depth);
}

void GfxDeviceClient::SetDynamicResolutionScale(const void* scale)
{
    m_RealDevice->SetDynamicResolutionScale(scale);
}

size_t GfxDeviceClient::GetRenderSurfaceRecordSize(bool isColor) const
{
    return m_RealDevice->GetRenderSurfaceRecordSize(isColor);
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool isColor)
{
    return m_RealDevice->AllocRenderSurface(isColor);
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    m_RealDevice->DeallocRenderSurface(surface);
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    return m_RealDevice->CreateColorRenderSurfacePlatform(surface, createFlags);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    return m_RealDevice->CreateDepthRenderSurfacePlatform(surface, createFlags);
}

void GfxDeviceClient::OnColorSurfaceReturnedToPool(RenderSurfaceBase* surface)
{
    m_RealDevice->OnColorSurfaceReturnedToPool(surface);
}

void GfxDeviceClient::OnDepthSurfaceReturnedToPool(RenderSurfaceBase* surface)
{
    m_RealDevice->OnDepthSurfaceReturnedToPool(surface);
}

void GfxDeviceClient::OnColorSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, const ColorRGBAf& clearColor)
{
    m_RealDevice->OnColorSurfaceTakenFromPool(surface, flags, clearColor);
}

void GfxDeviceClient::OnDepthSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, float clearDepth)
{
    m_RealDevice->OnDepthSurfaceTakenFromPool(surface, flags, clearDepth);
}

void GfxDeviceClient::ResizeDynamicResolutionSurface(RenderSurfaceBase* surface, float widthScale, float heightScale)
{
    m_RealDevice->ResizeDynamicResolutionSurface(surface, widthScale, heightScale);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    m_RealDevice->DestroyRenderSurfacePlatform(surface);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const
{
    m_RealDevice->CopyRenderSurfaceDesc(destination, source);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID previousTextureID)
{
    m_RealDevice->AliasRenderSurfacePlatform(surface, previousTextureID);
}

bool GfxDeviceClient::IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) const
{
    return m_RealDevice->IsRenderTextureSizeSupported(width, height, format, depthFormat);
}

void GfxDeviceClient::PrepareMSAASurfaceForBlit(RenderSurfaceBase* surface, uint32_t flags)
{
    m_RealDevice->PrepareMSAASurfaceForBlit(surface, flags);
}

bool GfxDeviceClient::ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination)
{
    return m_RealDevice->ReadbackImage(left, top, right, bottom, destination);
}

bool GfxDeviceClient::ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY)
{
    return m_RealDevice->ReadPixels(image, x, y, width, height, destinationX, destinationY);
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height)
{
    m_RealDevice->GrabIntoRenderTexture(surface, x, y, width, height);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    m_RealDevice->SetRenderSurfaceName(surface, name);
}

int GfxDeviceClient::GetDefaultRenderTextureFormat() const
{
    return m_RealDevice->GetDefaultRenderTextureFormat();
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat() const
{
    return m_RealDevice->GetDefaultHDRRenderTextureFormat();
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    m_RealDevice->SetStereoTarget(eye);
}

void GfxDeviceClient::InvalidateBackBuffer()
{
    m_RealDevice->InvalidateBackBuffer();
}

void GfxDeviceClient::SetBackBufferActive()
{
    m_RealDevice->SetBackBufferActive();
}

// ---- Compute ----

uint32_t GfxDeviceClient::AllocateUniqueID()
{
    return m_RealDevice->AllocateUniqueID();
}

void GfxDeviceClient::ReleaseUniqueID(uint32_t id)
{
    m_RealDevice->ReleaseUniqueID(id);
}

void GfxDeviceClient::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    m_RealDevice->SetComputeBufferData(buffer, data, size, offset);
}

void GfxDeviceClient::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    m_RealDevice->GetComputeBufferData(buffer, destination, size, offset);
}

void GfxDeviceClient::SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value)
{
    m_RealDevice->SetComputeBufferCounter(buffer, value);
}

void GfxDeviceClient::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    m_RealDevice->CopyComputeBufferCount(source, destination, offset);
}

GfxAsyncReadbackData* GfxDeviceClient::CreateAsyncReadbackData()
{
    return m_RealDevice->CreateAsyncReadbackData();
}

void GfxDeviceClient::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    m_RealDevice->DeleteAsyncReadbackData(data);
}

void GfxDeviceClient::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackDesc& desc)
{
    m_RealDevice->RequestAsyncReadback(data, desc);
}

void GfxDeviceClient::UpdateAsyncReadback(GfxAsyncReadbackData* data, bool wait)
{
    m_RealDevice->UpdateAsyncReadback(data, wait);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    m_RealDevice->SetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RealDevice->ClearRandomWriteTargets();
}

bool GfxDeviceClient::HasRandomWriteTargets() const
{
    return m_RealDevice->HasRandomWriteTargets();
}

ComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    return m_RealDevice->CreateComputeProgram(code, codeSize);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    m_RealDevice->DestroyComputeProgram(program);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel, bool merge)
{
    m_RealDevice->ResolveComputeProgramResources(program, kernel, merge);
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, int* outIDs)
{
    m_RealDevice->CreateComputeConstantBuffers(count, sizes, outIDs);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, int* ids)
{
    m_RealDevice->DestroyComputeConstantBuffers(count, ids);
}

void GfxDeviceClient::SetComputeUniform(ComputeProgram* program, const ComputeKernelUniform& parameter, size_t byteSize, const void* data)
{
    m_RealDevice->SetComputeUniform(program, parameter, byteSize, data);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes, const uint32_t* offsets, const int* bindings)
{
    m_RealDevice->UpdateComputeConstantBuffers(count, ids, dirtyMask, data, sizes, offsets, bindings);
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    m_RealDevice->UpdateComputeResources(bindings);
}

void GfxDeviceClient::EndComputeEncoding()
{
    m_RealDevice->EndComputeEncoding();
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    m_RealDevice->DispatchComputeProgram(program, x, y, z);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset)
{
    m_RealDevice->DispatchComputeProgramIndirect(program, args, offset);
}

void GfxDeviceClient::SwitchCommandQueue(int queue)
{
    m_RealDevice->SwitchCommandQueue(queue);
}

// ---- Frame ----

void GfxDeviceClient::BeginPluginEvent()
{
    m_RealDevice->BeginPluginEvent();
}

void GfxDeviceClient::EndPluginEvent()
{
    m_RealDevice->EndPluginEvent();
}

int GfxDeviceClient::GetDeviceLevel() const
{
    return m_RealDevice->GetDeviceLevel();
}

void GfxDeviceClient::SetGraphicsCapsValue(int value)
{
    m_RealDevice->SetGraphicsCapsValue(value);
}

int GfxDeviceClient::GetParallelRenderJobCount(int kind) const
{
    return m_RealDevice->GetParallelRenderJobCount(kind);
}

int GfxDeviceClient::GetMinRenderNodesPerJob(int kind) const
{
    return m_RealDevice->GetMinRenderNodesPerJob(kind);
}

void GfxDeviceClient::ReleaseSharedObject(GfxThreadSharedObject* object)
{
    m_RealDevice->ReleaseSharedObject(object);
}

bool GfxDeviceClient::IsReadyToBeginFrame()
{
    return m_RealDevice->IsReadyToBeginFrame();
}

void GfxDeviceClient::PresentFrame()
{
    m_RealDevice->PresentFrame();
}

void GfxDeviceClient::PresentFrameOnDisplay(int display)
{
    m_RealDevice->PresentFrameOnDisplay(display);
}

void GfxDeviceClient::NewDynamicVBOFrame(uint32_t frameIndex)
{
    m_RealDevice->NewDynamicVBOFrame(frameIndex);
}

bool GfxDeviceClient::IsValidState() const
{
    return m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    return m_RealDevice->HandleInvalidState();
}

void GfxDeviceClient::Flush()
{
    m_RealDevice->Flush();
}

void GfxDeviceClient::FinishRendering()
{
    m_RealDevice->FinishRendering();
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    m_RealDevice->AcquireThreadOwnership();
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    m_RealDevice->ReleaseThreadOwnership();
}

void GfxDeviceClient::ResyncStateFromContext()
{
    m_RealDevice->ResyncStateFromContext();
}

void GfxDeviceClient::ReservedHook1()
{
    m_RealDevice->ReservedHook1();
}

void GfxDeviceClient::ReservedHook2()
{
    m_RealDevice->ReservedHook2();
}

void GfxDeviceClient::ReservedHook3()
{
    m_RealDevice->ReservedHook3();
}

void GfxDeviceClient::ReservedHook4()
{
    m_RealDevice->ReservedHook4();
}

void GfxDeviceClient::ReservedHook5()
{
    m_RealDevice->ReservedHook5();
}

int GfxDeviceClient::ReservedHook6()
{
    return m_RealDevice->ReservedHook6();
}

void GfxDeviceClient::ReservedHook7()
{
    m_RealDevice->ReservedHook7();
}

void GfxDeviceClient::ReservedHook8()
{
    m_RealDevice->ReservedHook8();
}

void GfxDeviceClient::ReservedHook9()
{
    m_RealDevice->ReservedHook9();
}

int GfxDeviceClient::ReservedHook10()
{
    return m_RealDevice->ReservedHook10();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    return m_RealDevice->GetNativeGfxDevice();
}

void GfxDeviceClient::InvokePluginCallback(GfxPluginCallback callback, int eventID, void* data)
{
    m_RealDevice->InvokePluginCallback(callback, eventID, data);
}

void GfxDeviceClient::InvokeFixedPluginEvent(GfxPluginCallback callback, void* data)
{
    m_RealDevice->InvokeFixedPluginEvent(callback, data);
}

void GfxDeviceClient::SendPluginDeviceEvent(void* eventData)
{
    m_RealDevice->SendPluginDeviceEvent(eventData);
}

void GfxDeviceClient::IssuePluginEvent(GfxPluginEventFunc callback, int eventID)
{
    m_RealDevice->IssuePluginEvent(callback, eventID);
}

void GfxDeviceClient::ForwardToVRDevice(int event, void* data)
{
    m_RealDevice->ForwardToVRDevice(event, data);
}

bool GfxDeviceClient::ReservedHook11()
{
    return m_RealDevice->ReservedHook11();
}

uint64_t GfxDeviceClient::GetDeviceCacheKey(const void* object) const
{
    return m_RealDevice->GetDeviceCacheKey(object);
}

int GfxDeviceClient::ReservedHook12()
{
    return m_RealDevice->ReservedHook12();
}

int GfxDeviceClient::SetActiveDisplay(int display, const GfxDisplayRect& rect)
{
    return m_RealDevice->SetActiveDisplay(display, rect);
}

bool GfxDeviceClient::EndsFrameInPlayerLoop() const
{
    return m_RealDevice->EndsFrameInPlayerLoop();
}

void GfxDeviceClient::OnRenderThreadChanged(uint64_t thread)
{
    m_RealDevice->OnRenderThreadChanged(thread);
}

void GfxDeviceClient::SetOwningThread(uint64_t thread)
{
    m_RealDevice->SetOwningThread(thread);
}

GfxGPUFence* GfxDeviceClient::CreateGPUFence()
{
    return m_RealDevice->CreateGPUFence();
}

void GfxDeviceClient::InitGPUFence(GfxGPUFence** out, GfxGPUFence* source, uint64_t value)
{
    m_RealDevice->InitGPUFence(out, source, value);
}

void GfxDeviceClient::DestroyGPUFence(GfxGPUFence** fence)
{
    m_RealDevice->DestroyGPUFence(fence);
}

void GfxDeviceClient::InsertGPUFence(GfxGPUFence* fence, int stage)
{
    m_RealDevice->InsertGPUFence(fence, stage);
}

void GfxDeviceClient::WaitOnGPUFence(GfxGPUFence* fence, int stage)
{
    m_RealDevice->WaitOnGPUFence(fence, stage);
}

bool GfxDeviceClient::HasGPUFencePassed(GfxGPUFence* fence)
{
    return m_RealDevice->HasGPUFencePassed(fence);
}

void GfxDeviceClient::ReleaseGPUFence(GfxGPUFence* fence)
{
    m_RealDevice->ReleaseGPUFence(fence);
}

void GfxDeviceClient::SelectComputeQueue(int queueType)
{
    m_RealDevice->SelectComputeQueue(queueType);
}

GfxPresentTiming GfxDeviceClient::GetPresentTiming() const
{
    return m_RealDevice->GetPresentTiming();
}

void GfxDeviceClient::SetDisplayTarget(int displayIndex, const GfxDisplayRect& rect)
{
    m_RealDevice->SetDisplayTarget(displayIndex, rect);
}
