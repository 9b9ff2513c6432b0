#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"

struct GraphicsCaps;

// The device of a run without a graphics API ("-nographics"): it implements every operation and
// draws nothing. It keeps what callers read back (viewport, scissor, state objects, active
// targets, back-buffer records, sRGB and wireframe flags, the stages the last applied pass bound)
// and counts the frames it began and
// presented so that the frame's presentation can be observed. The present timing is a setting
// (present before the next update by default, as the mobile devices do). Main thread only.
class NullGfxDevice : public GfxThreadableDevice
{
public:
    NullGfxDevice();
    ~NullGfxDevice() override;
    // The limits a device that keeps everything in memory describes: textures and render
    // textures of the usual desktop sizes, constant buffers of 16 KB, 3D and 2D array textures.
    static void DescribeLimits(GraphicsCaps& caps);

    void Clear(uint32_t, const ColorRGBAf&, float, int) override {}
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int stencilRef) override { m_StencilRef = stencilRef; }
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override { m_State.userBackfaceFlip = enable ? 1 : 0; }
    void SetForceCullMode(int cullMode) override { m_State.forceCullMode = cullMode; }
    void SetWireframe(bool enable) override { m_Wireframe = enable; }
    bool GetWireframe() const override { return m_Wireframe; }
    void SetInvertFrontFace(bool) override {}
    void SetViewport(const GfxDisplayRect& rect) override { m_Viewport = rect; }
    GfxDisplayRect GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const GfxDisplayRect& rect) override;
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    GfxDisplayRect GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType, int, const TextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxTextureParams&) override {}
    void SetShaderProperties(const ShaderPropertySheet&) override {}
    // A pass binds its stages' parameters here with no program object (this device creates
    // none): a stage is active when the last bind gave it a program or parameters, so that what
    // asks for a bound pass (immediate mode's end) sees the pass the caller applied.
    void SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
    void UpdateBufferRanges(GfxBuffer*, const void*, const GfxBufferRange*, int) override {}
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override;
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase**) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(RenderSurfaceBase); }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase*, uint32_t) override { return true; }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, uint32_t) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase*) override {}
    void UploadTexture2D(TextureID, int, GraphicsFormat, const void*, size_t, int, int, int, uint32_t) override {}
    void UploadTextureSubData2D(TextureID, GraphicsFormat, const void*, size_t, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, GraphicsFormat, const void*, size_t, int, int, int, uint32_t) override {}
    void UploadTexture3D(TextureID, GraphicsFormat, const void*, size_t, int, int, int, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}
    bool IsReadyToBeginFrame() override { return true; }
    void BeginFrame() override;
    void EndFrame() override { SetInsideFrame(false); }
    void PresentFrame() override { ++m_PresentCount; }
    void FinishRendering() override {}
    bool ReadbackImage(int, int, int, int, uint8_t*) override { return false; }
    bool ReadPixels(void*, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    GfxPresentTiming GetPresentTiming() const override { return m_PresentTiming; }

    void SetPresentTiming(GfxPresentTiming timing) { m_PresentTiming = timing; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetPresentCount() const { return m_PresentCount; }

private:
    GfxPresentTiming m_PresentTiming = kGfxPresentBeforeUpdate;
    int m_FrameCount = 0;
    int m_PresentCount = 0;
    // Bit per ShaderType: the stages the last SetShadersThreadable gave a program or parameters.
    uint32_t m_ActiveStages = 0;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_ScissorEnabled = false;
    GfxDisplayRect m_Viewport;
    GfxDisplayRect m_Scissor;
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 0;
    dynamic_array<DeviceBlendState*> m_BlendStates;
    dynamic_array<DeviceDepthState*> m_DepthStates;
    dynamic_array<DeviceStencilState*> m_StencilStates;
    dynamic_array<DeviceRasterState*> m_RasterStates;
};

// Finds the state object made from an equal description, or makes one; the device owns them.
template<class Device, class Desc>
const Device* FindOrCreateDeviceState(dynamic_array<Device*>& states, const Desc& desc, MemLabelId label);
template<class Device>
void DestroyDeviceStates(dynamic_array<Device*>& states, MemLabelId label);
