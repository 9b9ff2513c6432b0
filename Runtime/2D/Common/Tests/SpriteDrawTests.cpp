// The sprite-mask stencil states, the table lookup of a node's interaction, the renderer colour
// as sprite vertices receive it in either colour space, and the sprite node's draw: the chunk's
// vertex bytes, layout and stencil state; and the same nodes drawn instanced, whose per-instance
// flips and colours make what the plain draw writes.
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstanceBufferFill.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"

#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A sprite quad of positions and first texture coordinates, two triangles, off the origin so
// that a mirror shows; optionally with a colour channel of its own.
SharedMeshData* MakeSpriteDrawQuad(bool withColor)
{
    SharedMeshData* mesh = ZELKO_NEW(SharedMeshData, kMemSprites)(kMemSprites);
    uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    if (withColor)
        mask |= 1u << kShaderChannelColor;
    mesh->m_VertexData.Resize(4, mask, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    for (uint32_t v = 0; v < 4; ++v)
    {
        const Vector3f p(1.0f + float(v & 1), 2.0f + float(v >> 1), 0.5f);
        const Vector2f uv(float(v & 1), float(v >> 1));
        memcpy(mesh->m_VertexData.GetChannelPointer(kShaderChannelVertex, v), &p, sizeof(p));
        memcpy(mesh->m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, v), &uv, sizeof(uv));
        if (withColor)
        {
            const ColorRGBA32 c(10, 20, 30, uint8_t(40 + v));
            memcpy(mesh->m_VertexData.GetChannelPointer(kShaderChannelColor, v), &c, sizeof(c));
        }
    }
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    mesh->m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 12);
    return mesh;
}

// One render node for the sprite node data.
struct SpriteDrawNode
{
    RenderNode node;
    SpriteRenderNodeData data;
    explicit SpriteDrawNode(SharedMeshData* mesh)
    {
        data.mesh = mesh;
        node.customData = &data;
    }
    ~SpriteDrawNode() { data.mesh->Release(); }
};

// An instancing layout of one struct array of float vectors (name, offset, components) per instance
// of the stride, and the fill's view of it.
struct SpriteInstancingLayout
{
    struct Member
    {
        const char* name;
        int offset, columns;
    };
    GpuProgramParameters program;
    InstancingProps props;
    SpriteInstancingLayout(int stride, std::initializer_list<Member> members)
    {
        const int cb = program.AddConstantBuffer("ZelkoInstancing_Sprites", uint32_t(stride * 16), 0, 1);
        const int array = program.AddStruct(cb, "SpriteArray", 0, stride, 16);
        for (const Member& m : members)
            program.AddValueParam(m.name, m.offset, 1, 0, 1, m.columns, cb, array, 0, nullptr);
        const GpuProgramParameters* programs[1] = {&program};
        props.Build(programs, 1);
    }
    Instancing::FillLayout Fill() const
    {
        return Instancing::FillLayout{props.GetProperties().data(), uint32_t(props.GetProperties().size()), props.GetBlockMask()};
    }
};

template<class T>
T ReadAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
} // namespace

TEST(SpriteDraw, MaskStencilStatesOfTheThreeInteractions)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    struct Case
    {
        int32_t interaction;
        bool made;
        uint8_t enable, writeMask, compare;
    };
    const Case cases[] = {{0, true, 0, 0xFF, 8}, {1, true, 1, 0, 4}, {2, true, 1, 0, 5}, {3, false, 0, 0, 0}, {-1, false, 0, 0, 0}};
    for (const Case& c : cases)
    {
        const DeviceStencilState* state = CreateSpriteMaskStencilState(c.interaction);
        ASSERT_EQ(state != nullptr, c.made) << c.interaction;
        if (state == nullptr)
            continue;
        const GfxStencilState& s = state->sourceState;
        EXPECT_EQ(s.stencilEnable, c.enable) << c.interaction;
        EXPECT_EQ(s.readMask, 0xFF) << c.interaction;
        EXPECT_EQ(s.writeMask, c.writeMask) << c.interaction;
        for (const GfxStencilFaceState* face : {&s.front, &s.back})
        {
            EXPECT_EQ(face->stencilFunc, c.compare) << c.interaction;
            EXPECT_EQ(face->stencilPass + face->stencilFail + face->stencilZFail, 0) << c.interaction;
        }
    }

    // A node's interaction picks its entry; 0 and values past the table apply nothing.
    const DeviceStencilState* table[3] = {CreateSpriteMaskStencilState(0), CreateSpriteMaskStencilState(1), CreateSpriteMaskStencilState(2)};
    EXPECT_EQ(SelectSpriteMaskStencil(table, 0), nullptr);
    EXPECT_EQ(SelectSpriteMaskStencil(table, 1), table[1]);
    EXPECT_EQ(SelectSpriteMaskStencil(table, 2), table[2]);
    EXPECT_EQ(SelectSpriteMaskStencil(table, 3), nullptr);
    EXPECT_EQ(SelectSpriteMaskStencil(table, 0xFFFFFFFFu), nullptr);
}

