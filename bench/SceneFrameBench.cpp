// Whole camera frames of the forward loop on Mesa, headless, against a plain OpenGL ES 3 loop that
// does the same work per frame with standard code.
//
// The engine runs in this program on the built game's data, on the OpenGL ES device. Our frame:
// every enabled camera of the scene rendered by the render manager (no simulation step), ended with
// glFinish. The anchor: the scene taken once from the engine after one of our frames (the meshes
// copied into the anchor's own buffers and vertex arrays, the GLSL programs the engine compiled for
// the materials' passes, their textures, the lights, the cameras) and drawn each frame by a plain
// loop that takes the same steps per frame and per draw:
// - per camera, the light culling: the main light (the brightest directional light), and each
//   point light in view when its centre lies less than its range outside the six planes and its
//   cube shows on the screen, with its scissor rectangle from the clipped and projected cube;
// - per renderer, its world bounds against the six planes; per visible object its lights scored
//   (brightness, times 16 for a shadowed directional light, else over 1 + 25 d^2 / r^2, plus the
//   render-mode bias; a point light only when its sphere reaches the mesh's box where the world
//   matrix puts it), ranked, and split into the main light, "pixelLightCount" additive lights and
//   up to four vertex lights, the last pixel and vertex lights faded by their score gaps;
// - the draws ordered by std::sort with the opaque keys (queue, first passes first, rough distance
//   bucket, shader, material key, distance, position) or, in the transparent queues, back to front;
// - per draw the per-object values (lightmap scale and offset, level-of-detail fade, harmonics,
//   the main light's colour), the pass applied again for every additive light and the draw after
//   one and when program, material or lights change (the light values, for an additive point light
//   the scissor to its rectangle, put back after the run of additive draws), the world matrix and
//   its affine inverse made for the draw;
// - when our frame's base pass reads the sun's shadow map, per camera before its target: the sun's
//   map (the shadow-caster passes of the shadow casters in the sun's view-projection) into a depth
//   texture of the anchor's own made like the engine's (format, size, filtering, comparison),
//   cleared first; the base pass takes the shadowed programs, which compare it themselves (the
//   game's tiers collect no cascades: no camera depth texture, no screen-space collection);
// - the geometry our frame generates (the level's particles), drawn from a copy of its buffers
//   after the scene's draws, in the state our frame drew it with.
// The frame's values of the shadow and base passes (the sun's fit, the bias, the map's matrix and
// fade, the reflection probe's cube and box, which every object of the level shares) are taken
// from our frame's first draw of each pass, as the programs are, and each program keeps them
// between frames; the anchor checks that the base pass's are the same for every object.
// Every value goes to GL only when the program does not hold it already, and each state only when
// it changes, as the engine's device does; the anchor keeps what it set between its frames. Traced
// call by call, a frame of each side makes the same calls with the same values per draw but for
// what lies outside the loop: ours clears a viewport smaller than the target by drawing a quad (its
// device cannot clear through the scissor), draws the level's text of the GUI layer, binds vertex
// inputs per draw where the anchor binds a vertex array per mesh, and sends the camera's
// view-projection once a camera where the anchor finds the program holding it. Before timing,
// one frame of each side is drawn and compared by the frame checks' one rule (CompareImages), and
// the draw calls of both are counted and printed (in the level ours makes one more than the
// anchor's: the clear quad and the text; among the cubes the clear quad's draw is matched by two
// cubes the batch renderer joins into one).
//
// LevelFrame: the level's frame as the recorded intro leaves it at frame 760.
// ManyCubesFrame: 2,000 small cubes of four materials under one directional and four point lights,
// seen by one camera whose viewport is 160 x 90 pixels, so the frame's cost is the CPU's.
// ManyCubesCpu: the cube frame with every entry point of the OpenGL ES layer replaced by its no-op,
// on both sides (the anchor calls GL through the same entry-point table): the CPU part alone; its
// counters give the time per draw.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include "Game/Tests/InProcessLevelRun.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Transform/Transform.h"
#include "bench/GLESEntryPointStubs.h"

// Each pair sets its scene up over the one before it (the cube scene switches the level's cameras,
// lights and renderers off), so main runs the pairs one after the other, and the repetitions of a
// pair's two sides, interleaved when asked, only among themselves.
// ratio-target: LevelFrame <= 1.15
// ratio-target: ManyCubesFrame <= 2
// ratio-target: ManyCubesCpu <= 1.5

namespace fs = std::filesystem;

namespace
{
// ---- Counting the draw calls of one frame ----

int s_DrawCalls = 0;
GLint s_LastDrawFramebuffer = -1;
GLESEntryPoints s_Real;

// The textures the draws had on their albedo sampler ("_MainTex").
std::set<GLuint> s_AlbedoTextures;
// The programs the draws ran.
std::set<GLuint> s_DrawnPrograms;

// ---- What the anchor takes of our frame's shadow and base passes ----

// The pass type of the shaders' shadow-caster passes.
constexpr int kCasterPassType = 8;

// The uniforms the anchor's loop sets itself for every draw or object: the others of a pass are
// the frame's, restored from our frame's first draw of the pass.
bool IsPerDrawUniform(const std::string& name)
{
    static const std::set<std::string> names = {"zelko_ObjectToWorld", "zelko_WorldToObject", "zelko_MatrixVP", "_MainTex_ST", "_Color", "_TintColor",
                                                "_Glossiness", "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos", "zelko_WorldToLight",
                                                "zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC",
                                                "zelko_4LightPosX0", "zelko_4LightPosY0", "zelko_4LightPosZ0", "zelko_4LightAtten0", "zelko_LightColor",
                                                "zelko_LightmapST", "zelko_DynamicLightmapST", "zelko_LODFade"};
    return names.count(name) != 0;
}


// One uniform of a program as it held it at a draw: its floats (samplers: their unit).
struct UniformSnapshot
{
    std::string name;
    GLint location = -1;
    GLenum type = 0;
    GLint count = 1;
    std::vector<float> values;
};

// A program's uniforms at a draw, and the texture each of its samplers read there.
struct ProgramSnapshot
{
    GLuint program = 0;
    std::vector<UniformSnapshot> uniforms;
    // Sampler name -> (unit, texture bound there for the sampler's target).
    std::map<std::string, std::pair<GLint, GLuint>> samplers;
};

// The context state a pass's draws ran with.
struct PassStateSnapshot
{
    GLint viewport[4] = {}, scissorBox[4] = {};
    GLboolean scissor = GL_FALSE, cull = GL_FALSE, depthTest = GL_FALSE, depthMask = GL_FALSE, blend = GL_FALSE, polygonOffset = GL_FALSE;
    GLboolean colorMask[4] = {};
    GLint cullFace = GL_BACK, frontFace = GL_CCW, depthFunc = GL_LESS, blendSource = GL_ONE, blendDestination = GL_ZERO;
    GLfloat offsetFactor = 0.0f, offsetUnits = 0.0f;
};

// The full-screen quad of a draw: the bytes of its vertex and index buffers, its inputs and its call.
struct QuadSnapshot
{
    struct Input
    {
        GLuint index;
        GLint size;
        GLenum type;
        GLboolean normalized;
        GLsizei stride;
        uintptr_t offset;
    };
    std::vector<uint8_t> vertices, indices;
    std::vector<Input> inputs;
    GLenum mode = GL_TRIANGLES, indexType = GL_UNSIGNED_SHORT;
    GLsizei count = 0;
    uintptr_t indexOffset = 0;
    GLint baseVertex = 0;
};

// An unlit draw of ours: its program's values, and its geometry when it came from one buffer.
struct UnlitDrawSnapshot
{
    ProgramSnapshot program;
    QuadSnapshot geometry;
    GLint vertexBuffer = -1;
};

// A pass of our frame: the framebuffer it drew into, its first draw's program and state, its draws.
struct PassSnapshot
{
    GLint framebuffer = -1;
    ProgramSnapshot program;
    PassStateSnapshot state;
    int draws = 0;
};

// The passes one recorded frame of ours made: the sun's shadow map (the caster programs), the lit
// base pass; the state the unlit programs drew with.
struct OurFramePasses
{
    bool recording = false;
    PassSnapshot shadowMap, base;
    std::set<GLuint> basePrograms;
    std::map<GLuint, PassStateSnapshot> unlitStates;
    // Unlit programs' draws.
    std::vector<UnlitDrawSnapshot> unlitDraws;
    std::string problem;
};
OurFramePasses s_Passes;

// The arguments of the draw call being counted: its entry point's argument count and values.
int s_DrawArgumentCount = 0;
uintptr_t s_DrawArguments[6] = {};

template<typename T>
uintptr_t DrawArgumentWord(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else
        return uintptr_t(intptr_t(value));
}

ProgramSnapshot SnapshotProgram(GLuint program)
{
    ProgramSnapshot out;
    out.program = program;
    GLint count = 0, active = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (GLint u = 0; u < count; ++u)
    {
        char name[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(u), sizeof(name), &length, &size, &type, name);
        std::string base(name, size_t(length));
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
            base.resize(base.size() - 3);
        const GLint location = glGetUniformLocation(program, name);
        if (location < 0)
            continue;
        const bool sampler2D = type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW;
        if (sampler2D || type == GL_SAMPLER_CUBE)
        {
            GLint unit = 0, texture = 0;
            glGetUniformiv(program, location, &unit);
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glGetIntegerv(sampler2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_CUBE_MAP, &texture);
            out.samplers[base] = {unit, GLuint(texture)};
            continue;
        }
        const int floats = type == GL_FLOAT ? 1 : type == GL_FLOAT_VEC2 ? 2 : type == GL_FLOAT_VEC3 ? 3 : type == GL_FLOAT_VEC4 ? 4 : type == GL_FLOAT_MAT4 ? 16 : 0;
        if (floats == 0)
            continue;
        UniformSnapshot value;
        value.name = base;
        value.location = location;
        value.type = type;
        value.count = size;
        value.values.resize(size_t(floats) * size_t(size));
        for (GLint e = 0; e < size; ++e)
        {
            const GLint at = e == 0 ? location : glGetUniformLocation(program, (base + "[" + std::to_string(e) + "]").c_str());
            glGetUniformfv(program, at, value.values.data() + size_t(e) * size_t(floats));
        }
        out.uniforms.push_back(std::move(value));
    }
    glActiveTexture(GLenum(active));
    return out;
}

PassStateSnapshot SnapshotPassState()
{
    PassStateSnapshot out;
    glGetIntegerv(GL_VIEWPORT, out.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, out.scissorBox);
    out.scissor = glIsEnabled(GL_SCISSOR_TEST);
    out.cull = glIsEnabled(GL_CULL_FACE);
    out.depthTest = glIsEnabled(GL_DEPTH_TEST);
    out.blend = glIsEnabled(GL_BLEND);
    out.polygonOffset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &out.depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, out.colorMask);
    glGetIntegerv(GL_CULL_FACE_MODE, &out.cullFace);
    glGetIntegerv(GL_FRONT_FACE, &out.frontFace);
    glGetIntegerv(GL_DEPTH_FUNC, &out.depthFunc);
    glGetIntegerv(GL_BLEND_SRC_RGB, &out.blendSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &out.blendDestination);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &out.offsetFactor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &out.offsetUnits);
    return out;
}

// The whole of a GL buffer's bytes.
std::vector<uint8_t> BufferBytes(GLuint buffer)
{
    std::vector<uint8_t> bytes;
    if (buffer == 0)
        return bytes;
    GLint size = 0;
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    if (const void* mapped = size > 0 ? glMapBufferRange(GL_COPY_READ_BUFFER, 0, size, GL_MAP_READ_BIT) : nullptr)
    {
        bytes.assign(static_cast<const uint8_t*>(mapped), static_cast<const uint8_t*>(mapped) + size);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return bytes;
}

// The geometry of the draw being counted, when it is one indexed draw from one vertex buffer;
// else the reason it is not.
std::string SnapshotQuad(QuadSnapshot& quad, GLint* vertexBufferOut = nullptr)
{
    if (s_DrawArgumentCount != 4 && s_DrawArgumentCount != 5)
        return "not one indexed draw";
    quad.mode = GLenum(s_DrawArguments[0]);
    quad.count = GLsizei(s_DrawArguments[1]);
    quad.indexType = GLenum(s_DrawArguments[2]);
    quad.indexOffset = s_DrawArguments[3];
    quad.baseVertex = s_DrawArgumentCount == 5 ? GLint(intptr_t(s_DrawArguments[4])) : 0;
    GLint elements = 0, vertexBuffer = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    for (GLuint i = 0; i < 16; ++i)
    {
        GLint enabled = 0, buffer = 0, size = 0, type = 0, normalized = 0, stride = 0;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (enabled == 0)
            continue;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        if (vertexBuffer >= 0 && buffer != vertexBuffer)
            return "two vertex buffers";
        vertexBuffer = buffer;
        quad.inputs.push_back({i, size, GLenum(type), GLboolean(normalized), stride, reinterpret_cast<uintptr_t>(pointer)});
    }
    if (vertexBufferOut != nullptr)
        *vertexBufferOut = vertexBuffer;
    quad.vertices = BufferBytes(GLuint(std::max(vertexBuffer, 0)));
    quad.indices = BufferBytes(GLuint(elements));
    if (quad.vertices.empty() || quad.indices.empty())
        return "buffers that cannot be read";
    return std::string();
}

bool HasUniform(GLint program, const char* name)
{
    return glGetUniformLocation(GLuint(program), name) >= 0;
}

// Our frame's draw, sorted into its pass: the first draw of each pass is taken whole.
void RecordPassDraw(GLint program)
{
    PassSnapshot* pass = nullptr;
    if (HasUniform(program, "zelko_LightShadowBias"))
    {
        // The caster programs draw the sun's map alone: a second target would be a camera depth
        // texture, which the anchor does not draw.
        if (s_Passes.shadowMap.draws != 0 && s_Passes.shadowMap.framebuffer != s_LastDrawFramebuffer)
            s_Passes.problem = "our frame draws shadow casters into a second target (a camera depth texture)";
        pass = &s_Passes.shadowMap;
    }
    else if (HasUniform(program, "_CameraDepthTexture") && HasUniform(program, "_ShadowMapTexture"))
        s_Passes.problem = "our frame collects the sun's shadows on the screen, which the anchor does not";
    else if (HasUniform(program, "_ShadowMapTexture"))
    {
        pass = &s_Passes.base;
        s_Passes.basePrograms.insert(GLuint(program));
    }
    else if (HasUniform(program, "_TintColor"))
    {
        if (s_Passes.unlitStates.count(GLuint(program)) == 0)
            s_Passes.unlitStates[GLuint(program)] = SnapshotPassState();
        UnlitDrawSnapshot draw;
        draw.program = SnapshotProgram(GLuint(program));
        if (SnapshotQuad(draw.geometry, &draw.vertexBuffer).empty())
            s_Passes.unlitDraws.push_back(std::move(draw));
    }
    if (pass == nullptr)
        return;
    if (pass->draws++ != 0)
    {
        // The anchor takes the base pass's frame values (shadows, reflection probes) once: they
        // must be the same for every object of ours.
        if (pass == &s_Passes.base && GLuint(program) == pass->program.program)
        {
            const ProgramSnapshot now = SnapshotProgram(GLuint(program));
            for (size_t u = 0; u < now.uniforms.size() && u < pass->program.uniforms.size(); ++u)
                if (!IsPerDrawUniform(now.uniforms[u].name) && now.uniforms[u].values != pass->program.uniforms[u].values)
                    s_Passes.problem = "the base pass's " + now.uniforms[u].name + " differs between objects";
            for (const auto& [name, binding] : now.samplers)
                if (name != "_MainTex" && pass->program.samplers[name] != binding)
                    s_Passes.problem = "the base pass's " + name + " differs between objects";
        }
        return;
    }
    pass->framebuffer = s_LastDrawFramebuffer;
    pass->program = SnapshotProgram(GLuint(program));
    pass->state = SnapshotPassState();
}

void NoteDraw()
{
    ++s_DrawCalls;
    s_Real.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s_LastDrawFramebuffer);
    GLint program = 0;
    s_Real.glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program != 0)
        s_DrawnPrograms.insert(GLuint(program));
    if (s_Passes.recording && program != 0)
        RecordPassDraw(program);
    const GLint location = program != 0 ? s_Real.glGetUniformLocation(GLuint(program), "_MainTex") : -1;
    if (location < 0)
        return;
    GLint unit = 0, active = 0, texture = 0;
    s_Real.glGetUniformiv(GLuint(program), location, &unit);
    s_Real.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    s_Real.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    s_Real.glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    s_Real.glActiveTexture(GLenum(active));
    s_AlbedoTextures.insert(GLuint(texture));
}

