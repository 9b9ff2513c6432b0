#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDeviceGLES;
class GLESApiLayer;
class GLESConstantBufferList;

// The stage order of a program text: index 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain;
// index 0 holds no stage.
enum GlslStage
{
    kGlslStageNone = 0,
    kGlslStageVertex = 1,
    kGlslStageFragment = 2,
    kGlslStageGeometry = 3,
    kGlslStageHull = 4,
    kGlslStageDomain = 5,
    kGlslStageSlots = 6
};

// One linked GL program of a GLSL program: the instancing array size it was built for (0 for the
// first), its uniform locations in the main value list's order and its six built-in matrix
// locations (-1 absent), the apply stamp of its last upload, and the device's generation of the
// view and projection matrices it was last sent (0 none).
struct GlslProgramVariant
{
    int32_t arraySize = 0;
    uint32_t program = 0;
    uint64_t uploadStamp = 0;
    dynamic_array<int32_t> locations{kMemShader};
    int32_t builtinLocations[6] = {-1, -1, -1, -1, -1, -1};
    uint64_t viewGeneration = 0;
};

// What a program keeps to build further variants: the split stage texts (only when a stage holds
// the instancing marker), the marker's position per stage, the debug name and the active-uniform
// indices that let a variant find its locations by name.
struct GlslVariantSources
{
    core::string sources[kGlslStageSlots];
    int64_t markerPos[kGlslStageSlots] = {-1, -1, -1, -1, -1, -1};
    core::string name;
    dynamic_array<int32_t> uniformActiveIndices{kMemShader};
    int32_t builtinActiveIndices[6] = {-1, -1, -1, -1, -1, -1};
    dynamic_array<int32_t> samplerActiveIndices{kMemShader};
};

// The OpenGL ES device's GPU program: one program text holding every stage in "#ifdef STAGE"
// blocks, split, adjusted for the device, compiled and linked into one GL program whose uniforms
// are reflected into the shared parameter layout. Loose uniform values are kept on the CPU and
// reach GL at draw time only when changed; uniform-block members go into the device's constant
// buffers. A text with the runtime instancing marker links further variants, one per instancing
// array size a draw asks for, kept sorted by size. A failed construction leaves the program
// unsupported with no variants, and then it ignores every call. Used only on the thread that owns
// the GL context.
class GlslGpuProgramGLES : public GpuProgram
{
public:
    // The implementation kind the base carries for this class.
    static constexpr int32_t kKind = 6;
    static constexpr uint32_t kMakeCurrentBit = 0x80000000u;
    static constexpr uint32_t kIndexTablesFlag = 0x2000000u;
    static constexpr int kNameBufferSize = 1024;

    GlslGpuProgramGLES(const char* source, size_t length, GpuProgramCreateRecord& record);
    ~GlslGpuProgramGLES() override;
    GlslGpuProgramGLES(const GlslGpuProgramGLES&) = delete;
    GlslGpuProgramGLES& operator=(const GlslGpuProgramGLES&) = delete;

    // Selects the variant for the array size, makes it current when needed and uploads through
    // api the loose uniforms changed since that variant last drew; the variant, null without one.
    // Inline: a draw mostly keeps the current variant, which needs neither search nor bind.
    // Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
    [[gnu::always_inline]] GlslProgramVariant* PrepareForDraw(GLESApiLayer& api, uint64_t stamp, int instancingArraySize)
    {
        // The make-current bit puts the word past every index. The bound is taken in bytes, from
        // the address the index gives, so that the count needs no division.
        const uintptr_t at = reinterpret_cast<uintptr_t>(m_Variants.data()) + uintptr_t(m_CurrentVariant) * sizeof(GlslProgramVariant);
        if (at >= reinterpret_cast<uintptr_t>(m_Variants.data() + m_Variants.size()) ||
            reinterpret_cast<const GlslProgramVariant*>(at)->arraySize != instancingArraySize)
            return SelectAndPrepare(api, stamp, instancingArraySize);
        GlslProgramVariant& variant = *reinterpret_cast<GlslProgramVariant*>(at);
        m_UniformCache.Upload(api, variant.program, variant.uploadStamp, stamp, variant.locations);
        variant.uploadStamp = stamp;
        return &variant;
    }
    // Moves a property buffer's values into the uniform cache and the device's constant buffers
    // and hands its textures and buffers to the device.
    void ApplyParameters(uint64_t stamp, const GpuProgramParameters& parameters, const uint8_t* buffer, bool bindConstantBuffers);
    // What ApplyParameters does with a stream of main-list values only, for those values read in
    // place from a sheet's value data (GpuProgramParameters::FindMainFill), on the device that
    // is current (the caller has made sure there is one). Inline: an object's per-draw values are
    // mostly single vectors and matrices stored as they come, and every draw applies some; the
    // first value that is not takes the general path with the rest.
    // Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
    [[gnu::always_inline]] void ApplySheetValuesOnCurrentDevice(uint64_t stamp, const GpuProgramParameters& parameters, const SheetFillValue* values, size_t count,
                                         const uint8_t* sheetData)
    {
        if (m_Variants.empty())
            return;
        size_t i = 0;
        while (i < count && m_UniformCache.StoreDirect(values[i].header, sheetData + values[i].from, stamp))
            ++i;
        if (i < count)
            ApplySheetValuesGeneral(stamp, parameters, values + i, count - i, sheetData);
    }
    // The uniform cache open for a bind to store its loose values in place, stamped with stamp
    // (GpuProgramParameters::WriteShaderStateIntoRecord, which refuses a cache laid out for other
    // parameters); false, with out untouched, when the program keeps no values (it has no variant).
    bool GetValueRecord(uint64_t stamp, ProgramValueRecord& out)
    {
        if (m_Variants.empty())
            return false;
        out = m_UniformCache.Target(stamp);
        return true;
    }
    void SetName(const char* name);
    // Answers whether the current variant changed; a new variant is built when the text has the
    // instancing marker.
    bool SelectVariant(int arraySize);
    void MarkMakeCurrent() { m_CurrentVariant |= kMakeCurrentBit; }

