#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"

// Six sprites of one 4 x 4 test texture drawn through the sprite node draw on the OpenGL ES device
// into a 192 x 192 back buffer on Mesa: plain, flipped in x, in y and in both, tinted, and one
// visible only outside a stencil quad drawn before it. A GLSL program places each by the device's
// world matrix and multiplies the texel by the vertex colour.
using namespace glsltest;

namespace
{
constexpr int kSpriteSide = 192;
const ColorRGBAf kSpriteClear(0.1f, 0.1f, 0.15f, 1.0f);

const char* const kSpriteProgram = R"(#version 300 es
uniform highp vec4 hlslcc_mtx4x4zelko_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4zelko_MatrixVP[4];
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4zelko_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4zelko_ObjectToWorld[1] * in_POSITION0.y
        + hlslcc_mtx4x4zelko_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4zelko_ObjectToWorld[3];
    gl_Position = hlslcc_mtx4x4zelko_MatrixVP[0] * world.x + hlslcc_mtx4x4zelko_MatrixVP[1] * world.y
        + hlslcc_mtx4x4zelko_MatrixVP[2] * world.z + hlslcc_mtx4x4zelko_MatrixVP[3] * world.w;
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
}
#endif
)";

// A texel that differs along both axes, so that every flip shows.
ColorRGBA32 SpriteTexel(int x, int y)
{
    return ColorRGBA32(uint8_t(40 + 60 * x), uint8_t(30 + 70 * y), uint8_t(220 - 50 * x), 255);
}

// A unit quad around the origin with positions and first texture coordinates (0 to 1), two
// triangles; one reference for the node, the caller's.
SharedMeshData* MakeMesaSpriteQuad()
{
    SharedMeshData* mesh = ZELKO_NEW(SharedMeshData, kMemSprites)(kMemSprites);
    mesh->m_VertexData.Resize(4, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), 0, kVertexStreamsLayoutSingleStream,
                              kDefaultChannelFormats);
    for (uint32_t v = 0; v < 4; ++v)
    {
        const Vector3f p(float(v & 1) - 0.5f, float(v >> 1) - 0.5f, 0.0f);
        const Vector2f uv(float(v & 1), float(v >> 1));
        memcpy(mesh->m_VertexData.GetChannelPointer(kShaderChannelVertex, v), &p, sizeof(p));
        memcpy(mesh->m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, v), &uv, sizeof(uv));
    }
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    mesh->m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 12);
    return mesh;
}

struct MesaSprite
{
    const char* name;
    float centerX, centerY; // clip space
    bool flipX, flipY;
    ColorRGBAf color;
    uint32_t mask;
};

// The pixel (top row 0) of a clip-space point.
void SpritePixelOf(float x, float y, int& px, int& py)
{
    px = int((x + 1.0f) * 0.5f * kSpriteSide);
    py = kSpriteSide - 1 - int((y + 1.0f) * 0.5f * kSpriteSide);
}
} // namespace

