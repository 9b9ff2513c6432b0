/*
 * Collects the parameters of GPU programs, lays them out for value streams, creates programs by
 * type number, and takes shader source and parameter names apart. Constant buffers and structs are
 * added before the members that refer to them by index; PrepareLayout then sorts the value lists,
 * counts their groups and computes the stream sizes. Adding a value, texture, UAV or constant
 * buffer sets the layout id back to 0 until PrepareLayout runs again. Program creation picks a
 * driver from the type number and the current renderer, and passes it the creation record that
 * owns the parameters made through it.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
int CurrentRenderer()
{
    return GetGfxDeviceRenderer();
}

bool IsGLESRenderer(int r)
{
    return GetGfxDriverKindForRenderer(r) == kGfxDriverOpenGLES;
}

// The OpenGL ES driver's program for GLSL source; null while no such driver is registered.
GpuProgram* CreateGlslProgram(const char* code, GpuProgramCreateRecord& record)
{
    const GfxDriver* driver = FindGfxDriver(kGfxDriverOpenGLES);
    // A registered driver that lacks the creation function also gives null.
    return driver != nullptr && driver->createGlslProgram != nullptr ? driver->createGlslProgram(code, record) : nullptr;
}

// Built-in names are left out of usedNames, and a name added twice appears there twice. Null means
// that the caller wants no such list.
int32_t Intern(const char* name, GpuProgramParameters::UsedNames* usedNames)
{
    FastPropertyName id;
    FastPropertyName::InitByName(id, name);
    if (usedNames != nullptr && !IsBuiltinPropertyName(id.index))
        usedNames->push_back(id.index);
    return id.index;
}

// Orders by rows, then columns, then the matrix bit (bit 0 of flags). Vectors are added with one
// row, so they come before matrices of two or more rows, and scalars come before wider vectors.
// SortAndCount depends on this grouping.
bool ValueLess(const ValueParam& a, const ValueParam& b)
{
    if (a.rowCount != b.rowCount)
        return a.rowCount < b.rowCount;
    if (a.colCount != b.colCount)
        return a.colCount < b.colCount;
    return (a.flags & 1) < (b.flags & 1);
}

// Finds the group borders by walking the sorted list: a 4x4 matrix, a four-component vector and a
// scalar become scalar, vector, matrix, with counts 1, 1 and 1. Parameters of equal shape have no
// guaranteed order among themselves, so positions noted before the sort are void.
void SortAndCount(std::vector<ValueParam>& list, uint32_t& scalars, uint32_t& vectors, uint32_t& matrices)
{
    std::sort(list.begin(), list.end(), ValueLess);
    size_t i = 0;
    while (i < list.size() && list[i].colCount == 1 && (list[i].flags & 1) == 0)
        ++i;
    scalars = uint32_t(i);
    while (i < list.size() && (list[i].flags & 1) == 0)
        ++i;
    vectors = uint32_t(i) - scalars;
    matrices = uint32_t(list.size() - i);
}

// An upper bound that counts a vector as 16 bytes and a matrix as 64, whatever their real shape.
// One scalar, a vector array of 3 and one matrix give 4 + (4 + 4) + (4 + 48) + (4 + 64) = 132. An
// array size of 0 counts as one element.
int SectionSize(const std::vector<ValueParam>& list, uint32_t scalars, uint32_t vectors)
{
    int size = 4;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int element = i < scalars ? 4 : i < size_t(scalars) + vectors ? 16 : 64;
        size += 4 + element * std::max(list[i].arraySize, 1);
    }
    return size;
}
}

// ---- Builders ----

void GpuProgramParameters::AddValueParam(const char* name, int index, int arraySize, int dataType, int rows, int columns, int cbIndex,
                                         int structIndex, uint32_t flags, UsedNames* usedNames)
{
    // Cleared before the checks, so even a dropped parameter makes a new PrepareLayout necessary.
    m_LayoutID = 0;
    const int32_t nameID = Intern(name, usedNames);
    // -1 is the valid way to say that the value belongs to no constant buffer; it then goes to
    // m_Values.
    ZELKO_FAIL_IF_VOID(cbIndex >= int(m_ConstantBuffers.size()) || cbIndex < -1,
                       "Shader parameter '%s' names constant buffer %d of %d; the parameter is dropped", name, cbIndex,
                       int(m_ConstantBuffers.size()));
    // Struct members are kept with their struct and enter no value list, so PrepareLayout neither
    // sorts nor counts them. A struct lives inside a constant buffer, so cbIndex -1 is refused
    // here.
    if (structIndex != -1)
    {
        ZELKO_FAIL_IF_VOID(cbIndex < 0 || structIndex < 0 || structIndex >= int(m_ConstantBuffers[size_t(cbIndex)].structs.size()),
                           "Shader parameter '%s' names struct %d, which its constant buffer does not have; the parameter is dropped", name,
                           structIndex);
        m_ConstantBuffers[size_t(cbIndex)].structs[size_t(structIndex)].members.push_back(
            StructMember{nameID, index, dataType, uint8_t(rows), uint8_t(columns)});
        return;
    }
    int builtin = 0;
    if (FindBuiltinPerDrawMatrix(name, builtin))
    {
        BuiltinMatrixSlot& slot = m_BuiltinMatrices[builtin];
        slot.index = index;
        slot.rowCount = uint16_t(rows);
        slot.colCount = uint16_t(columns);
        // 0 stands for a matrix outside any constant buffer.
        slot.bufferKey = cbIndex >= 0 ? m_ConstantBuffers[size_t(cbIndex)].Key() : 0;
        slot.flag = uint8_t((flags >> 1) & 1);
        // These two matrices live in their slot alone. Other built-in per-draw matrices fall
        // through and are also listed as ordinary values.
        if (builtin == kShaderPerDrawObjectToWorld || builtin == kShaderPerDrawWorldToObject)
            return;
    }
    const ValueParam param{nameID, index, arraySize, dataType, uint8_t(rows), uint8_t(columns), uint8_t(flags)};
    if (cbIndex >= 0)
        m_ConstantBuffers[size_t(cbIndex)].members.push_back(param);
    else
        m_Values.push_back(param);
}

void GpuProgramParameters::AddVectorParam(const char* name, int index, int arraySize, int dataType, int dimension, int cbIndex, int structIndex,
                                          UsedNames* usedNames)
{
    // One row and a clear matrix bit: a dimension of 1 is what SortAndCount takes for a scalar.
    AddValueParam(name, index, arraySize, dataType, 1, dimension, cbIndex, structIndex, 0, usedNames);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rows, int columns, int cbIndex,
                                          int structIndex, UsedNames* usedNames)
{
    // The final 1 sets the matrix bit, which keeps the entry out of the scalar and vector groups.
    AddValueParam(name, index, arraySize, dataType, rows, columns, cbIndex, structIndex, 1, usedNames);
}

void GpuProgramParameters::AddTextureParam(const char* name, int index, int samplerIndex, bool multisampled, int dimension, UsedNames* usedNames)
{
    m_LayoutID = 0;
    m_Textures.push_back(TextureParam{Intern(name, usedNames), index, samplerIndex, uint8_t(multisampled ? 1 : 0), dimension});
}

void GpuProgramParameters::AddBufferParam(const char* name, int index, int arraySize, UsedNames* usedNames)
{
    m_Buffers.push_back(BufferParam{Intern(name, usedNames), index, arraySize});
}

void GpuProgramParameters::AddUAVParam(const char* name, int index, UsedNames* usedNames, int word0, int word1)
{
    m_LayoutID = 0;
    m_UAVs.push_back(UAVParam{Intern(name, usedNames), index, {word0, word1}});
}

// The returned position is the cbIndex that later calls expect. The buffer's name does not go
// through Intern, so it is not reported in any list of used names.
int GpuProgramParameters::AddConstantBuffer(const char* name, uint32_t size, int bindIndex, int kind)
{
    m_LayoutID = 0;
    ConstantBufferParam cb;
    cb.nameID = FastPropertyName::Make(name);
    cb.size = size;
    cb.bindIndex = bindIndex;
    cb.kind = kind;
    m_ConstantBuffers.push_back(std::move(cb));
    return int(m_ConstantBuffers.size()) - 1;
}

// Returns the structIndex for AddValueParam, counted within this buffer, or -1 if the buffer does
// not exist. That -1 must not be passed on as a structIndex, where it means "no struct" and the
// member would become a plain value of the buffer.
int GpuProgramParameters::AddStruct(int cbIndex, const char* name, int index, int structSize, int arraySize)
{
    if (cbIndex < 0 || cbIndex >= int(m_ConstantBuffers.size()))
        return -1;
    std::vector<StructParam>& structs = m_ConstantBuffers[size_t(cbIndex)].structs;
    structs.push_back(StructParam{FastPropertyName::Make(name), index, structSize, arraySize, {}});
    return int(structs.size()) - 1;
}

// The pointer goes into a vector: a further AddStruct on the same buffer may move the elements and
// leave it dangling.
StructParam* GpuProgramParameters::GetStruct(int cbIndex, int structIndex)
{
    if (cbIndex < 0 || cbIndex >= int(m_ConstantBuffers.size()))
        return nullptr;
    std::vector<StructParam>& structs = m_ConstantBuffers[size_t(cbIndex)].structs;
    return structIndex >= 0 && structIndex < int(structs.size()) ? &structs[size_t(structIndex)] : nullptr;
}

// Must run after the last parameter is added, because sizes and group counts are taken from the
// lists as they stand.
bool GpuProgramParameters::PrepareLayout()
{
    // The limit holds for each list separately. It is checked before any sorting, so a refused
    // layout leaves lists, counts and layout id untouched.
    bool tooLong = m_Values.size() > kMaxValueParams;
    for (const ConstantBufferParam& cb : m_ConstantBuffers)
        tooLong = tooLong || cb.members.size() > kMaxValueParams;
    ZELKO_FAIL_IF(tooLong, false, "GpuProgramParameters: a value list holds more than %u entries, which its value stream cannot address",
                  unsigned(kMaxValueParams));
    SortAndCount(m_Values, m_ScalarCount, m_VectorCount, m_MatrixCount);
    for (ConstantBufferParam& cb : m_ConstantBuffers)
        SortAndCount(cb.members, cb.scalarCount, cb.vectorCount, cb.matrixCount);
    // Needs the counts that SortAndCount has just stored, as they decide the size of each element.
    ComputeStreamBounds(m_ValuesSize, m_FillValuesSize);
    // A fresh id: index caches made for the old lists no longer apply.
    static std::atomic<uint64_t> s_LastLayoutID{0};
    // Ids start at 1, leaving 0 for "not prepared". The counter is shared by all parameter sets,
    // so two of them never get the same id; relaxed order suffices because only uniqueness
    // matters.
    m_LayoutID = s_LastLayoutID.fetch_add(1, std::memory_order_relaxed) + 1;
    return true;
}

void GpuProgramParameters::ComputeStreamBounds(int32_t& writeSize, int32_t& fillSize) const
{
    const int main = SectionSize(m_Values, m_ScalarCount, m_VectorCount);
    int write = main;
    int fill = main;
    for (const ConstantBufferParam& cb : m_ConstantBuffers)
    {
        const int section = SectionSize(cb.members, cb.scalarCount, cb.vectorCount);
        // A buffer of kind 1 takes just 4 bytes in the write size but its whole section in the
        // fill size; kind 2 takes 4 in both, kind 0 the whole section in both. With one kind 1
        // buffer holding a single matrix and nothing else, the write size is 4 + 4 + 12 = 20 and
        // the fill size 4 + 72 + 12 = 88.
        write += cb.kind != 0 ? 4 : section;
        fill += cb.kind == 2 ? 4 : section;
    }
    writeSize = write + 16 * int(m_Textures.size()) + 8 * int(m_Samplers.size()) + 20 * int(m_UAVs.size()) + 12;
    fillSize = fill + 16 * int(m_Textures.size()) + 8 * int(m_UAVs.size()) + 12;
}

// ---- Creation record and programs ----

GpuProgramCreateRecord::~GpuProgramCreateRecord()
{
    // Whoever keeps the parameters beyond the record must have cleared this pointer by now.
    if (createdParameters != nullptr)
        ZELKO_DELETE(createdParameters, kMemGfxDevice);
}

// Made on the first call; later calls return the same object, so several steps can add to one set.
GpuProgramParameters& GpuProgramCreateRecord::CreateParameters()
{
    if (createdParameters == nullptr)
        createdParameters = ZELKO_NEW(GpuProgramParameters, kMemGfxDevice)();
    return *createdParameters;
}

// The result is 0 where nothing rules the type out and 1 where the current renderer cannot use it.
// Type 23 gives 0 on Metal and 1 elsewhere. Unknown types also give 0, and CreateGpuProgramOfType
// then warns and returns null.
int GetGpuProgramTypeSupport(int type)
{
    const int r = CurrentRenderer();
    if (r == kGfxRendererNull)
        return 0;
    if (type >= 2 && type <= 8)
        return IsGLESRenderer(r) && GraphicsCaps::Instance().AcceptsGLSLProgramType(type) ? 0 : 1;
    if (type >= 15 && type <= 22)
        return 1;
    if (type == 23 || type == 24)
        return r == kGfxRendererMetal ? 0 : 1;
    if (type == 1 || (type >= 9 && type <= 14) || type == 25)
        return 1;
    return 0;
}

namespace
{
std::atomic<uint32_t> s_InstancingOptions{0};

void ResetInstancingOptions(void*)
{
    s_InstancingOptions.store(0, std::memory_order_relaxed);
}

InitCleanupRegistry::Node s_InstancingOptionsNode;
// The same callback serves for initialisation and clean-up, so options set in one run do not carry
// over into the next.
RegisterInitCleanup s_InstancingOptionsRegistration(s_InstancingOptionsNode, &ResetInstancingOptions, &ResetInstancingOptions, 0);
}

uint32_t GetInstancingOptionsBit0()
{
    return s_InstancingOptions.load(std::memory_order_relaxed) & 1u;
}

uint32_t GetInstancingOptions()
{
    return s_InstancingOptions.load(std::memory_order_relaxed);
}

void SetInstancingOptions(uint32_t options)
{
    // Relaxed order publishes the options word alone; a reader may not infer from it that other
    // data written earlier is visible.
    s_InstancingOptions.store(options, std::memory_order_relaxed);
}

GpuProgram* CreateGpuProgramOfType(int type, const char* code, size_t length, GpuProgramCreateRecord& record)
{
    const int r = CurrentRenderer();
    if (code == nullptr)
        length = 0;
    if (type >= 2 && type <= 8)
    {
        if (!IsGLESRenderer(r))
            return nullptr;
        // The text ends at its first zero byte; a copy gives it the terminator length may lack.
        const core::string text(code != nullptr ? code : "", code != nullptr ? strnlen(code, length) : 0);
        // The text copy dies on return, so the driver can use the pointer only during the call.
        return CreateGlslProgram(text.c_str(), record);
    }
    if (type >= 15 && type <= 22)
        return nullptr;
    if (type == 23 || type == 24)
    {
        if (r != kGfxRendererMetal)
            return nullptr;
        // A vertex program without code stands for a pass without one: the code-less program.
        if (type == 24 || length != 0)
        {
            const GfxDriver* driver = FindGfxDriver(kGfxDriverMetal);
            if (driver == nullptr || driver->createMetalProgram == nullptr)
                return nullptr;
            return driver->createMetalProgram(type, reinterpret_cast<const uint8_t*>(code), length, record);
        }
        GpuProgram* program = ZELKO_NEW(GpuProgramDummyMetal, kMemGfxDevice)();
        // The code-less program still carries the vertex inputs from the record, as there is no
        // code to take them from.
        program->m_VertexInputWord = record.vertexInputWord;
        memcpy(program->m_VertexInputs, record.vertexInputs, sizeof(program->m_VertexInputs));
        return program;
    }
    // Known types without a program here return null quietly; the warning below is kept for the
    // rest.
    if (type == 1 || type == 9 || type == 10 || type == 11 || type == 12 || type == 25)
        return nullptr;
    WarningString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Zelko version.");
    return nullptr;
}

// ---- Text routines ----

bool IsArrayParameterName(const char* name, size_t length, int arraySize, bool& isArrayName)
{
    // A length of at least 4 demands a character before the suffix: "a[0]" qualifies, "[0]" does
    // not. A plain name with array size 4 returns true while isArrayName stays false, so callers
    // can tell whether there is a suffix to strip.
    isArrayName = length >= 4 && name != nullptr && memcmp(name + length - 3, "[0]", 3) == 0;
    return isArrayName || arraySize > 1;
}

namespace
{
bool IsGLSLSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}
}

// Joins the bodies of all blocks opened by "#ifdef" and the stage name, and puts the text outside
// them into remainder. For VERTEX, "A\n#ifdef VERTEX\nB\n#endif\nC" gives "\nB\n" and leaves
// "A\nC".
core::string ExtractStageSource(const char* stageName, const core::string& source, core::string* remainder)
{
    // Works on a copy, so remainder may point to the source string itself.
    const std::string text(source.c_str(), source.size());
    const std::string opening = std::string("#ifdef ") + stageName;
    std::string result;
    std::string rest;
    size_t restFrom = 0;
    bool found = false;
    size_t search = 0;
    while (true)
    {
        size_t open = text.find(opening, search);
        // White space must follow the name; otherwise stage VERTEX would also match "#ifdef
        // VERTEX_LIT".
        while (open != std::string::npos && !(open + opening.size() < text.size() && IsGLSLSpace(text[open + opening.size()])))
            open = text.find(opening, open + 1);
        if (open == std::string::npos)
            break;
        const size_t bodyStart = open + opening.size();
        int depth = 1;
        size_t scan = bodyStart;
        size_t endif = std::string::npos;
        while (depth > 0)
        {
            const size_t nextEnd = text.find("#endif", scan);
            if (nextEnd == std::string::npos)
                break;
            // Searching for "#if" finds "#ifdef" and "#ifndef" too, but not "#endif", so nested
            // conditionals are balanced whatever their form.
            const size_t nextIf = text.find("#if", scan);
            if (nextIf != std::string::npos && nextIf < nextEnd)
            {
                ++depth;
                scan = nextIf + 1;
            }
            else
            {
                --depth;
                endif = nextEnd;
                scan = nextEnd + 1;
            }
        }
        // A block without its closing "#endif" ends the search, and its text stays in the
        // remainder.
        if (depth > 0)
            break;
        result.append(text, bodyStart, endif - bodyStart);
        rest.append(text, restFrom, open > restFrom ? open - restFrom : 0);
        // Skips the six characters of "#endif" and the one after it, normally the line break. At
        // the end of the text this can point one past the end, hence the size check before the
        // last append.
        restFrom = endif + 7;
        found = true;
        search = endif + 1;
    }
    if (remainder != nullptr)
    {
        if (!found)
            rest = text;
        else if (restFrom < text.size())
            rest.append(text, restFrom, std::string::npos);
        *remainder = core::string(rest.c_str(), rest.size());
    }
    return core::string(result.c_str(), result.size());
}

// Splits "lights[2].color" into "lights", "color" and 2. False means that the name is no struct
// member. True can also come with an error message and the other outputs unset; error is not
// cleared on success, so it should be empty on entry.
bool SplitStructMemberName(const core::string& name, core::string& structName, core::string& memberName, int& elementIndex, core::string& error)
{
    const std::string text(name.c_str(), name.size());
    const size_t bracketDot = text.find("].");
    const size_t arrayDot = text.find("Array.");
    if (bracketDot == std::string::npos && arrayDot == std::string::npos)
        return false;
    if (bracketDot == std::string::npos)
    {
        // "lightsArray.color" keeps the suffix in the struct name, giving "lightsArray" and
        // "color" with element 0.
        structName = core::string(text.c_str(), arrayDot + 5);
        memberName = core::string(text.c_str() + arrayDot + 6);
        elementIndex = 0;
        return true;
    }
    // Only a second "]." counts as nesting; "a[1].b[2]" passes with the member name "b[2]".
    if (text.find("].", bracketDot + 2) != std::string::npos)
    {
        error = Format("struct parameter '%s' has nested arrays", text.c_str());
        return true;
    }
    const size_t open = text.rfind('[', bracketDot);
    const std::string indexText = open == std::string::npos ? std::string() : text.substr(open + 1, bracketDot - open - 1);
    const int index = atoi(indexText.c_str());
    // atoi returns 0 for text that is no number, so 0 is accepted only when written as "0". A
    // missing "[" leaves the index text empty and ends here too, which keeps open valid for the
    // lines below.
    if (indexText != "0" && index == 0)
    {
        error = Format("array index of struct parameter '%s' cannot be recognized", text.c_str());
        return true;
    }
    elementIndex = index;
    structName = core::string(text.c_str(), open);
    memberName = core::string(text.c_str() + bracketDot + 2);
    return true;
}