template<typename Slot, Slot GLESEntryPoints::*Member>
struct CountingEntry;
template<typename... Arguments, void(GL_APIENTRY* GLESEntryPoints::*Member)(Arguments...)>
struct CountingEntry<void(GL_APIENTRY*)(Arguments...), Member>
{
    static void GL_APIENTRY Call(Arguments... arguments)
    {
        s_DrawArgumentCount = 0;
        ((s_DrawArguments[s_DrawArgumentCount++] = DrawArgumentWord(arguments)), ...);
        NoteDraw();
        (s_Real.*Member)(arguments...);
    }
};

// While it lives, every draw entry point of the layer counts its calls and notes the framebuffer
// the last one drew into (the on-screen cameras render after the off-screen ones) and the texture
// on its albedo sampler.
class CountedDraws
{
public:
    explicit CountedDraws(GfxDeviceGLES& device) : m_Device(device)
    {
        GLESEntryPoints& gl = device.GetApi().gl;
        s_Real = gl;
        s_DrawCalls = 0;
        s_LastDrawFramebuffer = -1;
        s_AlbedoTextures.clear();
        s_DrawnPrograms.clear();
#define ZELKO_COUNT_ENTRY(name) gl.name = &CountingEntry<decltype(gl.name), &GLESEntryPoints::name>::Call;
        ZELKO_COUNT_ENTRY(glDrawArrays)
        ZELKO_COUNT_ENTRY(glDrawArraysInstanced)
        ZELKO_COUNT_ENTRY(glDrawElements)
        ZELKO_COUNT_ENTRY(glDrawElementsBaseVertex)
        ZELKO_COUNT_ENTRY(glDrawElementsInstanced)
        ZELKO_COUNT_ENTRY(glDrawElementsInstancedBaseVertex)
#undef ZELKO_COUNT_ENTRY
    }
    ~CountedDraws() { m_Device.GetApi().gl = s_Real; }
    CountedDraws(const CountedDraws&) = delete;
    CountedDraws& operator=(const CountedDraws&) = delete;

private:
    GfxDeviceGLES& m_Device;
};

// The OpenGL ES device behind the engine's device.
GfxDeviceGLES& Device()
{
    return static_cast<GfxDeviceGLES&>(GetRealGfxDevice());
}

// ---- Our frame ----

// Every camera of the scene rendered once as the player's frame renders them (off-screen cameras,
// then the on-screen ones into the main display), without the GUI and the present, and no script
// or simulation step between frames.
void RenderCamerasThroughTheEngine(bool finish)
{
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    RenderManager& cameras = GetRenderManager();
    cameras.RenderOffscreenCameras();
    RenderTexture::SetActive(nullptr);
    GfxDisplayRect rect;
    GetScreenManagerPtr()->GetDisplayRect(0, rect);
    device.SetDisplayTarget(0, rect);
    cameras.RenderOnscreenCameras(0, nullptr);
    // The frame's end as the player's: geometry jobs done, the dynamic buffers' next frame.
    device.CompleteAllGeometryJobs();
    GfxDeviceFrameMaintenance(true);
    device.SetBackBufferActive();
    device.EndFrame();
    if (finish)
        glFinish();
}

// ---- The anchor's scene ----

struct Mat4
{
    float m[16];
};

Mat4 ToMat4(const Matrix4x4f& matrix)
{
    Mat4 out;
    std::memcpy(out.m, matrix.GetPtr(), sizeof(out.m));
    return out;
}

// Column-major product a * b.
Mat4 Multiply(const Mat4& a, const Mat4& b)
{
    Mat4 out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            out.m[column * 4 + row] = sum;
        }
    return out;
}

// The inverse of an affine column-major matrix: the upper 3 x 3 inverted by its cofactors, the
// translation taken back through it; zeros when it does not invert.
Mat4 InvertAffine(const Mat4& a)
{
    auto e = [&a](int row, int column) { return a.m[column * 4 + row]; };
    const float det = e(0, 0) * (e(1, 1) * e(2, 2) - e(2, 1) * e(1, 2)) - e(1, 0) * (e(0, 1) * e(2, 2) - e(2, 1) * e(0, 2)) +
                      e(2, 0) * (e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2));
    Mat4 out{};
    if (det * det < 1e-25f)
        return out;
    const float f = 1.0f / det;
    auto at = [&out](int row, int column) -> float& { return out.m[column * 4 + row]; };
    at(0, 0) = (e(1, 1) * e(2, 2) - e(2, 1) * e(1, 2)) * f;
    at(0, 1) = -(e(0, 1) * e(2, 2) - e(2, 1) * e(0, 2)) * f;
    at(0, 2) = (e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2)) * f;
    at(1, 0) = -(e(1, 0) * e(2, 2) - e(2, 0) * e(1, 2)) * f;
    at(1, 1) = (e(0, 0) * e(2, 2) - e(2, 0) * e(0, 2)) * f;
    at(1, 2) = -(e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2)) * f;
    at(2, 0) = (e(1, 0) * e(2, 1) - e(2, 0) * e(1, 1)) * f;
    at(2, 1) = -(e(0, 0) * e(2, 1) - e(2, 0) * e(0, 1)) * f;
    at(2, 2) = (e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1)) * f;
    const float t[3] = {e(0, 3), e(1, 3), e(2, 3)};
    for (int row = 0; row < 3; ++row)
        at(row, 3) = -(t[0] * at(row, 0) + t[1] * at(row, 1) + t[2] * at(row, 2));
    at(3, 3) = 1.0f;
    return out;
}

struct Vec3
{
    float x, y, z;
};

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Minus(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The uniforms of one of the engine's GLSL programs, and their values as the anchor last set them:
// a program keeps its values, so a value equal to the one it holds needs no call.
struct AnchorProgram
{
    GLuint name = 0;
    GLint objectToWorld = -1, worldToObject = -1, viewProjection = -1, mainTexST = -1, color = -1, glossiness = -1;
    GLint lightPos0 = -1, lightColor0 = -1, cameraPos = -1, worldToLight = -1;
    GLint sh[7] = {-1, -1, -1, -1, -1, -1, -1};
    GLint fourLightPos[3] = {-1, -1, -1}, fourLightAtten = -1, vertexLightColors = -1;
    GLint lightmapST = -1, dynamicLightmapST = -1, lodFade = -1;
    GLint mainTexUnit = -1, lightTextureUnit = -1, tintColor = -1;
    // Its attribute layout: the index of its position, normal and uv locations among the scene's.
    int layout = 0;
    // 16 floats a location (an array's elements at consecutive locations); NaN until set.
    std::vector<float> values;
    // The harmonics array the program's seven vectors were set from last (the arrays never
    // change), or null.
    const void* shSource = nullptr;
};

enum class UniformKind
{
    kFloat,
    kVec3,
    kVec4,
    kMat4
};

template<UniformKind Kind>
constexpr int kUniformFloats = Kind == UniformKind::kMat4 ? 16 : Kind == UniformKind::kVec4 ? 4 : Kind == UniformKind::kVec3 ? 3 : 1;

// Sends elements values of one kind to the location (nothing for a location the program lacks).
template<UniformKind Kind>
void UploadUniform(const GLESEntryPoints& gl, GLint location, const float* v, int elements = 1)
{
    if (location < 0)
        return;
    if constexpr (Kind == UniformKind::kFloat)
        gl.glUniform1fv(location, elements, v);
    else if constexpr (Kind == UniformKind::kVec3)
        gl.glUniform3fv(location, elements, v);
    else if constexpr (Kind == UniformKind::kVec4)
        gl.glUniform4fv(location, elements, v);
    else
        gl.glUniformMatrix4fv(location, elements, GL_FALSE, v);
}

// UploadUniform, skipped when the values are those the program holds already (bit for bit).
template<UniformKind Kind, int Elements = 1>
void SetUniform(const GLESEntryPoints& gl, AnchorProgram& program, GLint location, const float* v)
{
    if (location < 0)
        return;
    constexpr int n = kUniformFloats<Kind>;
    float* slots = program.values.data() + size_t(location) * 16;
    uint32_t differs = 0;
    for (int e = 0; e < Elements; ++e)
        for (int k = 0; k < n; ++k)
        {
            uint32_t a, b;
            std::memcpy(&a, slots + e * 16 + k, sizeof(a));
            std::memcpy(&b, v + e * n + k, sizeof(b));
            differs |= a ^ b;
        }
    if (differs == 0)
        return;
    for (int e = 0; e < Elements; ++e)
        std::memcpy(slots + e * 16, v + e * n, sizeof(float) * n);
    UploadUniform<Kind>(gl, location, v, Elements);
}

struct AnchorMaterial
{
    int32_t shaderID = 0;
    // The material's sort key: its instance ID's low 12 bits on top; below, the renderer's property
    // block hash, which none of the captured renderers has.
    uint32_t materialKey = 0;
    int queue = 2000;
    float color[4] = {1, 1, 1, 1};
    float mainTexST[4] = {1, 1, 0, 0};
    float glossiness = 0.5f;
    GLuint texture = 0;
    // The engine's programs of the forward base pass (without and with vertex lights) and the
    // additive pass; -1 for a pass the shader does not have or the engine never compiled.
    int baseProgram = -1, baseVertexLitProgram = -1, addProgram = -1;
    // Its shadow-caster pass, which draws the sun's shadow map.
    int casterProgram = -1;
    float tintColor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // A shader without forward passes: its unlit pass (the data's one such shader blends by alpha,
    // writes no depth and culls nothing).
    int unlitProgram = -1;
};

struct AnchorSubMesh
{
    uintptr_t indexOffset;
    GLsizei indexCount;
    GLenum indexType;
    GLint baseVertex;
};

// One vertex input: position, normal or first texture coordinate (slot 0-2) in one of the copies.
struct AnchorAttribute
{
    int slot;
    GLint size;
    GLenum type;
    GLboolean normalized;
    GLsizei stride;
    uintptr_t offset;
    GLuint buffer;
};

struct AnchorMesh
{
    GLuint vertexArray = 0, indexBuffer = 0;
    // A vertex array for each attribute layout of the programs (the engine binds each program's
    // inputs to locations in the order it uses them); the first is vertexArray.
    std::vector<GLuint> layoutArrays;
    std::vector<GLuint> streamBuffers;
    std::vector<AnchorAttribute> attributes;
    std::vector<AnchorSubMesh> subMeshes;
};

struct AnchorObject
{
    Mat4 world;
    // World bounds, and the mesh's own bounds that the world matrix places.
    Vec3 center, extent, localCenter, localExtent;
    int layer = 0;
    int mesh = -1;
    // A mirroring world matrix turns the winding round.
    bool mirrored = false;
    // The per-object values of its draws: lightmap scale and offset (baked and realtime) and the
    // level-of-detail fade.
    float lightmapST[4] = {1, 1, 0, 0};
    float dynamicLightmapST[4] = {1, 1, 0, 0};
    float lodFade = 0.0f;
    bool castsShadows = false;
    // Per sub-mesh, its material (index into the materials), or -1.
    std::vector<int> materials;
};

struct AnchorLight
{
    int type = 2;
    Vec3 position{0, 0, 0}, towardsLight{0, 0, 1};
    float range = 10.0f;
    float brightness = 1.0f;
    int renderMode = 0;
    uint32_t cullingMask = ~0u;
    bool shadows = false;
    float color[4] = {1, 1, 1, 1};
    Mat4 worldToLight{};
};

struct AnchorCamera
{
    // The projection as the device takes it, for the uniform; as the camera has it, for culling.
    Mat4 viewProjection, cullViewProjection;
    Vec3 position;
    float planes[6][4];
    GLint viewport[4];
    uint32_t clearFlags = 2;
    float background[4] = {0, 0, 0, 1};
    uint32_t cullingMask = ~0u;
};

// One pass draw of one object: what std::sort orders.
struct AnchorDraw
{
    int16_t queue;
    // 0 the forward base pass, 1 an additive light, 2 the unlit pass.
    uint8_t additive;
    uint32_t bucket;
    int32_t shaderID;
    uint32_t materialKey;
    float distance;
    uint32_t position;
    int object;
    int subMesh;
    int material;
    // The object's light block.
    int lights;
};

// An object's lights as the forward packing gives them: the main light, the additive pixel lights,
// then the vertex lights, with the fades of the last of each.
struct AnchorLightBlock
{
    int mainLight = -1;
    int pixel[8];
    int pixelCount = 0;
    int vertex[4];
    int vertexCount = 0;
    float lastPixelFade = 1.0f;
    float lastVertexFade = 1.0f;
    // The seven harmonics vectors (the ambient probe's: no light of these scenes folds into them).
    const float (*sh)[4] = nullptr;
};

bool SameBlock(const AnchorLightBlock& a, const AnchorLightBlock& b)
{
    if (a.mainLight != b.mainLight || a.pixelCount != b.pixelCount || a.vertexCount != b.vertexCount ||
        std::fabs(a.lastPixelFade - b.lastPixelFade) > 1e-6f || std::fabs(a.lastVertexFade - b.lastVertexFade) > 1e-6f)
        return false;
    return std::equal(a.pixel, a.pixel + a.pixelCount, b.pixel) && std::equal(a.vertex, a.vertex + a.vertexCount, b.vertex);
}

// The six planes of a view-projection (left, right, bottom, top, near, far), normalised.
void ExtractPlanes(const Mat4& vp, float planes[6][4])
{
    auto row = [&](int r, int c) { return vp.m[c * 4 + r]; };
    for (int p = 0; p < 6; ++p)
    {
        const int axis = p / 2;
        const float sign = p % 2 == 0 ? 1.0f : -1.0f;
        float length = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            planes[p][c] = row(3, c) + sign * row(axis, c);
            if (c < 3)
                length += planes[p][c] * planes[p][c];
        }
        length = std::sqrt(length);
        for (int c = 0; c < 4; ++c)
            planes[p][c] /= length;
    }
}

