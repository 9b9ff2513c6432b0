#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class ShaderPropertySheet;
class GfxDevice;
struct DisplayListPatches;
struct TextureBinding;
namespace Tessik
{
struct TextureBinding;
}
struct ShaderSheetIndices;
struct StreamPlan;
struct ProgramValueRecord;
struct BuiltinShaderParamValues;
enum ShaderType : int;

constexpr int kVertexInputChannelCount = 14;

// A compiled program of one shader stage. The devices derive their program classes from it; the
// base keeps the vertex-input description the creation record exchanges with them.
class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() { NoOpHook(); }
    virtual bool IsSupported() const { return m_NotSupported == 0; }
    // The base part of destruction: nothing to release.
    void NoOpHook() {}

    int32_t m_Kind = -1;
    uint8_t m_NotSupported = 0;
    uint8_t m_SecondFlag = 0;
    int32_t m_One = 1;
    int32_t m_VertexInputWord = 0;
    int32_t m_VertexInputs[kVertexInputChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The Metal program of type 23 when that program has no code.
class GpuProgramDummyMetal : public GpuProgram
{
};

// One value of a sheet's fill, read in place: its value-stream header (element count << 16 | its
// position in the main value list) and the byte offset of its elements in the sheet's value data.
struct SheetFillValue
{
    uint32_t header;
    uint32_t from;
};

// Program parameters by kind; each is known by its shader property name ID.
// The values of a parameter's dataType that the devices tell apart: 32-bit floats and 32-bit
// unsigned integers.
constexpr int kShaderParamTypeFloat = 0;
constexpr int kShaderParamTypeUInt = 5;

struct ValueParam
{
    int32_t nameID;
    int32_t index;
    int32_t arraySize;
    int32_t dataType;
    uint8_t rowCount;
    uint8_t colCount;
    uint8_t flags;  // bit 0: matrix
};
struct TextureParam
{
    int32_t nameID;
    int32_t index;
    int32_t samplerIndex;
    uint8_t multisampled;
    int32_t dimension;  // 1 = any
};
struct BufferParam
{
    int32_t nameID;
    int32_t index;
    int32_t arraySize;
};
struct UAVParam
{
    int32_t nameID;
    int32_t index;
    int32_t words[2];
};
struct StructMember
{
    int32_t nameID;
    int32_t offset;
    int32_t dataType;
    uint8_t rowCount;
    uint8_t colCount;
};
struct StructParam
{
    int32_t nameID;
    int32_t index;
    int32_t structSize;
    int32_t arraySize;
    std::vector<StructMember> members;
};
struct ConstantBufferParam
{
    int32_t nameID = -1;
    std::vector<ValueParam> members;
    std::vector<StructParam> structs;
    uint32_t size = 0;
    int32_t bindIndex = -1;
    // 0 ordinary, 1 instancing ("ZelkoInstancing..."), 2 stereo or draw-call info.
    int32_t kind = 0;
    uint32_t scalarCount = 0;
    uint32_t vectorCount = 0;
    uint32_t matrixCount = 0;
    uint64_t Key() const { return (uint64_t(size) << 32) | uint32_t(nameID); }
};
struct BuiltinMatrixSlot
{
    int32_t index = -1;
    uint16_t rowCount = 0;
    uint16_t colCount = 0;
    uint64_t bufferKey = 0;
    uint8_t flag = 0;
};

// A parsed value stream's patch list: where each value not taken from the material went.
struct ShaderPatchRecord
{
    uint64_t offset;
    int32_t nameID;
    int32_t sourceIndex;
    uint64_t extra;
    uint16_t available;
    uint16_t written;
};
struct ShaderPatchList
{
    enum List
    {
        kScalars,
        kVectors,
        kMatrices,
        kTextures,
        kTargets,
        kListCount
    };
    std::vector<ShaderPatchRecord> lists[kListCount];
    uint64_t counters[kListCount] = {};
};

// A program's parameters: values, textures, buffers, random-write targets, samplers and constant
// buffers, built by the Add calls and laid out once by PrepareLayout; then read-only, so any
// thread may fill value streams from it.
class GpuProgramParameters
{
public:
    typedef std::vector<int32_t> UsedNames;

    void AddValueParam(const char* name, int index, int arraySize, int dataType, int rows, int columns, int cbIndex, int structIndex,
                       uint32_t flags, UsedNames* usedNames);
    void AddVectorParam(const char* name, int index, int arraySize, int dataType, int dimension, int cbIndex, int structIndex,
                        UsedNames* usedNames);
    void AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rows, int columns, int cbIndex, int structIndex,
                        UsedNames* usedNames);
    void AddTextureParam(const char* name, int index, int samplerIndex, bool multisampled, int dimension, UsedNames* usedNames);
    void AddBufferParam(const char* name, int index, int arraySize, UsedNames* usedNames);
    void AddUAVParam(const char* name, int index, UsedNames* usedNames, int word0 = -1, int word1 = -1);
    // Adds a constant buffer (and a struct array in it) for the value builders to refer to.
    int AddConstantBuffer(const char* name, uint32_t size, int bindIndex, int kind);
    int AddStruct(int cbIndex, const char* name, int index, int structSize, int arraySize);
    // A struct a builder refines while its members arrive (offset, stride, array size); null
    // when the constant buffer or struct does not exist.
    StructParam* GetStruct(int cbIndex, int structIndex);
    // The atomic-counter buffers' bindings, in the program's buffer order, and the images: name
    // id and image unit (bit 30 set for buffer images).
    void SetAtomicCounterBindings(const std::vector<int32_t>& bindings) { m_AtomicCounterBindings = bindings; }
    void AddImage(int32_t nameID, int32_t unit) { m_Images.push_back((uint64_t(uint32_t(unit)) << 32) | uint32_t(nameID)); }
    void AddSampler(uint32_t sampler, uint32_t bindPoint)
    {
        m_LayoutID = 0;
        m_Samplers.push_back((uint64_t(sampler) << 32) | bindPoint);
    }

    // Sorts and counts the value lists and computes the value-stream bound; false (with an
    // error) when a list is too long for the stream's 16-bit positions.
    bool PrepareLayout();

    // The value stream of one sheet: missing values are left out.
    void FillValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& stream) const;
    // FillValues' value entries of a sheet as a list to read in place, when values of the main list
    // are all that it fills (no constant-buffer member, texture or random-write target): a device
    // that keeps the values itself then needs no stream. The entries are those FillValues writes,
    // in its order, each with as many bytes at its offset in the sheet's value data as the stream
    // would carry. False otherwise. The list lives until this thread's next fill or write.
    bool FindMainFill(const ShaderPropertySheet& sheet, const SheetFillValue*& values, size_t& count) const;
    // The value stream of a material and the global sheet, every value written (built-in device
    // values, then defaults, fill in); records the non-material values when a patch list is given.
    void WriteShaderState(const ShaderPropertySheet* material, const ShaderPropertySheet* global, dynamic_array<uint8_t>& stream,
                          uint64_t baseOffset, ShaderPatchList* patches, bool* usesDefaultTexture) const;
    // WriteShaderState's stream without the values it would take from the material sheet (the
    // sections, the other values, every texture, the targets and the samplers as WriteShaderState
    // writes them), for a device that still holds the material's values from a full stream of the
    // same material sheet layout and values.
    void WriteShaderStateBesideMaterial(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                        dynamic_array<uint8_t>& stream) const;
    // WriteShaderState's stream (with besideMaterial, WriteShaderStateBesideMaterial's) for the
    // current device, whose built-in values are builtins, when it records these parameters'
    // main-list values in record: each one-element value copied whole from a sheet or the built-in
    // values that record takes as it comes is stored there in place instead of written; everything
    // else is written as that writer writes it. Applying the stream after the stores leaves the
    // device as applying that writer's stream would.
    void WriteShaderStateIntoRecord(const ShaderPropertySheet* material, const ShaderPropertySheet* global, bool besideMaterial,
                                 const BuiltinShaderParamValues& builtins, const ProgramValueRecord& record, dynamic_array<uint8_t>& stream) const;
    // WriteShaderState's stream for a display list being recorded: every value not taken from the
    // material gets a patch in patches, its offset moved by baseOffset (where the stream's first
    // byte lies in the recorded bytes), its source a built-in, a value of the global sheet as it is
    // laid out now, or a name looked up when the list is called. True when the values make the
    // list unusable: a constant buffer filled per draw outside the stream (instancing, stereo or
    // draw-call data) would replay stale.
    bool WriteDisplayListState(const ShaderPropertySheet* material, const ShaderPropertySheet* global, dynamic_array<uint8_t>& stream,
                               uint64_t baseOffset, DisplayListPatches& patches) const;

    uint32_t GetScalarCount() const { return m_ScalarCount; }
    uint32_t GetVectorCount() const { return m_VectorCount; }
    uint32_t GetMatrixCount() const { return m_MatrixCount; }
    int32_t GetValuesSize() const { return m_ValuesSize; }
    const std::vector<ValueParam>& GetValueParams() const { return m_Values; }
    const std::vector<TextureParam>& GetTextureParams() const { return m_Textures; }
    const std::vector<BufferParam>& GetBufferParams() const { return m_Buffers; }
    const std::vector<UAVParam>& GetUAVParams() const { return m_UAVs; }
    const std::vector<uint64_t>& GetSamplers() const { return m_Samplers; }
    const std::vector<ConstantBufferParam>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixSlot& GetBuiltinMatrixSlot(int i) const { return m_BuiltinMatrices[i]; }
    const std::vector<int32_t>& GetAtomicCounterBindings() const { return m_AtomicCounterBindings; }
    const std::vector<uint64_t>& GetImages() const { return m_Images; }

    // Lists longer than this cannot be told from the stream's terminator.
    static constexpr size_t kMaxValueParams = 65534;