TEST(SpriteDraw, StartUpInternsTheColourAndFlipNames)
{
    // The start-up pass has run: the IDs are the names' own.
    EXPECT_NE(GetSpriteRendererColorPropertyName().index, -1);
    EXPECT_EQ(GetSpriteRendererColorPropertyName().index, FastPropertyName::Make("_RendererColor"));
    EXPECT_EQ(GetSpriteFlipPropertyName().index, FastPropertyName::Make("_Flip"));
    EXPECT_STREQ(FastPropertyName::GetName(GetSpriteFlipPropertyName().index), "_Flip");
}

TEST(SpriteDraw, RendererColourIsLinearisedOnlyInLinearSpace)
{
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(RendererColorToDevice(grey, kLinearColorSpace), ColorRGBA32(55, 55, 55, 128));
    EXPECT_EQ(RendererColorToDevice(grey, kGammaColorSpace), ColorRGBA32(128, 128, 128, 128));
    // Above 1 the power curve is used before clamping; the extremes stay.
    EXPECT_EQ(RendererColorToDevice(ColorRGBAf(0.0f, 1.0f, 2.0f, 1.0f), kLinearColorSpace), ColorRGBA32(0, 255, 255, 255));
    EXPECT_EQ(RendererColorToDevice(ColorRGBAf(0.02f, 0.04045f, 0.25f, 0.0f), kLinearColorSpace),
              ColorRGBA32(0, 1, 13, 0)); // 0.02/12.92·255 and 0.04045/12.92·255 round to 0 and 1
}

TEST(SpriteDraw, GeneratesTheChannelsTheShaderNeedsAndTheMeshLacks)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    ColorSpaceScope gamma(kGammaColorSpace);
    struct Case
    {
        const char* name;
        bool meshColor;
        uint32_t shaderChannels;
        uint32_t stride, drawnChannels;
        int normalAt, colorAt, uvAt; // byte offsets in a vertex, -1 when absent
    };
    const uint32_t pos = 1u << kShaderChannelVertex, normal = 1u << kShaderChannelNormal, color = 1u << kShaderChannelColor,
                   uv0 = 1u << kShaderChannelTexCoord0, uv1 = 1u << kShaderChannelTexCoord1;
    const Case cases[] = {
        // Normals and colour generated between the position and the texture coordinates.
        {"normal and colour", false, pos | normal | color | uv0, 36, pos | normal | color | uv0, 12, 24, 28},
        // Nothing the mesh lacks among the generated kinds: the mesh's layout alone.
        {"mesh channels only", false, pos | uv0, 20, pos | uv0, -1, -1, 12},
        // A second texture coordinate only the shader names repeats the first's entry.
        {"shader-only uv1", false, pos | uv0 | uv1, 20, pos | uv0 | uv1, -1, -1, 12},
        // The mesh's own colour is copied rather than the renderer's.
        {"mesh colour", true, pos | color | uv0, 24, pos | color | uv0, -1, 12, 16},
    };
    for (const Case& c : cases)
    {
        SpriteDrawNode sprite(MakeSpriteDrawQuad(c.meshColor));
        sprite.data.color = ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
        device.ClearCalls();
        const size_t before = device.GetDynamicDraws().size();
        DrawSpriteRenderNode(&sprite.node, 0, c.shaderChannels, 0);
        ASSERT_EQ(device.GetDynamicDraws().size(), before + 1) << c.name;
        const RecordingGfxDevice::DynamicDraw& draw = device.GetDynamicDraws().back();
        EXPECT_EQ(draw.vertexStride, c.stride) << c.name;
        EXPECT_EQ(draw.channels, c.drawnChannels) << c.name;
        EXPECT_EQ(draw.topology, int(kDynamicVBOTriangles)) << c.name;
        EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3})) << c.name;
        ASSERT_EQ(draw.vertices.size(), 4u * c.stride) << c.name;
        for (uint32_t v = 0; v < 4; ++v)
        {
            const size_t base = size_t(v) * c.stride;
            EXPECT_EQ(ReadAt<Vector3f>(draw.vertices, base), Vector3f(1.0f + float(v & 1), 2.0f + float(v >> 1), 0.5f)) << c.name << v;
            if (c.normalAt >= 0)
            {
                EXPECT_EQ(ReadAt<Vector3f>(draw.vertices, base + size_t(c.normalAt)), Vector3f(0, 0, -1)) << c.name << v;
            }
            if (c.colorAt >= 0)
            {
                EXPECT_EQ(ReadAt<ColorRGBA32>(draw.vertices, base + size_t(c.colorAt)),
                          c.meshColor ? ColorRGBA32(10, 20, 30, uint8_t(40 + v)) : ColorRGBA32(255, 128, 0, 255))
                    << c.name << v;
            }
            EXPECT_EQ(ReadAt<Vector2f>(draw.vertices, base + size_t(c.uvAt)), Vector2f(float(v & 1), float(v >> 1))) << c.name << v;
        }
    }
}

