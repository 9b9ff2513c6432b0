// The procedural draws over the recording device: instancing, native and emulated quads, three
// vertices of a quad, the quad limits with and without 32-bit indices, counts below 1 and the
// checks of the indirect draw.
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshDrawing.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Records the indexed and indirect procedural draws the base device leaves to the devices.
class ProceduralDrawsDevice : public RecordingGfxDevice
{
public:
    // Stores the arguments and draws nothing, so a test can read back which buffer, topology and
    // counts DrawProcedural settled on.
    void DrawProceduralIndexed(GfxBuffer* indices, int topology, int indexCount, int instanceCount) override
    {
        indexed.push_back({indices, topology, indexCount, instanceCount});
    }
    void DrawProceduralIndirect(int topology, GfxBuffer* args, uint32_t offset) override
    {
        // An indirect draw has its counts in the argument buffer, so the count field carries the
        // offset instead and instances stays 0; the indirect test reads the offset back from
        // count.
        indirect.push_back({args, topology, int(offset), 0});
    }
    struct Draw
    {
        GfxBuffer* buffer;
        int topology;
        int count;
        int instances;
    };
    std::vector<Draw> indexed;
    std::vector<Draw> indirect;
};

// One row of the DrawProcedural table: the call's arguments, the three device abilities it depends
// on, then the outcome, index count and log message expected. A null error means the log must stay
// empty.
struct ProceduralDrawsCase
{
    const char* what;
    int topology;
    int vertexCount;
    int instanceCount;
    bool instancing;
    bool nativeQuads;
    bool indices32;
    // What the device saw: a plain draw, an indexed draw of that many indices, or nothing.
    enum Outcome { kPlain, kIndexed, kNothing } outcome;
    // Compared just for kIndexed rows. A quad's four vertices become six indices and leftover
    // vertices are dropped: 9 vertices make 9 / 4 = 2 quads, so 12 indices.
    int indexCount;
    const char* error;
};

TEST(ProceduralDraws, EachCaseDrawsOnceOrLogsItsError)
{
    using C = ProceduralDrawsCase;
    // The quad limits are tried on both sides. 16384 quads use 65536 vertices, whose highest index
    // 65535 still fits 16 bits; one quad more reaches index 65539 and needs 32-bit indices.
    // 0x7FFFFFFC vertices are 536870911 quads or 3221225466 indices, past the signed 32-bit
    // maximum of 2147483647, so even 32-bit indices don't help.
    const C cases[] = {
        {"triangles", 0, 3, 1, false, false, false, C::kPlain, 0, nullptr},
        {"one instance needs no instancing", 0, 6, 1, false, false, false, C::kPlain, 0, nullptr},
        {"two instances need it", 0, 6, 2, false, false, true, C::kNothing, 0, "Can't do instanced Graphics.DrawProcedural"},
        {"two instances with it", 0, 6, 2, true, false, true, C::kPlain, 0, nullptr},
        {"native quads", 2, 8, 1, false, true, false, C::kPlain, 0, nullptr},
        {"emulated quads", 2, 9, 3, true, false, false, C::kIndexed, 12, nullptr},
        {"three vertices of a quad", 2, 3, 1, false, false, false, C::kNothing, 0, nullptr},
        {"16384 quads on 16-bit indices", 2, 16384 * 4, 1, false, false, false, C::kIndexed, 16384 * 6, nullptr},
        {"16385 quads without 32-bit indices", 2, 16385 * 4, 1, false, false, false, C::kNothing, 0,
         "Too much quads for DrawProcedural (platform does not support 32bits index buffer)"},
        {"16385 quads on 32-bit indices", 2, 16385 * 4, 1, false, false, true, C::kIndexed, 16385 * 6, nullptr},
        {"more indices than 32 bits count", 2, 0x7FFFFFFC, 1, false, false, true, C::kNothing, 0, "Unable to create ProceduralQuad Index Buffer"},
        {"no vertices", 0, 0, 1, false, false, false, C::kNothing, 0, nullptr},
        {"negative vertices", 2, -8, 1, false, false, true, C::kNothing, 0, nullptr},
        {"no instances", 0, 3, 0, true, false, false, C::kNothing, 0, nullptr},
    };
    for (const C& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsCapsScope caps;
        caps.Caps().shaderCapsFlags = c.instancing ? 0x800u : 0u;
        caps.Caps().hasNativeQuads = c.nativeQuads;
        caps.Caps().has32BitIndices = c.indices32;
        ProceduralDrawsDevice device;
        GfxDeviceScope scope(device);
        LogCapture log;
        const bool drew = DrawProcedural(c.topology, c.vertexCount, c.instanceCount);
        EXPECT_EQ(drew, c.outcome != C::kNothing);
        EXPECT_EQ(device.CountCalls("DrawProcedural"), c.outcome == C::kPlain ? 1 : 0);
        // An ASSERT, since indexed[0] is read next and an empty vector has no such element.
        ASSERT_EQ(device.indexed.size(), c.outcome == C::kIndexed ? 1u : 0u);
        if (c.outcome == C::kIndexed)
        {
            // Quads come in as topology 2 and must reach the device as topology 0, triangles,
            // while the instance count passes through unchanged.
            EXPECT_EQ(device.indexed[0].topology, 0);
            EXPECT_EQ(device.indexed[0].count, c.indexCount);
            EXPECT_EQ(device.indexed[0].instances, c.instanceCount);
            EXPECT_NE(device.indexed[0].buffer, nullptr);
        }
        if (c.error != nullptr)
        {
            ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
            EXPECT_EQ(log.Entries()[0].message, c.error);
        }
        else
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
    }
}