bool BoxInFrustum(const float planes[6][4], const Vec3& center, const Vec3& extent)
{
    for (int p = 0; p < 6; ++p)
    {
        const float distance = planes[p][0] * center.x + planes[p][1] * center.y + planes[p][2] * center.z + planes[p][3];
        const float reach = std::fabs(planes[p][0]) * extent.x + std::fabs(planes[p][1]) * extent.y + std::fabs(planes[p][2]) * extent.z;
        if (distance + reach < 0.0f)
            return false;
    }
    return true;
}

// How far a point lies outside the view: of the planes it is behind, the distance to the nearest;
// 0 inside.
float DistanceOutsidePlanes(const float planes[6][4], const Vec3& point)
{
    float closest = -INFINITY;
    for (int p = 0; p < 6; ++p)
    {
        const float distance = planes[p][0] * point.x + planes[p][1] * point.y + planes[p][2] * point.z + planes[p][3];
        if (distance < 0.0f && distance > closest)
            closest = distance;
    }
    return closest == -INFINITY ? 0.0f : -closest;
}

// A point light's cube (half size its range) clipped to the view volume and projected: its
// rectangle in viewport fractions (x, y, width, height); false when none of it is in view.
bool PointLightScreenRect(const Mat4& vp, const Vec3& c, float r, float rect[4])
{
    static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    float corners[8][4];
    for (int i = 0; i < 8; ++i)
    {
        const float p[3] = {c.x + ((i & 1) ? r : -r), c.y + ((i & 2) ? r : -r), c.z + ((i & 4) ? r : -r)};
        for (int row = 0; row < 4; ++row)
            corners[i][row] = vp.m[row] * p[0] + vp.m[4 + row] * p[1] + vp.m[8 + row] * p[2] + vp.m[12 + row];
    }
    float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    bool any = false;
    for (const auto& face : kFaces)
    {
        // Each of the six clip planes adds at most one vertex to the convex face.
        float polygon[2][10][4];
        int count = 4;
        for (int k = 0; k < 4; ++k)
            std::memcpy(polygon[0][k], corners[face[k]], sizeof(polygon[0][k]));
        int current = 0;
        for (int plane = 0; plane < 6 && count >= 3; ++plane)
        {
            const int axis = plane >> 1;
            auto inside = [&](const float* v) { return (plane & 1) == 0 ? v[3] + v[axis] : v[3] - v[axis]; };
            int out = 0;
            for (int i = 0; i < count; ++i)
            {
                const float* a = polygon[current][i];
                const float* b = polygon[current][(i + 1) % count];
                const float da = inside(a), db = inside(b);
                if (da >= 0.0f)
                    std::memcpy(polygon[current ^ 1][out++], a, sizeof(polygon[0][0]));
                if ((da >= 0.0f) != (db >= 0.0f))
                {
                    const float t = da / (da - db);
                    for (int k = 0; k < 4; ++k)
                        polygon[current ^ 1][out][k] = a[k] + (b[k] - a[k]) * t;
                    ++out;
                }
            }
            count = out;
            current ^= 1;
        }
        if (count < 3)
            continue;
        for (int i = 0; i < count; ++i)
        {
            const float* v = polygon[current][i];
            if (!(v[3] > 0.0f))
                continue;
            for (int k = 0; k < 2; ++k)
            {
                low[k] = std::min(low[k], v[k] / v[3]);
                high[k] = std::max(high[k], v[k] / v[3]);
            }
            any = true;
        }
    }
    if (!any)
        return false;
    rect[0] = (low[0] + 1.0f) * 0.5f;
    rect[1] = (low[1] + 1.0f) * 0.5f;
    rect[2] = (high[0] - low[0]) * 0.5f;
    rect[3] = (high[1] - low[1]) * 0.5f;
    return true;
}

