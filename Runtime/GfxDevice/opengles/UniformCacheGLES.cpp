#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"

namespace
{
constexpr int kTypeUInt = 5;
constexpr int kTypeFloat = 0;

int ElementCount(const ValueParam& param)
{
    return std::max(1, param.arraySize);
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
        m_Entries.push_back(Entry{values[i].nameID, offset, 0});
        locations[i] = values[i].index;
        offset += int32_t(values[i].rowCount) * int32_t(values[i].colCount) * ElementCount(values[i]);
    }
    m_Values.resize_initialized(size_t(offset), kStartValue);
}

void UniformCacheGLES::Upload(GLESApiLayer& api, int32_t variantStamp, const GpuProgramParameters& parameters,
                              const dynamic_array<int32_t>& locations) const
{
    const std::vector<ValueParam>& values = parameters.GetValueParams();
    const size_t count = std::min({m_Entries.size(), values.size(), locations.size()});
    for (size_t i = 0; i < count; ++i)
    {
        const Entry& e = m_Entries[i];
        if (e.stamp < variantStamp)
            continue;
        const ValueParam& param = values[i];
        const GLsizei elements = GLsizei(ElementCount(param));
        const GLint location = locations[i];
        const uint32_t* slots = m_Values.data() + e.offset;
        const float* floats = reinterpret_cast<const float*>(slots);
        if (param.rowCount == 4 && param.colCount == 4)
        {
            if ((param.flags & 2) != 0)
                api.gl.glUniform4fv(location, elements * 4, floats);
            else
                api.gl.glUniformMatrix4fv(location, elements, GL_FALSE, floats);
        }
        else if (param.rowCount == 3 && param.colCount == 3)
            // The value writer stores loose 3 x 3 matrices packed; they are sent like any other.
            api.gl.glUniformMatrix3fv(location, elements, GL_FALSE, floats);
        else if (param.rowCount == 1 && param.colCount >= 1 && param.colCount <= 4)
        {
            // The setters by component count, one table per base type.
            const PFNGLUNIFORM1FVPROC floatSetters[4] = {api.gl.glUniform1fv, api.gl.glUniform2fv, api.gl.glUniform3fv, api.gl.glUniform4fv};
            const PFNGLUNIFORM1UIVPROC uintSetters[4] = {api.gl.glUniform1uiv, api.gl.glUniform2uiv, api.gl.glUniform3uiv, api.gl.glUniform4uiv};
            const PFNGLUNIFORM1IVPROC intSetters[4] = {api.gl.glUniform1iv, api.gl.glUniform2iv, api.gl.glUniform3iv, api.gl.glUniform4iv};
            const int c = param.colCount - 1;
            if (param.dataType == kTypeFloat)
                floatSetters[c](location, elements, floats);
            else if (param.dataType == kTypeUInt)
                uintSetters[c](location, elements, reinterpret_cast<const GLuint*>(slots));
            else
                intSetters[c](location, elements, reinterpret_cast<const GLint*>(slots));
        }
    }
}
