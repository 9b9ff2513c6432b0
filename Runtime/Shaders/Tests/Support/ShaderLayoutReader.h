#pragma once
// An independent reader of a stored shader's binary layout, written from the field tables of the
// stored form into standard containers: the layout tests compare the engine's bytes with what it
// finds, and the load benchmark uses it as the reader a user would write. It keeps what the
// bytes say as they say it (pairs in stored order, repeats included); InternLayoutNames then does
// what a loader does with the names (property names, tags, name indices and keyword bits).
// Plain values; one thread.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace layout
{
// Little-endian reads from a byte range. A read past the end, or a count that cannot fit in the
// bytes left (elements of at least minimumElementSize bytes), fails the cursor: it then reads
// zeros and counts of 0.
class Cursor
{
public:
    Cursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Ok() const { return m_Ok; }
    size_t Offset() const { return m_Offset; }
    size_t Left() const { return m_Size - m_Offset; }

    int32_t I32();
    uint32_t U32();
    int64_t I64();
    uint16_t U16();
    int8_t I8();
    bool Bool();
    float F32();
    std::string String();
    int32_t Count(size_t minimumElementSize);
    void Align();

private:
    bool Take(void* out, size_t n);
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
    bool m_Ok = true;
};

typedef std::vector<std::pair<std::string, std::string> > StringPairs;

struct FloatValue
{
    float val = 0;
    std::string name;
    int32_t nameID = -1;
};
struct VectorValue
{
    FloatValue x, y, z, w;
    std::string name;
    int32_t nameID = -1;
};
struct BlendState
{
    FloatValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
};
struct StencilOp
{
    FloatValue pass, fail, zFail, comp;
};
struct TagMap
{
    StringPairs pairs;
    std::vector<std::pair<int32_t, int32_t> > ids;
};
struct State
{
    std::string name;
    BlendState rtBlend[8];
    bool rtSeparateBlend = false;
    FloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    StencilOp stencilOp, stencilOpFront, stencilOpBack;
    FloatValue stencilReadMask, stencilWriteMask, stencilRef, fogStart, fogEnd, fogDensity;
    VectorValue fogColor;
    int32_t fogMode = 0, gpuProgramID = 0;
    TagMap tags;
    int32_t lod = 0;
    bool lighting = false;
};

struct Vector
{
    int32_t nameIndex = 0, index = 0, arraySize = 0;
    int8_t type = 0, dim = 0;
    std::string name;
};
struct Matrix
{
    int32_t nameIndex = 0, index = 0, arraySize = 0;
    int8_t type = 0, rowCount = 0;
    std::string name;
};
struct Texture
{
    int32_t nameIndex = 0, index = 0, samplerIndex = 0;
    bool multiSampled = false;
    int8_t dim = 0;
    std::string name;
};
struct Binding
{
    int32_t nameIndex = 0, index = 0;
    std::string name;
};
struct Struct
{
    int32_t nameIndex = 0, index = 0, arraySize = 0, structSize = 0;
    std::vector<Vector> vectors;
    std::vector<Matrix> matrices;
    std::string name;
};
struct ConstantBuffer
{
    int32_t nameIndex = 0;
    std::vector<Matrix> matrices;
    std::vector<Vector> vectors;
    std::vector<Struct> structs;
    int32_t size = 0;
    std::string name;
};
struct UAV
{
    int32_t nameIndex = 0, index = 0, originalIndex = 0;
    std::string name;
};
struct Sampler
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;
};
struct SubProgram
{
    uint32_t blobIndex = 0;
    std::vector<std::pair<int8_t, int8_t> > channels;
    int32_t sourceMap = 0;
    std::vector<uint16_t> keywordIndices;
    int32_t tier = 0, gpuProgramType = 0;
    std::vector<Vector> vectors;
    std::vector<Matrix> matrices;
    std::vector<Texture> textures;
    std::vector<Binding> buffers;
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<Binding> constantBufferBindings;
    std::vector<UAV> uavs;
    std::vector<Sampler> samplers;
    int32_t requirements = 0;
    std::bitset<256> keywords;
};
struct Pass
{
    std::vector<std::pair<std::string, int32_t> > nameIndices;
    int32_t type = 0;
    State state;
    uint32_t programMask = 0;
    std::vector<SubProgram> programs[5];
    bool hasInstancingVariant = false, hasProceduralInstancingVariant = false;
    std::string useName, name, textureName;
    TagMap tags;
};
struct SubShader
{
    std::vector<Pass> passes;
    TagMap tags;
    int32_t lod = 0;
};
struct Property
{
    std::string name, description;
    std::vector<std::string> attributes;
    int32_t type = 0;
    uint32_t flags = 0;
    float defValue[4] = {0, 0, 0, 0};
    std::string defaultTextureName;
    int32_t texDim = 0;
};
struct ParsedForm
{
    std::vector<Property> properties;
    std::vector<SubShader> subShaders;
    std::string name, customEditorName, fallbackName;
    StringPairs dependencies;
    bool disableNoSubshadersMessage = false;
};
struct Reference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};
struct ShaderObject
{
    std::string name;
    ParsedForm form;
    std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
    std::vector<uint8_t> compressedBlob;
    std::vector<Reference> dependencies;
    std::vector<std::pair<std::string, Reference> > nonModifiableTextures;
    bool shaderIsBaked = false;
};

// One reader per stored structure, each reading at the cursor.
FloatValue ReadFloatValue(Cursor& c);
State ReadState(Cursor& c);
Vector ReadVector(Cursor& c);
Matrix ReadMatrix(Cursor& c);
Texture ReadTexture(Cursor& c);
SubProgram ReadSubProgram(Cursor& c);
Pass ReadPass(Cursor& c);
TagMap ReadTagMap(Cursor& c);
Property ReadProperty(Cursor& c);
SubShader ReadSubShader(Cursor& c);
ParsedForm ReadParsedForm(Cursor& c);
ShaderObject ReadShaderObject(Cursor& c);

// Interns every name as the engine's loader does: float and vector value names as property
// names, tags as tag ids, parameter names from each pass's name indices (first of equal names)
// and keyword bits through the keyword registry (an over-limit name sets no bit).
void InternLayoutNames(ParsedForm& form);
}
