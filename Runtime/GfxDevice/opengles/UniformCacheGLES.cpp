/*
 * Keeps the value parameters of a program in one array of 32-bit words and sends them to GL
 * through the glUniform calls. Build lays the array out and makes one entry per parameter, so it
 * has to run before any upload. An entry's index also selects its location, which ties the tables
 * together. UploadAll picks entries by their stamp and passes them to Send, while UploadOther
 * chooses the GL setter from the kind that Build stored.
 */
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"
#include <algorithm>
#include <bit>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"

namespace
{

int ElementCount(const ValueParam& param)
{
    // An array size of 0 or less counts as one element.
    return std::max(1, param.arraySize);
}

// How a parameter's values are sent.
UniformCacheGLES::UploadKind UploadKindOf(const ValueParam& param)
{
    // For 4 x 4 matrices flag bit 2 decides between the matrix call and plain vectors; the data
    // type is not looked at.
    if (param.rowCount == 4 && param.colCount == 4)
        return (param.flags & 2) != 0 ? UniformCacheGLES::kUploadMatrix4AsVectors : UniformCacheGLES::kUploadMatrix4;
    // The value writer stores loose 3 x 3 matrices packed; they are sent like any other.
    if (param.rowCount == 3 && param.colCount == 3)
        return UniformCacheGLES::kUploadMatrix3;
    // Any other shape, such as 3 x 4 or 2 x 2, gets a kind for which no GL call is made.
    if (param.rowCount != 1 || param.colCount < 1 || param.colCount > 4)
        return UniformCacheGLES::kUploadNone;
    if (param.dataType == kShaderParamTypeFloat)
        return param.colCount == 4 ? UniformCacheGLES::kUploadFloat4 : UniformCacheGLES::kUploadFloat;
    return param.dataType == kShaderParamTypeUInt ? UniformCacheGLES::kUploadUInt : UniformCacheGLES::kUploadInt;
}
}

void UniformCacheGLES::Build(const GpuProgramParameters& parameters, dynamic_array<int32_t>& locations)
{
    const std::vector<ValueParam>& values = parameters.GetValueParams();
    m_Entries.clear();
    locations.resize_initialized(values.size(), -1);
    int32_t offset = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        Entry entry{values[i].nameID, offset, 0};
        entry.elements = ElementCount(values[i]);
        entry.kind = UploadKindOf(values[i]);
        entry.components = values[i].colCount;
        const bool matrix = (values[i].flags & 1) != 0;
        // Set for float4 rows and for 4 x 4 float matrices flagged as such. A 4 x 4 without the
        // matrix flag gets no directWords here.
        if (values[i].dataType == kShaderParamTypeFloat && (matrix ? values[i].rowCount == 4 && values[i].colCount == 4
                                                        : values[i].rowCount == 1 && values[i].colCount == 4))
            entry.directWords = matrix ? 16 : 4;
        m_Entries.push_back(entry);
        locations[i] = values[i].index;
        // Offsets count words, not bytes, and the final one is the size of the whole value array.
        offset += int32_t(ProgramValueWords(values[i]));
    }
    m_Values.resize_initialized(size_t(offset), kStartValue);
    m_Changed.clear();
    // One bit per entry, rounded up to whole words: 64 entries take one word, 65 take two.
    // Clearing first makes every word start at 0.
    m_Changed.resize_initialized((m_Entries.size() + 63) / 64, 0);
    m_TrackedProgram = 0;
}

// The entry kinds other than float4 vectors and 4 x 4 matrices, which the upload loop sends itself.
// Hint measured by bench/MaterialFrameBench.cpp (MaterialFrame).
[[gnu::noinline]] void UniformCacheGLES::UploadOther(const GLESApiLayer& api, size_t i, int32_t location) const
{
    const GLESEntryPoints& gl = api.gl;
    const Entry& e = m_Entries[i];
    const GLsizei elements = GLsizei(e.elements);
    const uint32_t* slots = m_Values.data() + e.offset;
    const float* floats = reinterpret_cast<const float*>(slots);
    // UploadKindOf admits 1 to 4 components for the table kinds, so this index stays within 0 to
    // 3. Float needs three setters because four components have their own kind.
    const int c = e.components - 1;
    switch (e.kind)
    {
        case kUploadFloat4: gl.glUniform4fv(location, elements, floats); break;
        case kUploadMatrix4: gl.glUniformMatrix4fv(location, elements, GL_FALSE, floats); break;
        // Each matrix goes out as four vectors, so 3 elements make a count of 12.
        case kUploadMatrix4AsVectors: gl.glUniform4fv(location, elements * 4, floats); break;
        case kUploadMatrix3: gl.glUniformMatrix3fv(location, elements, GL_FALSE, floats); break;
        case kUploadFloat:
        {
            const PFNGLUNIFORM1FVPROC setters[3] = {gl.glUniform1fv, gl.glUniform2fv, gl.glUniform3fv};
            setters[c](location, elements, floats);
            break;
        }
        case kUploadInt:
        {
            const PFNGLUNIFORM1IVPROC setters[4] = {gl.glUniform1iv, gl.glUniform2iv, gl.glUniform3iv, gl.glUniform4iv};
            setters[c](location, elements, reinterpret_cast<const GLint*>(slots));
            break;
        }
        case kUploadUInt:
        {
            const PFNGLUNIFORM1UIVPROC setters[4] = {gl.glUniform1uiv, gl.glUniform2uiv, gl.glUniform3uiv, gl.glUniform4uiv};
            setters[c](location, elements, reinterpret_cast<const GLuint*>(slots));
            break;
        }
        default: break;
    }
}

// A variant other than the tracked one: every entry stamped since its last upload. Out of line, so
// that the tracked uploads of consecutive draws carry none of its registers.
// Hint measured by bench/MaterialFrameBench.cpp (MaterialFrame).
[[gnu::noinline]] void UniformCacheGLES::UploadAll(const GLESApiLayer& api, uint64_t variantStamp, const dynamic_array<int32_t>& locations)
{
    // The shorter table sets the limit, so neither is read past its end.
    const size_t count = std::min(m_Entries.size(), locations.size());
    for (size_t i = 0; i < count; ++i)
        if (m_Entries[i].stamp >= variantStamp)
            Send(api, i, locations[i]);
    // Bits left set would still mark entries as changed after this upload.
    for (uint64_t& word : m_Changed)
        word = 0;
}
