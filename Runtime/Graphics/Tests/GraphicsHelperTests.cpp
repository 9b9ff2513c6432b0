// The per-stage preparation of constant values (offsets taken after the buffer grew), the drawing
// values the splash drawing and the geometry-chunk callbacks read, and the array forms the unit's
// records use (exact copies under the source's label, reserve out of borrowed storage).
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
FastPropertyName Name(const char* text)
{
    return FastPropertyName(FastPropertyName::Make(text));
}

// Writes one program's values alone into an empty buffer, as the reference for the bytes the stage
// preparation appends. Both the sheet and the context's properties go in, since the test below
// sets _Tint in the one and the _Value names in the other.
std::vector<uint8_t> StateBytes(const GpuProgramParameters& parameters, const ShaderPropertySheet& sheet, const ShaderContext& context)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    parameters.WriteShaderState(&sheet, &context.m_Properties, bytes, 0, nullptr, nullptr);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
}

TEST(PrepareStageParameterValues, EachStagePointsAtItsOwnValuesInTheGrownBuffer)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    GpuProgramParameters vertex;
    vertex.AddVectorParam("_Tint", 0, 0, 0, 4, -1, -1, nullptr);
    ASSERT_TRUE(vertex.PrepareLayout());
    // Enough values that the buffer must grow (and may move) while this stage is written.
    GpuProgramParameters fragment;
    std::vector<std::string> names;
    for (int i = 0; i < 64; ++i)
        names.push_back("_Value" + std::to_string(i));
    // The offsets step by 16, the size of four floats, so no two values share bytes: _Value3 is
    // given 48 and _Value63 is given 1008.
    for (int i = 0; i < 64; ++i)
        fragment.AddVectorParam(names[size_t(i)].c_str(), i * 16, 0, 0, 4, -1, -1, nullptr);
    ASSERT_TRUE(fragment.PrepareLayout());

    ShaderPropertySheet material(kMemShader);
    material.SetVector(Name("_Tint"), Vector4f(1, 2, 3, 4), 0);
    ShaderContext context;
    for (int i = 0; i < 64; ++i)
        context.m_Properties.SetVector(Name(names[size_t(i)].c_str()), Vector4f(float(i), 0, 0, 1), 0);

    // Two distinct addresses serve as program identities. No GpuProgram lives there, so the
    // pointers may be stored and compared but must not be followed.
    int programTokens[2] = {};
    GpuProgram* vertexProgram = reinterpret_cast<GpuProgram*>(&programTokens[0]);
    GpuProgram* fragmentProgram = reinterpret_cast<GpuProgram*>(&programTokens[1]);
    StageParameterEntry entries[kShaderTypeCount];
    entries[1] = {vertexProgram, &vertex};
    entries[2] = {fragmentProgram, &fragment};

    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The byte already held shifts both stages: the vertex values begin at 1 and the fragment
    // values at 1 + vertexBytes.size(), so an offset counted from the stage's own start would
    // miss.
    buffer.push_back(0xAB); // what the buffer held stays in front
    buffer.reserve(1);
    GfxShaderSet shaders;
    // Stages 0 and 4 hold leftovers and the value pointers all start non-null, so the null and
    // zero checks below pass only if the call clears the stages that have no entry.
    shaders.programs[0] = vertexProgram;
    shaders.streamSizes[4] = 99;
    const uint8_t* values[kShaderTypeCount];
    for (const uint8_t*& v : values)
        v = buffer.data();
    PrepareStageParameterValues(buffer, shaders, values, entries, &material, context);

    const std::vector<uint8_t> vertexBytes = StateBytes(vertex, material, context);
    const std::vector<uint8_t> fragmentBytes = StateBytes(fragment, material, context);
    // The stages lie back to back with no padding between them. A wrong total ends the test here,
    // before the ranges below are read.
    ASSERT_EQ(buffer.size(), 1 + vertexBytes.size() + fragmentBytes.size());
    EXPECT_EQ(buffer[0], 0xAB);
    for (int s : {0, 3, 4, 5})
    {
        EXPECT_EQ(values[s], nullptr) << s;
        EXPECT_EQ(shaders.programs[s], nullptr) << s;
        EXPECT_EQ(shaders.params[s], nullptr) << s;
        EXPECT_EQ(shaders.streamSizes[s], 0u) << s;
    }
    EXPECT_EQ(shaders.programs[1], vertexProgram);
    EXPECT_EQ(shaders.params[2], &fragment);
    // Stage 1 is the one at risk: stage 2 is appended after it and may move the storage, which
    // would leave a pointer taken at writing time dangling.
    ASSERT_EQ(values[1], buffer.data() + 1) << "offsets are resolved against the buffer as it ends";
    ASSERT_EQ(values[2], buffer.data() + 1 + vertexBytes.size());
    EXPECT_EQ(std::vector<uint8_t>(values[1], values[1] + shaders.streamSizes[1]), vertexBytes);
    EXPECT_EQ(std::vector<uint8_t>(values[2], values[2] + shaders.streamSizes[2]), fragmentBytes);
}

