// The loose uniforms of one GLSL program, 12 float4 vectors and 4 float4x4 matrices, applied from a
// property buffer and uploaded for a draw through the OpenGL ES device's program
// (GlslGpuProgramGLES::ApplyParameters, then PrepareForDraw), against the 16 glUniform4fv and
// glUniformMatrix4fv calls made directly with the same values at the same locations. Unchanged:
// the same values every draw, which the program's cache skips. Changed: every value differs from
// the last draw's, so both sides send all 16.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <cstring>
#include <string>
#include <vector>
#include "bench/GLESBenchDevice.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"

// ratio-target: GLSLUniformUploadUnchanged <= 0.5
// ratio-target: GLSLUniformUploadChanged <= 1.3

namespace
{
// These counts size the shader text, the value arrays and the anchor's loops together. The index
// parsed from each uniform's name must stay below them, since it goes straight into those arrays.
constexpr int kVectors = 12;
constexpr int kMatrices = 4;

std::string VectorName(int i)
{
    return "_Vector" + std::to_string(i);
}
std::string MatrixName(int i)
{
    return "_Matrix" + std::to_string(i);
}

// Builds one source holding both stages, split by the VERTEX and FRAGMENT defines. Each uniform
// feeds gl_Position: the vectors are summed with the position, then each matrix multiplies the
// result so far, giving _Matrix1 * (_Matrix0 * (in_POSITION0 + _Vector0 + ...)). A uniform left
// out of that expression could be dropped by the GLSL linker and would then have location -1.
std::string ProgramText()
{
    std::string vertex;
    std::string sum = "in_POSITION0";
    for (int i = 0; i < kVectors; ++i)
    {
        vertex += "uniform highp vec4 " + VectorName(i) + ";\n";
        sum += " + " + VectorName(i);
    }
    for (int i = 0; i < kMatrices; ++i)
    {
        vertex += "uniform highp mat4 " + MatrixName(i) + ";\n";
        sum = MatrixName(i) + " * (" + sum + ")";
    }
    return "#version 300 es\n#ifdef VERTEX\n" + vertex + "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = " + sum +
           "; }\n#endif\n#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
}

// The device on the shell's master context and the program, made once for the program; two
// property buffers whose every value differs, with the locations and values the anchor sends.
struct Scene
{
    GLESBenchDevice bench;
    // Initialised from bench, so it must be declared after it.
    GfxDeviceGLES* device = bench.device;
    GpuProgramCreateRecord record;
    GlslGpuProgramGLES* program = nullptr;
    std::vector<uint8_t> buffers[2];
    GLint vectorLocations[kVectors] = {};
    GLint matrixLocations[kMatrices] = {};
    float vectorValues[2][kVectors][4] = {};
    float matrixValues[2][kMatrices][16] = {};

