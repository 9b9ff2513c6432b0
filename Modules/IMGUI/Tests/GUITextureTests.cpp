// Texture drawing into the recording device: quad and nine-slice vertices, UVs, the property
// values handed to the shader, pixel alignment and the two error paths.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Modules/IMGUI/Tests/GUIDrawRecords.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
// Four different channel values, so a swapped channel fails the colour comparison.
const ColorRGBA32 kTint(10, 20, 30, 255);

// Draws report this name for the shader and for a material made from it. Without usesMainTex no
// property is declared, which gives a draw with no _MainTex slot.
Shader* MakeShader(const char* name, int passes, bool usesMainTex = true)
{
    return usesMainTex ? CreateShaderWithPasses(name, passes, {"_MainTex"}) : CreateShaderWithPasses(name, passes);
}

std::vector<GUITextureVertex> Vertices(const RecordedDraw& draw)
{
    // Copied byte for byte, so the recorded layout has to match GUITextureVertex; the quad test
    // pins the stride at 24.
    std::vector<GUITextureVertex> vertices(draw.vertexCount);
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(GUITextureVertex));
    return vertices;
}

class GUITextureDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset here and again in TearDown, so state that texture drawing keeps between calls does
        // not reach the next test.
        ResetGUITextureDrawing();
        // The drawn passes' codeless programs are made as compiled ones would be.
        m_Device.SetCreatesRecordedPrograms(true);
        m_Shader = MakeShader("Hidden/Internal-GUITexture", 1);
        m_Texture = CreateObject<Texture2D>();
        // Unequal sides make a border's U and V insets differ: 10 pixels are 10/64 across but
        // 10/32 down.
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(64, 32, kTexFormatRGBA32, 0, 1, 1));
    }
    void TearDown() override
    {
        // The material is fetched and deleted before the reset, and before the shader it was made
        // from.
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        ResetGUITextureDrawing();
        for (Object* object : m_Objects)
            DeleteObject(object);
        DeleteObject(m_Texture);
        DeleteObject(m_Shader);
    }

    // A count other than one fails the test without stopping it; with no draw at all, at(0)
    // throws. The reference points into the device's records, so it must not be used after
    // ClearRecords or a further draw.
    const RecordedDraw& OnlyDraw()
    {
        EXPECT_EQ(m_Device.GetDraws().size(), 1u);
        return m_Device.GetDraws().at(0);
    }

    RecordingGfxDevice m_Device;
    // Declared after m_Device, so it is built after the device and destroyed before it.
    GfxDeviceScope m_DeviceScope{m_Device};
    Shader* m_Shader = nullptr;
    Texture2D* m_Texture = nullptr;
    // Deleted in list order, so a test puts a material before the shader it uses.
    std::vector<Object*> m_Objects;
};

TEST_F(GUITextureDrawing, AQuadIsOneChunkOfFourVerticesWithTheSourceUVsAndTheGUIMaterial)
{
    // The right half of the texture.
    DrawGUITextureFull(Rectf{10, 20, 30, 40}, m_Texture, Rectf{0.5f, 0, 0.5f, 1}, 0, 0, 0, 0, kTint,
                       Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), nullptr, -1);
    const RecordedDraw& draw = OnlyDraw();
    ASSERT_EQ(draw.vertexCount, 4u);
    EXPECT_EQ(draw.stride, 24u);
    // Two triangles that share the edge between vertices 1 and 2.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    const std::vector<GUITextureVertex> v = Vertices(draw);
    // A row is x, y, u, v. Y runs downward while v runs upward, so the bottom edge comes first: y
    // = 20 + 40 = 60 with v = 0. U runs from 0.5 to 0.5 + 0.5 = 1.
    const float expected[4][4] = {{10, 60, 0.5f, 0}, {40, 60, 1, 0}, {10, 20, 0.5f, 1}, {40, 20, 1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(v[i].z, 0.0f);
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]);
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]);
        EXPECT_EQ(v[i].color, kTint);
    }
    EXPECT_EQ(draw.materialName, "Hidden/Internal-GUITexture");
    EXPECT_EQ(draw.shaderName, "Hidden/Internal-GUITexture");
    EXPECT_EQ(draw.passIndex, 0);
    EXPECT_EQ(draw.mainTexTextureID, m_Texture->GetTextureID());
    EXPECT_EQ(draw.rect, Vector4f(10, 20, 30, 40));
    // No widths given: the whole rect is border.
    EXPECT_EQ(draw.borderWidths, Vector4f(30, 40, 30, 40));
    EXPECT_EQ(draw.cornerRadiuses, Vector4f(0, 0, 0, 0));
    // The source rect is already in the vertex UVs, so the scale stays 1 and the offset 0.
    EXPECT_EQ(draw.mainTexST, Vector4f(1, 1, 0, 0));

    const std::vector<GUIDrawRecord> records = ReadGUIDrawRecords(m_Device);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].textureID, m_Texture->GetTextureID());
    EXPECT_EQ(records[0].pixelRect, (Rectf{10, 20, 30, 40}));
    EXPECT_EQ(records[0].uvRect, (Rectf{0.5f, 0, 0.5f, 1}));
}

