#pragma once
// A stored pass: a normal pass (render state and up to five program slots), a use pass naming a
// pass of another shader, or a grab pass. Its name table (m_NameIndices) numbers every parameter
// and keyword name its subprograms use: reading a pass resolves the numbers into names and
// keyword bits, writing one numbers the names again in order of first use. Plain values of their
// parsed form; one thread at a time (the keyword registry they call is shared and locked).
#include <cstdint>
#include <map>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tessik/SerializedSubProgram.h"
#include "Runtime/Shaders/Tessik/SerializedTagMap.h"
#include "Runtime/Utilities/CoreString.h"

enum SerializedPassType : int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2
};

enum FogMode : int32_t
{
    kFogUnknown = -1,
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3
};

// Program slots; slot 0 is never stored. Bit n of a pass's m_ProgramMask marks slot n present.
enum ShaderStage
{
    kShaderStageNone = 0,
    kShaderStageVertex = 1,
    kShaderStageFragment = 2,
    kShaderStageGeometry = 3,
    kShaderStageHull = 4,
    kShaderStageDomain = 5,
    kShaderStageCount = 6
};

// A number that a material property may replace; name -1 is no property ("<noninit>" stored).
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    FastPropertyName name;

    SerializedShaderFloatValue() = default;
    explicit SerializedShaderFloatValue(float v) : val(v) {}

    static constexpr uint64_t kMinimumStoredSize = 8;
    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;

    static constexpr uint64_t kMinimumStoredSize = 36;
    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The blend state of one render target.
struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend{1.0f};
    SerializedShaderFloatValue destBlend{0.0f};
    SerializedShaderFloatValue srcBlendAlpha{1.0f};
    SerializedShaderFloatValue destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp{0.0f};
    SerializedShaderFloatValue blendOpAlpha{0.0f};
    SerializedShaderFloatValue colMask{15.0f};

    static constexpr uint64_t kMinimumStoredSize = 56;
    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;

    static constexpr uint64_t kMinimumStoredSize = 32;
    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The render state, name and tags of a normal pass; stored as version 2 (version 1 had one blend
// state, read into target 0).
struct SerializedShaderState
{
    static constexpr int kRenderTargetCount = 8;

    core::string m_Name;
    SerializedShaderRTBlendState rtBlend[kRenderTargetCount];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    FogMode fogMode = kFogUnknown;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;

    static constexpr uint64_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedPass
{
    std::map<core::string, int32_t> m_NameIndices;
    SerializedPassType m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kShaderStageCount];
    bool m_HasInstancingVariant = false;
    bool m_HasProceduralInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;

    static constexpr uint64_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "SerializedPass"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // For each slot in m_ProgramMask: every parameter whose index the name table holds gets that
    // name, and each subprogram's keyword set gets the bit of each keyword name its indices find
    // (registered when new; a name over the registry's limit sets no bit). Of two names with the
    // same index the first in name order counts.
    void ResolveNameIndices();
    // Numbers the names again: the name table is emptied, then every named parameter of the slots
    // in m_ProgramMask and every keyword of their subprograms' keyword sets gets the index of its
    // name, a new name the next index from 0.
    void BuildNameIndices();
};