// Squared distance from a point to an axis-aligned box.
float SquaredDistanceToBox(const Vec3& point, const Vec3& center, const Vec3& extent)
{
    const float d[3] = {std::max(std::fabs(point.x - center.x) - extent.x, 0.0f), std::max(std::fabs(point.y - center.y) - extent.y, 0.0f),
                        std::max(std::fabs(point.z - center.z) - extent.z, 0.0f)};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Whether a light's sphere reaches an object: its world box first, then the mesh's own box where
// the world matrix puts it (rotated and scaled), measured in the mesh's space. lengths holds the
// world axes' lengths, measured at the first light that needs them (lengths[0] < 0 before).
bool SphereReachesObject(const Vec3& sphere, float radius, const AnchorObject& object, float lengths[3])
{
    if (SquaredDistanceToBox(sphere, object.center, object.extent) > radius * radius)
        return false;
    const float* m = object.world.m;
    const Vec3 axes[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
    const Vec3 d = Minus(sphere, Vec3{m[12], m[13], m[14]});
    if (lengths[0] < 0.0f)
        for (int a = 0; a < 3; ++a)
            lengths[a] = std::sqrt(Dot(axes[a], axes[a]));
    if (lengths[0] == 0.0f || lengths[1] == 0.0f || lengths[2] == 0.0f)
        return true;
    // Along each axis the sphere's centre in the mesh's units; the box's gap in world units.
    float gap = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        const float local = Dot(axes[a], d) / (lengths[a] * lengths[a]);
        const float centre = a == 0 ? object.localCenter.x : a == 1 ? object.localCenter.y : object.localCenter.z;
        const float half = a == 0 ? object.localExtent.x : a == 1 ? object.localExtent.y : object.localExtent.z;
        const float outside = std::max(std::fabs(local - centre) - half, 0.0f) * lengths[a];
        gap += outside * outside;
    }
    return gap <= radius * radius;
}

uint32_t TopByte(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits >> 24;
}

// What the anchor last set of GL's context state; -1 unknown (after another user of the context).
struct AnchorGLState
{
    GLint drawFramebuffer, program, vertexArray, activeUnit, textures[8], cubeTextures[8], polygonOffset;
    GLint blend, cull, cullFace, depthTest, scissor, depthMask, colorMask, blendSource, blendDestination, depthFunc, frontFace;
    GLint scissorBox[4], viewport[4];
    float clearColor[4];
    float clearDepth;
    GLint clearStencil;

    void Forget()
    {
        std::memset(this, 0xFF, sizeof(*this));
        clearDepth = NAN;
        for (float& c : clearColor)
            c = NAN;
    }
    static void Toggle(const GLESEntryPoints& gl, GLenum capability, GLint& known, bool on)
    {
        if (known == GLint(on))
            return;
        known = GLint(on);
        if (on)
            gl.glEnable(capability);
        else
            gl.glDisable(capability);
    }
    void Scissor(const GLESEntryPoints& gl, const GLint rect[4])
    {
        if (std::equal(rect, rect + 4, scissorBox))
            return;
        std::copy(rect, rect + 4, scissorBox);
        gl.glScissor(rect[0], rect[1], rect[2], rect[3]);
    }
    void DepthMask(const GLESEntryPoints& gl, bool on)
    {
        if (depthMask != GLint(on))
            gl.glDepthMask(on ? GL_TRUE : GL_FALSE);
        depthMask = GLint(on);
    }
    void BindTexture(const GLESEntryPoints& gl, GLint unit, GLuint texture) { Bind(gl, unit, texture, GL_TEXTURE_2D, textures); }
    void BindCube(const GLESEntryPoints& gl, GLint unit, GLuint texture) { Bind(gl, unit, texture, GL_TEXTURE_CUBE_MAP, cubeTextures); }
    // known: what the anchor bound last on each unit for the target.
    void Bind(const GLESEntryPoints& gl, GLint unit, GLuint texture, GLenum target, GLint* known)
    {
        if (unit < 0 || unit >= 8 || known[unit] == GLint(texture))
            return;
        if (activeUnit != unit)
            gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        activeUnit = unit;
        known[unit] = GLint(texture);
        gl.glBindTexture(target, texture);
    }
};

// The scene as the anchor holds it, and its frame.
class AnchorScene
{
public:
    std::vector<AnchorProgram> programs;
    std::vector<AnchorMaterial> materials;
    std::vector<AnchorMesh> meshes;
    std::vector<AnchorObject> objects;
    std::vector<AnchorLight> lights;
    std::vector<AnchorCamera> cameras;
    GLuint framebuffer = 0;
    GLuint attenuationTexture = 0;
    GLuint whiteTexture = 0;
    // The winding the engine's draws into this target leave in GL.
    GLenum frontFace = GL_CW;
    int pixelLightCount = 2;
    float sh[7][4] = {};
    std::string problem;

    ~AnchorScene() { Release(); }

    void Release()
    {
        for (AnchorMesh& mesh : meshes)
        {
            glDeleteVertexArrays(1, &mesh.vertexArray);
            if (mesh.layoutArrays.size() > 1)
                glDeleteVertexArrays(GLsizei(mesh.layoutArrays.size() - 1), mesh.layoutArrays.data() + 1);
            glDeleteBuffers(1, &mesh.indexBuffer);
            glDeleteBuffers(GLsizei(mesh.streamBuffers.size()), mesh.streamBuffers.data());
        }
        meshes.clear();
        if (whiteTexture != 0)
            glDeleteTextures(1, &whiteTexture);
        whiteTexture = 0;
    }

    // Takes the scene from the engine after it drew a frame (its programs exist then). False, with
    // the reason in problem, when something the anchor needs is missing.
    bool Capture(GLuint drawFramebuffer)
    {
        framebuffer = drawFramebuffer;
        m_Passes = s_Passes;
        glGetIntegerv(GL_FRONT_FACE, reinterpret_cast<GLint*>(&frontFace));
        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (Texture2D* attenuation = BuiltinTextures::Attenuation())
            attenuationTexture = GetOrCreateTextureRecordGLES(TextureID(attenuation->GetTextureID()))->name;
        if (const QualitySettings* quality = GetQualitySettingsPtr())
            pixelLightCount = quality->GetCurrentPixelLightCount();
        CaptureCameras();
        CaptureLights();
        if (!CaptureRenderers())
            return false;
        CaptureAmbient();
        if (m_Passes.base.draws > 0)
            CaptureShadowPasses();
        CaptureGeneratedDraws();
        HandBack();
        return problem.empty();
    }

    // One frame by hand; returns the draw calls made. gl is the layer's table: real or no-op. The
    // anchor keeps what it set of GL between its frames, as the engine's device does: whoever
    // else uses the context in between calls HandBack after the anchor and Forget before it.
    int Frame(const GLESEntryPoints& gl, bool finish)
    {
        int drawCalls = 0;
        if (m_GL.drawFramebuffer != GLint(framebuffer))
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        m_GL.drawFramebuffer = GLint(framebuffer);
        for (const AnchorCamera& camera : cameras)
            drawCalls += RenderCamera(gl, camera);
        if (finish)
            gl.glFinish();
        return drawCalls;
    }

    // What a frame met that the anchor does not draw as the engine does (empty when nothing).
    const std::string& Unsupported() const { return m_Unsupported; }

    // What the anchor knows of GL and of its programs' values no longer holds: the next frame
    // sets everything.
    void Forget()
    {
        m_GL.Forget();
        for (AnchorProgram& program : programs)
        {
            std::fill(program.values.begin(), program.values.end(), NAN);
            program.shSource = nullptr;
        }
    }

    // Leaves GL to the engine: no vertex array of the anchor's bound, depth writes and no
    // blending, and the device's record of the state invalidated.
    void HandBack()
    {
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        Device().InvalidateState();
        Forget();
    }

private:
    std::vector<AnchorDraw> m_Draws;
    std::vector<AnchorLightBlock> m_Blocks;
    std::vector<std::pair<float, int>> m_Ranked;
    // The lights of the current camera in the order the objects' lists take them, and the
    // scissors of its point lights (their screen rectangles in pixels).
    std::vector<int> m_LightOrder;
    std::vector<std::array<GLint, 4>> m_LightScissors;
    // What a frame met that the anchor does not draw as the engine does; empty when nothing.
    std::string m_Unsupported;
    std::map<const void*, int> m_MaterialIndex, m_MeshIndex;
    std::map<GLuint, int> m_ProgramIndex;
    AnchorGLState m_GL;

    // ---- The sun's shadows ----
    // A target of the anchor's own in the format, size and sampling of the engine's.
    struct AnchorTarget
    {
        GLuint texture = 0, framebuffer = 0;
        GLint width = 0, height = 0;
    };
    // Our frame's passes as Capture found them.
    OurFramePasses m_Passes;
    bool m_Shadows = false;
    // The engine's GL buffers of the captured meshes.
    std::set<GLuint> m_EngineMeshBuffers;
    // Unlit draws of geometry the engine generates in its frame (particles), drawn from copies.
    struct GeneratedDraw
    {
        int program = -1;
        const UnlitDrawSnapshot* snapshot = nullptr;
        GLuint vertexArray = 0, buffers[2] = {};
    };
    std::vector<GeneratedDraw> m_GeneratedDraws;
    AnchorTarget m_ShadowMap;
    float m_ShadowPlanes[6][4] = {};
    // The engine's textures the passes read, by the anchor's own that stand for them.
    std::map<GLuint, GLuint> m_OwnTexture;

    // The texture of an attachment of one of the engine's framebuffers (0 when none).
    static GLuint AttachedTexture(GLint framebuffer, GLenum attachment)
    {
        GLint type = 0, name = 0;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type == GL_TEXTURE)
            glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return GLuint(name);
    }

    // A texture made like the engine's (format, size, filtering, comparison) in a framebuffer of
    // its own, as the colour or the depth attachment.
    bool MakeTargetLike(GLuint engineTexture, bool depth, AnchorTarget& out)
    {
        if (engineTexture == 0)
            return false;
        GLint format = 0, parameters[6] = {};
        const GLenum names[6] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_COMPARE_MODE,
                                 GL_TEXTURE_COMPARE_FUNC};
        glBindTexture(GL_TEXTURE_2D, engineTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &out.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &out.height);
        for (int i = 0; i < 6; ++i)
            glGetTexParameteriv(GL_TEXTURE_2D, names[i], &parameters[i]);
        glGenTextures(1, &out.texture);
        glBindTexture(GL_TEXTURE_2D, out.texture);
        glTexStorage2D(GL_TEXTURE_2D, 1, GLenum(format), out.width, out.height);
        for (int i = 0; i < 6; ++i)
            glTexParameteri(GL_TEXTURE_2D, names[i], parameters[i]);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &out.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out.framebuffer);
        const bool stencil = format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH32F_STENCIL8;
        const GLenum attachment = !depth ? GL_COLOR_ATTACHMENT0 : stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, out.texture, 0);
        const GLenum none = GL_NONE, color = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, depth ? &none : &color);
        const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        m_OwnTexture[engineTexture] = out.texture;
        return complete;
    }

    // The pass our frame made for the sun's shadows, made again with the anchor's own target.
    void CaptureShadowPasses()
    {
        const OurFramePasses& passes = m_Passes;
        if (!passes.problem.empty())
        {
            problem = passes.problem;
            return;
        }
        if (passes.shadowMap.draws == 0)
        {
            problem = "our frame's base pass reads shadows that it did not draw as the anchor does";
            return;
        }
        const GLuint shadowMap = AttachedTexture(passes.shadowMap.framebuffer, GL_DEPTH_ATTACHMENT);
        if (!MakeTargetLike(shadowMap, true, m_ShadowMap))
        {
            problem = "the anchor's shadow targets could not be made like the engine's";
            return;
        }
        std::set<GLuint> chosen;
        for (const AnchorMaterial& material : materials)
            for (int p : {material.baseProgram, material.baseVertexLitProgram})
                if (p >= 0)
                    chosen.insert(programs[size_t(p)].name);
        for (GLuint program : passes.basePrograms)
            if (chosen.count(program) == 0)
                problem = "our frame's shadowed base pass uses a program the anchor does not choose";
        // The sun's view-projection, as the map's casters were drawn with it.
        for (const UniformSnapshot& value : passes.shadowMap.program.uniforms)
            if (value.name == "zelko_MatrixVP")
            {
                Mat4 vp;
                std::memcpy(vp.m, value.values.data(), sizeof(vp.m));
                ExtractPlanes(vp, m_ShadowPlanes);
            }
        m_Shadows = true;
    }

    // A vertex array of the anchor's own over copies of a draw's vertex and index bytes.
    static GLuint MakeGeometryCopy(const QuadSnapshot& geometry, GLuint buffers[2])
    {
        GLuint vertexArray = 0;
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(geometry.vertices.size()), geometry.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(geometry.indices.size()), geometry.indices.data(), GL_STATIC_DRAW);
        for (const QuadSnapshot::Input& input : geometry.inputs)
        {
            glEnableVertexAttribArray(input.index);
            glVertexAttribPointer(input.index, input.size, input.type, input.normalized, input.stride, reinterpret_cast<const void*>(input.offset));
        }
        glBindVertexArray(0);
        return vertexArray;
    }

    // The unlit draws of our frame whose geometry no captured mesh holds: what the engine
    // generated in the frame (particles), drawn each frame from a copy.
    void CaptureGeneratedDraws()
    {

        for (const UnlitDrawSnapshot& draw : m_Passes.unlitDraws)
        {
            if (draw.vertexBuffer <= 0 || m_EngineMeshBuffers.count(GLuint(draw.vertexBuffer)) != 0)
                continue;
            GeneratedDraw out;
            out.program = AddProgram(draw.program.program);
            out.snapshot = &draw;
            out.vertexArray = MakeGeometryCopy(draw.geometry, out.buffers);
            m_GeneratedDraws.push_back(out);
        }
    }

    int DrawGeneratedGeometry(const GLESEntryPoints& gl)
    {
        for (const GeneratedDraw& draw : m_GeneratedDraws)
        {
            AnchorProgram& program = programs[size_t(draw.program)];
            ApplyRenderState(gl, 2, program.name);
            if (m_GL.program != GLint(program.name))
                gl.glUseProgram(program.name);
            m_GL.program = GLint(program.name);
            RestoreFrameValues(gl, program, draw.snapshot->program, true);
            if (m_GL.vertexArray != GLint(draw.vertexArray))
                gl.glBindVertexArray(draw.vertexArray);
            m_GL.vertexArray = GLint(draw.vertexArray);
            const QuadSnapshot& geometry = draw.snapshot->geometry;
            gl.glDrawElementsBaseVertex(geometry.mode, geometry.count, geometry.indexType, reinterpret_cast<const void*>(geometry.indexOffset),
                                        geometry.baseVertex);
        }
        return int(m_GeneratedDraws.size());
    }

    // The frame's values of a pass (those no draw of the loop sets) and the textures its samplers
    // read, the anchor's own targets for the engine's; a program keeps them between frames.
    void RestoreFrameValues(const GLESEntryPoints& gl, AnchorProgram& program, const ProgramSnapshot& snapshot, bool everyValue = false)
    {
        for (const UniformSnapshot& value : snapshot.uniforms)
        {
            if ((!everyValue && IsPerDrawUniform(value.name)) || value.location < 0 || size_t(value.location + value.count) * 16 > program.values.size())
                continue;
            const int floats = int(value.values.size()) / value.count;
            bool same = true;
            for (int e = 0; e < value.count && same; ++e)
                same = std::memcmp(program.values.data() + size_t(value.location + e) * 16, value.values.data() + size_t(e * floats),
                                   sizeof(float) * size_t(floats)) == 0;
            if (same)
                continue;
            for (int e = 0; e < value.count; ++e)
                std::memcpy(program.values.data() + size_t(value.location + e) * 16, value.values.data() + size_t(e * floats), sizeof(float) * size_t(floats));
            const float* v = value.values.data();
            switch (value.type)
            {
                case GL_FLOAT: gl.glUniform1fv(value.location, value.count, v); break;
                case GL_FLOAT_VEC2: gl.glUniform2fv(value.location, value.count, v); break;
                case GL_FLOAT_VEC3: gl.glUniform3fv(value.location, value.count, v); break;
                case GL_FLOAT_VEC4: gl.glUniform4fv(value.location, value.count, v); break;
                default: gl.glUniformMatrix4fv(value.location, value.count, GL_FALSE, v); break;
            }
        }
        for (const auto& [name, binding] : snapshot.samplers)
        {
            if (!everyValue && (name == "_MainTex" || name == "_LightTexture0" || name == "_LightTextureB0"))
                continue;
            const auto own = m_OwnTexture.find(binding.second);
            const GLuint texture = own != m_OwnTexture.end() ? own->second : binding.second;
            if (name.find("Cube") != std::string::npos)
                m_GL.BindCube(gl, binding.first, texture);
            else
                m_GL.BindTexture(gl, binding.first, texture);
        }
    }

    // The context state of one of our frame's passes.
    void ApplyPassState(const GLESEntryPoints& gl, const PassStateSnapshot& state)
    {
        SetViewport(gl, state.viewport);
        AnchorGLState::Toggle(gl, GL_SCISSOR_TEST, m_GL.scissor, state.scissor != GL_FALSE);
        if (state.scissor != GL_FALSE)
            m_GL.Scissor(gl, state.scissorBox);
        AnchorGLState::Toggle(gl, GL_CULL_FACE, m_GL.cull, state.cull != GL_FALSE);
        if (state.cull != GL_FALSE && m_GL.cullFace != state.cullFace)
            gl.glCullFace(GLenum(state.cullFace));
        if (state.cull != GL_FALSE)
            m_GL.cullFace = state.cullFace;
        AnchorGLState::Toggle(gl, GL_DEPTH_TEST, m_GL.depthTest, state.depthTest != GL_FALSE);
        if (m_GL.depthFunc != state.depthFunc)
            gl.glDepthFunc(GLenum(state.depthFunc));
        m_GL.depthFunc = state.depthFunc;
        m_GL.DepthMask(gl, state.depthMask != GL_FALSE);
        AnchorGLState::Toggle(gl, GL_BLEND, m_GL.blend, state.blend != GL_FALSE);
        AnchorGLState::Toggle(gl, GL_POLYGON_OFFSET_FILL, m_GL.polygonOffset, state.polygonOffset != GL_FALSE);
        if (state.polygonOffset != GL_FALSE)
            gl.glPolygonOffset(state.offsetFactor, state.offsetUnits);
    }

    void BindTarget(const GLESEntryPoints& gl, const AnchorTarget& target)
    {
        if (m_GL.drawFramebuffer != GLint(target.framebuffer))
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
        m_GL.drawFramebuffer = GLint(target.framebuffer);
    }

    // The caster passes of the opaque objects in the given planes (with shadows cast, for the map)
    // into a depth target, cleared first.
    int DrawCasters(const GLESEntryPoints& gl, const AnchorTarget& target, const PassSnapshot& pass, const float planes[6][4], uint32_t cullingMask,
                    bool castersOnly)
    {
        BindTarget(gl, target);
        AnchorGLState::Toggle(gl, GL_SCISSOR_TEST, m_GL.scissor, false);
        m_GL.DepthMask(gl, true);
        if (m_GL.clearDepth != 1.0f)
            gl.glClearDepthf(1.0f);
        m_GL.clearDepth = 1.0f;
        gl.glClear(GL_DEPTH_BUFFER_BIT);
        ApplyPassState(gl, pass.state);
        int draws = 0;
        for (const AnchorObject& object : objects)
        {
            if ((cullingMask & (1u << (object.layer & 31))) == 0 || (castersOnly && !object.castsShadows) ||
                !BoxInFrustum(planes, object.center, object.extent))
                continue;
            const AnchorMesh& mesh = meshes[size_t(object.mesh)];
            for (size_t s = 0; s < object.materials.size(); ++s)
            {
                const int m = object.materials[s];
                const AnchorSubMesh& sub = mesh.subMeshes[s];
                if (m < 0 || materials[size_t(m)].casterProgram < 0 || materials[size_t(m)].queue > 2500 || sub.indexCount == 0)
                    continue;
                AnchorProgram& program = programs[size_t(materials[size_t(m)].casterProgram)];
                if (m_GL.program != GLint(program.name))
                    gl.glUseProgram(program.name);
                m_GL.program = GLint(program.name);
                RestoreFrameValues(gl, program, pass.program);
                for (const UniformSnapshot& value : pass.program.uniforms)
                    if (value.name == "zelko_MatrixVP")
                        SetUniform<UniformKind::kMat4>(gl, program, program.viewProjection, value.values.data());
                const Mat4 worldToObject = InvertAffine(object.world);
                UploadUniform<UniformKind::kMat4>(gl, program.objectToWorld, object.world.m);
                UploadUniform<UniformKind::kMat4>(gl, program.worldToObject, worldToObject.m);
                const GLint winding = object.mirrored ? (pass.state.frontFace == GL_CW ? GL_CCW : GL_CW) : pass.state.frontFace;
                if (m_GL.frontFace != winding)
                    gl.glFrontFace(GLenum(winding));
                m_GL.frontFace = winding;
                const GLuint vertexArray = mesh.layoutArrays[size_t(program.layout)];
                if (m_GL.vertexArray != GLint(vertexArray))
                    gl.glBindVertexArray(vertexArray);
                m_GL.vertexArray = GLint(vertexArray);
                if (sub.baseVertex == 0)
                    gl.glDrawElements(GL_TRIANGLES, sub.indexCount, sub.indexType, reinterpret_cast<const void*>(sub.indexOffset));
                else
                    gl.glDrawElementsBaseVertex(GL_TRIANGLES, sub.indexCount, sub.indexType, reinterpret_cast<const void*>(sub.indexOffset),
                                                sub.baseVertex);
                ++draws;
            }
        }
        return draws;
    }

    // The sun's map.
    int RenderShadowPasses(const GLESEntryPoints& gl)
    {
        const int draws = DrawCasters(gl, m_ShadowMap, m_Passes.shadowMap, m_ShadowPlanes, ~0u, true);
        AnchorGLState::Toggle(gl, GL_POLYGON_OFFSET_FILL, m_GL.polygonOffset, false);
        return draws;
    }

    // The harmonics of the passes other than the base: zero, but for the main light's fade (1).
    static constexpr float kDefaultSH[7][4] = {{}, {}, {}, {}, {}, {}, {0.0f, 0.0f, 0.0f, 1.0f}};

    void CaptureCameras()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(Camera::GetTypeStatic(), found, true);
        std::vector<Camera*> list;
        for (Object* object : found)
        {
            Camera* camera = static_cast<Camera*>(object);
            if (camera->GetEnabled() && camera->IsActive() && camera->GetTargetTexture() == nullptr)
                list.push_back(camera);
        }
        std::stable_sort(list.begin(), list.end(), [](Camera* a, Camera* b) { return a->GetDepth() < b->GetDepth(); });
        for (Camera* camera : list)
        {
            AnchorCamera out;
            // The planes from the camera's own projection; the uniform from the projection as the
            // device takes it (its depth range), as the camera hands it over.
            const Mat4 view = ToMat4(camera->GetWorldToCameraMatrix());
            out.cullViewProjection = Multiply(ToMat4(camera->GetProjectionMatrix()), view);
            ExtractPlanes(out.cullViewProjection, out.planes);
            Matrix4x4f projection = camera->GetProjectionMatrix();
            GetGfxDevice().CalculateDeviceProjection(projection, GraphicsCaps::Instance().clipDepthMinusOneToOne, false);
            out.viewProjection = Multiply(ToMat4(projection), view);
            const Vector3f position = camera->GetGameObject().GetTransformPtr()->GetPosition();
            out.position = {position.x, position.y, position.z};
            const Rectf rect = camera->GetPixelRect();
            out.viewport[0] = GLint(rect.x + 0.5f);
            out.viewport[1] = GLint(rect.y + 0.5f);
            out.viewport[2] = GLint(rect.x + rect.width + 0.5f) - out.viewport[0];
            out.viewport[3] = GLint(rect.y + rect.height + 0.5f) - out.viewport[1];
            out.clearFlags = camera->GetClearFlags();
            const ColorRGBAf& background = camera->GetBackgroundColor();
            const float b[4] = {background.r, background.g, background.b, background.a};
            std::memcpy(out.background, b, sizeof(b));
            out.cullingMask = camera->GetCullingMask();
            cameras.push_back(out);
        }
    }

    void CaptureLights()
    {
        // In the light manager's order, which the engine's light lists keep for equal scores.
        LightManager* manager = LightManager::Get();
        if (manager == nullptr)
            return;
        auto& list = manager->GetLights();
        for (ListElement* element = list.First(); element != list.GetHead(); element = element->GetNext())
        {
            Light* light = &LightManager::LightOf(*element);
            if (!light->GetEnabled() || !light->IsActive())
                continue;
            const SharedLightData& data = light->GetSharedLightData();
            if (data.m_Type != 1 && data.m_Type != 2)
            {
                problem = "the scene has a spot or area light, which the anchor does not draw";
                continue;
            }
            if (data.m_Cookie.GetInstanceID() != 0)
                problem = "the scene has a light with a cookie, which the anchor does not draw";
            AnchorLight out;
            out.type = data.m_Type;
            const Vector3f position = data.localToWorld.GetPosition();
            const Vector3f forward = data.localToWorld.GetAxisZ();
            out.position = {position.x, position.y, position.z};
            out.towardsLight = {-forward.x, -forward.y, -forward.z};
            out.range = data.m_Range;
            const ColorRGBAf& color = data.m_Color;
            out.brightness = data.m_Intensity * (0.3f * color.r + 0.59f * color.g + 0.11f * color.b);
            out.renderMode = data.m_RenderMode;
            out.cullingMask = data.m_CullingMask;
            out.shadows = data.m_Shadows.m_Type != 0;
            const float shaderColor[4] = {data.shaderData.color.r, data.shaderData.color.g, data.shaderData.color.b, data.shaderData.color.a};
            std::memcpy(out.color, shaderColor, sizeof(shaderColor));
            // Point light: world to light, scaled by one over the range, gives the attenuation
            // texture's coordinate as its squared length.
            Matrix4x4f scale;
            scale.SetScale(Vector3f(1.0f / data.m_Range, 1.0f / data.m_Range, 1.0f / data.m_Range));
            Matrix4x4f worldToLight;
            MultiplyMatrices4x4(scale, data.worldToLocal, worldToLight);
            out.worldToLight = ToMat4(worldToLight);
            lights.push_back(out);
        }
    }

    // The pass's program for the material's own keywords (those it turns on in its data) with the
    // pass's named ones, as the engine picks it for the material's draws.
    int ProgramFor(Shader* shader, const Material& material, int passType, std::initializer_list<const char*> keywordNames)
    {
        Tessik::IntShader* runtime = shader->GetRuntimeShader();
        Tessik::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
        if (subShader == nullptr)
            return -1;
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            Tessik::Pass& pass = *subShader->GetPass(p);
            if (pass.GetPassType() != passType)
                continue;
            Tessik::Program* program = pass.GetState().GetProgram(kShaderVertex);
            if (program == nullptr)
                return -1;
            ShaderKeywordSet keywords;
            ShaderKeywordSet::SetFromString(material.GetShaderKeywords().c_str(), keywords);
            for (const char* keyword : keywordNames)
                keywords.Enable(GetShaderKeywordIndex(keyword));
            Tessik::SubProgram* sub = program->FindBestSubProgram(keywords);
            GpuProgram* gpu = sub != nullptr ? sub->GetGpuProgram() : nullptr;
            if (gpu == nullptr)
                return -1;
            const GlslGpuProgramGLES* glsl = static_cast<const GlslGpuProgramGLES*>(gpu);
            if (glsl->GetVariantCount() == 0)
                return -1;
            return AddProgram(glsl->GetVariant(0).program);
        }
        return -1;
    }

    int AddProgram(GLuint name)
    {
        const auto found = m_ProgramIndex.find(name);
        if (found != m_ProgramIndex.end())
            return found->second;
        AnchorProgram p;
        p.name = name;
        auto at = [&](const char* uniform) { return glGetUniformLocation(name, uniform); };
        p.objectToWorld = at("zelko_ObjectToWorld");
        p.worldToObject = at("zelko_WorldToObject");
        p.viewProjection = at("zelko_MatrixVP");
        p.mainTexST = at("_MainTex_ST");
        p.color = at("_Color");
        p.tintColor = at("_TintColor");
        p.glossiness = at("_Glossiness");
        p.lightPos0 = at("_WorldSpaceLightPos0");
        p.lightColor0 = at("_LightColor0");
        p.cameraPos = at("_WorldSpaceCameraPos");
        p.worldToLight = at("zelko_WorldToLight");
        const char* const shNames[7] = {"zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC"};
        for (int i = 0; i < 7; ++i)
            p.sh[i] = at(shNames[i]);
        p.fourLightPos[0] = at("zelko_4LightPosX0");
        p.fourLightPos[1] = at("zelko_4LightPosY0");
        p.fourLightPos[2] = at("zelko_4LightPosZ0");
        p.fourLightAtten = at("zelko_4LightAtten0");
        p.vertexLightColors = at("zelko_LightColor[0]");
        p.lightmapST = at("zelko_LightmapST");
        p.dynamicLightmapST = at("zelko_DynamicLightmapST");
        p.lodFade = at("zelko_LODFade");
        GLint highest = 0, count = 0;
        glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
        for (GLint u = 0; u < count; ++u)
        {
            char uniform[128];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(name, GLuint(u), sizeof(uniform), &length, &size, &type, uniform);
            highest = std::max(highest, at(uniform) + size);
        }
        p.values.assign(size_t(highest + 1) * 16, NAN);
        // The samplers keep the units the engine gave them.
        GLint unit = -1;
        if (GLint location = at("_MainTex"); location >= 0)
        {
            glGetUniformiv(name, location, &unit);
            p.mainTexUnit = unit;
        }
        if (GLint location = at("_LightTexture0"); location >= 0)
        {
            glGetUniformiv(name, location, &unit);
            p.lightTextureUnit = unit;
        }
        programs.push_back(p);
        m_ProgramIndex[name] = int(programs.size()) - 1;
        return int(programs.size()) - 1;
    }

    // The texture the engine drew the materials without an albedo of their own with: of the
    // built-in white (the default the shader declares) and the grey default of the kind, the one
    // its draws had on the albedo sampler.
    void FillDefaultAlbedo()
    {
        std::set<GLuint> named;
        for (const AnchorMaterial& material : materials)
            if (material.texture != 0)
                named.insert(material.texture);
        auto nameOf = [](uint32_t id) { return id != 0 ? GetOrCreateTextureRecordGLES(TextureID(id))->name : 0u; };
        Texture2D* white = BuiltinTextures::White();
        const GLuint candidates[2] = {white != nullptr ? nameOf(uint32_t(white->GetTextureID())) : 0u,
                                      nameOf(BuiltinTextures::DefaultTextureIDForDimension(2))};
        GLuint fallback = candidates[1] != 0 ? candidates[1] : whiteTexture;
        for (GLuint candidate : candidates)
            if (candidate != 0 && named.count(candidate) == 0 && s_AlbedoTextures.count(candidate) != 0)
            {
                fallback = candidate;
                break;
            }
        for (AnchorMaterial& material : materials)
            if (material.texture == 0)
                material.texture = fallback;
    }

    int MaterialFor(Material* material)
    {
        const auto found = m_MaterialIndex.find(material);
        if (found != m_MaterialIndex.end())
            return found->second;
        Shader* shader = material->GetShader();
        AnchorMaterial out;
        out.materialKey = uint32_t(material->GetInstanceID()) << 20;
        out.shaderID = shader != nullptr ? shader->GetInstanceID() : 0;
        Tessik::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        out.queue = material->GetCustomRenderQueue() >= 0 ? material->GetCustomRenderQueue()
                    : runtime != nullptr                  ? runtime->GetRenderQueue(runtime->GetActiveSubShaderIndex())
                                                          : 2000;
        const ColorRGBAf color = material->GetColor(FastPropertyName(FastPropertyName::Make("_Color")));
        const float c[4] = {color.r, color.g, color.b, color.a};
        std::memcpy(out.color, c, sizeof(c));
        const FastPropertyName tintName(FastPropertyName::Make("_TintColor"));
        if (material->HasProperty(tintName))
        {
            const ColorRGBAf tint = material->GetColor(tintName);
            const float t[4] = {tint.r, tint.g, tint.b, tint.a};
            std::memcpy(out.tintColor, t, sizeof(t));
        }
        out.glossiness = material->GetFloat(FastPropertyName(FastPropertyName::Make("_Glossiness")));
        if (shader != nullptr)
        {
            // With the sun's shadows the base pass takes the variant that compares its map.
            if (m_Passes.base.draws > 0)
            {
                out.baseProgram = ProgramFor(shader, *material, 4, {"SHADOWS_DEPTH"});
                out.baseVertexLitProgram = ProgramFor(shader, *material, 4, {"SHADOWS_DEPTH", "VERTEXLIGHT_ON"});
            }
            else
            {
                out.baseProgram = ProgramFor(shader, *material, 4, {});
                out.baseVertexLitProgram = ProgramFor(shader, *material, 4, {"VERTEXLIGHT_ON"});
            }
            out.addProgram = ProgramFor(shader, *material, 5, {});
            out.casterProgram = ProgramFor(shader, *material, kCasterPassType, {});
            if (out.baseProgram < 0 && out.baseVertexLitProgram < 0)
                out.unlitProgram = ProgramFor(shader, *material, 0, {});
        }
        const FastPropertyName mainTex(FastPropertyName::Make("_MainTex"));
        Texture* texture = material->GetTexture(mainTex);
        // 0 until FillDefaultAlbedo, for a material without its own.
        out.texture = texture != nullptr ? GetOrCreateTextureRecordGLES(TextureID(texture->GetTextureID()))->name : 0;
        const Vector4f st = material->GetTextureScaleAndOffset(mainTex);
        const float s[4] = {st.x, st.y, st.z, st.w};
        std::memcpy(out.mainTexST, s, sizeof(s));
        materials.push_back(out);
        m_MaterialIndex[material] = int(materials.size()) - 1;
        return int(materials.size()) - 1;
    }

    // A copy of one of the engine's uploaded buffers (the data's meshes keep no CPU copy).
    static GLuint CopyBuffer(GfxBuffer* buffer)
    {
        const GLuint source = GLuint(reinterpret_cast<uintptr_t>(Device().GetNativeBufferPointer(buffer)));
        GLint size = 0;
        glBindBuffer(GL_COPY_READ_BUFFER, source);
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
        GLuint copy = 0;
        glGenBuffers(1, &copy);
        glBindBuffer(GL_COPY_WRITE_BUFFER, copy);
        glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_STATIC_DRAW);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, size);
        return copy;
    }

    // The GL type and normalisation of a stored vertex format; false for one the anchor does not read.
    static bool VertexType(int format, GLenum& type, GLboolean& normalized)
    {
        normalized = GL_TRUE;
        switch (format)
        {
            case kVertexFormatFloat: type = GL_FLOAT; normalized = GL_FALSE; return true;
            case kVertexFormatFloat16: type = GL_HALF_FLOAT; normalized = GL_FALSE; return true;
            case kVertexFormatColor:
            case kVertexFormatUNorm8: type = GL_UNSIGNED_BYTE; return true;
            case kVertexFormatSNorm8: type = GL_BYTE; return true;
            case kVertexFormatUNorm16: type = GL_UNSIGNED_SHORT; return true;
            case kVertexFormatSNorm16: type = GL_SHORT; return true;
            default: return false;
        }
    }

    // The mesh's uploaded vertex streams and indices copied into the anchor's own buffers, with its
    // own vertex array over them in the mesh's layout.
    int MeshFor(Mesh* mesh, int32_t rendererID)
    {
        const auto found = m_MeshIndex.find(mesh);
        if (found != m_MeshIndex.end())
            return found->second;
        MeshRenderingData data;
        MeshRenderingData::Init(data, *mesh, nullptr, rendererID, nullptr, nullptr);
        const uint32_t channels =
            (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelColor);
        AnchorMesh out;
        const GLenum indexType = mesh->GetIndexFormat() == 0 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
        {
            MeshBuffers buffers;
            DrawBuffersRange range;
            if (!PrepareMeshDrawBuffers(buffers, range, GetGfxDevice(), data, channels, int32_t(s), 0) || buffers.indexBuffer == nullptr)
            {
                out.subMeshes.push_back({0, 0, indexType, 0});
                continue;
            }
            out.subMeshes.push_back({range.firstIndexByte, GLsizei(range.indexCount), indexType, GLint(range.baseVertex)});
            if (out.vertexArray != 0)
                continue;
            glGenVertexArrays(1, &out.vertexArray);
            glBindVertexArray(out.vertexArray);
            out.indexBuffer = CopyBuffer(buffers.indexBuffer);
            m_EngineMeshBuffers.insert(GLuint(reinterpret_cast<uintptr_t>(Device().GetNativeBufferPointer(buffers.indexBuffer))));
            for (int stream = 0; stream < buffers.streamCount; ++stream)
                if (buffers.streams[stream].buffer != nullptr)
                    m_EngineMeshBuffers.insert(GLuint(reinterpret_cast<uintptr_t>(Device().GetNativeBufferPointer(buffers.streams[stream].buffer))));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.indexBuffer);
            for (int stream = 0; stream < buffers.streamCount; ++stream)
                out.streamBuffers.push_back(buffers.streams[stream].buffer != nullptr ? CopyBuffer(buffers.streams[stream].buffer) : 0);
            const VertexData& vertices = mesh->GetVertexData();
            const int shaderChannels[4] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0, kShaderChannelColor};
            for (int a = 0; a < 4; ++a)
            {
                const ChannelInfo& channel = vertices.GetChannel(shaderChannels[a]);
                GLenum type;
                GLboolean normalized;
                if (channel.dimension == 0 || channel.stream >= out.streamBuffers.size() || !VertexType(channel.format, type, normalized))
                    continue;
                out.attributes.push_back({a, GLint(channel.dimension & 0xF), type, normalized, GLsizei(buffers.streams[channel.stream].stride),
                                          uintptr_t(channel.offset), out.streamBuffers[channel.stream]});
            }
        }
        data.Release();
        meshes.push_back(out);
        m_MeshIndex[mesh] = int(meshes.size()) - 1;
        return int(meshes.size()) - 1;
    }

    // The vertex arrays take the attribute locations the engine bound in its programs.
    void BindAttributes()
    {
        std::vector<std::array<GLint, 4>> layouts;
        for (AnchorProgram& program : programs)
        {
            const std::array<GLint, 4> locations = {glGetAttribLocation(program.name, "in_POSITION0"), glGetAttribLocation(program.name, "in_NORMAL0"),
                                                    glGetAttribLocation(program.name, "in_TEXCOORD0"), glGetAttribLocation(program.name, "in_COLOR0")};
            const auto found = std::find(layouts.begin(), layouts.end(), locations);
            program.layout = int(found - layouts.begin());
            if (found == layouts.end())
                layouts.push_back(locations);
        }
        for (AnchorMesh& mesh : meshes)
        {
            if (mesh.vertexArray == 0)
                continue;
            for (size_t l = 0; l < layouts.size(); ++l)
            {
                GLuint vertexArray = mesh.vertexArray;
                if (l > 0)
                {
                    glGenVertexArrays(1, &vertexArray);
                    glBindVertexArray(vertexArray);
                    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
                }
                else
                    glBindVertexArray(vertexArray);
                mesh.layoutArrays.push_back(vertexArray);
                for (const AnchorAttribute& attribute : mesh.attributes)
                {
                    const GLint location = layouts[l][size_t(attribute.slot)];
                    if (location < 0)
                        continue;
                    glBindBuffer(GL_ARRAY_BUFFER, attribute.buffer);
                    glEnableVertexAttribArray(GLuint(location));
                    glVertexAttribPointer(GLuint(location), attribute.size, attribute.type, attribute.normalized, attribute.stride,
                                          reinterpret_cast<const void*>(attribute.offset));
                }
            }
        }
        glBindVertexArray(0);
    }

    bool CaptureRenderers()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(MeshRenderer::GetTypeStatic(), found, true);
        for (Object* object : found)
        {
            MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
            if (!renderer->GetEnabled() || !renderer->IsActive())
                continue;
            MeshFilter* filter = renderer->GetGameObject().QueryComponent<MeshFilter>();
            Mesh* mesh = filter != nullptr ? dynamic_pptr_cast<Mesh>(Object::IDToPointer(filter->GetSharedMesh())) : nullptr;
            if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
                continue;
            AnchorObject out;
            const Matrix4x4f world = renderer->GetWorldMatrix();
            out.world = ToMat4(world);
            const float* m = out.world.m;
            out.mirrored = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) + m[8] * (m[1] * m[6] - m[2] * m[5]) < 0.0f;
            AABB bounds;
            renderer->GetWorldAABB(bounds);
            out.center = {bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z};
            out.extent = {bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z};
            const AABB& local = mesh->GetLocalAABB();
            out.localCenter = {local.m_Center.x, local.m_Center.y, local.m_Center.z};
            out.localExtent = {local.m_Extent.x, local.m_Extent.y, local.m_Extent.z};
            // The anchor draws plain renderers: no lightmap, level of detail, property block or
            // static batch of its own.
            if (renderer->GetLightmapIndex() < 0xFFFE || renderer->GetLightmapIndexDynamic() < 0xFFFE)
                problem = "a renderer is lightmapped, which the anchor does not draw";
            if (renderer->GetLODGroup() != nullptr || renderer->GetCustomProperties() != nullptr || renderer->IsStaticBatched())
                problem = "a renderer has a level-of-detail group, a property block or a static batch, which the anchor does not draw";
            out.layer = renderer->GetLayer();
            out.castsShadows = renderer->GetCastShadows() != 0;
            out.mesh = MeshFor(mesh, renderer->GetInstanceID());
            for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
            {
                Material* material = int(s) < renderer->GetMaterialCount() ? renderer->GetMaterial(int(s)) : nullptr;
                out.materials.push_back(material != nullptr ? MaterialFor(material) : -1);
            }
            objects.push_back(out);
        }
        BindAttributes();
        FillDefaultAlbedo();
        if (objects.empty())
            problem = "the scene holds no mesh renderer";
        return problem.empty();
    }

    // The ambient's harmonics, as the engine's base pass holds them after its frame (no object of
    // these scenes has light probes or harmonic lights of its own).
    void CaptureAmbient()
    {
        for (const AnchorMaterial& material : materials)
            for (const int p : {material.baseProgram, material.baseVertexLitProgram})
            {
                // Only a program our frame drew with holds the frame's harmonics: with every
                // object lit by vertex lights, the base program without them never ran.
                if (p < 0 || s_DrawnPrograms.count(programs[size_t(p)].name) == 0)
                    continue;
                for (int i = 0; i < 7; ++i)
                    if (programs[size_t(p)].sh[i] >= 0)
                        glGetUniformfv(programs[size_t(p)].name, programs[size_t(p)].sh[i], sh[i]);
                return;
            }
        problem = "our frame drew no object with a forward base pass, whose harmonics the anchor takes";
    }

    // The fade of the list's light at b against its neighbours' scores; false when the gap they
    // span is too wide to fade across.
    bool BoundaryFade(int b, float& fade) const
    {
        const float span = m_Ranked[size_t(b - 1)].first - m_Ranked[size_t(b + 1)].first;
        if (span >= 1000.0f)
            return false;
        const float f = (m_Ranked[size_t(b)].first - m_Ranked[size_t(b + 1)].first) / (span + 0.001f);
        fade = std::min(std::max(f, 0.0f), 1.0f);
        return true;
    }

    // One object's lights: every light in view that reaches it, scored and ranked, then split into
    // the main light, the additive pixel lights and the vertex lights.
    void PackLights(const AnchorObject& object, int mainLight, AnchorLightBlock& block)
    {
        m_Ranked.clear();
        const uint32_t layerBit = 1u << (object.layer & 31);
        float axisLengths[3] = {-1.0f, -1.0f, -1.0f};
        for (const int l : m_LightOrder)
        {
            const AnchorLight& light = lights[size_t(l)];
            if ((light.cullingMask & layerBit) == 0)
                continue;
            float score = light.brightness;
            if (light.type == 1)
            {
                if (light.shadows)
                    score *= 16.0f;
            }
            else
            {
                if (!SphereReachesObject(light.position, light.range, object, axisLengths))
                    continue;
                const float rangeSqr = light.range * light.range;
                const Vec3 d = Minus(object.center, light.position);
                score *= rangeSqr > 0.0f ? 1.0f / (1.0f + 25.0f * Dot(d, d) / rangeSqr) : 0.0f;
            }
            score += light.renderMode == 1 ? 1000.0f : light.renderMode == 2 ? -1000.0f : 0.0f;
            // Highest first; a light moves only past lower scores, so equal ones keep their order.
            m_Ranked.emplace_back(score, l);
            for (size_t i = m_Ranked.size() - 1; i > 0 && m_Ranked[i - 1].first < m_Ranked[i].first; --i)
                std::swap(m_Ranked[i - 1], m_Ranked[i]);
        }

        block = AnchorLightBlock();
        block.sh = sh;
        if (mainLight >= 0 && (lights[size_t(mainLight)].cullingMask & layerBit) != 0)
            block.mainLight = mainLight;
        const int count = int(m_Ranked.size());
        int boundary = -1;
        for (int i = 0; i < count; ++i)
        {
            const int l = m_Ranked[size_t(i)].second;
            if (l == block.mainLight)
                continue;
            const AnchorLight& light = lights[size_t(l)];
            if (block.mainLight < 0 && light.type == 1 && light.renderMode != 2)
            {
                block.mainLight = l;
                continue;
            }
            if (light.renderMode == 1 || (light.renderMode == 0 && block.pixelCount < pixelLightCount))
            {
                if (block.pixelCount == 8)
                {
                    m_Unsupported = "an object has more than eight pixel lights";
                    continue;
                }
                block.pixel[block.pixelCount++] = l;
                if (block.pixelCount == pixelLightCount && light.renderMode != 1)
                    boundary = i;
                continue;
            }
            if (light.type == 1 || block.vertexCount == 4)
                m_Unsupported = "a light folds into an object's harmonics, which the anchor does not do";
            else
                block.vertex[block.vertexCount++] = l;
        }
        // The last automatic pixel light fades by its score gap; the rest of it lights per vertex.
        bool pushedOut = false;
        float fade = 1.0f;
        if (boundary > 0 && boundary < count - 1 && BoundaryFade(boundary, fade))
        {
            block.lastPixelFade = fade;
            const int l = m_Ranked[size_t(boundary)].second;
            if (lights[size_t(l)].type == 1)
                m_Unsupported = "a light folds into an object's harmonics, which the anchor does not do";
            else
            {
                pushedOut = block.vertexCount == 4;
                for (int v = std::min(block.vertexCount, 3); v > 0; --v)
                    block.vertex[v] = block.vertex[v - 1];
                block.vertex[0] = l;
                block.vertexCount = std::min(block.vertexCount + 1, 4);
            }
        }
        const int last = block.pixelCount + block.vertexCount - 1 - (pushedOut ? 1 : 0);
        if (block.vertexCount > 0 && last > 0 && last < count - 1 && BoundaryFade(last, fade))
            block.lastVertexFade = fade;
    }

    // The camera's lights: the main light (of the directional lights the brightest, sixteen times
    // with shadows, never one of render mode 2), and the point lights in view with their screen
    // rectangles; the order the objects' lists take them in: directional ones (the main light
    // first), then point lights.
    int CullLights(const AnchorCamera& camera)
    {
        m_LightOrder.clear();
        m_LightScissors.resize(lights.size());
        int mainLight = -1;
        float best = -1.0f;
        for (size_t l = 0; l < lights.size(); ++l)
        {
            const AnchorLight& light = lights[l];
            if (light.type != 1 || (light.cullingMask & camera.cullingMask) == 0)
                continue;
            m_LightOrder.push_back(int(l));
            const float score = light.brightness * (light.shadows ? 16.0f : 1.0f);
            if (light.renderMode != 2 && score > best)
            {
                best = score;
                mainLight = int(l);
            }
        }
        if (mainLight >= 0)
        {
            m_LightOrder.erase(std::find(m_LightOrder.begin(), m_LightOrder.end(), mainLight));
            m_LightOrder.insert(m_LightOrder.begin(), mainLight);
        }
        // A point light is in view when its centre lies less than its range outside the view and
        // some of its cube shows on the screen; one just outside only fades, and lights nothing.
        for (size_t l = 0; l < lights.size(); ++l)
        {
            const AnchorLight& light = lights[l];
            if (light.type != 2 || (light.cullingMask & camera.cullingMask) == 0)
                continue;
            float rect[4];
            if (DistanceOutsidePlanes(camera.planes, light.position) >= light.range ||
                !PointLightScreenRect(camera.cullViewProjection, light.position, light.range, rect))
                continue;
            m_LightOrder.push_back(int(l));
            // Its scissor: the rectangle in the viewport's pixels, rounded.
            const float width = float(camera.viewport[2]), height = float(camera.viewport[3]);
            const float x = float(camera.viewport[0]) + rect[0] * width, y = float(camera.viewport[1]) + rect[1] * height;
            const float left = std::floor(x + 0.5f), bottom = std::floor(y + 0.5f);
            m_LightScissors[l] = {GLint(left), GLint(bottom), GLint(float(int(x + rect[2] * width + 0.5f)) - left),
                                  GLint(float(int(y + rect[3] * height + 0.5f)) - bottom)};
        }
        return mainLight;
    }

    void SetViewport(const GLESEntryPoints& gl, const GLint viewport[4])
    {
        if (std::equal(viewport, viewport + 4, m_GL.viewport))
            return;
        std::copy(viewport, viewport + 4, m_GL.viewport);
        gl.glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }

    void Clear(const GLESEntryPoints& gl, const AnchorCamera& camera)
    {
        if (camera.clearFlags != 1 && camera.clearFlags != 2 && camera.clearFlags != 3)
            return;
        AnchorGLState::Toggle(gl, GL_SCISSOR_TEST, m_GL.scissor, true);
        m_GL.Scissor(gl, camera.viewport);
        m_GL.DepthMask(gl, true);
        if (m_GL.colorMask != 1)
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_GL.colorMask = 1;
        if (std::memcmp(m_GL.clearColor, camera.background, sizeof(m_GL.clearColor)) != 0)
            gl.glClearColor(camera.background[0], camera.background[1], camera.background[2], camera.background[3]);
        std::memcpy(m_GL.clearColor, camera.background, sizeof(m_GL.clearColor));
        if (m_GL.clearDepth != 1.0f)
            gl.glClearDepthf(1.0f);
        m_GL.clearDepth = 1.0f;
        if (m_GL.clearStencil != 0)
            gl.glClearStencil(0);
        m_GL.clearStencil = 0;
        const GLbitfield depthAndStencil = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        gl.glClear(camera.clearFlags == 3 ? depthAndStencil : GL_COLOR_BUFFER_BIT | depthAndStencil);
        AnchorGLState::Toggle(gl, GL_SCISSOR_TEST, m_GL.scissor, false);
    }

    // The blend, depth and culling states of a pass kind (0 base, 1 additive, 2 unlit); an unlit
    // program our frame drew with blends as it did there.
    void ApplyRenderState(const GLESEntryPoints& gl, int kind, GLuint unlitProgram = 0)
    {
        const auto unlit = kind == 2 ? m_Passes.unlitStates.find(unlitProgram) : m_Passes.unlitStates.end();
        if (unlit != m_Passes.unlitStates.end())
        {
            const PassStateSnapshot& state = unlit->second;
            AnchorGLState::Toggle(gl, GL_CULL_FACE, m_GL.cull, state.cull != GL_FALSE);
            AnchorGLState::Toggle(gl, GL_DEPTH_TEST, m_GL.depthTest, state.depthTest != GL_FALSE);
            AnchorGLState::Toggle(gl, GL_BLEND, m_GL.blend, state.blend != GL_FALSE);
            if (m_GL.blendSource != state.blendSource || m_GL.blendDestination != state.blendDestination)
                gl.glBlendFuncSeparate(GLenum(state.blendSource), GLenum(state.blendDestination), GLenum(state.blendSource),
                                       GLenum(state.blendDestination));
            m_GL.blendSource = state.blendSource;
            m_GL.blendDestination = state.blendDestination;
            if (m_GL.depthFunc != state.depthFunc)
                gl.glDepthFunc(GLenum(state.depthFunc));
            m_GL.depthFunc = state.depthFunc;
            m_GL.DepthMask(gl, state.depthMask != GL_FALSE);
            return;
        }
        AnchorGLState::Toggle(gl, GL_CULL_FACE, m_GL.cull, kind != 2);
        // Back faces are the ones these passes cull.
        if (kind != 2 && m_GL.cullFace != GL_BACK)
            gl.glCullFace(GL_BACK);
        if (kind != 2)
            m_GL.cullFace = GL_BACK;
        AnchorGLState::Toggle(gl, GL_DEPTH_TEST, m_GL.depthTest, true);
        AnchorGLState::Toggle(gl, GL_BLEND, m_GL.blend, kind != 0);
        if (kind != 0)
        {
            const GLint source = kind == 1 ? GL_ONE : GL_SRC_ALPHA, destination = kind == 1 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA;
            if (m_GL.blendSource != source || m_GL.blendDestination != destination)
                gl.glBlendFuncSeparate(GLenum(source), GLenum(destination), GLenum(source), GLenum(destination));
            m_GL.blendSource = source;
            m_GL.blendDestination = destination;
        }
        const GLint depthFunc = kind == 1 ? GL_EQUAL : GL_LEQUAL;
        if (m_GL.depthFunc != depthFunc)
            gl.glDepthFunc(GLenum(depthFunc));
        m_GL.depthFunc = depthFunc;
        m_GL.DepthMask(gl, kind == 0);
    }

    int RenderCamera(const GLESEntryPoints& gl, const AnchorCamera& camera)
    {
        // The sun's map first, as the camera's render makes it; then the camera's target.
        int shadowDraws = 0;
        if (m_Shadows)
        {
            shadowDraws = RenderShadowPasses(gl);
            if (m_GL.drawFramebuffer != GLint(framebuffer))
                gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
            m_GL.drawFramebuffer = GLint(framebuffer);
        }
        SetViewport(gl, camera.viewport);
        Clear(gl, camera);
        const int mainLight = CullLights(camera);

        m_Draws.clear();
        m_Blocks.clear();
        uint32_t position = 0;
        for (size_t o = 0; o < objects.size(); ++o)
        {
            const AnchorObject& object = objects[o];
            if ((camera.cullingMask & (1u << (object.layer & 31))) == 0 || !BoxInFrustum(camera.planes, object.center, object.extent))
                continue;
            m_Blocks.emplace_back();
            AnchorLightBlock& block = m_Blocks.back();
            PackLights(object, mainLight, block);
            const Vec3 d = Minus(object.center, camera.position);
            const float distance = -Dot(d, d);
            for (size_t s = 0; s < object.materials.size(); ++s)
            {
                const int m = object.materials[s];
                if (m < 0)
                    continue;
                const AnchorMaterial& material = materials[size_t(m)];
                AnchorDraw draw{int16_t(material.queue), uint8_t(material.unlitProgram >= 0 ? 2 : 0), TopByte(distance), material.shaderID,
                                material.materialKey, distance, position++, int(o), int(s), m, int(m_Blocks.size()) - 1};
                m_Draws.push_back(draw);
                // One additive entry draws the object once per pixel light.
                if (material.addProgram < 0 || block.pixelCount == 0)
                    continue;
                draw.additive = 1;
                m_Draws.push_back(draw);
            }
        }
        // The opaque queues: first passes first, the rough distance bucket, shader, material, pass,
        // nearer first; the transparent queues strictly back to front.
        std::sort(m_Draws.begin(), m_Draws.end(), [](const AnchorDraw& a, const AnchorDraw& b) {
            if (a.queue != b.queue)
                return a.queue < b.queue;
            const bool transparent = a.queue > 2500;
            if (transparent && a.distance != b.distance)
                return a.distance < b.distance;
            if ((a.additive == 1) != (b.additive == 1))
                return a.additive != 1;
            if (!transparent && a.bucket != b.bucket)
                return a.bucket < b.bucket;
            if (a.shaderID != b.shaderID)
                return a.shaderID < b.shaderID;
            if (a.materialKey != b.materialKey)
                return a.materialKey < b.materialKey;
            if (!transparent && a.distance != b.distance)
                return a.distance > b.distance;
            return a.position < b.position;
        });

        // What the draws before left, for the state a draw must set again: the pass kind, program,
        // material and light block of the last pass applied, and the per-object values of the last
        // draw (each job of the engine's loop starts them from their neutral values).
        int appliedKind = -1, appliedProgram = -1, appliedMaterial = -1;
        const AnchorLightBlock* appliedBlock = nullptr;
        bool lightScissor = false;
        int drawCalls = shadowDraws;
        for (const AnchorDraw& draw : m_Draws)
        {
            const AnchorObject& object = objects[size_t(draw.object)];
            const AnchorMaterial& material = materials[size_t(draw.material)];
            const AnchorLightBlock& block = m_Blocks[size_t(draw.lights)];
            const bool vertexLights = block.vertexCount > 0 && material.baseVertexLitProgram >= 0;
            const int p = draw.additive == 2 ? material.unlitProgram
                          : draw.additive   ? material.addProgram
                          : vertexLights    ? material.baseVertexLitProgram
                                            : material.baseProgram;
            const AnchorSubMesh& sub = meshes[size_t(object.mesh)].subMeshes[size_t(draw.subMesh)];
            if (p < 0 || sub.indexCount == 0)
                continue;
            AnchorProgram& program = programs[size_t(p)];
            // Additive lights one after the other each set their own scissor; every other draw
            // finds the camera's (none).
            if (lightScissor && draw.additive != 1)
            {
                AnchorGLState::Toggle(gl, GL_SCISSOR_TEST, m_GL.scissor, false);
                lightScissor = false;
            }

            const int passes = draw.additive == 1 ? block.pixelCount : 1;
            for (int lightSlot = 0; lightSlot < passes; ++lightSlot)
            {
                // The pass is applied again for every additive light and the draw after one, and
                // when program, material or lights differ from the pass applied last.
                const bool apply = draw.additive == 1 || appliedKind == 1 || appliedKind != draw.additive || appliedProgram != p ||
                                   appliedMaterial != draw.material || !SameBlock(block, *appliedBlock);
                if (apply)
                {
                    if (appliedKind != draw.additive || (draw.additive == 2 && appliedProgram != p))
                        ApplyRenderState(gl, draw.additive, program.name);
                    // The program holds the camera's and the material's values from the last
                    // apply with both the same; another program or material sets them.
                    if (appliedProgram != p || appliedMaterial != draw.material)
                    {
                        if (m_GL.program != GLint(program.name))
                            gl.glUseProgram(program.name);
                        m_GL.program = GLint(program.name);
                        SetUniform<UniformKind::kMat4>(gl, program, program.viewProjection, camera.viewProjection.m);
                        SetUniform<UniformKind::kVec3>(gl, program, program.cameraPos, &camera.position.x);
                        SetUniform<UniformKind::kVec4>(gl, program, program.color, material.color);
                        SetUniform<UniformKind::kVec4>(gl, program, program.mainTexST, material.mainTexST);
                        SetUniform<UniformKind::kFloat>(gl, program, program.glossiness, &material.glossiness);
                        SetUniform<UniformKind::kVec4>(gl, program, program.tintColor, material.tintColor);
                        m_GL.BindTexture(gl, program.mainTexUnit, material.texture);
                        m_GL.BindTexture(gl, program.lightTextureUnit, attenuationTexture);
                        // The shadowed base pass: the frame's shadow and reflection values, the
                        // sun's map and the probes' cubes.
                        if (m_Shadows && draw.additive == 0 && m_Passes.basePrograms.count(program.name) != 0)
                            RestoreFrameValues(gl, program, m_Passes.base.program);
                    }
                    appliedKind = draw.additive;
                    appliedProgram = p;
                    appliedMaterial = draw.material;
                    appliedBlock = &block;
                    if (draw.additive == 1)
                    {
                        const int l = block.pixel[lightSlot];
                        const AnchorLight& light = lights[size_t(l)];
                        const float fade = lightSlot == block.pixelCount - 1 ? block.lastPixelFade : 1.0f;
                        const float color[4] = {light.color[0] * fade, light.color[1] * fade, light.color[2] * fade, light.color[3] * fade};
                        SetUniform<UniformKind::kVec4>(gl, program, program.lightColor0, color);
                        if (light.type == 1)
                        {
                            // A directional light lights the whole view (and, without a
                            // cookie, has no light matrix).
                            const float direction[4] = {light.towardsLight.x, light.towardsLight.y, light.towardsLight.z, 0.0f};
                            SetUniform<UniformKind::kVec4>(gl, program, program.lightPos0, direction);
                            if (lightScissor)
                                AnchorGLState::Toggle(gl, GL_SCISSOR_TEST, m_GL.scissor, false);
                            lightScissor = false;
                        }
                        else
                        {
                            const float position4[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
                            SetUniform<UniformKind::kVec4>(gl, program, program.lightPos0, position4);
                            SetUniform<UniformKind::kMat4>(gl, program, program.worldToLight, light.worldToLight.m);
                            AnchorGLState::Toggle(gl, GL_SCISSOR_TEST, m_GL.scissor, true);
                            m_GL.Scissor(gl, m_LightScissors[size_t(l)].data());
                            lightScissor = true;
                        }
                    }
                    else if (draw.additive == 0)
                    {
                        if (vertexLights)
                        {
                            // Lanes past the lights: position 0, attenuation 1, colour 0.
                            float x[4] = {}, y[4] = {}, z[4] = {}, attenuation[4] = {1, 1, 1, 1}, colors[4][4] = {};
                            for (int v = 0; v < block.vertexCount; ++v)
                            {
                                const AnchorLight& light = lights[size_t(block.vertex[v])];
                                x[v] = light.position.x;
                                y[v] = light.position.y;
                                z[v] = light.position.z;
                                attenuation[v] = 25.0f / (light.range * light.range);
                                // The light pushed out of the pixel lights takes what its
                                // pixel draw leaves; the last one fades by its score gap.
                                const float weight = v == 0 && block.lastPixelFade != 1.0f ? 1.0f - block.lastPixelFade
                                                     : v == block.vertexCount - 1      ? block.lastVertexFade
                                                                                       : 1.0f;
                                for (int c = 0; c < 4; ++c)
                                    colors[v][c] = light.color[c] * weight;
                            }
                            SetUniform<UniformKind::kVec4, 4>(gl, program, program.vertexLightColors, colors[0]);
                            SetUniform<UniformKind::kVec4>(gl, program, program.fourLightPos[0], x);
                            SetUniform<UniformKind::kVec4>(gl, program, program.fourLightPos[1], y);
                            SetUniform<UniformKind::kVec4>(gl, program, program.fourLightPos[2], z);
                            SetUniform<UniformKind::kVec4>(gl, program, program.fourLightAtten, attenuation);
                        }
                        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                        if (block.mainLight >= 0)
                        {
                            const AnchorLight& main = lights[size_t(block.mainLight)];
                            const float direction[4] = {main.towardsLight.x, main.towardsLight.y, main.towardsLight.z, 0.0f};
                            SetUniform<UniformKind::kVec4>(gl, program, program.lightPos0, direction);
                        }
                        else
                            SetUniform<UniformKind::kVec4>(gl, program, program.lightPos0, none);
                    }
                }
                // The main light's colour with the object's base pass.
                if (draw.additive == 0)
                {
                    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                    const float* color = block.mainLight >= 0 ? lights[size_t(block.mainLight)].color : none;
                    SetUniform<UniformKind::kVec4>(gl, program, program.lightColor0, color);
                }
                // Per-object values, for every draw: the lightmap scale and offset, the
                // level-of-detail fade and the harmonics (the object's for a base pass, the
                // default set otherwise); a program takes those it has when they changed. (No
                // program here samples a reflection probe, and every object takes the default
                // reflection, bound from the start.)
                SetUniform<UniformKind::kVec4>(gl, program, program.lightmapST, object.lightmapST);
                SetUniform<UniformKind::kVec4>(gl, program, program.dynamicLightmapST, object.dynamicLightmapST);
                if (program.lodFade >= 0)
                {
                    const float fade[4] = {object.lodFade, object.lodFade, object.lodFade, object.lodFade};
                    SetUniform<UniformKind::kVec4>(gl, program, program.lodFade, fade);
                }
                const float (*objectSH)[4] = draw.additive == 0 ? block.sh : kDefaultSH;
                if (program.shSource != objectSH)
                    for (int i = 0; i < 7; ++i)
                        SetUniform<UniformKind::kVec4>(gl, program, program.sh[i], objectSH[i]);
                program.shSource = objectSH;

                // The object's world matrix and its inverse, made from it for this draw.
                const Mat4 worldToObject = InvertAffine(object.world);
                UploadUniform<UniformKind::kMat4>(gl, program.objectToWorld, object.world.m);
                UploadUniform<UniformKind::kMat4>(gl, program.worldToObject, worldToObject.m);
                const GLint winding = object.mirrored ? (frontFace == GL_CW ? GL_CCW : GL_CW) : GLint(frontFace);
                if (m_GL.frontFace != winding)
                    gl.glFrontFace(GLenum(winding));
                m_GL.frontFace = winding;
                const GLint vertexArray = GLint(meshes[size_t(object.mesh)].layoutArrays[size_t(program.layout)]);
                if (m_GL.vertexArray != vertexArray)
                    gl.glBindVertexArray(GLuint(vertexArray));
                m_GL.vertexArray = vertexArray;
                if (sub.baseVertex == 0)
                    gl.glDrawElements(GL_TRIANGLES, sub.indexCount, sub.indexType, reinterpret_cast<const void*>(sub.indexOffset));
                else
                    gl.glDrawElementsBaseVertex(GL_TRIANGLES, sub.indexCount, sub.indexType, reinterpret_cast<const void*>(sub.indexOffset),
                                                sub.baseVertex);
                ++drawCalls;
            }
        }
        if (lightScissor)
            AnchorGLState::Toggle(gl, GL_SCISSOR_TEST, m_GL.scissor, false);
        drawCalls += DrawGeneratedGeometry(gl);
        return drawCalls;
    }
};