TEST_F(GUITextureDrawing, BordersMakeAFourByFourGridWithInsetUVs)
{
    // left 10, right 20, top 5, bottom 15 on a 64 x 32 texture.
    DrawGUITexture(Rectf{0, 0, 100, 50}, m_Texture, 10, 20, 5, 15, kTint);
    const RecordedDraw& draw = OnlyDraw();
    ASSERT_EQ(draw.vertexCount, 16u);
    // Nine cells of two triangles: 9 * 6 = 54.
    ASSERT_EQ(draw.indexCount, 54u);
    // The inner columns are 10 and 100 - 20 = 80. Rows go from the bottom up, so the bottom border
    // comes first: 50 - 15 = 35, then 5. The UV insets divide by the texture size, not by the rect
    // size.
    const float xs[4] = {0, 10, 80, 100};
    const float us[4] = {0, 10.0f / 64, 1 - 20.0f / 64, 1};
    const float ys[4] = {50, 35, 5, 0};
    const float vs[4] = {0, 15.0f / 32, 1 - 5.0f / 32, 1};
    const std::vector<GUITextureVertex> v = Vertices(draw);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            const GUITextureVertex& vertex = v[size_t(r * 4 + c)];
            EXPECT_FLOAT_EQ(vertex.x, xs[c]);
            EXPECT_FLOAT_EQ(vertex.y, ys[r]);
            EXPECT_FLOAT_EQ(vertex.u, us[c]);
            EXPECT_FLOAT_EQ(vertex.v, vs[r]);
        }
    // The first cell and the last.
    EXPECT_EQ(std::vector<uint16_t>(draw.indices.begin(), draw.indices.begin() + 6), (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
    // A vertex index is row * 4 + column, so the last cell starts at 2 * 4 + 2 = 10 and ends at
    // 15.
    EXPECT_EQ(std::vector<uint16_t>(draw.indices.end() - 6, draw.indices.end()), (std::vector<uint16_t>{10, 14, 11, 11, 14, 15}));
}

TEST_F(GUITextureDrawing, BordersWiderThanTheRectCrossWithoutClamping)
{
    // The inner columns land at 15 and 20 - 15 = 5, so they change places.
    DrawGUITexture(Rectf{0, 0, 20, 20}, m_Texture, 15, 15, 0, 0, kTint);
    const std::vector<GUITextureVertex> v = Vertices(OnlyDraw());
    EXPECT_FLOAT_EQ(v[1].x, 15);
    EXPECT_FLOAT_EQ(v[2].x, 5);
}

TEST_F(GUITextureDrawing, CornerRadiiAndBorderWidthsAreClampedToTheRect)
{
    struct Case
    {
        Rectf rect;
        Vector4f widths;
        Vector4f radii;
        Vector4f expectedWidths;
        Vector4f expectedRadii;
    };
    // Radii are bounded by half the shorter side, here 20 / 2 = 10. Widths 0 and 2 go with the
    // rect's width, 1 and 3 with its height: in the second case 40 - 10 = 30 and 20 - 5 = 15.
    // All-zero widths, as in the first case, give the full 40 and 20 with no radius taken off.
    const Case cases[] = {
        // A radius of 100 on 40 x 20 becomes 10, a negative one 0.
        {{0, 0, 40, 20}, {0, 0, 0, 0}, {100, -5, 3, 10}, {40, 20, 40, 20}, {10, 0, 3, 10}},
        // Widths are bounded by the extent less the radius of the same index.
        {{0, 0, 40, 20}, {50, 50, 2, -1}, {10, 5, 0, 0}, {30, 15, 2, 0}, {10, 5, 0, 0}},
        // An empty rect bounds everything by 0, never below.
        {{5, 5, 0, 20}, {3, 3, 3, 3}, {4, 4, 4, 4}, {0, 3, 0, 3}, {0, 0, 0, 0}},
        // A rect of negative height: the bounds stay at 0 rather than turning the range round.
        {{0, 0, 10, -6}, {2, 2, 2, 2}, {1, 1, 1, 1}, {2, 0, 2, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.width << " x " << c.rect.height);
        // OnlyDraw expects a single record, so the previous case's draw has to go first.
        m_Device.ClearRecords();
        DrawGUITextureFull(c.rect, m_Texture, Rectf{0, 0, 1, 1}, 0, 0, 0, 0, kTint, c.widths, c.radii, nullptr, -1);
        const RecordedDraw& draw = OnlyDraw();
        EXPECT_EQ(draw.borderWidths, c.expectedWidths);
        EXPECT_EQ(draw.cornerRadiuses, c.expectedRadii);
        EXPECT_EQ(draw.rect.z, std::fmax(c.rect.width, 0.0f));
        EXPECT_EQ(draw.rect.w, std::fmax(c.rect.height, 0.0f));
    }
}

TEST_F(GUITextureDrawing, PixelAlignmentSnapsThroughTheGUIProjectionAndIsTheIdentityWithoutATarget)
{
    // S = (0, 0): unchanged.
    EXPECT_EQ(AlignGUIPointToPixels(Vector2f(10.3f, 7.7f)), Vector2f(10.3f, 7.7f));

    // A 200 x 100 target in GUI pixels, y downward.
    Matrix4x4f projection;
    projection.SetOrtho(0, 200, 100, 0, -1, 100);
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::Invert(projection, inverse));
    SetGUIPixelAlignmentMatrices(projection, inverse);
    SetGUIPixelAlignmentTargetSize(Vector2f(200, 100));
    // The exact half 0.5 goes down to 0, while 10.6 goes up to 11.
    const struct { Vector2f in, out; } points[] = {
        {{10.3f, 20.0f}, {10, 20}}, {{10.6f, 20.0f}, {11, 20}}, {{10.0f, 20.45f}, {10, 20}}, {{0.5f, 99.6f}, {0, 100}}};
    for (const auto& p : points)
    {
        const Vector2f a = AlignGUIPointToPixels(p.in);
        // The point goes through the projection and back in floating point, hence the tolerance.
        EXPECT_NEAR(a.x, p.out.x, 1e-3f) << p.in.x << "," << p.in.y;
        EXPECT_NEAR(a.y, p.out.y, 1e-3f) << p.in.x << "," << p.in.y;
    }
    DrawGUITexture(Rectf{10.3f, 20.6f, 30.4f, 9.8f}, m_Texture, kTint);
    const std::vector<GUITextureVertex> v = Vertices(OnlyDraw());
    // Vertex 2 is the top left corner and vertex 1 the bottom right. The corners are snapped, not
    // the size: 10.3 + 30.4 = 40.7 becomes 41 and 20.6 + 9.8 = 30.4 becomes 30, so the quad is 31
    // x 9 rather than 30 x 10.
    EXPECT_NEAR(v[2].x, 10, 1e-3f);
    EXPECT_NEAR(v[2].y, 21, 1e-3f);
    EXPECT_NEAR(v[1].x, 41, 1e-3f);
    EXPECT_NEAR(v[1].y, 30, 1e-3f);
}

TEST_F(GUITextureDrawing, ANullTextureAndAPassOutOfRangeAreLoggedAndDrawNothing)
{
    {
        LogCapture log;
        DrawGUITexture(Rectf{0, 0, 10, 10}, nullptr, kTint);
        EXPECT_EQ(log.Text(), "DrawGUITexture: texture is null\n");
    }
    {
        LogCapture log;
        // A null material selects the default GUI one, whose shader was made with one pass, so
        // pass 3 is out of range.
        DrawGUITexture(Rectf{0, 0, 10, 10}, m_Texture, kTint, nullptr, 3);
        EXPECT_EQ(log.Text(), "Invalid pass number (3) for Graphics.DrawTexture. Material=Hidden/Internal-GUITexture, npasses=1\n");
    }
    EXPECT_TRUE(m_Device.GetDraws().empty());
}

TEST_F(GUITextureDrawing, PassMinusOneDrawsEveryPassAndAGivenPassOnlyItself)
{
    Shader* twoPasses = MakeShader("Test/TwoPasses", 2);
    Material* material = Material::CreateFromShader(twoPasses, 0);
    m_Objects = {material, twoPasses};
    DrawGUITexture(Rectf{0, 0, 10, 10}, m_Texture, kTint, material, -1);
    DrawGUITexture(Rectf{0, 0, 10, 10}, m_Texture, kTint, material, 1);
    const std::vector<RecordedDraw>& draws = m_Device.GetDraws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].passIndex, 0);
    EXPECT_EQ(draws[1].passIndex, 1);
    EXPECT_EQ(draws[2].passIndex, 1);
    EXPECT_EQ(draws[2].materialName, "Test/TwoPasses");
}

TEST_F(GUITextureDrawing, AShaderWithoutAMainTextureSlotGetsTheTextureButNoScale)
{
    Shader* plain = MakeShader("Test/NoMainTex", 1, false);
    Material* material = Material::CreateFromShader(plain, 0);
    m_Objects = {material, plain};
    DrawGUITexture(Rectf{0, 0, 10, 10}, m_Texture, kTint, material, -1);
    const RecordedDraw& draw = OnlyDraw();
    EXPECT_FALSE(draw.hasMainTexSlot);
    EXPECT_EQ(draw.mainTexTextureID, m_Texture->GetTextureID());
    // The scale and offset stay zero instead of the (1, 1, 0, 0) a shader with the slot gets.
    EXPECT_EQ(draw.mainTexST, Vector4f(0, 0, 0, 0));
}
}