TEST(SpriteDraw, FlipsMirrorThePositionsAndTheColourIsLinearInLinearSpace)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    ColorSpaceScope linear(kLinearColorSpace);
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    for (int flips = 0; flips < 4; ++flips)
    {
        SpriteDrawNode sprite(MakeSpriteDrawQuad(false));
        sprite.data.flipX = (flips & 1) != 0;
        sprite.data.flipY = (flips & 2) != 0;
        sprite.data.color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
        DrawSpriteRenderNode(&sprite.node, 0, channels, 0);
        const RecordingGfxDevice::DynamicDraw& draw = device.GetDynamicDraws().back();
        ASSERT_EQ(draw.vertices.size(), 4u * 24u);
        for (uint32_t v = 0; v < 4; ++v)
        {
            const float x = 1.0f + float(v & 1), y = 2.0f + float(v >> 1);
            const Vector3f expected(sprite.data.flipX ? -x : x, sprite.data.flipY ? -y : y, 0.5f);
            EXPECT_EQ(ReadAt<Vector3f>(draw.vertices, size_t(v) * 24), expected) << "flips " << flips << " vertex " << v;
            EXPECT_EQ(ReadAt<ColorRGBA32>(draw.vertices, size_t(v) * 24 + 12), ColorRGBA32(55, 55, 55, 128)) << flips;
        }
    }
}

TEST(SpriteDraw, MaskInteractionAppliesItsTableEntryAndNoneLeavesTheStencilAlone)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    const DeviceStencilState* const saved[3] = {GetSpriteMaskStencilTable()[0], GetSpriteMaskStencilTable()[1], GetSpriteMaskStencilTable()[2]};
    const DeviceStencilState* const states[3] = {CreateSpriteMaskStencilState(0), CreateSpriteMaskStencilState(1), CreateSpriteMaskStencilState(2)};
    SetSpriteMaskStencilTable(states);
    const DeviceStencilState* before = CreateSpriteMaskStencilState(0);
    struct Case
    {
        uint32_t interaction;
        const DeviceStencilState* expected;
    };
    const Case cases[] = {{0, before}, {1, states[1]}, {2, states[2]}, {7, before}};
    for (const Case& c : cases)
    {
        device.SetStencilState(before, 0);
        SpriteDrawNode sprite(MakeSpriteDrawQuad(false));
        sprite.data.maskInteraction = c.interaction;
        device.ClearCalls();
        DrawSpriteRenderNode(&sprite.node, 0, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), 0);
        EXPECT_EQ(device.GetLastStencilState(), c.expected) << c.interaction;
        EXPECT_EQ(device.CountCalls("SetStencilState"), c.expected == before ? 0 : 1) << c.interaction;
    }
    SetSpriteMaskStencilTable(saved);
}