// ---- The engine in this program ----

// The player run of this process on the built game, headless on the OpenGL ES device; started at
// the first use, the level's input file fed to it.
InProcessLevelRun& TheRun()
{
    static InProcessLevelRun run([] {
        InProcessLevelRun::Settings settings;
        settings.bundle = ZELKO_PLAYER_BUNDLE;
        settings.inputEvents = ZELKO_ASSETS_FOLDER "/Content/Inputs/Intro-To-Level-1-1.events";
        settings.device = InProcessLevelRun::kOpenGLESDevice;
        return settings;
    }());
    return run;
}

bool EngineUp()
{
    // The frames are made and timed on this thread: the device must be the API's own, not a
    // client of a render thread.
    // The engine's graphics start in the run's first frame.
    static const bool up = TheRun().Start() && TheRun().RunUntilFrame(1) && IsRealGfxDevicePresent() && GetRealGfxDevice().GetRenderer() == kGfxRendererOpenGLES3x &&
                           &GetGfxDevice() == &GetRealGfxDevice();
    return up;
}

const char* EngineFailure()
{
    static std::string text;
    text = "the engine did not start on the OpenGL ES device: " + TheRun().GetFailure();
    return text.c_str();
}

// Reads back the bottom-left width x height pixels of the framebuffer the cameras drew into.
std::vector<uint8_t> ReadFramebuffer(GLuint framebuffer, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Device().InvalidateState();
    return pixels;
}