TEST(ProceduralDraws, TheIndirectDrawNeedsInstancingComputeABufferAndQuadsOfItsOwn)
{
    // The address of a local int serves as the buffer: the recording override stores the pointer
    // without reading through it, and the test compares it for identity.
    int argsToken = 0;
    GfxBuffer* args = reinterpret_cast<GfxBuffer*>(&argsToken);
    struct Case
    {
        uint32_t caps;
        bool nativeQuads;
        int topology;
        GfxBuffer* buffer;
        const char* error;
    };
    // Each failing row breaks one condition and meets the others. Either capability bit alone,
    // 0x800 or 0x4000, is refused; the null buffer is tried with native quads present, and the
    // quad row has a buffer, so each message has a single cause. Triangles still draw without
    // native quads.
    const Case cases[] = {
        {0x800u, true, 0, args, "Can't do indirect Graphics.DrawProcedural"},
        {0x4000u, true, 0, args, "Can't do indirect Graphics.DrawProcedural"},
        {0x4800u, true, 2, nullptr, "Graphics.DrawProceduralIndirect with invalid buffer"},
        {0x4800u, false, 2, args, "DrawProceduralIndirect can't draw quads if platform does not support quad topology"},
        {0x4800u, false, 0, args, nullptr},
        {0x4800u, true, 2, args, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error != nullptr ? c.error : "draws");
        GraphicsCapsScope caps;
        caps.Caps().shaderCapsFlags = c.caps;
        caps.Caps().hasNativeQuads = c.nativeQuads;
        ProceduralDrawsDevice device;
        GfxDeviceScope scope(device);
        LogCapture log;
        EXPECT_EQ(DrawProceduralIndirect(c.topology, c.buffer, 16), c.error == nullptr);
        ASSERT_EQ(device.indirect.size(), c.error == nullptr ? 1u : 0u);
        if (c.error == nullptr)
        {
            EXPECT_EQ(device.indirect[0].buffer, args);
            EXPECT_EQ(device.indirect[0].count, 16);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
            EXPECT_EQ(log.Entries()[0].message, c.error);
        }
    }
}
} // namespace