private:
    // The byte bounds of the two writers' streams for the lists as they are now.
    void ComputeStreamBounds(int32_t& writeSize, int32_t& fillSize) const;
    // The sheet indices of every parameter name, in stream order, for the sheet's layout; the
    // answer given as keep (an earlier one of the same write) stays valid.
    // The lists are this thread's cache, not part of the parameters, hence writable.
    ShaderSheetIndices& SheetIndices(const ShaderPropertySheet& sheet, const ShaderSheetIndices* keep) const;
    // The state writers' plan for the two sheets' layouts (the global sheet's globalStamp), made
    // when missing; valid until this thread's next fill or write. Out of line: a write mostly
    // draws the material of the write before it and finds its plan without a call.
    // Hint measured by bench/PassBindBench.cpp (PassBind).
    [[gnu::noinline]] const StreamPlan& FindStatePlan(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                                      uint64_t globalStamp) const;
    // Both state writers: kBesideMaterial leaves out the values the material sheet gives.
    // With record, the values it takes go there (WriteShaderStateIntoRecord); deviceBuiltins are the
    // current device's built-in values when the caller has them (null: looked up).
    template<bool kBesideMaterial>
    void WriteStateStream(const ShaderPropertySheet* material, const ShaderPropertySheet* global, dynamic_array<uint8_t>& stream,
                          uint64_t baseOffset, ShaderPatchList* patches, bool* usesDefaultTexture, const BuiltinShaderParamValues* deviceBuiltins,
                          const ProgramValueRecord* record) const;

    // Set by PrepareLayout, unique among all parameter sets laid out; 0 when an Add came later, so
    // the writers neither trust the bounds nor cache indices.
    uint64_t m_LayoutID = 0;
    int32_t m_FillValuesSize = 0;
    uint32_t m_ScalarCount = 0;
    uint32_t m_VectorCount = 0;
    uint32_t m_MatrixCount = 0;
    int32_t m_ValuesSize = 0;
    std::vector<ValueParam> m_Values;
    std::vector<TextureParam> m_Textures;
    std::vector<BufferParam> m_Buffers;
    std::vector<UAVParam> m_UAVs;
    std::vector<uint64_t> m_Samplers;
    std::vector<ConstantBufferParam> m_ConstantBuffers;
    BuiltinMatrixSlot m_BuiltinMatrices[6];
    std::vector<int32_t> m_AtomicCounterBindings;
    std::vector<uint64_t> m_Images;
};