// A frame of ours and one of the anchor's over the same scene, compared over the bottom-left
// width x height pixels by the frame checks' one rule (CompareImages), and the frame is no plain
// clear. The draw calls of
// both are counted (the batch renderer may join draws the anchor makes one by one).
struct FramePair
{
    AnchorScene anchor;
    bool ready = false;
    int ourDraws = 0, anchorDraws = 0;
    std::string problem;

    bool Prepare(int width, int height)
    {
        {
            RenderCamerasThroughTheEngine(true);
            CountedDraws counted(Device());
            s_Passes = OurFramePasses();
            s_Passes.recording = true;
            RenderCamerasThroughTheEngine(true);
            ourDraws = s_DrawCalls;
            s_Passes.recording = false;
        }
        if (s_LastDrawFramebuffer < 0)
        {
            problem = "the engine drew nothing";
            return false;
        }
        const std::vector<uint8_t> ours = ReadFramebuffer(GLuint(s_LastDrawFramebuffer), width, height);
        if (!anchor.Capture(GLuint(s_LastDrawFramebuffer)))
        {
            problem = anchor.problem;
            return false;
        }
        anchorDraws = anchor.Frame(Device().GetApi().gl, true);
        anchor.HandBack();
        if (!anchor.Unsupported().empty())
        {
            problem = anchor.Unsupported();
            return false;
        }
        const std::vector<uint8_t> theirs = ReadFramebuffer(GLuint(s_LastDrawFramebuffer), width, height);
        const RGBAImage ourImage = RGBAImage::FromBottomUpRows(width, height, ours.data());
        const RGBAImage anchorImage = RGBAImage::FromBottomUpRows(width, height, theirs.data());
        const ImageComparison comparison = CompareImages(anchorImage, ourImage);
        size_t unlike = 0;
        for (size_t i = 0; i < ours.size(); i += 4)
            unlike += std::memcmp(&ours[i], &ours[0], 3) != 0 ? 1 : 0;
        std::fprintf(stderr,
                     "frame check %d x %d: %d draw calls ours, %d the anchor's; %zu pixels over the tolerance, largest difference %d; "
                     "%zu pixels unlike the first\n",
                     width, height, ourDraws, anchorDraws, comparison.pixelsOverTolerance, comparison.largestDifference, unlike);
        if (!comparison.Passes())
            problem = "the two frames differ";
        else if (unlike * 100 < comparison.pixelCount)
            problem = "the frame shows little beyond its clear";
        ready = problem.empty();
        return ready;
    }
};

