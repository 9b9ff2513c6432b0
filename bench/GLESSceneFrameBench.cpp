// One headless frame of 400 draws into a 256 x 256 back buffer: 8 meshes, 2 GLSL programs (200
// draws each) sampling 3 textures, a world matrix per draw. Ours: through the OpenGL ES device
// (SetShadersThreadable with each program's value stream, whose textures reach SetTextures,
// SetWorldMatrix, DrawBuffers, PresentFrame). The anchor: a plain GLES loop drawing the same meshes
// with the same programs, making by hand the calls that leave the same state and uniforms
// (glUseProgram, the uniforms and the three textures with their samplers on a program change, the
// world matrix of every draw, glBindVertexArray of the mesh and glDrawElements). glFinish ends each
// frame on both sides; the two frames' pixels are compared once before timing. A third benchmark,
// not a pair, times our CPU part alone: the same frame through the device with every entry point
// of the layer replaced by a no-op that answers zero, to compare per draw with the anchor's time.
#include <benchmark/benchmark.h>
#include <GLES3/gl32.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "bench/GLESBenchDevice.h"
#include "bench/GLESEntryPointStubs.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"

// ratio-target: GLESSceneFrame <= 1.5

namespace
{
constexpr int kSide = 256;
constexpr int kMeshes = 8;
constexpr int kPrograms = 2;
constexpr int kTextures = 3;
// Must stay a multiple of kPrograms, because the frames find the program as d / (kDraws /
// kPrograms). Each of the 8 meshes is drawn 50 times.
constexpr int kDraws = 400;
// The order here is the index used throughout the scene for textureIDs, textures and textureUnits.
// The names must match the samplers declared in ProgramText.
const char* const kTextureNames[kTextures] = {"_MainTex", "_DetailTex", "_MaskTex"};

// Program p mixes the three textures with its own weights and tint.
std::string ProgramText(int p)
{
    const std::string mix = p == 0 ? "a * 0.6 + b * 0.3 + c * 0.1" : "a * c.r + b * (1.0 - c.r)";
    // Both stages share one text, parted by the VERTEX and FRAGMENT defines. The attributes carry
    // no layout qualifier, so their locations are settled outside this text.
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "uniform highp mat4 zelko_ObjectToWorld;\nuniform highp mat4 zelko_MatrixVP;\n"
           "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nout highp vec2 uv;\n"
           "void main() { gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0); uv = in_TEXCOORD0; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform lowp sampler2D _MainTex;\nuniform lowp sampler2D _DetailTex;\nuniform lowp sampler2D _MaskTex;\n"
           "uniform mediump vec4 _Tint;\nin highp vec2 uv;\nout mediump vec4 color;\n"
           "void main() { lowp vec4 a = texture(_MainTex, uv); lowp vec4 b = texture(_DetailTex, uv * 2.0); lowp vec4 c = texture(_MaskTex, uv);\n"
           "  color = (" + mix + ") * _Tint; }\n"
           "#endif\n";
}

// Mesh m: a clockwise polygon of 3 + m rim vertices around the origin, radius 1, with texture
// coordinates from its position (position 3 floats, coordinate 2 floats).
void MeshData(int m, std::vector<float>& vertices, std::vector<uint16_t>& indices)
{
    const int rim = 3 + m;
    // The centre is vertex 0 and the rim follows, which gives rim + 1 vertices: 4 for mesh 0 and
    // 11 for mesh 7.
    vertices = {0, 0, 0, 0.5f, 0.5f};
    for (int i = 0; i < rim; ++i)
    {
        // The minus sign makes the rim run clockwise. In mesh 1, with four rim vertices, i = 1 is
        // at minus a quarter turn: position (0, -1), texture coordinate (0.5, 0).
        const float angle = -float(i) * 6.2831853f / float(rim);
        const float x = std::cos(angle), y = std::sin(angle);
        vertices.insert(vertices.end(), {x, y, 0, x * 0.5f + 0.5f, y * 0.5f + 0.5f});
    }
    indices.clear();
    // A fan around the centre, three indices per rim vertex. The remainder closes it: for mesh 0
    // the triangles are 0 1 2, 0 2 3 and 0 3 1.
    for (int i = 0; i < rim; ++i)
        indices.insert(indices.end(), {0, uint16_t(1 + i), uint16_t(1 + (i + 1) % rim)});
}

// Lays the draws out on a grid of 20 x 20 cells, 0.1 apart. Draw 47 is in column 7 of row 2, at
// about (-0.25, -0.75) with scale 0.08. Scales exceed half the spacing, so neighbouring meshes can
// overlap and both frames must keep the same draw order.
Matrix4x4f WorldOf(int draw)
{
    Matrix4x4f world;
    world.SetIdentity();
    const float scale = 0.06f + 0.01f * float(draw % 5);
    world.Get(0, 0) = scale;
    world.Get(1, 1) = scale;
    world.Get(0, 3) = -0.95f + 0.1f * float(draw % 20);
    world.Get(1, 3) = -0.95f + 0.1f * float(draw / 20);
    return world;
}

// Read by both sides, through the value stream in ours and glUniform4fv in the anchor, so a change
// here reaches both frames.
const float kTints[kPrograms][4] = {{1.0f, 0.9f, 0.8f, 1.0f}, {0.7f, 0.9f, 1.0f, 1.0f}};

// Everything both frames draw with, made once and shared, so the two sides differ only in the
// calls they make. The constructor installs the device before it makes any resource, and ready
// stays false when there is no device or a program fails.
struct Scene
{
    GfxDeviceGLES* device = nullptr;
    GpuProgramCreateRecord records[kPrograms];
    GlslGpuProgramGLES* programs[kPrograms] = {};
    // One value stream per program, written once by MakePrograms and passed again with every draw,
    // so building it is not part of a frame's time.
    std::vector<uint8_t> streams[kPrograms];
    TextureID textureIDs[kTextures] = {9301, 9302, 9303};
    GLuint textures[kTextures] = {};
    GfxBuffer* vertexBuffers[kMeshes] = {};
    GfxBuffer* indexBuffers[kMeshes] = {};
    uint32_t indexCounts[kMeshes] = {};
    uint32_t vertexCounts[kMeshes] = {};
    VertexDeclaration* declaration = nullptr;
    // The anchor's own vertex arrays over the same buffers, and its uniform locations.
    GLuint vertexArrays[kMeshes] = {};
    // Looked up once per program, since the linker may place the same uniform differently in each.
    GLint worldLocations[kPrograms] = {}, viewProjectionLocations[kPrograms] = {}, tintLocations[kPrograms] = {};
    GLint textureUnits[kPrograms][kTextures] = {};
    // Computed up front, so neither frame's time includes building matrices.
    Matrix4x4f worlds[kDraws];
    bool ready = false;

