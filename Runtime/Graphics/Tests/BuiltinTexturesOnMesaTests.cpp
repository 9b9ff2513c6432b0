/*
 * Draws the textures that BuiltinTextures::Create makes into an offscreen renderbuffer with plain
 * GL calls, then checks the pixels read back. The fixture notes which textures existed before
 * Create, so that lookup by name and clean-up touch the new ones alone. A row of kCells drives the
 * whole path: its name finds the texture, its kind picks the texture unit, the bind target and the
 * shader branch, and its index places the quad. One read-back after the last draw serves the
 * centre, ramp, empty-cell and reference checks.
 */
#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"

// The built-in textures as the OpenGL ES device on Mesa holds them: a 4 x 4 grid of quads in a
// 256 x 256 target, each sampling one built-in 2D texture texel by texel (and one slice of the 3D
// dither mask, of the default volume and of the default 2D array) through a program of the test's
// own, compared with its reference; the texel at the centre of each plain-coloured quad is the
// colour of its definition, and the ramp's columns read their own values.
namespace
{
constexpr int kBuiltinTarget = 256;
constexpr int kCell = 64;

// Needs no vertex buffer: gl_VertexID 0 to 3 gives the corners (0,0), (1,0), (0,1), (1,1), which
// is the order a four-vertex triangle strip needs to fill the viewport.
const char kVertexSource[] = R"(#version 300 es
out vec2 uv;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
// texelFetch takes whole texel coordinates, so filter and wrap modes cannot change the result. At
// pixel centres uv stays below 1, so the truncated coordinate stays inside the texture: pixel 32
// of a 64-pixel cell has uv 32.5 / 64, which in a 4-texel row is 2.03, texel 2.
const char kFragmentSource[] = R"(#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D flat2D;
uniform highp sampler3D volume;
uniform highp sampler2DArray layers;
uniform int kind;
uniform int slice;
in vec2 uv;
out vec4 color;
void main()
{
    if (kind == 0)
        color = texelFetch(flat2D, ivec2(uv * vec2(textureSize(flat2D, 0))), 0);
    else if (kind == 1)
        color = texelFetch(volume, ivec3(ivec2(uv * vec2(textureSize(volume, 0).xy)), slice), 0);
    else
        color = texelFetch(layers, ivec3(ivec2(uv * vec2(textureSize(layers, 0).xy)), slice), 0);
}
)";

struct Cell
{
    const char* name;
    int kind; // 0 2D, 1 volume, 2 2D array
    int slice;
    const uint8_t* centre; // the definition's colour, null for patterns
};
const uint8_t kNormal[4] = {127, 127, 255, 255}, kWhite[4] = {255, 255, 255, 255}, kBlack[4] = {0, 0, 0, 0}, kRed[4] = {255, 0, 0, 0},
              kGrey[4] = {127, 127, 127, 127}, kMid[4] = {128, 128, 128, 128};
// The index of a row is its place in the picture: column i % 4, row i / 4 from the bottom. The
// ramp has to stay at index 6 and the 16th cell has to stay empty, because the test checks both by
// position; a new order also needs a new reference image.
const Cell kCells[] = {
    {"ZelkoNormalMap", 0, 0, kNormal},     {"ZelkoWhite", 0, 0, kWhite},          {"ZelkoBlack", 0, 0, kBlack},
    {"ZelkoRandomRotation", 0, 0, nullptr}, {"ZelkoRed", 0, 0, kRed},              {"ZelkoGrey", 0, 0, kGrey},
    {"ZelkoGrayscaleRamp", 0, 0, nullptr},  {"ZelkoHalo", 0, 0, nullptr},          {"ZelkoAttenuation", 0, 0, nullptr},
    {"ZelkoDefault2D", 0, 0, kMid},        {"ZelkoDitherMask2D", 0, 0, nullptr},  {"ZelkoNHxRoughness", 0, 0, nullptr},
    {"ZelkoDitherMask3D", 1, 8, nullptr},   {"ZelkoDefault3D", 1, 0, kMid},        {"ZelkoDefault2DArray", 2, 0, kMid},
};

class BuiltinTexturesOnMesa : public MesaDeviceTest
{
protected:
    static std::vector<InstanceID> TextureIDs()
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        FindObjectIDsOfType(Texture::GetTypeStatic(), ids, true);
        return std::vector<InstanceID>(ids.begin(), ids.end());
    }
    // Skips the textures noted in m_Before, so one of the same name from before the test is not
    // mistaken for a new one. The binary search needs m_Before in ascending order, which is the
    // order the ID query has to deliver.
    Texture* Named(const char* name) const
    {
        for (InstanceID id : TextureIDs())
            if (!std::binary_search(m_Before.begin(), m_Before.end(), id))
                if (Texture* texture = dynamic_pptr_cast<Texture>(Object::FindObjectInMemory(id)); texture != nullptr && std::strcmp(texture->GetName(), name) == 0)
                    return texture;
        return nullptr;
    }
    void DestroyMade()
    {
        // The reset comes first, so that BuiltinTextures has let go of its textures by the time
        // they are deleted. The reset itself leaves them alive, hence the loop.
        BuiltinTextures::Reset();
        for (InstanceID id : TextureIDs())
            if (!std::binary_search(m_Before.begin(), m_Before.end(), id))
                DeleteObject(Object::FindObjectInMemory(id));
    }
    std::vector<InstanceID> m_Before;
};