// ---- The level's frame ----

constexpr long long kLevelFrame = 760;

FramePair& LevelFrame()
{
    static FramePair pair;
    return pair;
}

// The recorded intro played to the level's frame once; then its frame pair compared.
bool LevelReady(benchmark::State& state)
{
    static const bool played = EngineUp() && TheRun().RunUntilFrame(kLevelFrame + 1);
    static const bool ready = played && LevelFrame().Prepare(GetScreenManagerPtr()->GetWidth(), GetScreenManagerPtr()->GetHeight());
    if (!ready)
        state.SkipWithError(!EngineUp() ? EngineFailure() : !played ? "the run ended before the level's frame" : LevelFrame().problem.c_str());
    return ready;
}

// Every repetition of a side starts with one frame out of the timing, on both sides alike: the
// repetition before it may be the other side's or the stubs', after which the device's record of
// GL and the anchor's are forgotten and the first frame sets every state and value again.
void BM_LevelFrame_Ours(benchmark::State& state)
{
    if (!LevelReady(state))
        return;
    RenderCamerasThroughTheEngine(true);
    for (auto _ : state)
        RenderCamerasThroughTheEngine(true);
    state.counters["draws"] = double(LevelFrame().ourDraws);
}

void BM_LevelFrame_Anchor(benchmark::State& state)
{
    if (!LevelReady(state))
        return;
    const GLESEntryPoints& gl = Device().GetApi().gl;
    LevelFrame().anchor.Forget();
    LevelFrame().anchor.Frame(gl, true);
    for (auto _ : state)
        LevelFrame().anchor.Frame(gl, true);
    LevelFrame().anchor.HandBack();
    state.counters["draws"] = double(LevelFrame().anchorDraws);
}