    // ---- What the program holds (device and tests) ----
    size_t GetVariantCount() const { return m_Variants.size(); }
    const GlslProgramVariant& GetVariant(size_t i) const { return m_Variants[i]; }
    const GlslProgramVariant* GetCurrentVariant() const
    {
        const size_t index = m_CurrentVariant & ~kMakeCurrentBit;
        return index < m_Variants.size() ? &m_Variants[index] : nullptr;
    }
    GlslProgramVariant* GetCurrentVariant()
    {
        const size_t index = m_CurrentVariant & ~kMakeCurrentBit;
        return index < m_Variants.size() ? &m_Variants[index] : nullptr;
    }
    uint32_t GetCurrentVariantWord() const { return m_CurrentVariant; }
    bool IsStagePresent(int stage) const { return stage > 0 && stage < kGlslStageSlots && m_StagePresent[stage]; }
    int32_t GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int32_t GetPatchVertexCount() const { return m_PatchVertexCount; }
    uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }
    const UniformCacheGLES& GetUniformCache() const { return m_UniformCache; }
    const GlslVariantSources& GetVariantSources() const { return m_VariantSources; }

    // ---- Text rules, open to tests ----
    // The stage texts of a program text (index 1-5; empty = absent): each stage block taken out
    // in stage order, a block of 3 or more characters prefixed with the text outside every
    // block, every stage trimmed of blanks, newlines and tabs.
    static void SplitStages(const char* text, size_t length, std::string stages[kGlslStageSlots]);
    // The position where the header of a fragment text (white space, preprocessor lines and
    // comments) ends.
    static size_t FindFragmentHeaderEnd(const char* text, size_t length);
    // The fragment text with the default precision statement placed after its header on an
    // OpenGL ES level when it declares none.
    static std::string AddFragmentPrecision(const std::string& text);
    // The vertex rule of drivers without vertex textures on one vendor's renderers.
    static std::string ApplyVertexRule(const std::string& text);
    // Binds the known vertex-input names the text mentions to locations in table order; the
    // channel mask they use, or all ones when there were more names than attributes.
    static uint32_t BindAttributeLocations(GLESApiLayer& api, const std::string& vertexSource, uint32_t program);
    // Reflects the linked, current program into the parameters (index tables may be null).
    static void ReflectUniforms(GLESApiLayer& api, uint32_t program, GpuProgramParameters& parameters,
                                GpuProgramParameters::UsedNames* usedNames, GlslVariantSources* indexTables);

private:
    GlslProgramVariant* SelectAndPrepare(GLESApiLayer& api, uint64_t stamp, int instancingArraySize);
    bool Create(const char* text, size_t length);
    // A GL program from the stage texts (index 1-5, empty = absent); 0 on failure.
    uint32_t CompileAndLink(const std::string* stages, uint32_t* channelMask);
    void CopyVariantLocations(GlslProgramVariant& variant, uint32_t firstProgram);
    void MakeCurrentOnDevice(const GlslProgramVariant& variant, uint32_t clipDistanceMask);
    void DeleteVariants();

    // The value-part walk into the cache (constantBuffer -1; a parameter's entry is its position
    // in the main list) or into one constant buffer (its index in the device's list; below -1
    // when the device has none, and then nothing is written).
    const uint8_t* ApplyValueStream(const uint8_t* at, const std::vector<ValueParam>& list, uint64_t stamp, int constantBuffer);
    // ApplySheetValuesOnCurrentDevice from the first value not stored as it comes.
    void ApplySheetValuesGeneral(uint64_t stamp, const GpuProgramParameters& parameters, const SheetFillValue* values, size_t count,
                                 const uint8_t* sheetData);
    // One value entry of the walk (its header and elements); the bytes of its elements, or
    // kUnknownParameter, with an error, when the list has no parameter at its position.
    static constexpr size_t kUnknownParameter = SIZE_MAX;
    size_t ApplyValue(uint32_t header, const uint8_t* at, const std::vector<ValueParam>& list, uint64_t stamp, int constantBuffer);
    void SetScalarValues(const ValueParam& param, int entry, int count, const float* data, uint64_t stamp, int constantBuffer);
    void SetVectorValues(const ValueParam& param, int entry, int count, const float* data, uint64_t stamp, int constantBuffer);
    void SetMatrixValues(const ValueParam& param, int entry, int count, const float* data, uint64_t stamp, int constantBuffer);
    const uint8_t* ApplyBufferStream(const uint8_t* at, const GpuProgramParameters& parameters);

    std::vector<GlslProgramVariant> m_Variants;
    uint32_t m_CurrentVariant = 0;
    GlslVariantSources m_VariantSources;
    bool m_StagePresent[kGlslStageSlots] = {};
    int32_t m_GeometryInputTopology = -1;
    int32_t m_PatchVertexCount = 0;
    UniformCacheGLES m_UniformCache;
    uint32_t m_ClipDistanceMask = 0;
    uint32_t m_VertexInputMask = 0;
};

// The program of a GLSL program type (2 to 8) on the running OpenGL ES device; null when the
// device is another one.
GpuProgram* CreateGlslGpuProgramGLES(const char* source, GpuProgramCreateRecord& record);
