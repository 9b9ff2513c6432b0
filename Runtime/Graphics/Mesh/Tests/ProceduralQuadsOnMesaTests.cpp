#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshDrawing.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// Sixty-four procedural quads on Mesa, eight by eight: the OpenGL ES device has no quads of its
// own, so they go through the shared quad index buffer, and each quad's vertices (found from the
// vertex index alone) carry a colour of their own that must reach the quad's centre.
using namespace glsltest;

// Named: the test programs compile their sources together.
namespace procedural_quads_on_mesa
{
constexpr int kSide = 128;
constexpr int kColumns = 8;
constexpr int kQuads = kColumns * kColumns;
const ColorRGBAf kClear(0.0f, 0.0f, 0.0f, 1.0f);

// Quad q fills most of cell (q % 8, q / 8); its colour is (32 column + 16, 32 row + 16, 4 q) / 255.
// Corners go bottom left, top left, top right, bottom right: clockwise, the device's front.
const char* const kQuadsProgram = "#version 300 es\n"
                                  "#ifdef VERTEX\n"
                                  "flat out highp vec4 vs_COLOR0;\n"
                                  "void main() {\n"
                                  "    int quad = gl_VertexID / 4;\n"
                                  "    int corner = gl_VertexID % 4;\n"
                                  "    int column = quad % 8;\n"
                                  "    int row = quad / 8;\n"
                                  "    vec2 offset = vec2(corner >= 2 ? 0.85 : 0.15, corner == 1 || corner == 2 ? 0.85 : 0.15);\n"
                                  "    vec2 p = (vec2(float(column), float(row)) + offset) / 8.0;\n"
                                  "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                                  "    vs_COLOR0 = vec4(float(32 * column + 16), float(32 * row + 16), float(4 * quad), 255.0) / 255.0;\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "flat in highp vec4 vs_COLOR0;\n"
                                  "layout(location = 0) out highp vec4 SV_Target0;\n"
                                  "void main() { SV_Target0 = vs_COLOR0; }\n"
                                  "#endif\n";

TEST(ProceduralQuadsOnMesa, SixtyFourQuadsThroughTheSharedIndexBufferShowEachColourAtTheirCentres)
{
    GlslMesaDevice device(kZelkoApiOpenGLES3, kSide);
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(kQuadsProgram);
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    ASSERT_FALSE(GraphicsCaps::Instance().hasNativeQuads) << "the quads are emulated";

    device->BeginFrame();
    device->SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
    device->Clear(kGfxClearColor | kGfxClearDepthStencil, kClear, 1.0f, 0);
    PropertyBuffer properties;
    Apply(*device, program, properties);
    EXPECT_TRUE(DrawProcedural(2, kQuads * 4, 1));
    device->EndFrame();
    const RGBAImage frame = device.ReadScreen();
    ASSERT_EQ(frame.width, kSide);

    // Each centre in the quad's colour, computed here; the gaps between quads keep the clear.
    const int cell = kSide / kColumns;
    for (int quad = 0; quad < kQuads; ++quad)
    {
        const int column = quad % kColumns, row = quad / kColumns;
        const uint8_t expected[4] = {uint8_t(32 * column + 16), uint8_t(32 * row + 16), uint8_t(4 * quad), 255};
        // The screen is read top row first; rows count from the bottom.
        EXPECT_TRUE(PixelIs(frame, column * cell + cell / 2, kSide - 1 - (row * cell + cell / 2), expected)) << "quad " << quad;
    }
    const uint8_t clear[4] = {0, 0, 0, 255};
    EXPECT_TRUE(PixelIs(frame, 0, 0, clear));
    EXPECT_TRUE(PixelIs(frame, cell, kSide / 2, clear)) << "between two columns";
    EXPECT_TRUE(MatchesReference(frame, ReferencePath("ProceduralQuads.png")));
    EXPECT_EQ(device.log.Text(), "");
}
}