TEST(SpriteOnMesa, SixSpritesPlainFlippedTintedAndMaskedMatchTheirReference)
{
    GlslMesaDevice device(kZelkoApiOpenGLES3, kSpriteSide);
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(kSpriteProgram);
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const std::vector<ValueParam>& values = program.Parameters().GetValueParams();

    Texture2D* texture = CreateObject<Texture2D>();
    ASSERT_TRUE(texture->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1));
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.push_back(SpriteTexel(x, y));
    texture->SetPixels32(0, texels.data(), int(texels.size()));
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->Apply();
    std::vector<TextureBinding> bindings;
    for (const TextureParam& t : program.Parameters().GetTextureParams())
        bindings.push_back(TextureBinding{t.index, -1, 0, TextureID(uint32_t(texture->GetTextureID()))});
    ASSERT_EQ(bindings.size(), 1u);

    const ColorRGBAf tint(1.0f, 0.5f, 0.25f, 1.0f);
    const MesaSprite sprites[] = {
        {"plain", -2.0f / 3, 0.5f, false, false, ColorRGBAf(1, 1, 1, 1), kSpriteMaskNone},
        {"flip x", 0.0f, 0.5f, true, false, ColorRGBAf(1, 1, 1, 1), kSpriteMaskNone},
        {"flip y", 2.0f / 3, 0.5f, false, true, ColorRGBAf(1, 1, 1, 1), kSpriteMaskNone},
        {"flip both", -2.0f / 3, -0.5f, true, true, ColorRGBAf(1, 1, 1, 1), kSpriteMaskNone},
        {"tinted", 0.0f, -0.5f, false, false, tint, kSpriteMaskNone},
        {"masked", 2.0f / 3, -0.5f, false, false, ColorRGBAf(1, 1, 1, 1), kSpriteMaskVisibleOutside},
    };
    constexpr float kScale = 0.5f; // 48 pixels of the 192

    // The table the masked sprite applies, and a state that writes 1 where the mask quad draws.
    const DeviceStencilState* const saved[3] = {GetSpriteMaskStencilTable()[0], GetSpriteMaskStencilTable()[1], GetSpriteMaskStencilTable()[2]};
    const DeviceStencilState* const table[3] = {CreateSpriteMaskStencilState(0), CreateSpriteMaskStencilState(1), CreateSpriteMaskStencilState(2)};
    SetSpriteMaskStencilTable(table);
    GfxStencilState writeOne;
    writeOne.stencilEnable = 1;
    writeOne.front.stencilPass = writeOne.back.stencilPass = 2; // replace
    const DeviceStencilState* maskWriter = device->CreateStencilState(writeOne);
    GfxRasterState noCulling;
    noCulling.cullMode = 0; // a flip in one axis turns the quad's winding
    GfxDepthState noDepth;
    noDepth.depthWrite = 0;
    noDepth.depthFunc = 8;

    device->BeginFrame();
    device->SetViewport(GfxDisplayRect{0, 0, kSpriteSide, kSpriteSide});
    device->Clear(kGfxClearColor | kGfxClearDepthStencil, kSpriteClear, 1.0f, 0);
    device->SetRasterState(device->CreateRasterState(noCulling));
    device->SetDepthState(device->CreateDepthState(noDepth));
    const int drawsBefore = device->GetFrameStats().drawCalls;
    std::vector<std::vector<uint8_t>> chunkVertices;
    auto draw = [&](const MesaSprite& sprite, float scale) {
        Matrix4x4f world;
        world.SetIdentity();
        world.Get(0, 0) = world.Get(1, 1) = scale;
        world.Get(0, 3) = sprite.centerX;
        world.Get(1, 3) = sprite.centerY;
        PropertyBuffer properties;
        properties.Values(IndexOf(values, "zelko_MatrixVP"), 1, std::vector<float>(Matrix4x4f::identity.GetPtr(), Matrix4x4f::identity.GetPtr() + 16))
            .End()
            .Textures(bindings)
            .Finish();
        device->SetProjectionMatrix(Matrix4x4f::identity);
        device->SetViewMatrix(Matrix4x4f::identity);
        device->SetWorldMatrix(world);
        Apply(*device, program, properties);
        RenderNode node;
        SpriteRenderNodeData data;
        data.mesh = MakeMesaSpriteQuad();
        data.color = sprite.color;
        data.flipX = sprite.flipX;
        data.flipY = sprite.flipY;
        data.maskInteraction = sprite.mask;
        node.customData = &data;
        DrawSpriteRenderNode(&node, 0, (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0), 0);
        data.mesh->Release();
    };
    for (const MesaSprite& sprite : sprites)
    {
        if (sprite.mask != kSpriteMaskNone)
        {
            // The mask: a dark quad over the sprite's left half that marks the stencil.
            const MesaSprite mask = {"mask", sprite.centerX - kScale * 0.25f, sprite.centerY, false, false, ColorRGBAf(0.3f, 0.3f, 0.3f, 1), 0};
            device->SetStencilState(maskWriter, 1);
            draw(mask, kScale * 0.5f);
            device->SetStencilState(table[0], 0);
        }
        draw(sprite, kScale);
    }
    device->EndFrame();
    EXPECT_EQ(device->GetFrameStats().drawCalls - drawsBefore, 7);
    SetSpriteMaskStencilTable(saved);

    const RGBAImage frame = device.ReadScreen();
    EXPECT_TRUE(MatchesReference(frame, std::string(ZELKO_SPRITE_REFERENCES_FOLDER) + "/SpriteSixWays.png"));

    // Trusting no reference: a background pixel is the clear colour; the tinted sprite's pixel at
    // the middle of texel (1, 1) is that texel times the tint (gamma space, as the frame is).
    const uint8_t clear[4] = {Byte(kSpriteClear.r), Byte(kSpriteClear.g), Byte(kSpriteClear.b), 255};
    EXPECT_TRUE(PixelIs(frame, 1, 1, clear));
    int px = 0, py = 0;
    // Texel (1, 1) spans u, v in [0.25, 0.5): its middle at 0.375 of the quad.
    SpritePixelOf(sprites[4].centerX + kScale * (0.375f - 0.5f), sprites[4].centerY + kScale * (0.375f - 0.5f), px, py);
    const ColorRGBA32 texel = SpriteTexel(1, 1);
    const uint8_t tinted[4] = {Byte(texel.r / 255.0f * tint.r), Byte(texel.g / 255.0f * tint.g), Byte(texel.b / 255.0f * tint.b), 255};
    EXPECT_TRUE(PixelIs(frame, px, py, tinted));
    // Flipped in x, the plain sprite's texel (3, 0) shows at its texel (0, 0)'s place.
    SpritePixelOf(sprites[1].centerX + kScale * (0.125f - 0.5f), sprites[1].centerY + kScale * (0.125f - 0.5f), px, py);
    const ColorRGBA32 mirrored = SpriteTexel(3, 0);
    const uint8_t mirroredBytes[4] = {mirrored.r, mirrored.g, mirrored.b, 255};
    EXPECT_TRUE(PixelIs(frame, px, py, mirroredBytes));
    DeleteObject(texture);
}
