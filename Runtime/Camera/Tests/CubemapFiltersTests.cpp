// Cube blends and blurred mip chains over the recording device: the blend factor clamped, the mips
// a destination gets, the face quads' corner directions, the depths of the convolution's faces,
// what the face mask and a 1 x 1 source change, and the glossiness chain's sample levels.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Camera/CubemapFilters.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace cubemap_filters_tests
{
// One immediate-mode corner as the recording device saw it: its texture coordinate and position.
struct QuadVertex
{
    // Three components, because the coordinate is a direction into the cube rather than a point on
    // a flat texture.
    float uv0[3];
    float position[3];
};

// Splits a recorded call's arguments at the commas. std::stof throws on text that is not a number,
// so use it only for calls whose arguments are all numeric. Empty text gives an empty vector.
std::vector<float> Numbers(const std::string& args)
{
    std::vector<float> out;
    std::istringstream in(args);
    for (std::string part; std::getline(in, part, ',');)
        out.push_back(std::stof(part));
    return out;
}

class CubemapFiltersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device.SetCreatesRecordedPrograms(true);
        m_Device.SetBackBufferSize(64, 64);
        // Every usage bit is set for every format, so no texture here is turned down for an
        // unsupported format.
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        // The order matters: the blend test removes the blend shader as m_Shaders[0].
        for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"})
            m_Shaders.push_back(CreateShaderWithPasses(name, 1));
    }
    void TearDown() override
    {
        // No render texture may be active while the textures are destroyed. Filter materials go
        // next, then textures, then the shaders the materials use, and last the registry, if this
        // fixture created it.
        RenderTexture::SetBackBufferActive();
        for (int i = 0; i < kCubeFilterMaterialCount; ++i)
            if (Material* material = GetCubeFilterMaterial(CubeFilterMaterial(i)))
                DestroyObjectImmediately(material);
        for (Object* object : m_Objects)
            DestroyObjectImmediately(object);
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediately(shader);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    // Creates a cube render texture that TearDown destroys, so tests must not destroy it
    // themselves.
    RenderTexture* Cube(int side, uint32_t flags)
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        m_Objects.push_back(texture);
        RenderTextureDescriptor desc;
        desc.width = desc.height = side;
        desc.colorFormat = kRTFormatARGB32;
        desc.dimension = kTexDimCUBE;
        desc.flags = flags;
        texture->SetRenderTextureDesc(desc);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    // The corners drawn since the calls were last cleared, and the count of quads ended.
    std::vector<QuadVertex> Vertices() const
    {
        // Replays the recorded calls as immediate mode does: a texture coordinate stays current
        // until the next one, and each vertex call emits a corner with whatever is current.
        std::vector<QuadVertex> out;
        QuadVertex current{};
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        {
            if (call.name == "ImmediateTexCoord")
            {
                const std::vector<float> n = Numbers(call.args);
                // Four numbers are the texture unit and three components. Only unit 0 is kept.
                if (n.size() == 4 && n[0] == 0.0f)
                    std::copy(n.begin() + 1, n.end(), current.uv0);
            }
            else if (call.name == "ImmediateVertex")
            {
                const std::vector<float> n = Numbers(call.args);
                if (n.size() == 3)
                    std::copy(n.begin(), n.end(), current.position);
                out.push_back(current);
            }
        }
        return out;
    }
    int Quads() const { return m_Device.CountCalls("ImmediateEnd"); }
    // Dereferences the material unchecked, so call it only after the filter has run and created
    // it.
    float MaterialFloat(CubeFilterMaterial which, const char* name)
    {
        return GetCubeFilterMaterial(which)->GetFloat(FastPropertyName(FastPropertyName::Make(name)));
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Shader*> m_Shaders;
    std::vector<Object*> m_Objects;
    bool m_HadRegistry = false;
};

TEST_F(CubemapFiltersTest, ABlendClampsItsFactorAndCoversTheMipsOfADestinationWithMipsOnly)
{
    RenderTexture* a = Cube(4, 0);
    RenderTexture* b = Cube(4, 0);
    // A destination of edge 16 has the mips 16, 8, 4, 2 and 1, so five levels of six faces make 30
    // draws. Without mips, or with automatic ones, only the six faces of the top level are drawn.
    // The factors 1.5 and -1 lie outside the range and show the clamp to 1 and 0.
    const struct
    {
        const char* what;
        uint32_t flags;
        float t, expected;
        size_t draws;
    } cases[] = {{"mips", kRTFlagUseMipMap, 0.25f, 0.25f, 6u * 5u},
                 {"no mips", 0, 1.5f, 1.0f, 6u},
                 {"automatic mips", kRTFlagUseMipMap | kRTFlagAutoGenerateMips, -1.0f, 0.0f, 6u}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* destination = Cube(16, c.flags);
        // Cleared after the destination is created, so the counts cover the blend alone.
        m_Device.ClearRecords();
        ASSERT_TRUE(CubemapBlend(a, b, destination, c.t));
        EXPECT_EQ(size_t(Quads()), c.draws);
        EXPECT_EQ(MaterialFloat(kCubeBlendMaterial, "_value"), c.expected);
        // Each face's quad: corner c0 at (0, 0), c3 at (0, 1), c2 at (1, 1), c1 at (1, 0), depth 1.
        const std::vector<QuadVertex> quads = Vertices();
        // Four corners per quad: 120 for the case with mips, 24 for the others.
        ASSERT_EQ(quads.size(), c.draws * 4);
        const int corner[4] = {0, 3, 2, 1};
        // Checks only the first six quads, one per face in face order, which each case draws.
        for (int face = 0; face < 6; ++face)
            for (int k = 0; k < 4; ++k)
            {
                const QuadVertex& v = quads[size_t(face * 4 + k)];
                EXPECT_EQ(v.position[2], 1.0f);
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_EQ(v.uv0[axis], kCubeFaceCorners[face][corner[k]][axis]) << face << " " << k;
            }
    }
    EXPECT_FALSE(RenderTexture::GetActive()) << "no render texture stays active";
    // The blend shader and the material made from it both go, so the next blend has neither to
    // fall back on. The erase keeps TearDown from destroying the shader a second time.
    DestroyObjectImmediately(m_Shaders[0]);
    m_Shaders.erase(m_Shaders.begin());
    if (Material* material = GetCubeFilterMaterial(kCubeBlendMaterial))
        DestroyObjectImmediately(material);
    // The sources and the destination are valid here, which leaves the absent shader as the reason
    // for the failure.
    EXPECT_FALSE(CubemapBlend(a, b, Cube(4, 0), 0.5f)) << "without the blend shader";
}

TEST_F(CubemapFiltersTest, ConvolutionFacesStepNearerAndTheMaskDecidesTheFilterRestore)
{
    RenderTexture* source = Cube(8, kRTFlagUseMipMap);
    RenderTexture* destination = Cube(8, kRTFlagUseMipMap);
    m_Device.ClearRecords();
    // Mask 63 sets all six face bits. The result 1 means the chain is finished.
    EXPECT_EQ(CubemapConvolve(source, destination, true, 63, 1, -1, true), 1);
    const std::vector<QuadVertex> quads = Vertices();
    ASSERT_FALSE(quads.empty());
    ASSERT_EQ(quads.size() % 4, 0u);
    for (size_t q = 0; q < quads.size(); q += 4)
    {
        // Each quad lies 1/65536 nearer than the one before, about 0.0000153: quad 0 is at
        // 0.99998474 and quad 6 at about 0.999893. The tolerance of 0.000002 is well below one
        // step, so a skipped or repeated step would show.
        const float expected = 0.99998474f - float(q / 4) / 65536.0f;
        // The call text keeps six digits.
        EXPECT_NEAR(quads[q].position[2], expected, 2e-6f) << "face draw " << q / 4;
        if (q > 0)
        {
            EXPECT_LT(quads[q].position[2], quads[q - 4].position[2]);
        }
    }
    EXPECT_EQ(source->GetFilterMode(), 2);
    EXPECT_EQ(destination->GetFilterMode(), 2);

    // A partial update without the last face leaves the source on point filtering.
    EXPECT_EQ(CubemapConvolve(source, destination, true, 0x1F, 1, 1, false), 0);
    EXPECT_EQ(source->GetFilterMode(), 0);
    // A null source gives -1, distinct from both the unfinished 0 and the finished 1.
    EXPECT_EQ(CubemapConvolve(nullptr, destination, true, 63, 1, -1, true), -1);
}

TEST_F(CubemapFiltersTest, AOneTexelSourceHasNoBlurChain)
{
    RenderTexture* source = Cube(1, 0);
    RenderTexture* destination = Cube(1, 0);
    m_Device.ClearRecords();
    // The two calls differ only in the last argument, which asks for finishing. Without it a
    // source of one texel gives nothing to draw.
    EXPECT_EQ(CubemapConvolve(source, destination, false, 63, 1, -1, false), 0);
    EXPECT_EQ(Quads(), 0);
    // Finishing copies the one mip, and nothing blurs.
    EXPECT_EQ(CubemapConvolve(source, destination, false, 63, 1, -1, true), 1);
    // The records are not cleared between the calls, so six is the total for both: one copy per
    // face and no blur quads.
    EXPECT_EQ(Quads(), 6);
}

TEST(CubeGlossiness, TheLevelFollowsThePowerOfTwoBelowTheSpreadAndIsZeroBelowOneTexel)
{
    // Mip 1 of 128: I = (1/6)^1.9 x 256 = 8.53..., between 2^3 and 2^4.
    const double spread = std::pow(1.0 / 6.0, 1.9) * 256.0;
    // The spread lies just above 8 = 2^3, so the whole part is 3 - 1 = 2. The fraction is the way
    // from 8 to 16, about 0.06, which gives a level near 2.06.
    EXPECT_NEAR(CubeGlossinessLevel(1, 128), 2.0 + (spread - 8.0) / 8.0, 1e-5);
    // Mip 1 of 4: I = 0.27, under 2^0: the sharpest level rather than nothing.
    EXPECT_EQ(CubeGlossinessLevel(1, 4), 0.0f);
    // The 1-pixel mip samples level 7.
    EXPECT_EQ(CubeGlossinessLevel(7, 128), 7.0f);
}
}