    // Returns early when there is no device or no usable program, leaving the buffers empty;
    // Ready() then keeps the benchmarks from touching them.
    Scene()
    {
        if (device == nullptr)
            return;
        const std::string text = ProgramText();
        program = static_cast<GlslGpuProgramGLES*>(device->CreateGpuProgram(2, text.c_str(), text.size(), record));
        if (program == nullptr || !program->IsSupported())
            return;
        const GpuProgramParameters& parameters = *record.createdParameters;
        const std::vector<ValueParam>& values = parameters.GetValueParams();
        // Locations belong to one linked program, so the anchor must make this same variant
        // current before using them.
        const GLuint gl = program->GetVariant(0).program;
        for (int b = 0; b < 2; ++b)
        {
            std::vector<uint8_t>& out = buffers[b];
            // Appends one 32-bit word. The offset is taken before the resize and used as an index,
            // because growing the vector may move its storage.
            auto word = [&](uint32_t w) {
                const size_t at = out.size();
                out.resize(at + 4);
                memcpy(&out[at], &w, 4);
            };
            for (size_t p = 0; p < values.size(); ++p)
            {
                const std::string name = FastPropertyName::GetName(values[p].nameID);
                const bool matrix = (values[p].flags & 1) != 0;
                // Both name prefixes are 7 characters long, so _Vector11 gives 11 and _Matrix3
                // gives 3.
                const int index = std::stoi(name.substr(7));
                float* data = matrix ? matrixValues[b][index] : vectorValues[b][index];
                const int count = matrix ? 16 : 4;
                // The k + 1 keeps every value above zero, so doubling it for the second buffer
                // always changes it: _Vector2's second component is 0.34 in the first buffer and
                // 0.68 in the second.
                for (int k = 0; k < count; ++k)
                    data[k] = float(b + 1) * 0.01f * float(index * 16 + k + 1);
                (matrix ? matrixLocations[index] : vectorLocations[index]) = glGetUniformLocation(gl, name.c_str());
                // A header word carries 1 in its upper half and the parameter's index in the
                // lower, 0x00010003 for index 3. The raw float bits follow, so a vector takes 5
                // words and a matrix 17.
                word((1u << 16) | uint32_t(p));
                for (int k = 0; k < count; ++k)
                {
                    uint32_t bits;
                    memcpy(&bits, &data[k], 4);
                    word(bits);
                }
            }
            word(0xFFFF);
            word(0);
            word(0xFFFFFFFFu);
            word(0);
        }
    }
    // Runs before the members are destroyed, so bench still exists while the program is released.
    // A program that was created but is unsupported is released too.
    ~Scene()
    {
        if (device != nullptr && program != nullptr)
            device->DestroyGpuProgram(program);
    }
    bool Ready() const { return program != nullptr && program->IsSupported(); }
};

// Built on first use and shared by all four benchmarks, so the cost of compiling stays outside the
// timed loops.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void RunOurs(benchmark::State& state, bool changing)
{
    Scene& scene = TheScene();
    if (!scene.Ready())
    {
        state.SkipWithError("no OpenGL ES program");
        return;
    }
    const GpuProgramParameters& parameters = *scene.record.createdParameters;
    int32_t stamp = 1;
    int which = 0;
    scene.program->MarkMakeCurrent();
    for (auto _ : state)
    {
        scene.program->ApplyParameters(stamp, parameters, scene.buffers[which].data(), false);
        // The draw is prepared with a stamp one above the one just applied, and the next iteration
        // applies with that same value: apply 1, prepare 2, apply 2, prepare 3.
        ++stamp;
        scene.program->PrepareForDraw(scene.device->GetApi(), stamp, 0);
        if (changing)
            which ^= 1;
    }
    // Counts 16 uniforms per draw whether or not they were actually sent.
    state.SetItemsProcessed(state.iterations() * (kVectors + kMatrices));
}

void RunAnchor(benchmark::State& state, bool changing)
{
    Scene& scene = TheScene();
    if (!scene.Ready())
    {
        state.SkipWithError("no OpenGL ES program");
        return;
    }
    // glUniform calls act on the current program, so this must come before the loop.
    glUseProgram(scene.program->GetVariant(0).program);
    int which = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kVectors; ++i)
            glUniform4fv(scene.vectorLocations[i], 1, scene.vectorValues[which][i]);
        for (int i = 0; i < kMatrices; ++i)
            glUniformMatrix4fv(scene.matrixLocations[i], 1, GL_FALSE, scene.matrixValues[which][i]);
        if (changing)
            which ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * (kVectors + kMatrices));
    // The program was bound behind the device's back, so its record of GL state is discarded
    // before anyone else uses it.
    scene.device->InvalidateState();
}

void BM_GLSLUniformUploadUnchanged_Ours(benchmark::State& state)
{
    RunOurs(state, false);
}
BENCHMARK(BM_GLSLUniformUploadUnchanged_Ours);

void BM_GLSLUniformUploadUnchanged_Anchor(benchmark::State& state)
{
    RunAnchor(state, false);
}
BENCHMARK(BM_GLSLUniformUploadUnchanged_Anchor);

// Alternates the two buffers, 0, 1, 0, 1, so that consecutive draws share no value.
void BM_GLSLUniformUploadChanged_Ours(benchmark::State& state)
{
    RunOurs(state, true);
}
BENCHMARK(BM_GLSLUniformUploadChanged_Ours);

void BM_GLSLUniformUploadChanged_Anchor(benchmark::State& state)
{
    RunAnchor(state, true);
}
BENCHMARK(BM_GLSLUniformUploadChanged_Anchor);
}