// ---- The cube scene ----

constexpr int kCubes = 2000;
constexpr int kCubeViewWidth = 160;
constexpr int kCubeViewHeight = 90;

Mesh* MakeCube()
{
    struct Vertex
    {
        Vector3f position, normal;
        Vector2f uv;
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> triangles;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3f n = axes[axis] * sign;
            const Vector3f u = axes[(axis + 1) % 3] * sign, v = axes[(axis + 2) % 3];
            const uint16_t first = uint16_t(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
                vertices.push_back({(n + u * c[0] + v * c[1]) * 0.5f, n, Vector2f(c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f)});
            triangles.insert(triangles.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2), uint16_t(first + 3)});
        }
    const uint32_t channels = kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTexCoord0;
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    mesh->SetName("Bench cube");
    mesh->ResizeVertices(uint32_t(vertices.size()), channels);
    StrideIterator<Vector3f> position = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    StrideIterator<Vector3f> normal = mesh->GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat, 3);
    StrideIterator<Vector2f> uv = mesh->GetChannelBegin<Vector2f>(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
    for (size_t v = 0; v < vertices.size(); ++v)
    {
        position[v] = vertices[v].position;
        normal[v] = vertices[v].normal;
        uv[v] = vertices[v].uv;
    }
    mesh->SetChannelsDirty(channels, false);
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// The level goes, and what outlives it is switched off; a camera at the origin looks down +z over a 50 x 40 grid of cubes in layers
// 8 to 20 units away, under the sun and four coloured point lights among them.
struct CubeScene
{
    FramePair frame;
    bool built = false;
    std::string problem;

    bool Build()
    {
        Shader* standard = ScriptMapper::LookupShader("Standard");
        if (standard == nullptr)
        {
            problem = "the data has no shader named Standard";
            return false;
        }
        GetSceneManager().CreateScene();
        // What outlives the level's scene (the game's persistent camera among it) stays out.
        for (const RTTI* type : {Camera::GetTypeStatic(), Light::GetTypeStatic(), Renderer::GetTypeStatic(), ReflectionProbe::GetTypeStatic()})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            Object::FindObjectsOfType(type, left, false);
            for (Object* object : left)
                static_cast<Zelko::Component*>(object)->SetEnabled(false);
        }
        GameObject* cameraObject = CreateGameObject("Bench camera", true, "Transform", "Camera", nullptr);
        Camera* camera = cameraObject->QueryComponent<Camera>();
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.12f, 0.15f, 1.0f));
        camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, float(kCubeViewWidth) / float(GetScreenManagerPtr()->GetWidth()), float(kCubeViewHeight) / float(GetScreenManagerPtr()->GetHeight())));

        GameObject* sun = CreateGameObject("Bench sun", true, "Transform", "Light", nullptr);
        Light* sunLight = sun->QueryComponent<Light>();
        sunLight->SetLightType(1);
        sunLight->SetColor(ColorRGBAf(1.0f, 0.95f, 0.85f, 1.0f));
        sunLight->SetIntensity(0.9f);
        sun->GetTransformPtr()->SetRotation(EulerToQuaternion(Vector3f(0.8f, -0.5f, 0.0f)));
        const ColorRGBAf pointColors[4] = {{1.0f, 0.3f, 0.2f, 1.0f}, {0.2f, 1.0f, 0.3f, 1.0f}, {0.3f, 0.4f, 1.0f, 1.0f}, {1.0f, 0.9f, 0.3f, 1.0f}};
        const Vector3f pointPlaces[4] = {{-8.0f, 3.0f, 11.0f}, {8.0f, -3.0f, 13.0f}, {-4.0f, -4.0f, 16.0f}, {5.0f, 4.0f, 18.0f}};
        for (int p = 0; p < 4; ++p)
        {
            GameObject* object = CreateGameObject("Bench point light", true, "Transform", "Light", nullptr);
            Light* light = object->QueryComponent<Light>();
            light->SetLightType(2);
            light->SetColor(pointColors[p]);
            light->SetIntensity(1.5f);
            light->SetRange(12.0f);
            object->GetTransformPtr()->SetPosition(pointPlaces[p]);
        }

        Mesh* cube = MakeCube();
        Material* cubeMaterials[4];
        // Four materials of their own colours: the frame check then also sees each material's
        // values reach its draws.
        const ColorRGBAf colors[4] = {{0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.3f, 0.9f, 1.0f}, {0.2f, 0.9f, 0.2f, 1.0f}};
        for (int m = 0; m < 4; ++m)
        {
            cubeMaterials[m] = Material::CreateFromShader(standard, 0);
            cubeMaterials[m]->SetColor(FastPropertyName(FastPropertyName::Make("_Color")), colors[m]);
            cubeMaterials[m]->SetFloat(FastPropertyName(FastPropertyName::Make("_Glossiness")), 0.3f);
        }
        for (int i = 0; i < kCubes; ++i)
        {
            GameObject* object = CreateGameObject("Bench cube", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
            object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(cube->GetInstanceID()));
            MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(cubeMaterials[i % 4], 0);
            const int column = i % 50, row = (i / 50) % 40;
            // One cube a cell of a grid that fills the view at depth 10 to 12, the cells' depths
            // staggered so that the lights reach them at different distances.
            const float depth = 10.0f + float((column + row) % 3);
            Transform* transform = object->GetTransformPtr();
            transform->SetPosition(Vector3f((float(column) - 24.5f) * 0.41f * depth / 10.0f, (float(row) - 19.5f) * 0.28f * depth / 10.0f, depth));
            transform->SetLocalScale(Vector3f(0.22f, 0.22f, 0.22f));
        }
        // One whole frame brings what the player loop keeps up to date (the renderers' matrices
        // and bounds in the renderer scene) to the new objects.
        if (!TheRun().RunFrame())
        {
            problem = "the run ended after the cube scene was made: " + TheRun().GetFailure();
            return false;
        }
        built = true;
        return true;
    }
};

}

// The cube frame needs its scene built once; the benchmarks share it.
namespace
{
CubeScene& Cubes()
{
    static CubeScene scene;
    return scene;
}

bool CubesReady(benchmark::State& state)
{
    static const bool ready = EngineUp() && Cubes().Build() && Cubes().frame.Prepare(kCubeViewWidth, kCubeViewHeight);
    if (!ready)
        state.SkipWithError(!EngineUp() ? EngineFailure()
                            : !Cubes().problem.empty() ? Cubes().problem.c_str()
                                                        : Cubes().frame.problem.c_str());
    return ready;
}

void BM_ManyCubesFrame_Ours(benchmark::State& state)
{
    if (!CubesReady(state))
        return;
    RenderCamerasThroughTheEngine(true);
    for (auto _ : state)
        RenderCamerasThroughTheEngine(true);
    state.counters["draws"] = double(Cubes().frame.ourDraws);
}

void BM_ManyCubesFrame_Anchor(benchmark::State& state)
{
    if (!CubesReady(state))
        return;
    const GLESEntryPoints& gl = Device().GetApi().gl;
    Cubes().frame.anchor.Forget();
    Cubes().frame.anchor.Frame(gl, true);
    for (auto _ : state)
        Cubes().frame.anchor.Frame(gl, true);
    Cubes().frame.anchor.HandBack();
    state.counters["draws"] = double(Cubes().frame.anchorDraws);
}

void BM_ManyCubesCpu_Ours(benchmark::State& state)
{
    if (!CubesReady(state))
        return;
    {
        StubbedEntryPoints stubs(Device());
        RenderCamerasThroughTheEngine(false);
        for (auto _ : state)
            RenderCamerasThroughTheEngine(false);
    }
    state.counters["per_draw"] = benchmark::Counter(double(state.iterations()) * Cubes().frame.ourDraws, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ManyCubesCpu_Anchor(benchmark::State& state)
{
    if (!CubesReady(state))
        return;
    {
        StubbedEntryPoints stubs(Device());
        const GLESEntryPoints& gl = Device().GetApi().gl;
        Cubes().frame.anchor.Forget();
        Cubes().frame.anchor.Frame(gl, false);
        for (auto _ : state)
            Cubes().frame.anchor.Frame(gl, false);
    }
    Cubes().frame.anchor.HandBack();
    state.counters["per_draw"] = benchmark::Counter(double(state.iterations()) * Cubes().frame.anchorDraws, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}


// ---- Running the pairs ----

// Forwards a run's reports to another reporter as parts of one run: the context is reported at
// the first part only and the end at Finish, so that the parts' reports read as a single run's.
class ReportParts : public benchmark::BenchmarkReporter
{
public:
    explicit ReportParts(benchmark::BenchmarkReporter& whole) : m_Whole(whole) {}
    bool ReportContext(const Context& context) override
    {
        if (m_ContextReported)
            return true;
        m_ContextReported = true;
        return m_Whole.ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override { m_Whole.ReportRuns(runs); }
    void Finalize() override {}
    void Finish()
    {
        if (m_ContextReported)
            m_Whole.Finalize();
    }

private:
    benchmark::BenchmarkReporter& m_Whole;
    bool m_ContextReported = false;
};

// The reports' formats and file as the options ask (the library takes its options out of the
// arguments).
struct ReportOptions
{
    std::string display = "console", file = "json", filePath;

    ReportOptions(int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
        {
            Take(argv[i], "--benchmark_format=", display);
            Take(argv[i], "--benchmark_out_format=", file);
            Take(argv[i], "--benchmark_out=", filePath);
        }
    }
    static void Take(const char* argument, const char* prefix, std::string& value)
    {
        if (std::strncmp(argument, prefix, std::strlen(prefix)) == 0)
            value = argument + std::strlen(prefix);
    }
};

std::unique_ptr<benchmark::BenchmarkReporter> MakeReporter(const std::string& format)
{
    if (format == "json")
        return std::make_unique<benchmark::JSONReporter>();
    return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None);
}

struct Pair
{
    const char* name;
    void (*ours)(benchmark::State&);
    void (*anchor)(benchmark::State&);
};

// In the order their scenes are set up.
constexpr Pair kPairs[] = {
    {"LevelFrame", BM_LevelFrame_Ours, BM_LevelFrame_Anchor},
    {"ManyCubesFrame", BM_ManyCubesFrame_Ours, BM_ManyCubesFrame_Anchor},
    {"ManyCubesCpu", BM_ManyCubesCpu_Ours, BM_ManyCubesCpu_Anchor},
};

// One run of the library a pair, in the pairs' order, so that the repetitions of a pair's sides
// (in random order when interleaving is asked for) mix with each other only: timed in turns, a
// slow spell of the machine falls on both sides, where a pair whose fifteen repetitions of one
// side ran before those of the other left the ratio to the spell (0.7 to 2.1 for one binary).
// The reports of the runs go to the display and the output file as one run's. Returns false when
// the filter selected nothing.
bool RunPairs(const ReportOptions& options)
{
    // The library opens (and empties) the output file at each of its runs: the report is held here
    // and written once at the end.
    const std::string& outPath = options.filePath;
    std::unique_ptr<benchmark::BenchmarkReporter> display = MakeReporter(options.display);
    std::unique_ptr<benchmark::BenchmarkReporter> file = MakeReporter(options.file);
    std::ostringstream fileText;
    file->SetOutputStream(&fileText);
    file->SetErrorStream(&fileText);
    ReportParts displayParts(*display), fileParts(*file);
    // The library's complaints about the filter (no benchmark matched it, or it does not read)
    // would come from each run a pair: the first says it at the end when no run matched.
    std::ostringstream unmatched;
    displayParts.SetOutputStream(&std::cout);
    displayParts.SetErrorStream(&unmatched);
    size_t matched = 0;
    for (const Pair& pair : kPairs)
    {
        benchmark::ClearRegisteredBenchmarks();
        benchmark::RegisterBenchmark((std::string("BM_") + pair.name + "_Ours").c_str(), pair.ours)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_") + pair.name + "_Anchor").c_str(), pair.anchor)->Unit(benchmark::kMillisecond);
        matched += outPath.empty() ? benchmark::RunSpecifiedBenchmarks(&displayParts) : benchmark::RunSpecifiedBenchmarks(&displayParts, &fileParts);
    }
    displayParts.Finish();
    fileParts.Finish();
    if (!outPath.empty())
    {
        std::ofstream out(outPath, std::ios::trunc);
        out << fileText.str();
    }
    if (matched == 0)
    {
        const std::string complaint = unmatched.str();
        std::cerr << complaint.substr(0, complaint.find('\n') + 1);
    }
    return matched > 0;
}

}

int main(int argc, char** argv)
{
    const ReportOptions reports(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RunPairs(reports);
    benchmark::Shutdown();
    if (TheRun().IsUp())
        TheRun().Finish();
    return 0;
}