TEST(DrawingValues, ColoursLogoTintAndTheChunkFormats)
{
    EXPECT_EQ(DrawingValues::kOpaqueWhite, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(DrawingValues::kOpaqueBlack, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(DrawingValues::SplashLogoTextureRect(), Rectf(0, 0, 0, 0)) << "nothing shows a logo in the tests";
    struct TintCase
    {
        int style;
        bool black;
    };
    // Style 0 alone gives black; 1, 2 and the out-of-range -1 all fall to white.
    for (const TintCase c : {TintCase{0, true}, TintCase{1, false}, TintCase{2, false}, TintCase{-1, false}})
    {
        // Addresses are compared, not colours, so the function has to return a reference to the
        // shared constant; an equal copy would fail.
        EXPECT_EQ(&DrawingValues::EngineLogoTint(c.style), c.black ? &DrawingValues::kOpaqueBlack : &DrawingValues::kOpaqueWhite) << c.style;
    }

    for (bool lit : {false, true})
    {
        SCOPED_TRACE(lit ? "lit" : "unlit");
        const VertexChannelsInfo layout = DrawingValues::ChunkVertexFormat(lit).GetLayout();
        for (int channel : {kShaderChannelVertex, kShaderChannelColor, kShaderChannelTexCoord0})
        {
            EXPECT_TRUE(layout.channels[channel].IsPresent()) << channel;
        }
        // Normal and tangent come and go together with lighting, which is why the stride has to be
        // asked for with the same flag as the format.
        EXPECT_EQ(layout.channels[kShaderChannelNormal].IsPresent(), lit);
        EXPECT_EQ(layout.channels[kShaderChannelTangent].IsPresent(), lit);
        EXPECT_FALSE(layout.channels[kShaderChannelTexCoord1].IsPresent());
        // The first texture coordinate (two floats) ends the vertex: the stride the callbacks pass.
        EXPECT_EQ(layout.channels[kShaderChannelTexCoord0].offset + 8, DrawingValues::ChunkVertexStride(lit));
    }
}

TEST(GraphicsArrays, CopiesAreExactUnderTheSourceLabelAndReserveLeavesBorrowedStorageAlone)
{
    // 8-byte records copy with the source's label and exactly their size.
    dynamic_array<KeyValuePair> pairs(kMemRenderer);
    // Adding one at a time may let the source's capacity run ahead of its size; the copy must
    // still have room for exactly 5.
    for (int32_t i = 0; i < 5; ++i)
        pairs.push_back(KeyValuePair{i, -i});
    const dynamic_array<KeyValuePair> copy(pairs);
    EXPECT_EQ(copy.get_memory_label(), kMemRenderer);
    EXPECT_EQ(copy.capacity(), 5u);
    ASSERT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy[4].value, -4);

    // 16-byte records at 4-byte alignment: reserving past borrowed storage copies it into a block
    // of the array's own and leaves the borrowed one as it was.
    Rectf borrowed[2] = {Rectf(1, 2, 3, 4), Rectf(5, 6, 7, 8)};
    dynamic_array<Rectf, 4> rects(kMemRenderer);
    // Two elements with room for two: reserve(2) is already met, while reserve(6) cannot be met in
    // place and forces the move.
    rects.AssignExternal(borrowed, 2, 2);
    rects.reserve(2);
    EXPECT_FALSE(rects.owns_data()) << "room enough: nothing moves";
    rects.reserve(6);
    EXPECT_TRUE(rects.owns_data());
    EXPECT_GE(rects.capacity(), 6u);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1], Rectf(5, 6, 7, 8));
    // A write through the array after the move must not reach the borrowed elements, which shows
    // that the two no longer share storage.
    rects[0].x = 100;
    EXPECT_EQ(borrowed[0].x, 1.0f);
}