// Four sprite nodes (each pair of flips, each its own colour) filled into an instancing buffer as
// a render loop's chunk: each instance's flip pair mirrors the mesh's positions into what the plain
// draw writes for that node, and its colour packs to the plain draw's vertex colour; with the flip
// pair and the colour side by side the fill writes them as one block. A chunk led by a node that
// another callback draws gets the warning and no values.
TEST(SpriteDraw, InstancedSpritesGetTheFlipsAndColoursThePlainDrawWrites)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    ColorSpaceScope gamma(kGammaColorSpace);
    constexpr int kNodes = 4;
    std::vector<std::unique_ptr<SpriteDrawNode>> sprites;
    std::vector<RenderNode> nodes(kNodes);
    std::vector<Vector4f> items(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        sprites.push_back(std::make_unique<SpriteDrawNode>(MakeSpriteDrawQuad(false)));
        SpriteDrawNode* sprite = sprites.back().get();
        sprite->data.flipX = (i & 1) != 0;
        sprite->data.flipY = (i & 2) != 0;
        sprite->data.color = ColorRGBAf(0.25f * float(i), 1.0f - 0.2f * float(i), 0.5f, 0.4f + 0.1f * float(i));
        sprite->node.singleDrawCallback = reinterpret_cast<void*>(&DrawSpriteRenderNode);
        nodes[size_t(i)] = sprite->node;
        BatchItem item;
        item.nodeIndex = uint32_t(i);
        memcpy(static_cast<void*>(&items[size_t(i)]), &item, sizeof(item));
    }
    Instancing::RenderLoopArgs args;
    args.instanceItems = items.data();
    args.nodes = nodes.data();
    ASSERT_TRUE(Instancing::CheckSpriteInstancing(nodes[0])) << "the start-up pass registered the sprite draw";

    struct Layout
    {
        const char* what;
        int stride, flipAt, colorAt;
        bool block;
    };
    const Layout layouts[] = {{"apart", 32, 0, 16, false}, {"one block", 24, 0, 8, true}};
    for (const Layout& l : layouts)
    {
        SCOPED_TRACE(l.what);
        const SpriteInstancingLayout layout(l.stride, {{"zelko_SpriteFlipArray", l.flipAt, 2}, {"zelko_SpriteRendererColorArray", l.colorAt, 4}});
        EXPECT_EQ((layout.props.GetBlockMask() >> kInstancedSpriteFlip) & 1u, l.block ? 1u : 0u);
        std::vector<uint8_t> bytes(size_t(kNodes * l.stride), 0xEE);
        void* buffers[1] = {bytes.data()};
        LogCapture log;
        Instancing::FillInstanceBuffers(layout.Fill(), buffers, 0, kNodes, nullptr, args);
        EXPECT_EQ(log.Text(), "");
        for (int i = 0; i < kNodes; ++i)
        {
            SCOPED_TRACE(i);
            float flip[2], color[4];
            memcpy(flip, bytes.data() + size_t(i * l.stride + l.flipAt), sizeof(flip));
            memcpy(color, bytes.data() + size_t(i * l.stride + l.colorAt), sizeof(color));
            device.ClearCalls();
            DrawSpriteRenderNode(nodes.data(), i, (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0), 0);
            const RecordingGfxDevice::DynamicDraw& draw = device.GetDynamicDraws().back();
            ASSERT_EQ(draw.vertices.size(), 4u * 24u);
            for (uint32_t v = 0; v < 4; ++v)
            {
                const Vector3f source(1.0f + float(v & 1), 2.0f + float(v >> 1), 0.5f);
                EXPECT_EQ(ReadAt<Vector3f>(draw.vertices, size_t(v) * 24), Vector3f(source.x * flip[0], source.y * flip[1], source.z)) << v;
                EXPECT_EQ(ReadAt<ColorRGBA32>(draw.vertices, size_t(v) * 24 + 12),
                          RendererColorToDevice(ColorRGBAf(color[0], color[1], color[2], color[3])))
                    << v;
            }
        }
    }

    // A node another callback draws first in the chunk: no sprite values, the warning once.
    const SpriteInstancingLayout colors(16, {{"zelko_SpriteRendererColorArray", 0, 4}});
    nodes[0].singleDrawCallback = nullptr;
    std::vector<uint8_t> bytes(size_t(kNodes * 16), 0xEE);
    void* buffers[1] = {bytes.data()};
    LogCapture log;
    Instancing::FillInstanceBuffers(colors.Fill(), buffers, 0, kNodes, nullptr, args);
    EXPECT_EQ(log.CountLines("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined."), 1);
    EXPECT_EQ(bytes, std::vector<uint8_t>(size_t(kNodes * 16), 0xEE));
}