    Scene()
    {
        ZelkoSetSelectedRenderingAPIForTests(kZelkoApiOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        ZelkoRecreateSystemFramebufferGLES(kSide, kSide, false);
        device->SetBackBufferActive();
        for (int d = 0; d < kDraws; ++d)
            worlds[d] = WorldOf(d);
        MakeTextures();
        MakeMeshes();
        ready = MakePrograms();
        // The setup binds textures, buffers and vertex arrays by direct GL calls, which the
        // device's record of the GL state does not know about.
        device->InvalidateState();
    }
    ~Scene()
    {
        if (device == nullptr)
            return;
        // The anchor's own objects go first, while the device and its context still exist. The
        // device's resources follow, and the device itself is uninstalled before it is deleted.
        glDeleteVertexArrays(kMeshes, vertexArrays);
        device->InvalidateState();
        // MakePrograms stops at the first failure, so later entries can still be null.
        for (GlslGpuProgramGLES* program : programs)
            if (program != nullptr)
                device->DestroyGpuProgram(program);
        for (int m = 0; m < kMeshes; ++m)
        {
            device->DeleteBuffer(vertexBuffers[m]);
            device->DeleteBuffer(indexBuffers[m]);
        }
        for (TextureID id : textureIDs)
            device->DeleteTexture(id);
        SetGfxDevice(nullptr);
        ZELKO_DELETE(device, kMemGfxDevice);
        ZelkoSetSelectedRenderingAPIForTests(-1);
    }

    void MakeTextures()
    {
        for (int t = 0; t < kTextures; ++t)
        {
            std::vector<uint8_t> texels(32 * 32 * 4);
            for (int i = 0; i < 32 * 32; ++i)
            {
                const int x = i % 32, y = i / 32;
                // A checkerboard whose squares are 4, 8 and 16 texels wide for the three textures.
                // In texture 1, texel (9, 3) has 1 + 0 = 1, which is odd, so its value is 40.
                const uint8_t v = uint8_t(((x / (4 << t)) + (y / (4 << t))) % 2 == 0 ? 230 : 40);
                // Only channel t carries the checkerboard, the others being constant. The red of
                // texture 2 is therefore 128 everywhere, so the second program blends its first
                // two textures about half and half.
                const uint8_t rgba[4] = {uint8_t(t == 0 ? v : 128), uint8_t(t == 1 ? v : 100), uint8_t(t == 2 ? v : 60), 255};
                memcpy(&texels[size_t(i) * 4], rgba, 4);
            }
            // The GL texture is filed under the device's id, so the device finds it through the
            // stream's bindings while the anchor binds the very same texture by name.
            TextureRecordGLES* record = GetOrCreateTextureRecordGLES(textureIDs[t]);
            glGenTextures(1, &record->name);
            textures[t] = record->name;
            glBindTexture(GL_TEXTURE_2D, record->name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            // Needed because only level 0 exists: the default minifying filter uses mipmaps, and
            // the texture would then count as incomplete and sample as black.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    void MakeMeshes()
    {
        VertexChannelsInfo layout;
        // Position takes 3 floats at byte 0 and the texture coordinate 2 floats at byte 12, 20
        // bytes a vertex. The buffer's stride, the stream source in the frame and the anchor's
        // attribute pointers repeat these numbers and must change with them.
        layout.channels[0] = {0, 0, 0, 3};
        layout.channels[4] = {0, 12, 0, 2};
        declaration = device->GetVertexDeclaration(layout);
        for (int m = 0; m < kMeshes; ++m)
        {
            std::vector<float> vertices;
            std::vector<uint16_t> indices;
            MeshData(m, vertices, indices);
            GfxBufferDesc desc;
            desc.size = uint32_t(vertices.size() * 4);
            desc.stride = 20;
            desc.target = 1;
            vertexBuffers[m] = device->CreateBuffer(desc);
            device->UpdateBuffer(vertexBuffers[m], vertices.data(), 0);
            // The same description is reused for the indices, so size, stride and target all have
            // to be set again. Mesh 0 needs 80 bytes of vertices and 18 bytes of indices.
            desc.size = uint32_t(indices.size() * 2);
            desc.stride = 2;
            desc.target = 2;
            indexBuffers[m] = device->CreateBuffer(desc);
            device->UpdateBuffer(indexBuffers[m], indices.data(), 0);
            indexCounts[m] = uint32_t(indices.size());
            vertexCounts[m] = uint32_t(vertices.size() / 5);
        }
        // The anchor's vertex arrays, made once every device buffer exists: the device's uploads
        // bind index buffers into whatever vertex array is bound.
        glGenVertexArrays(kMeshes, vertexArrays);
        for (int m = 0; m < kMeshes; ++m)
        {
            glBindVertexArray(vertexArrays[m]);
            // The native pointer carries the buffer's GL name as its value, so it is cast back to
            // a number and never dereferenced.
            glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(reinterpret_cast<uintptr_t>(device->GetNativeBufferPointer(vertexBuffers[m]))));
            // The index buffer binding is stored in the bound vertex array, which lets the anchor
            // draw later with a null offset and no further buffer calls.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(reinterpret_cast<uintptr_t>(device->GetNativeBufferPointer(indexBuffers[m]))));
            // Locations 0 and 1 must be the ones the linked programs give to in_POSITION0 and
            // in_TEXCOORD0. A mismatch would show up when FramesAgree compares the pixels.
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(uintptr_t(12)));
        }
        // Left bound, the last array would have its index buffer replaced by the next one the
        // device binds.
        glBindVertexArray(0);
    }

    bool MakePrograms()
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        // With view and projection both the identity, the positions from WorldOf are already
        // clip-space positions. The anchor uploads the same identity as its view-projection.
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        for (int p = 0; p < kPrograms; ++p)
        {
            const std::string text = ProgramText(p);
            programs[p] = static_cast<GlslGpuProgramGLES*>(device->CreateGpuProgram(2, text.c_str(), text.size(), records[p]));
            if (programs[p] == nullptr || !programs[p]->IsSupported())
                return false;
            const GpuProgramParameters& parameters = *records[p].createdParameters;
            // The anchor runs the very program object the device linked, so both sides execute the
            // same shader code.
            const GLuint gl = programs[p]->GetVariant(0).program;
            worldLocations[p] = glGetUniformLocation(gl, "zelko_ObjectToWorld");
            viewProjectionLocations[p] = glGetUniformLocation(gl, "zelko_MatrixVP");
            tintLocations[p] = glGetUniformLocation(gl, "_Tint");
            // The value stream: the tint and the view-projection, then the three textures.
            std::vector<uint8_t>& out = streams[p];
            auto word = [&](uint32_t w) {
                const size_t at = out.size();
                out.resize(at + 4);
                memcpy(&out[at], &w, 4);
            };
            auto floats = [&](const float* f, int n) {
                for (int i = 0; i < n; ++i)
                {
                    uint32_t w;
                    memcpy(&w, &f[i], 4);
                    word(w);
                }
            };
            const std::vector<ValueParam>& values = parameters.GetValueParams();
            for (size_t i = 0; i < values.size(); ++i)
            {
                // The header has 1 in its upper half and the value's index in the lower, so index
                // 2 gives 0x00010002. The data follows: 4 floats for the tint, 16 for any other
                // value. A new uniform that is not a matrix would need its own branch here.
                word((1u << 16) | uint32_t(i));
                if (values[i].nameID == FastPropertyName::Make("_Tint"))
                    floats(kTints[p], 4);
                else
                    floats(identity.GetPtr(), 16);
            }
            // Ends the values. It cannot be mistaken for a value's header, whose upper half is 1.
            // The texture count and bindings come next, and the last two words close the stream
            // with no buffers.
            word(0xFFFF);
            const std::vector<TextureParam>& textureParams = parameters.GetTextureParams();
            word(uint32_t(textureParams.size()));
            for (const TextureParam& t : textureParams)
            {
                int which = 0;
                // The parameters need not come in the order of kTextureNames, so each is matched
                // by name. The unit found is kept for the anchor, which then binds each texture
                // where the shader looks for it.
                for (int k = 0; k < kTextures; ++k)
                    if (t.nameID == FastPropertyName::Make(kTextureNames[k]))
                        which = k;
                textureUnits[p][which] = t.index;
                const TextureBinding binding{t.index, -1, 0, textureIDs[which]};
                const size_t at = out.size();
                out.resize(at + sizeof(binding));
                memcpy(&out[at], &binding, sizeof(binding));
            }
            word(0xFFFFFFFFu);
            word(0);
        }
        return true;
    }

    void FrameThroughTheDevice(bool finish = true)
    {
        device->BeginFrame();
        device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        for (int d = 0; d < kDraws; ++d)
        {
            // Draws 0 to 199 use program 0 and 200 to 399 program 1, so a frame changes program
            // once, while the mesh changes with every draw.
            const int p = d / (kDraws / kPrograms);
            const int m = d % kMeshes;
            GfxShaderSet set;
            // Only the vertex slot is filled, because the one GLSL program contains both stages.
            // The set and its stream are handed over on every draw, even when the program is the
            // same as before.
            set.programs[kShaderVertex] = programs[p];
            set.params[kShaderVertex] = records[p].createdParameters;
            const uint8_t* stream[kShaderTypeCount] = {};
            stream[kShaderVertex] = streams[p].data();
            device->SetShadersThreadable(set, stream);
            device->SetWorldMatrix(worlds[d]);
            const VertexStreamSource source{vertexBuffers[m], 20};
            DrawBuffersRange range;
            range.topology = 0;
            range.indexCount = indexCounts[m];
            range.vertexCount = vertexCounts[m];
            device->DrawBuffers(indexBuffers[m], &source, 1, &range, 1, declaration, 1);
        }
        device->EndFrame();
        device->PresentFrame();
        // This glFinish is called directly and not through the device's entry table, so the no-op
        // entries would not replace it. The CPU-only benchmark passes false to leave it out.
        if (finish)
            glFinish();
    }

    void FrameByHand()
    {
        // Draws into the framebuffer the device has current. No depth, cull or blend state is set
        // here, so the frame relies on what an earlier device frame left. FramesAgree draws that
        // one first, before any timing.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, device->GetFramebuffers().GetCurrentFramebuffer().name);
        glViewport(0, 0, kSide, kSide);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Matches no program, so the first draw always sets up the program, uniforms and textures.
        int current = -1;
        Matrix4x4f identity;
        identity.SetIdentity();
        for (int d = 0; d < kDraws; ++d)
        {
            const int p = d / (kDraws / kPrograms);
            if (p != current)
            {
                current = p;
                glUseProgram(programs[p]->GetVariant(0).program);
                glUniformMatrix4fv(viewProjectionLocations[p], 1, GL_FALSE, identity.GetPtr());
                glUniform4fv(tintLocations[p], 1, kTints[p]);
                for (int t = 0; t < kTextures; ++t)
                {
                    glActiveTexture(GLenum(GL_TEXTURE0 + textureUnits[p][t]));
                    glBindTexture(GL_TEXTURE_2D, textures[t]);
                    // A sampler object on the unit would override the texture's own parameters.
                    // Unbinding it lets the linear filters from MakeTextures apply.
                    glBindSampler(GLuint(textureUnits[p][t]), 0);
                }
            }
            // Written after the program change above, because glUniform calls act on the program
            // in use.
            glUniformMatrix4fv(worldLocations[p], 1, GL_FALSE, worlds[d].GetPtr());
            const int m = d % kMeshes;
            glBindVertexArray(vertexArrays[m]);
            glDrawElements(GL_TRIANGLES, GLsizei(indexCounts[m]), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindVertexArray(0);
        glFinish();
        // The device's shadow no longer describes the bindings.
        device->InvalidateState();
    }


    // Both frames drawn once: whether they show the same pixels.
    bool FramesAgree()
    {
        FrameThroughTheDevice();
        const std::vector<uint8_t> ours = ReadBenchFramebuffer();
        FrameByHand();
        const std::vector<uint8_t> anchor = ReadBenchFramebuffer();
        // Each channel may differ by up to 2 of 255.
        if (!BenchFramesMatch(ours, anchor, 2))
            return false;
        // A frame of nothing but the clear would agree too.
        size_t drawn = 0;
        // Counts the pixels whose red or green differs from the first pixel's.
        for (size_t i = 0; i < ours.size(); i += 4)
            drawn += ours[i] != ours[0] || ours[i + 1] != ours[1] ? 1 : 0;
        // The size is in bytes, four to a pixel, so a fortieth of it is a tenth of the pixels:
        // 262,144 / 40 allows 6,553, and more than that many of the 65,536 must differ.
        return drawn > ours.size() / 40;
    }
};

Scene& TheScene() { return BenchScene<Scene>(); }
bool Prepared(benchmark::State& state) { return BenchScenePrepared<Scene>(state); }

void BM_GLESSceneFrame_Ours(benchmark::State& state)
{
    // The first call makes the scene and compares the frames, both before the timed loop. The
    // answer is kept, so the later benchmarks do not compare again.
    if (!Prepared(state))
        return;
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.FrameThroughTheDevice();
    // Counts draws instead of frames, so the reported rate can be read per draw.
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_GLESSceneFrame_Ours)->Unit(benchmark::kMicrosecond);

void BM_GLESSceneFrame_Anchor(benchmark::State& state)
{
    if (!Prepared(state))
        return;
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.FrameByHand();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_GLESSceneFrame_Anchor)->Unit(benchmark::kMicrosecond);

void BM_GLESSceneFrameCPUOnly(benchmark::State& state)
{
    if (!Prepared(state))
        return;
    Scene& scene = TheScene();
    {
        // Created only after Prepared, whose setup and pixel comparison need the real GL entries.
        // The inner block puts those entries back and invalidates the device's state as soon as
        // the timing ends, ready for whatever uses the scene next.
        StubbedEntryPoints stubs(*scene.device);
        for (auto _ : state)
            scene.FrameThroughTheDevice(false);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_GLESSceneFrameCPUOnly)->Unit(benchmark::kMicrosecond);
}