// What a program's creation receives besides its type and code.
class GpuProgramCreateRecord
{
public:
    GpuProgramCreateRecord() = default;
    ~GpuProgramCreateRecord();
    GpuProgramCreateRecord(const GpuProgramCreateRecord&) = delete;
    GpuProgramCreateRecord& operator=(const GpuProgramCreateRecord&) = delete;

    GpuProgramParameters& CreateParameters();

    GpuProgramParameters* createdParameters = nullptr;
    void* deviceList = nullptr;
    core::string* errorText = nullptr;
    int32_t word = -1;
    // The GLSL programs' inputs: the property names reflection appends to (may be null), the
    // shader name of messages (may be null) and the flags (bit 25 asks for the index tables).
    GpuProgramParameters::UsedNames* usedNames = nullptr;
    const char* shaderName = nullptr;
    uint32_t flags = 0;
    int32_t vertexInputWord = 0;
    int32_t vertexInputs[kVertexInputChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    GpuProgramParameters parameters;
    // What a subprogram hands over besides: its debug name (the device may rewrite it), its keyword
    // words, whether a compiler-extension plug-in claims the type, and the property ids the device
    // reports back for the pass.
    core::string debugName;
    uint64_t keywords[4] = {0, 0, 0, 0};
    bool compilerExtension = false;
    std::vector<int32_t> reportedPropertyIDs;
};

// 0 when a program of the type can be created on the current device, 1 when it is skipped.
int GetGpuProgramTypeSupport(int programType);
// code: length bytes (a text program reads them up to the first zero byte).
GpuProgram* CreateGpuProgramOfType(int programType, const char* code, size_t length, GpuProgramCreateRecord& record);

// Section readers of a value stream: they hand the bindings to the device when there are any
// and return the position after the section.
const uint8_t* ApplyTextureBindings(const uint8_t* position, GfxDevice& device, ShaderType stage);
const uint8_t* ApplySamplerBindings(const uint8_t* position, GfxDevice& device, ShaderType stage);
// The 16-byte binding a value stream holds for a sheet's texture value on a sampler that is not
// multisampled (unit, slot): what a display list's texture patch fills in.
void MakeStreamTextureBinding(const Tessik::TextureBinding& value, int32_t unit, int32_t sampler, TextureBinding& out);

// The global instancing options word: bit 0 lets GLSL reflection take struct parameters of uniform
// blocks. 0 until instancing sets it; reset at cleanup. Any thread reads it.
uint32_t GetInstancingOptionsBit0();
void SetInstancingOptions(uint32_t options);

// Text routines of GLSL reflection.
bool IsArrayParameterName(const char* name, size_t length, int arraySize, bool& isArrayName);
core::string ExtractStageSource(const char* stageName, const core::string& source, core::string* remainder);
bool SplitStructMemberName(const core::string& name, core::string& structName, core::string& memberName, int& elementIndex,
                           core::string& error);
