/*
 * Reads a stored shader object into plain structures, field by field in stored order, and
 * afterwards resolves the names in it to engine ids. A single Cursor passes through the nested
 * Read functions, and its position and failure flag are their only shared state. A failed read
 * does not stop them: the remaining fields come out as zeros, empty strings and empty lists, so
 * the result means something only if the cursor is still good at the end. InternLayoutNames is the
 * second step and works on the finished form, going through the engine's property name, tag and
 * keyword registries.
 */
#include "Runtime/Shaders/Tests/Support/ShaderLayoutReader.h"
#include <cstring>
#include <map>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"

namespace layout
{
// The first failure is final: the flag stays down and the offset stops moving. The output is
// zeroed on failure because the callers pass uninitialised locals and return them without looking
// at the result.
bool Cursor::Take(void* out, size_t n)
{
    if (!m_Ok || n > Left())
    {
        m_Ok = false;
        memset(out, 0, n);
        return false;
    }
    memcpy(out, m_Data + m_Offset, n);
    m_Offset += n;
    return true;
}

int32_t Cursor::I32()
{
    int32_t v;
    Take(&v, 4);
    return v;
}
uint32_t Cursor::U32()
{
    uint32_t v;
    Take(&v, 4);
    return v;
}
int64_t Cursor::I64()
{
    int64_t v;
    Take(&v, 8);
    return v;
}
uint16_t Cursor::U16()
{
    uint16_t v;
    Take(&v, 2);
    return v;
}
int8_t Cursor::I8()
{
    int8_t v;
    Take(&v, 1);
    return v;
}
// Consumes a single byte and any nonzero value counts as true. The padding that follows is left to
// the caller, which is why callers align after one or more of these.
bool Cursor::Bool()
{
    return I8() != 0;
}
float Cursor::F32()
{
    float v;
    Take(&v, 4);
    return v;
}

std::string Cursor::String()
{
    // Count(1) has already checked that n bytes are left, so the text can be copied straight from
    // the data. With its length and padding, a string of 5 characters takes 4 + 5 + 3 = 12 bytes.
    const int32_t n = Count(1);
    std::string s;
    if (n > 0)
    {
        s.assign(reinterpret_cast<const char*>(m_Data + m_Offset), size_t(n));
        m_Offset += size_t(n);
    }
    Align();
    return s;
}

// Refuses a count the remaining bytes cannot hold, before a caller sizes a vector by it: with 40
// bytes left and a minimum of 16, a count of 2 passes and 3 fails. The minimum may be lower than
// an element's real size, which only loosens the check, but a higher one would reject good data.
// The product is taken in 64 bits so that it does not wrap.
int32_t Cursor::Count(size_t minimumElementSize)
{
    const int32_t n = I32();
    if (!m_Ok || n < 0 || uint64_t(n) * minimumElementSize > Left())
    {
        m_Ok = false;
        return 0;
    }
    return n;
}

void Cursor::Align()
{
    // Alignment is measured from the start of the data, so offset 13 moves to 16 and 16 stays.
    // Padding has to be present even at the very end, otherwise the cursor fails.
    const size_t aligned = (m_Offset + 3) & ~size_t(3);
    if (aligned > m_Size)
        m_Ok = false;
    else if (m_Ok)
        m_Offset = aligned;
}

namespace
{
// count, elements, padding.
template<class Element, class Read>
std::vector<Element> ReadVectorOf(Cursor& c, size_t minimumSize, Read read)
{
    // The vector gets its full length up front. If an element fails midway, the later ones are
    // still visited and filled with zeros, so the length alone does not show that the read
    // succeeded.
    std::vector<Element> v(size_t(c.Count(minimumSize)));
    for (Element& e : v)
        e = read(c);
    c.Align();
    return v;
}

Binding ReadBinding(Cursor& c)
{
    Binding b;
    b.nameIndex = c.I32();
    b.index = c.I32();
    return b;
}

UAV ReadUAV(Cursor& c)
{
    UAV u;
    u.nameIndex = c.I32();
    u.index = c.I32();
    u.originalIndex = c.I32();
    return u;
}

Sampler ReadSampler(Cursor& c)
{
    Sampler s;
    s.sampler = c.U32();
    s.bindPoint = c.I32();
    return s;
}

Struct ReadStruct(Cursor& c)
{
    Struct s;
    s.nameIndex = c.I32();
    s.index = c.I32();
    s.arraySize = c.I32();
    s.structSize = c.I32();
    // Vectors come before matrices here, the reverse of their order in a constant buffer.
    s.vectors = ReadVectorOf<Vector>(c, 16, ReadVector);
    s.matrices = ReadVectorOf<Matrix>(c, 16, ReadMatrix);
    return s;
}

ConstantBuffer ReadConstantBuffer(Cursor& c)
{
    ConstantBuffer b;
    b.nameIndex = c.I32();
    b.matrices = ReadVectorOf<Matrix>(c, 16, ReadMatrix);
    b.vectors = ReadVectorOf<Vector>(c, 16, ReadVector);
    // The minimum of 24 is a struct with nothing in it: four integers and two zero counts.
    b.structs = ReadVectorOf<Struct>(c, 24, ReadStruct);
    b.size = c.I32();
    return b;
}

VectorValue ReadVectorValue(Cursor& c)
{
    VectorValue v;
    v.x = ReadFloatValue(c);
    v.y = ReadFloatValue(c);
    v.z = ReadFloatValue(c);
    v.w = ReadFloatValue(c);
    v.name = c.String();
    return v;
}

BlendState ReadBlend(Cursor& c)
{
    BlendState b;
    // The order of this list is the stored order, so rearranging it would put values in the wrong
    // fields without any error.
    for (FloatValue* f : {&b.srcBlend, &b.destBlend, &b.srcBlendAlpha, &b.destBlendAlpha, &b.blendOp, &b.blendOpAlpha, &b.colMask})
        *f = ReadFloatValue(c);
    return b;
}

StencilOp ReadStencil(Cursor& c)
{
    StencilOp s;
    for (FloatValue* f : {&s.pass, &s.fail, &s.zFail, &s.comp})
        *f = ReadFloatValue(c);
    return s;
}
}

FloatValue ReadFloatValue(Cursor& c)
{
    FloatValue f;
    f.val = c.F32();
    f.name = c.String();
    return f;
}

TagMap ReadTagMap(Cursor& c)
{
    TagMap t;
    // Two empty strings take 8 bytes, one length word each. Repeated keys are all kept here;
    // choosing between them is left to Intern.
    const int32_t n = c.Count(8);
    for (int32_t i = 0; i < n; ++i)
    {
        std::string key = c.String();
        std::string value = c.String();
        t.pairs.emplace_back(std::move(key), std::move(value));
    }
    return t;
}

State ReadState(Cursor& c)
{
    State s;
    s.name = c.String();
    for (BlendState& b : s.rtBlend)
        b = ReadBlend(c);
    s.rtSeparateBlend = c.Bool();
    c.Align();
    for (FloatValue* f : {&s.zClip, &s.zTest, &s.zWrite, &s.culling, &s.offsetFactor, &s.offsetUnits, &s.alphaToMask})
        *f = ReadFloatValue(c);
    s.stencilOp = ReadStencil(c);
    s.stencilOpFront = ReadStencil(c);
    s.stencilOpBack = ReadStencil(c);
    for (FloatValue* f : {&s.stencilReadMask, &s.stencilWriteMask, &s.stencilRef, &s.fogStart, &s.fogEnd, &s.fogDensity})
        *f = ReadFloatValue(c);
    s.fogColor = ReadVectorValue(c);
    s.fogMode = c.I32();
    s.gpuProgramID = c.I32();
    s.tags = ReadTagMap(c);
    s.lod = c.I32();
    s.lighting = c.Bool();
    c.Align();
    return s;
}

Vector ReadVector(Cursor& c)
{
    Vector v;
    v.nameIndex = c.I32();
    v.index = c.I32();
    v.arraySize = c.I32();
    // Two single bytes after three integers make 14, and the alignment brings each element to the
    // 16 bytes that the callers pass as the minimum.
    v.type = c.I8();
    v.dim = c.I8();
    c.Align();
    return v;
}

Matrix ReadMatrix(Cursor& c)
{
    Matrix m;
    m.nameIndex = c.I32();
    m.index = c.I32();
    m.arraySize = c.I32();
    m.type = c.I8();
    m.rowCount = c.I8();
    c.Align();
    return m;
}

Texture ReadTexture(Cursor& c)
{
    Texture t;
    t.nameIndex = c.I32();
    t.index = c.I32();
    t.samplerIndex = c.I32();
    t.multiSampled = c.Bool();
    t.dim = c.I8();
    c.Align();
    return t;
}

SubProgram ReadSubProgram(Cursor& c)
{
    SubProgram s;
    s.blobIndex = c.U32();
    // Each channel is two single bytes, so three channels take 6 bytes and the alignment after the
    // loop skips 2 more.
    s.channels.resize(size_t(c.Count(2)));
    for (auto& channel : s.channels)
    {
        channel.first = c.I8();
        channel.second = c.I8();
    }
    c.Align();
    s.sourceMap = c.I32();
    // These are indices into the name table of the enclosing pass, not keyword registry indices;
    // Intern translates them.
    s.keywordIndices.resize(size_t(c.Count(2)));
    for (uint16_t& k : s.keywordIndices)
        k = c.U16();
    c.Align();
    s.tier = c.I8();
    s.gpuProgramType = c.I8();
    c.Align();
    s.vectors = ReadVectorOf<Vector>(c, 16, ReadVector);
    s.matrices = ReadVectorOf<Matrix>(c, 16, ReadMatrix);
    s.textures = ReadVectorOf<Texture>(c, 16, ReadTexture);
    s.buffers = ReadVectorOf<Binding>(c, 8, ReadBinding);
    s.constantBuffers = ReadVectorOf<ConstantBuffer>(c, 20, ReadConstantBuffer);
    s.constantBufferBindings = ReadVectorOf<Binding>(c, 8, ReadBinding);
    s.uavs = ReadVectorOf<UAV>(c, 12, ReadUAV);
    s.samplers = ReadVectorOf<Sampler>(c, 8, ReadSampler);
    s.requirements = c.I32();
    return s;
}

Pass ReadPass(Cursor& c)
{
    Pass p;
    const int32_t names = c.Count(8);
    for (int32_t i = 0; i < names; ++i)
    {
        std::string name = c.String();
        const int32_t index = c.I32();
        p.nameIndices.emplace_back(std::move(name), index);
    }
    p.type = c.I32();
    p.state = ReadState(c);
    p.programMask = c.U32();
    // Every program slot is stored, whatever the mask says, so all of them must be read to stay in
    // step. An empty subprogram already takes 56 bytes, so 32 is a loose lower bound.
    for (std::vector<SubProgram>& program : p.programs)
        program = ReadVectorOf<SubProgram>(c, 32, ReadSubProgram);
    p.hasInstancingVariant = c.Bool();
    p.hasProceduralInstancingVariant = c.Bool();
    c.Align();
    p.useName = c.String();
    p.name = c.String();
    p.textureName = c.String();
    p.tags = ReadTagMap(c);
    return p;
}

Property ReadProperty(Cursor& c)
{
    Property p;
    p.name = c.String();
    p.description = c.String();
    p.attributes = ReadVectorOf<std::string>(c, 4, [](Cursor& k) { return k.String(); });
    p.type = c.I32();
    p.flags = c.U32();
    for (float& v : p.defValue)
        v = c.F32();
    p.defaultTextureName = c.String();
    p.texDim = c.I32();
    return p;
}

SubShader ReadSubShader(Cursor& c)
{
    SubShader s;
    s.passes = ReadVectorOf<Pass>(c, 16, ReadPass);
    s.tags = ReadTagMap(c);
    s.lod = c.I32();
    return s;
}

ParsedForm ReadParsedForm(Cursor& c)
{
    ParsedForm f;
    f.properties = ReadVectorOf<Property>(c, 16, ReadProperty);
    f.subShaders = ReadVectorOf<SubShader>(c, 12, ReadSubShader);
    f.name = c.String();
    f.customEditorName = c.String();
    f.fallbackName = c.String();
    const int32_t n = c.Count(8);
    for (int32_t i = 0; i < n; ++i)
    {
        std::string from = c.String();
        std::string to = c.String();
        f.dependencies.emplace_back(std::move(from), std::move(to));
    }
    c.Align();
    f.disableNoSubshadersMessage = c.Bool();
    c.Align();
    return f;
}

ShaderObject ReadShaderObject(Cursor& c)
{
    ShaderObject s;
    s.name = c.String();
    s.form = ReadParsedForm(c);
    for (std::vector<uint32_t>* table : {&s.platforms, &s.offsets, &s.compressedLengths, &s.decompressedLengths})
        *table = ReadVectorOf<uint32_t>(c, 4, [](Cursor& k) { return k.U32(); });
    s.compressedBlob = ReadVectorOf<uint8_t>(c, 1, [](Cursor& k) { return uint8_t(k.I8()); });
    // The 64-bit ID follows the 32-bit one with no padding between, which gives the 12 bytes used
    // as the minimum below. A texture entry adds the length word of its name, hence 16.
    auto readReference = [](Cursor& k) {
        Reference r;
        r.fileID = k.I32();
        r.pathID = k.I64();
        return r;
    };
    s.dependencies = ReadVectorOf<Reference>(c, 12, readReference);
    const int32_t n = c.Count(16);
    for (int32_t i = 0; i < n; ++i)
    {
        std::string name = c.String();
        s.nonModifiableTextures.emplace_back(std::move(name), readReference(c));
    }
    s.shaderIsBaked = c.Bool();
    c.Align();
    return s;
}

namespace
{
void Intern(FloatValue& f)
{
    FastPropertyName id;
    FastPropertyName::InitByName(id, f.name.c_str());
    f.nameID = id.index;
}

void Intern(VectorValue& v)
{
    for (FloatValue* f : {&v.x, &v.y, &v.z, &v.w})
        Intern(*f);
    FastPropertyName id;
    FastPropertyName::InitByName(id, v.name.c_str());
    v.nameID = id.index;
}

void Intern(TagMap& t)
{
    // Building the map from the pairs keeps the first value of a repeated key and sorts by key.
    // The pairs (B, x), (A, y), (B, z) give ids for A, y and then B, x, so ids does not run
    // parallel to pairs.
    std::map<std::string, std::string> firsts(t.pairs.begin(), t.pairs.end());
    t.ids.clear();
    for (const auto& entry : firsts)
        t.ids.emplace_back(GetShaderTagID(entry.first.c_str()).id, GetShaderTagID(entry.second.c_str()).id);
}

void Intern(BlendState& b)
{
    for (FloatValue* f : {&b.srcBlend, &b.destBlend, &b.srcBlendAlpha, &b.destBlendAlpha, &b.blendOp, &b.blendOpAlpha, &b.colMask})
        Intern(*f);
}

void Intern(StencilOp& s)
{
    for (FloatValue* f : {&s.pass, &s.fail, &s.zFail, &s.comp})
        Intern(*f);
}

void Intern(State& s)
{
    for (BlendState& b : s.rtBlend)
        Intern(b);
    for (FloatValue* f : {&s.zClip, &s.zTest, &s.zWrite, &s.culling, &s.offsetFactor, &s.offsetUnits, &s.alphaToMask, &s.stencilReadMask,
                          &s.stencilWriteMask, &s.stencilRef, &s.fogStart, &s.fogEnd, &s.fogDensity})
        Intern(*f);
    for (StencilOp* o : {&s.stencilOp, &s.stencilOpFront, &s.stencilOpBack})
        Intern(*o);
    Intern(s.fogColor);
    Intern(s.tags);
}

template<class Item>
void Name(Item& item, const std::map<int32_t, std::string>& names)
{
    // An index of -1 means no name. That index, like one missing from the table, leaves the item's
    // name as it was.
    auto it = names.find(item.nameIndex);
    if (item.nameIndex != -1 && it != names.end())
        item.name = it->second;
}

void Intern(Pass& p)
{
    Intern(p.state);
    Intern(p.tags);
    // Two maps settle duplicates. The first keeps the earliest index of a repeated name; the
    // second, filled in name order, keeps the alphabetically first name of a shared index. From
    // (b, 3), (a, 3), (a, 5) only 3 for a remains, and index 5 has no name.
    const std::map<std::string, int32_t> byName(p.nameIndices.begin(), p.nameIndices.end());
    std::map<int32_t, std::string> names;
    for (const auto& entry : byName)
        names.emplace(entry.second, entry.first);
    // Remembers the registry's answer for each name index, so a keyword used by many variants of
    // the pass is looked up once.
    std::map<int32_t, int> keywords;
    for (int slot = 0; slot < 5; ++slot)
    {
        // Slot 0 goes with mask bit 1, slot 4 with bit 5. Subprograms in a slot whose bit is clear
        // keep their names and keywords as read.
        if ((p.programMask & (1u << (slot + 1))) == 0)
            continue;
        for (SubProgram& s : p.programs[slot])
        {
            for (Vector& v : s.vectors)
                Name(v, names);
            for (Matrix& m : s.matrices)
                Name(m, names);
            for (Texture& t : s.textures)
                Name(t, names);
            for (UAV& u : s.uavs)
                Name(u, names);
            for (Binding& b : s.buffers)
                Name(b, names);
            for (Binding& b : s.constantBufferBindings)
                Name(b, names);
            for (ConstantBuffer& b : s.constantBuffers)
            {
                Name(b, names);
                for (Vector& v : b.vectors)
                    Name(v, names);
                for (Matrix& m : b.matrices)
                    Name(m, names);
                for (Struct& st : b.structs)
                {
                    Name(st, names);
                    for (Vector& v : st.vectors)
                        Name(v, names);
                    for (Matrix& m : st.matrices)
                        Name(m, names);
                }
            }
            s.keywords.reset();
            for (uint16_t k : s.keywordIndices)
            {
                auto name = names.find(k);
                if (name == names.end())
                    continue;
                auto known = keywords.find(k);
                if (known == keywords.end())
                {
                    bool ignored = false;
                    const int index = GetShaderKeywordIndex(name->second.c_str(), &ignored);
                    // An ignored keyword is remembered as -1, so it sets no bit below and is not
                    // looked up again.
                    known = keywords.emplace(k, ignored ? -1 : index).first;
                }
                if (known->second >= 0)
                    s.keywords.set(size_t(known->second));
            }
        }
    }
}
}

// Overwrites or rebuilds each id and keyword set it touches, so a second call does not pile up
// entries. Property declarations and the form's own names are left alone.
void InternLayoutNames(ParsedForm& form)
{
    for (SubShader& s : form.subShaders)
    {
        Intern(s.tags);
        for (Pass& p : s.passes)
            Intern(p);
    }
}
}
