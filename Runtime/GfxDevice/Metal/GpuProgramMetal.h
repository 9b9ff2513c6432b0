#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace metalsw
{
class MTLFunction;
class MTLLibrary;
}
class ConstantBufferSetMetal;
class MetalRenderPassFormats;
namespace metal
{
struct PipeKey;
}
namespace metalsw
{
class MTLRenderPipelineState;
}

// One Metal program stage (1 vertex, 2 fragment) from the shading-language text of a program
// blob: its function is compiled once per remap word on first use (the first, without remap, at
// creation) and kept until the program dies; failed compilations are tried again on the next
// request. A vertex function with a tessellation patch also finds "patchKernel" and derives its
// tessellation values. An empty program (an empty blob, or a header that does not fit its blob)
// compiles nothing and stays supported. Created and used on the device's thread.
class GpuProgramMetal : public GpuProgram
{
public:
    static constexpr uint32_t kBlobMagic = 0xF00DCAFEu;
    static constexpr uint64_t kNoRemap = 0x0123456701234567ull;

    GpuProgramMetal();
    ~GpuProgramMetal() override;

    // The program of a blob of types 23 (vertex) and 24 (fragment); never null.
    static GpuProgramMetal* CreateFromBlob(int programType, const uint8_t* blob, size_t length);
    // Type 23 makes a vertex program, others a fragment one; not supported when no function came.
    void CreateFromZuvavoVirSource(int programType, const char* entryName, const char* source, size_t length);
    // The device's own programs: whether a function came (the supported flag is left alone).
    bool CreateFromSource(int stage, const char* source, size_t length, const char* entryName);

    // The function for the remap word (compiled now when new), or null.
    metalsw::MTLFunction* GetFunction(uint64_t remap);
    // The patch kernel (autoreleased), or null.
    metalsw::MTLFunction* GetPatchKernel() const;
    // A library of length bytes of text for the remap word (the device's own libraries too); null
    // when the text does not compile, after printing its errors and the text.
    static metalsw::MTLLibrary* CompileLibrary(const char* text, size_t length, uint64_t remap);

    // Writes the values of a value stream of streamSize bytes into the listed constant buffers
    // of the set, converted to each parameter's type. A value that would land past its buffer's
    // end is dropped (logged once for the program). Answers where the stream's texture section
    // begins, null when the stream ends early or names a parameter the lists lack.
    const uint8_t* ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* stream, size_t streamSize,
                                   ConstantBufferSetMetal& buffers);

    // The render pipeline state of the key (autoreleased), made on the first request; a key whose
    // creation failed keeps nil, so its error is printed once. Only on vertex programs.
    metalsw::MTLRenderPipelineState* GetPipeline(const metal::PipeKey& key, const MetalRenderPassFormats& formats);
    size_t GetPipelineCount() const;

    int GetStage() const { return m_Stage; }
    const core::string& GetSource() const { return m_Source; }
    const core::string& GetEntryName() const { return m_EntryName; }
    size_t GetFunctionCount() const { return m_Functions.size(); }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    const core::string& GetName() const { return m_Name; }

    // The blob's header words (defaults where the blob gives none).
    uint32_t m_Magic = kBlobMagic;
    uint32_t m_EntryNameOffset = 36;
    uint32_t m_Version = 2;
    uint32_t m_SourceOffset = 0;
    uint32_t m_TessPartitionMode = 0;
    uint32_t m_TessOutputWinding = 0;
    int32_t m_MaxTessFactor = 0;
    int32_t m_PatchesPerThreadGroup = 0;
    uint32_t m_PatchKernelBufferIndex = 0;
    uint64_t m_TessFactorStepFunction = 0;
    uint32_t m_ControlPointStride = 0;
    uint32_t m_PatchStride = 0;

private:
    struct CompiledFunction
    {
        uint64_t remap;
        metalsw::MTLFunction* function;  // strong
    };

    core::string m_Name;
    core::string m_Source;
    core::string m_EntryName;
    // Few words a program: a short list is the map.
    dynamic_array<CompiledFunction> m_Functions;
    metalsw::MTLFunction* m_PatchKernel = nullptr;
    struct PipelineCache;
    PipelineCache* m_Pipelines;
    int m_Stage = 2;
    bool m_ReportedOverflow = false;
};

// The Metal driver's program factory entry (types 23 and 24).
GpuProgram* CreateGpuProgramMetal(int programType, const uint8_t* blob, size_t length, GpuProgramCreateRecord& record);
