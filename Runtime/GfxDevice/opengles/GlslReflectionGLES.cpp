// What a linked GLSL program declares, read from GL into the shared parameter layout. The names
// the cross-compiler gives generated uniforms carry their meaning: "hlslcc_mtx" vectorized
// matrices, "hlslcc_zcmp" comparison samplers, "_counter" atomic counters, "ZelkoInstancing"
// instancing blocks, "[0]" array suffixes and struct members S[i].m or SArray.m.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr int kTypeInt = 1;
constexpr int kTypeBool = 2;
constexpr int kBufferSamplerDimension = 7;

// A counter uniform kept until the storage blocks are read. nameID is that of the name without
// "_counter", binding is the buffer's binding point or -1, and offset is the byte offset inside
// that buffer.
struct AtomicCounter
{
    int32_t nameID;
    int32_t binding;
    int32_t offset;
};

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = strlen(suffix);
    // The length test has to come first: with a shorter text, size() - n would wrap round and
    // compare would throw std::out_of_range.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// The GL matrix type of that many columns and rows.
GLenum MatrixType(int columns, int rows)
{
    // Indexed [columns - 2][rows - 2], as GL names columns first: 4 columns and 3 rows give
    // kTypes[2][1], GL_FLOAT_MAT4x3. Callers keep both arguments within 2 to 4.
    static const GLenum kTypes[3][3] = {{GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
                                        {GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
                                        {GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4}};
    return kTypes[columns - 2][rows - 2];
}

// A value type's base type and columns, or false when the type is no value.
bool ValueShape(GLenum type, int& dataType, int& columns)
{
    struct Shape
    {
        GLenum type;
        int dataType;
        int columns;
    };
    // A type missing here, such as a matrix or a sampler, leaves dataType and columns untouched,
    // and ReflectUniforms tries its next branch.
    static const Shape kShapes[] = {
        {GL_FLOAT, kShaderParamTypeFloat, 1},         {GL_FLOAT_VEC2, kShaderParamTypeFloat, 2},        {GL_FLOAT_VEC3, kShaderParamTypeFloat, 3},
        {GL_FLOAT_VEC4, kShaderParamTypeFloat, 4},    {GL_INT, kTypeInt, 1},                 {GL_INT_VEC2, kTypeInt, 2},
        {GL_INT_VEC3, kTypeInt, 3},        {GL_INT_VEC4, kTypeInt, 4},            {GL_UNSIGNED_INT, kShaderParamTypeUInt, 1},
        {GL_UNSIGNED_INT_VEC2, kShaderParamTypeUInt, 2}, {GL_UNSIGNED_INT_VEC3, kShaderParamTypeUInt, 3}, {GL_UNSIGNED_INT_VEC4, kShaderParamTypeUInt, 4},
        {GL_BOOL, kTypeBool, 1},           {GL_BOOL_VEC2, kTypeBool, 2},          {GL_BOOL_VEC3, kTypeBool, 3},
        {GL_BOOL_VEC4, kTypeBool, 4},
    };
    for (const Shape& shape : kShapes)
        if (shape.type == type)
        {
            dataType = shape.dataType;
            columns = shape.columns;
            return true;
        }
    return false;
}

// A matrix type's rows and columns, or false.
bool MatrixShape(GLenum type, int& rows, int& columns)
{
    // Searches MatrixType's table backwards, so the two directions cannot drift apart.
    // GL_FLOAT_MAT4x3 is met at c = 4, r = 3 and comes back as 3 rows and 4 columns.
    for (int c = 2; c <= 4; ++c)
        for (int r = 2; r <= 4; ++r)
            if (MatrixType(c, r) == type)
            {
                rows = r;
                columns = c;
                return true;
            }
    return false;
}

// isBuffer is written on each call, also when the result is false. It picks out the buffer images,
// whose unit ReflectUniforms marks with an extra bit.
bool IsImageType(GLenum type, bool& isBuffer)
{
    static const GLenum kImages[] = {GL_IMAGE_2D,           GL_IMAGE_3D,           GL_IMAGE_CUBE,           GL_IMAGE_2D_ARRAY,
                                     GL_INT_IMAGE_2D,       GL_INT_IMAGE_3D,       GL_INT_IMAGE_CUBE,       GL_INT_IMAGE_2D_ARRAY,
                                     GL_UNSIGNED_INT_IMAGE_2D, GL_UNSIGNED_INT_IMAGE_3D, GL_UNSIGNED_INT_IMAGE_CUBE,
                                     GL_UNSIGNED_INT_IMAGE_2D_ARRAY};
    static const GLenum kBufferImages[] = {GL_IMAGE_BUFFER, GL_INT_IMAGE_BUFFER, GL_UNSIGNED_INT_IMAGE_BUFFER};
    isBuffer = std::find(std::begin(kBufferImages), std::end(kBufferImages), type) != std::end(kBufferImages);
    return isBuffer || std::find(std::begin(kImages), std::end(kImages), type) != std::end(kImages);
}

int32_t NameID(const std::string& name)
{
    return FastPropertyName::Make(name.c_str());
}
}

// Fills the parameters in an order the steps depend on: uniform blocks come first because struct
// members look up their block by index, counter-buffer bindings come before the uniforms that
// index them, and counters are collected before the storage blocks that claim them. The program
// must be linked and also in use, since glUniform1i writes to the current program. indexTables may
// be null; when given, it receives the active uniform indices behind samplers, values and built-in
// matrices.
void GlslGpuProgramGLES::ReflectUniforms(GLESApiLayer& api, uint32_t program, GpuProgramParameters& parameters,
                                         GpuProgramParameters::UsedNames* usedNames, GlslVariantSources* indexTables)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const bool uniformBuffers = caps.gles.hasUniformBuffers != 0;
    const bool compute = (caps.shaderCapsFlags & 0x4000u) != 0;
    char name[kNameBufferSize];

    // 1. Uniform blocks, each bound at its own index.
    if (uniformBuffers)
    {
        GLint blocks = 0;
        api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            // Block index, GL binding point and the slot passed to AddConstantBuffer are all i, so
            // block 2 is fed from uniform buffer binding 2.
            api.gl.glUniformBlockBinding(program, GLuint(i), GLuint(i));
            GLsizei length = 0;
            name[0] = '\0';
            api.gl.glGetActiveUniformBlockName(program, GLuint(i), kNameBufferSize, &length, name);
            GLint size = 0;
            api.gl.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            const bool instancing = strncmp(name, "ZelkoInstancing", 15) == 0;
            parameters.AddConstantBuffer(name, uint32_t(std::max(size, 0)), i, instancing ? 1 : 0);
        }
    }

    // 2. The atomic-counter buffers' bindings.
    if (compute)
    {
        GLint buffers = 0;
        api.gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &buffers);
        if (buffers > 0)
        {
            // The position in this list is the index of the atomic-counter buffer, which is what
            // GL reports for a counter uniform. A buffer whose query writes nothing still takes
            // its place, with -1.
            std::vector<int32_t> bindings;
            for (GLint i = 0; i < buffers; ++i)
            {
                const GLenum property = GL_BUFFER_BINDING;
                GLint binding = -1;
                api.gl.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 1, &property, 1, nullptr, &binding);
                bindings.push_back(binding);
            }
            parameters.SetAtomicCounterBindings(bindings);
        }
    }

    // 3. Uniforms.
    std::map<GLint, GLint> activeIndexOfLocation;
    std::vector<AtomicCounter> counters;
    GLint uniforms = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    int textureUnit = 0;
    for (GLint l = 0; l < uniforms; ++l)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        name[0] = '\0';
        api.gl.glGetActiveUniform(program, GLuint(l), kNameBufferSize, &length, &arraySize, &type, name);
        std::string uniformName(name, size_t(std::clamp<GLsizei>(length, 0, kNameBufferSize - 1)));
        if (BeginsWith(uniformName, "gl_"))
            continue;

        // From here on location has two meanings. For a plain uniform it is the GL location. A
        // uniform-block member or an atomic counter has none, so it becomes the byte offset in
        // their buffer, and block then tells which buffer.
        GLint location = api.gl.glGetUniformLocation(program, uniformName.c_str());
        GLint block = -1;
        if (location == -1 && uniformBuffers)
        {
            const GLuint index = GLuint(l);
            api.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            api.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            // Atomic counters belong to no uniform block, so GL answers -1 above; block is reused
            // for the index of their counter buffer.
            if (block < 0 && compute)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                api.gl.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &block);
            }
        }
        // Records plain uniforms for the index tables. Block members are left out, because their
        // offsets could equal a real location.
        if (indexTables != nullptr && block == -1 && location != -1)
            activeIndexOfLocation[location] = l;

        // 4. Struct members.
        int structIndex = -1;
        {
            core::string structName, memberName, error;
            int element = 0;
            if (SplitStructMemberName(core::string(uniformName.c_str()), structName, memberName, element, error))
            {
                if ((GetInstancingOptionsBit0() & 1u) == 0)
                {
                    WarningString(Format("GLSL: ignoring struct parameter '%s'.", uniformName.c_str()).c_str());
                    continue;
                }
                if (block == -1)
                {
                    ErrorString(Format("GLSL: struct parameter '%s' resides outside of a uniform block.", uniformName.c_str()).c_str());
                    continue;
                }
                if (!error.empty())
                {
                    ErrorString(Format("GLSL: %s. Ignoring.", error.c_str()).c_str());
                    continue;
                }
                const int32_t structID = FastPropertyName::Make(structName.c_str());
                // Relies on the constant buffers standing in block-index order, as step 1 adds
                // them.
                const std::vector<StructParam>& structs = parameters.GetConstantBuffers()[size_t(block)].structs;
                for (size_t s = 0; s < structs.size(); ++s)
                    if (structs[s].nameID == structID)
                        structIndex = int(s);
                // Element 0 describes the struct: its members are registered relative to the
                // struct's start. Other elements add no member and just raise the array size, so
                // S[3].m makes it 4. They need element 0 to be listed before them.
                if (element == 0)
                {
                    // The stride is measured as the distance between the same member in elements 0
                    // and 1: with S[0].m at 16 and S[1].m at 48 it is 32. When GL knows no element
                    // 1, the member is skipped.
                    const std::string second = std::string(structName.c_str()) + "[1]." + memberName.c_str();
                    const char* secondName = second.c_str();
                    GLuint secondIndex = GL_INVALID_INDEX;
                    api.gl.glGetUniformIndices(program, 1, &secondName, &secondIndex);
                    if (secondIndex == GL_INVALID_INDEX)
                    {
                        ErrorString(Format("GLSL: Cannot determine the struct size for '%s'.", structName.c_str()).c_str());
                        continue;
                    }
                    GLint secondOffset = 0;
                    api.gl.glGetActiveUniformsiv(program, 1, &secondIndex, GL_UNIFORM_OFFSET, &secondOffset);
                    if (structIndex < 0)
                        structIndex = parameters.AddStruct(block, structName.c_str(), location, secondOffset - location, 1);
                    StructParam* record = parameters.GetStruct(block, structIndex);
                    if (record == nullptr)
                        continue;
                    // The first member seen need not be the lowest. If b at 16 came first, the
                    // record starts at 16 and b has offset 0. When a arrives at 0, lowered is 16,
                    // b's offset becomes 16 and the record starts at 0.
                    if (location < record->index)
                    {
                        const int32_t lowered = record->index - location;
                        for (StructMember& member : record->members)
                            member.offset += lowered;
                        record->index = location;
                    }
                    // The member now goes through the steps below like an ordinary uniform, with
                    // its bare name, an offset relative to the struct, and structIndex naming its
                    // owner.
                    uniformName.assign(memberName.c_str(), memberName.size());
                    location -= record->index;
                }
                else
                {
                    if (structIndex < 0)
                    {
                        ErrorString(Format("GLSL: unexpected struct parameter '%s'.", uniformName.c_str()).c_str());
                        continue;
                    }
                    StructParam* record = parameters.GetStruct(block, structIndex);
                    if (record != nullptr && element + 1 > record->arraySize)
                        record->arraySize = element + 1;
                    continue;
                }
            }
        }

        // 5. Vectorized matrices.
        bool vectorized = false;
        if (BeginsWith(uniformName, "hlslcc_mtx"))
        {
            if (type != GL_FLOAT_VEC4)
            {
                ErrorString("GLSL: Invalid type in hlslcc vectorized matrix");
                continue;
            }
            // The name comes from the shader: one too short to hold the dimensions and a name is
            // refused, rather than read past its end.
            const int rows = uniformName.size() >= 14 ? uniformName[10] - '0' : 0;
            // The prefix fills positions 0 to 9, the rows digit is at 10, a separator at 11, the
            // columns digit at 12, and the real name starts at 13. "hlslcc_mtx3x4_World" gives 3
            // rows, 4 columns and "_World".
            const int columns = uniformName.size() >= 14 ? uniformName[12] - '0' : 0;
            // This range also guards MatrixType's table and the division by columns below, and it
            // catches the 0 given to short names.
            if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
            {
                ErrorString("GLSL: Invalid matrix dimensions in shader!");
                continue;
            }
            type = MatrixType(columns, rows);
            // GL counted vec4s, one to a column; the division gives matrices, so 8 vectors at 4
            // columns are an array of 2.
            arraySize /= columns;
            uniformName.erase(0, 13);
            vectorized = true;
            // A single matrix still carries the "[0]" of its vec4 array. It goes here, so that
            // step 6 does not take the matrix for an array.
            if (arraySize == 1 && uniformName.size() >= 3 && uniformName[uniformName.size() - 3] == '[')
                uniformName.resize(uniformName.size() - 3);
        }

        // 6. Arrays.
        bool isArrayName = false;
        // A false result means no array, which is registered with size 0. A true result without
        // isArrayName is an array whose name has no suffix to strip, and it is refused.
        if (!IsArrayParameterName(uniformName.c_str(), uniformName.size(), arraySize, isArrayName))
        {
            arraySize = 0;
            if (BeginsWith(uniformName, "hlslcc_zcmp"))
                uniformName.erase(0, 11);
        }
        else if (isArrayName)
            uniformName.resize(uniformName.size() - 3);
        else
        {
            ErrorString(Format("GLSL: unsupported array parameter '%s'", uniformName.c_str()).c_str());
            continue;
        }

        // 7. Registration by type.
        int dataType = 0, rows = 1, columns = 1;
        bool isBufferImage = false;
        // Types are tried as values, matrices, counters, samplers and images; one that matches
        // none is left out without a message. The number before usedNames is 0 for values, 1 for
        // matrices and 3 for vectorized ones.
        if (ValueShape(type, dataType, columns))
            parameters.AddValueParam(uniformName.c_str(), location, arraySize, dataType, 1, columns, block, structIndex, 0, usedNames);
        else if (MatrixShape(type, rows, columns))
            parameters.AddValueParam(uniformName.c_str(), location, arraySize, kShaderParamTypeFloat, rows, columns, block, structIndex,
                                     vectorized ? 3u : 1u, usedNames);
        else if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            if (compute && uniformName.size() >= 9 && EndsWith(uniformName, "_counter"))
            {
                uniformName.resize(uniformName.size() - 8);
                const std::vector<int32_t>& bindings = parameters.GetAtomicCounterBindings();
                const int32_t binding = block >= 0 && size_t(block) < bindings.size() ? bindings[size_t(block)] : -1;
                counters.push_back(AtomicCounter{NameID(uniformName), binding, location});
            }
        }
        else if (const int dimension = api.GetTranslationTables().GetSamplerDimension(type); dimension >= 0)
        {
            api.gl.glUniform1i(location, textureUnit);
            // Buffer samplers are registered as UAVs, with the top bit marking the unit: unit 2
            // becomes 0x80000002, a negative int.
            if (dimension == kBufferSamplerDimension)
                parameters.AddUAVParam(uniformName.c_str(), int(uint32_t(textureUnit) | 0x80000000u), usedNames);
            else
                parameters.AddTextureParam(uniformName.c_str(), textureUnit, -1, type == GL_SAMPLER_2D_MULTISAMPLE, dimension, usedNames);
            ++textureUnit;
            // Appended in step with textureUnit, so the k-th entry added here, counted from 0,
            // belongs to unit k.
            if (indexTables != nullptr)
                indexTables->samplerActiveIndices.push_back(l);
        }
        else if (IsImageType(type, isBufferImage))
        {
            // The unit of an image is read back from the program, not assigned as it is for
            // samplers.
            GLint unit = 0;
            api.gl.glGetUniformiv(program, location, &unit);
            if (isBufferImage)
                unit |= 0x40000000;
            parameters.AddImage(NameID(uniformName), unit);
        }
    }

    // 4. Storage blocks, each with the counter of its name.
    if (compute)
    {
        struct StorageBlock
        {
            int32_t nameID;
            int32_t binding;
            int32_t counterBinding;
            int32_t counterOffset;
        };
        std::vector<StorageBlock> table;
        GLint blocks = 0;
        api.gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            name[0] = '\0';
            api.gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), kNameBufferSize, &length, name);
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            api.gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr, &binding);
            // Bindings come from the shader; the table only grows over the storage bindings a
            // context can have.
            if (binding < 0 || binding >= kGLESShaderStorageBufferBindings)
                continue;
            const int32_t id = FastPropertyName::Make(name);
            StorageBlock entry{id, binding, -1, 0};
            // A counter belongs to the block whose name it bears: "Foo_counter" was stored under
            // "Foo". Claimed counters leave the list, so the loop after the table adds just the
            // rest.
            auto counter = std::find_if(counters.begin(), counters.end(), [&](const AtomicCounter& c) { return c.nameID == id; });
            if (counter != counters.end())
            {
                entry.counterBinding = counter->binding;
                entry.counterOffset = counter->offset;
                counters.erase(counter);
            }
            // The table is indexed by binding, and gaps are filled with nameID -1. Blocks at
            // bindings 0 and 3 give four entries, two of them placeholders. A later block at the
            // same binding replaces the earlier one.
            if (table.size() <= size_t(binding))
                table.resize(size_t(binding) + 1, StorageBlock{-1, 0, -1, -1});
            table[size_t(binding)] = entry;
        }
        for (size_t b = 0; b < table.size(); ++b)
        {
            const char* blockName = table[b].nameID >= 0 ? FastPropertyName::GetName(table[b].nameID) : "";
            parameters.AddUAVParam(blockName, table[b].binding, usedNames, table[b].counterBinding, table[b].counterOffset);
        }
        // Counters that no storage block claimed are still registered, with -1 as their buffer
        // binding.
        for (const AtomicCounter& counter : counters)
            parameters.AddUAVParam(FastPropertyName::GetName(counter.nameID), -1, usedNames, counter.binding, counter.offset);
    }

    // 5. The layout.
    parameters.PrepareLayout();

    // 6. The index tables a later variant finds its locations by.
    if (indexTables != nullptr)
    {
        // Read after PrepareLayout, so that entry i of the table matches values[i] of the finished
        // layout.
        const std::vector<ValueParam>& values = parameters.GetValueParams();
        indexTables->uniformActiveIndices.resize_initialized(values.size(), 0);
        for (size_t i = 0; i < values.size(); ++i)
        {
            auto found = activeIndexOfLocation.find(values[i].index);
            indexTables->uniformActiveIndices[i] = found != activeIndexOfLocation.end() ? found->second : 0;
        }
        for (int k = 0; k < 6; ++k)
        {
            const BuiltinMatrixSlot& slot = parameters.GetBuiltinMatrixSlot(k);
            // A slot with a negative index, or one whose location was not recorded above, yields
            // -1.
            auto found = slot.index >= 0 ? activeIndexOfLocation.find(slot.index) : activeIndexOfLocation.end();
            indexTables->builtinActiveIndices[k] = found != activeIndexOfLocation.end() ? found->second : -1;
        }
    }
}