TEST_F(BuiltinTexturesOnMesa, AGridOfEveryBuiltinTextureMatchesItsReferenceAndTheirDefinedTexels)
{
    BuiltinTextures::Reset();
    // Taken before Create: an ID already in this list is invisible to Named and spared by
    // DestroyMade.
    m_Before = TextureIDs();
    // The rotations of the reference are those of the generator's start state.
    BuiltinTextures::SetRandomState(BuiltinTextures::kRandomStartState);
    BuiltinTextures::Create();
    ASSERT_TRUE(GraphicsCaps::Instance().has3DTextures && GraphicsCaps::Instance().has2DArrayTextures) << "Mesa has both";

    const GLuint program = BuildTestProgram(kVertexSource, kFragmentSource);
    ASSERT_NE(program, 0u);

    GLuint framebuffer = 0, color = 0, vertexArray = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &color);
    glGenVertexArrays(1, &vertexArray);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kBuiltinTarget, kBuiltinTarget);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    UsePlainDrawState(kBuiltinTarget, kBuiltinTarget);
    glClearColor(0.0f, 0.0f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    // The three samplers have different types, and GL refuses a draw in which samplers of
    // different types share a unit, even if the shader branch reads just one. Unit 0, 1 or 2 is
    // therefore the same number as the cell's kind.
    glUniform1i(glGetUniformLocation(program, "flat2D"), 0);
    glUniform1i(glGetUniformLocation(program, "volume"), 1);
    glUniform1i(glGetUniformLocation(program, "layers"), 2);
    const GLenum targets[3] = {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_2D_ARRAY};
    for (size_t i = 0; i < sizeof(kCells) / sizeof(kCells[0]); ++i)
    {
        const Cell& cell = kCells[i];
        SCOPED_TRACE(cell.name);
        const Texture* texture = Named(cell.name);
        ASSERT_NE(texture, nullptr);
        const TextureRecordGLES* record = GetTextureRecordGLES(TextureID(texture->GetTextureID()));
        ASSERT_NE(record, nullptr);
        glActiveTexture(GLenum(GL_TEXTURE0 + cell.kind));
        // Sampler object 0 unbinds whatever sampler the unit held, so the texture's own parameters
        // apply.
        glBindSampler(GLuint(cell.kind), 0);
        glBindTexture(targets[cell.kind], record->name);
        glUniform1i(glGetUniformLocation(program, "kind"), cell.kind);
        glUniform1i(glGetUniformLocation(program, "slice"), cell.slice);
        // Cell 6, for example, is column 2 of row 1, so its viewport starts at (128, 64).
        glViewport(GLint(i % 4) * kCell, GLint(i / 4) * kCell, kCell, kCell);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // Four bytes a pixel, first row at the bottom of the target. A row is 1024 bytes, a multiple
    // of four, so the default pack alignment adds no padding.
    std::vector<uint8_t> frame(size_t(kBuiltinTarget) * kBuiltinTarget * 4);
    glReadPixels(0, 0, kBuiltinTarget, kBuiltinTarget, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    for (size_t i = 0; i < sizeof(kCells) / sizeof(kCells[0]); ++i)
        if (kCells[i].centre != nullptr)
        {
            const uint8_t* c = kCells[i].centre;
            EXPECT_EQ(PixelAt(frame, kBuiltinTarget, int(i % 4) * kCell + kCell / 2, int(i / 4) * kCell + kCell / 2), (std::vector<int>{c[0], c[1], c[2], c[3]}))
                << kCells[i].name;
        }
    // The ramp (cell 6): pixel column c samples texel column 4c + 2, whose four channels are that value.
    for (int c = 0; c < kCell; ++c)
    {
        // The pixel centre gives (c + 0.5) / 64 x 256: column 10 reads 42 and column 63 reads 254.
        const int value = 4 * c + 2;
        ASSERT_EQ(PixelAt(frame, kBuiltinTarget, 2 * kCell + c, kCell + kCell / 2), (std::vector<int>{value, value, value, value})) << "column " << c;
    }
    // The clear colour's blue of 0.25 is 63.75 of 255, stored as 64.
    EXPECT_EQ(PixelAt(frame, kBuiltinTarget, 3 * kCell + kCell / 2, 3 * kCell + kCell / 2), (std::vector<int>{0, 0, 64, 255})) << "the last cell stays cleared";
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kBuiltinTarget, kBuiltinTarget, frame.data()),
                                 ZELKO_TEXTURES_REFERENCES_FOLDER "/BuiltinTexturesGrid.png"));

    // Unbound before deletion, and the error check at the end covers these calls as well as the
    // deletion of the textures.
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteRenderbuffers(1, &color);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteProgram(program);
    DestroyMade();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
}
