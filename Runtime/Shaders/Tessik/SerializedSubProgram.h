#pragma once
// The compiled variants of one program slot of a stored pass and the parameter tables each
// variant carries. Parameters are stored by the index of their name in the pass's name table; in
// memory each also holds the name itself, filled after a pass is read and turned back into
// indices before it is written (SerializedPass). Plain values of their parsed form: one thread
// at a time.
#include <cstdint>
#include <vector>
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The data type of a parameter's components, as the compiler numbers them.
enum ShaderParamType : int32_t
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamHalf = 3,
    kShaderParamShort = 4,
    kShaderParamUInt = 5
};

// A texture dimension as shaders store it; 1 is "any" (the built-in default texture of
// dimension 2 is bound).
enum ShaderTextureDimension : int32_t
{
    kShaderTexDimAny = 1,
    kShaderTexDim2D = 2,
    kShaderTexDim3D = 3,
    kShaderTexDimCube = 4,
    kShaderTexDim2DArray = 5,
    kShaderTexDimCubeArray = 6
};

// One vertex channel feeding one program input.
struct ShaderBindChannel
{
    int8_t source = 0;
    int8_t target = 0;

    static constexpr uint64_t kMinimumStoredSize = 2;
    static const char* GetTypeString() { return "ShaderBindChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The vertex channel bindings of a variant; m_SourceMap has bit n for each source channel n read.
struct ParserBindChannels
{
    std::vector<ShaderBindChannel> m_Channels;
    int32_t m_SourceMap = 0;

    static constexpr uint64_t kMinimumStoredSize = 8;
    static const char* GetTypeString() { return "ParserBindChannels"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Every parameter below: m_Name is derived (not stored); m_NameIndex -1 means no name.
struct VectorParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    ShaderParamType m_Type = kShaderParamFloat;
    int8_t m_Dim = 0;

    static constexpr uint64_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "VectorParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MatrixParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    ShaderParamType m_Type = kShaderParamFloat;
    int8_t m_RowCount = 0;

    static constexpr uint64_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "MatrixParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TextureParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    bool m_MultiSampled = false;
    ShaderTextureDimension m_Dim = kShaderTexDim2D;

    static constexpr uint64_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "TextureParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A buffer or a constant buffer's binding slot.
struct BufferBinding
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;

    static constexpr uint64_t kMinimumStoredSize = 8;
    static const char* GetTypeString() { return "BufferBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A structure in a constant buffer; its vector members are stored before its matrix members.
struct StructParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_StructSize = 0;
    std::vector<VectorParameter> m_VectorMembers;
    std::vector<MatrixParameter> m_MatrixMembers;

    static constexpr uint64_t kMinimumStoredSize = 24;
    static const char* GetTypeString() { return "StructParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A constant buffer with its contents; matrices are stored before vectors here.
struct ConstantBuffer
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<StructParameter> m_StructParams;
    int32_t m_Size = 0;

    static constexpr uint64_t kMinimumStoredSize = 20;
    static const char* GetTypeString() { return "ConstantBuffer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct UAVParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;

    static constexpr uint64_t kMinimumStoredSize = 12;
    static const char* GetTypeString() { return "UAVParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SamplerParameter
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;

    static constexpr uint64_t kMinimumStoredSize = 8;
    static const char* GetTypeString() { return "SamplerParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One compiled variant: its blob entry (kNoBlobIndex for none), keywords by name-table index,
// tier (0-2 for that tier alone, above 2 for all), program type (0 not given), parameter
// tables and required device features. m_KeywordSet is derived from m_KeywordIndices.
struct SerializedSubProgram
{
    static constexpr uint32_t kNoBlobIndex = 0xFFFFFFFFu;

    uint32_t m_BlobIndex = kNoBlobIndex;
    ParserBindChannels m_Channels;
    dynamic_array<uint16_t> m_KeywordIndices;
    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;
    std::vector<UAVParameter> m_UAVParams;
    std::vector<SamplerParameter> m_Samplers;
    int32_t m_ShaderRequirements = 0;
    ShaderKeywordSet m_KeywordSet;

    // A stored subprogram of any version takes at least its eight parameter counts.
    static constexpr uint64_t kMinimumStoredSize = 32;
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The variants of one program slot.
struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;

    static constexpr uint64_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "SerializedProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
