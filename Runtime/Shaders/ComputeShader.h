#pragma once
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/Utilities/CoreString.h"

class ShaderContext;
struct ComputeProgram;
struct GfxBuffer;

// One kernel as the asset stores it: its name and the GLSL text of its program. Plain data.
struct ComputeShaderKernelSource
{
    core::string m_Name;
    core::string m_Source;

    static const char* GetTypeString() { return "ComputeShaderKernelSource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Source, "m_Source");
    }
};

// The kernels of one graphics API (renderer number) and API level, as the asset stores them.
struct ComputeShaderVariantSource
{
    int32_t m_Api = 0;
    int32_t m_Level = 0;
    std::vector<ComputeShaderKernelSource> m_Kernels;

    static const char* GetTypeString() { return "ComputeShaderVariantSource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Api, "m_Api");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_Kernels, "m_Kernels");
    }
};

// A set of GPU kernels that run outside the draw pipeline. The asset stores per variant (API,
// level) its kernels by name with their program text; loading picks the variant of the current
// device, creates each kernel's program and takes its parameter lists and constant-buffer
// layouts from the device. Values a caller sets stay until set again; values nobody set come from
// the global shader properties at each dispatch (the maps of global parameters only shrink).
// Constant-buffer bytes live in one block with a dirty bit per buffer; a dispatch uploads the
// dirty buffers its kernel binds and clears their bits. A kernel whose program is missing, or
// whose declarations do not fit its slots or its buffers, is invalid and never dispatches.
// Main thread; the device calls go through the graphics device interface.
class ComputeShader : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    static constexpr int kMaxTextures = 64;
    static constexpr int kMaxBuffers = 16;
    static constexpr int kMaxRandomWrites = 8;
    static constexpr uint32_t kRandomWriteTexture = 0x80000000u;
    // Stands for the current device in GetCompatibleVariant.
    static constexpr int kCurrentDeviceApi = 24;

    struct ConstantBufferParam
    {
        int32_t nameID;
        // 1 and 4 signed integers, 5 unsigned integers, others floats.
        int32_t type;
        int32_t offset;
        int32_t arraySize;
        int32_t rows;
        int32_t columns;
    };
    struct ConstantBuffer
    {
        int32_t nameID = -1;
        uint32_t size = 0;
        std::vector<ConstantBufferParam> params;
    };
    struct TextureParam
    {
        int32_t nameID;
        // -1 accepts any dimension.
        int32_t dimension;
        int32_t unit;
        int32_t sampler;
    };
    struct BufferParam
    {
        int32_t nameID;
        int32_t binding;
    };
    struct RandomWriteParam
    {
        int32_t nameID;
        int32_t dimension;
        int32_t binding;
    };
    struct RandomWriteTarget
    {
        // Bit 31 set: a texture target.
        uint32_t flags = 0;
        uint32_t buffer = 0;
        uint32_t texture = 0;
        int32_t dimension = 0;
    };
    struct Kernel
    {
        core::string name;
        ComputeProgram* program = nullptr;
        std::vector<TextureParam> textures;
        std::vector<BufferParam> buffers;
        std::vector<RandomWriteParam> randomWrites;
        std::vector<ComputeKernelUniform> uniforms;
        // Per constant buffer of the variant: its binding, -1 when the kernel does not use it.
        std::vector<int32_t> constantBufferBindings;
        uint32_t textureIDs[kMaxTextures] = {};
        int32_t textureDimensions[kMaxTextures] = {};
        uint32_t bufferHandles[kMaxBuffers] = {};
        RandomWriteTarget randomWriteTargets[kMaxRandomWrites];
        // Name id to 3 (texture) or 4 (buffer): the resources still taken from the global properties.
        std::map<int32_t, int32_t> globalResources;
    };
    struct Variant
    {
        int32_t api = 0;
        int32_t level = 0;
        uint32_t flags = 0;
        std::vector<Kernel> kernels;
        std::vector<ConstantBuffer> constantBuffers;
    };
    struct GlobalValue
    {
        // 0 float, 1 vector, 2 matrix.
        int32_t type;
        int32_t arraySize;
    };

    ComputeShader(MemLabelId label, ObjectCreationMode mode);
    ~ComputeShader() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void OnAfterLoad(AwakeFromLoadMode mode) override;

    // Replaces the stored variants and makes the kernels of the current device's one again.
    void SetVariantSources(const std::vector<ComputeShaderVariantSource>& sources);
    const std::vector<ComputeShaderVariantSource>& GetVariantSources() const { return m_Sources; }

    Variant& GetCompatibleVariant(int api, int level);
    bool SetValueParam(int32_t nameID, size_t byteCount, const void* data, bool fromGlobal);
    bool SetTextureParam(int kernel, int32_t nameID, uint32_t textureID, int dimension, bool fromGlobal, bool textureLacksRandomWrite);
    bool SetBufferParam(int kernel, int32_t nameID, uint32_t handle, bool fromGlobal);
    bool ValidateKernelBindings(int kernel);
    bool PrepareKernelForDispatch(int kernel, ShaderContext* context);
    bool Dispatch(int kernel, int x, int y, int z, ShaderContext* context = nullptr);
    bool DispatchIndirect(int kernel, GfxBuffer* arguments, uint32_t offset, ShaderContext* context = nullptr);
    void ClearDirtyConstantBuffers(int kernel);

    // The kernel of the name in the current variant, or -1.
    int FindKernel(const char* name) const;
    int GetKernelCount() const { return m_Current >= 0 ? int(m_Variants[m_Current].kernels.size()) : 0; }
    // Null before the first load.
    const Variant* GetCurrentVariant() const { return m_Current >= 0 ? &m_Variants[m_Current] : nullptr; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    const std::vector<uint8_t>& GetConstantData() const { return m_ConstantData; }
    const std::map<int32_t, GlobalValue>& GetGlobalValues() const { return m_GlobalValues; }

private:
    void MakeKernels();
    void ReleaseKernels();
    bool LoadKernel(Kernel& kernel, const ComputeShaderKernelSource& source, Variant& variant);
    Kernel* FindKernelAt(int kernel);
    void SetGlobalValues(ShaderContext& context);
    // A built-in name's value from the device's built-in vectors or matrices.
    void SetBuiltinValue(int32_t nameID, const GlobalValue& global);
    void SetGlobalResources(Kernel& kernel, int index, ShaderContext& context);

    std::vector<ComputeShaderVariantSource> m_Sources;
    std::vector<Variant> m_Variants;
    // Index into m_Variants (appending keeps it right), -1 before the first load.
    int m_Current = -1;
    std::vector<uint8_t> m_ConstantData;
    std::vector<uint32_t> m_ConstantOffsets;
    std::vector<uint32_t> m_ConstantSizes;
    std::vector<int> m_ConstantIDs;
    uint32_t m_DirtyMask = 0;
    std::map<int32_t, GlobalValue> m_GlobalValues;
};
