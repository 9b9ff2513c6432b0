/*
 * Builds GLSL programs from texts on a Mesa context and checks the sources and bindings given to
 * GL, the parameters reflected from the linked program, and the uniforms sent before a draw. In
 * the upload tests a property stream or property sheets fill the program's uniform cache, and
 * BeforeDrawCall then sends what the current variant does not hold yet. GLCallLog counts those
 * calls, and glGetUniform reads the result from the program object. SetShaderProperties writes to
 * the program bound last, so a bind has to come first, and a log is cleared just before the step
 * it measures.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
// Called by name here, to read back what the program made.
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GLESConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// GLSL programs on Mesa: construction from texts, variants, reflection and parameter upload.
using namespace glsltest;

namespace
{
const char kVertexMain[] = "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n";
const char kFragmentMain[] = "out mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// Wraps each stage in its own #ifdef block, the form in which the program class splits a text. The
// common part is put in front of each stage, so the #version line belongs there, and extra carries
// a geometry block where a test needs one. Stage texts must end in a line break, or the #endif
// after them would not start a line.
std::string Text(const std::string& common, const std::string& vertex, const std::string& fragment, const std::string& extra = "")
{
    return common + "#ifdef VERTEX\n" + vertex + "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n" + extra;
}

// The sources the driver was given, in order.
std::vector<std::string> Sources(const GLCallLog& calls)
{
    std::vector<std::string> texts;
    for (const GLCallLog::Call& call : calls.CallsOf("glShaderSource"))
        texts.push_back(call.text);
    return texts;
}

struct HeaderCase
{
    const char* text;
    const char* body;  // where the header ends
};
}

TEST(GlslGpuProgramText, TheFragmentHeaderEndsBeforeTheFirstCode)
{
    const HeaderCase cases[] = {
        {"#version 300 es\n// a comment line\nout mediump vec4 c;", "out mediump vec4 c;"},
        {"  \n\t#version 300 es\r\n/* block\ncomment */ uniform x;", "uniform x;"},
        {"#version 300 es\n#define VALUE /* why */ 1\nvoid main(){}", "1\nvoid main(){}"},
        {"// a line with /* that opens nothing\nvoid main(){}", "void main(){}"},
        {"#version 300 es\n/* unterminated", ""},
        {"void main(){}", "void main(){}"},
    };
    for (const HeaderCase& c : cases)
    {
        const size_t end = GlslGpuProgramGLES::FindFragmentHeaderEnd(c.text, strlen(c.text));
        EXPECT_EQ(std::string(c.text + end), c.body) << c.text;
    }
}

TEST(GlslGpuProgramText, ThePrecisionStatementFollowsTheHeaderOnOpenGLESLevelsOnly)
{
    GraphicsCapsScope caps;
    // Level 2 is an ES level and gets a statement, highp or mediump by hasFragmentHighp, while
    // level 5 returns the text unchanged. The statement goes after the header because GLSL wants
    // #version before anything else.
    GraphicsCaps::Instance().gles.level = 2;
    GraphicsCaps::Instance().gles.hasFragmentHighp = 1;
    EXPECT_EQ(GlslGpuProgramGLES::AddFragmentPrecision("#version 300 es\n// note\nvoid main(){}"),
              "#version 300 es\n// note\nprecision highp float;\nvoid main(){}");
    EXPECT_EQ(GlslGpuProgramGLES::AddFragmentPrecision("#define V /* c */ 1\n"), "#define V /* c */ precision highp float;\n1\n");
    // A text that states its precision is left alone.
    EXPECT_EQ(GlslGpuProgramGLES::AddFragmentPrecision("precision mediump float;\nvoid main(){}"), "precision mediump float;\nvoid main(){}");
    GraphicsCaps::Instance().gles.hasFragmentHighp = 0;
    EXPECT_EQ(GlslGpuProgramGLES::AddFragmentPrecision("void main(){}"), "precision mediump float;\nvoid main(){}");
    GraphicsCaps::Instance().gles.level = 5;
    EXPECT_EQ(GlslGpuProgramGLES::AddFragmentPrecision("void main(){}"), "void main(){}");
}

TEST(GlslGpuProgramText, TheExternalImageExtensionLineGoesOnlyWithoutVertexTexturesOnThatVendor)
{
    GraphicsCapsScope caps;
    const std::string text = "#version 300 es\n#extension GL_OES_EGL_image_external : require\nvoid main(){}";
    // Of the combinations tried, one removes the line: no vertex textures and the vendor flag set.
    // The line break stays, so the lines after it keep their numbers, and a text made of that line
    // alone becomes empty.
    GraphicsCaps::Instance().gles.hasVertexTextures = 0;
    GraphicsCaps::Instance().gles.isNvidia = 0;
    EXPECT_EQ(GlslGpuProgramGLES::ApplyVertexRule(text), text);
    GraphicsCaps::Instance().gles.isNvidia = 1;
    EXPECT_EQ(GlslGpuProgramGLES::ApplyVertexRule(text), "#version 300 es\n\nvoid main(){}");
    EXPECT_EQ(GlslGpuProgramGLES::ApplyVertexRule("#extension GL_OES_EGL_image_external"), "");
    GraphicsCaps::Instance().gles.hasVertexTextures = 1;
    EXPECT_EQ(GlslGpuProgramGLES::ApplyVertexRule(text), text);
}

TEST(GlslGpuProgramOnMesa, StagesAreSplitPrefixedWithTheCommonTextAndTrimmed)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    GLCallLog calls(device->GetApi());
    // The geometry block of two characters is not prefixed, so it trims to nothing: no stage.
    const std::string text = Text("#version 300 es\n", std::string("\n\t ") + kVertexMain + "  \n", kFragmentMain, "#ifdef GEOMETRY\n\n#endif\n");
    Program program(text);
    ASSERT_NE(program.program, nullptr);
    EXPECT_TRUE(program->IsSupported()) << device.log.Text();
    const std::vector<std::string> sources = Sources(calls);
    ASSERT_EQ(sources.size(), 2u);
    // Three breaks follow #version: the one that ends the common text, the one after #ifdef
    // VERTEX, and the stage's own first character. Leading whitespace is kept and trailing
    // whitespace is cut. In the fragment text the blank line counts as header, so the precision
    // statement comes after it.
    EXPECT_EQ(sources[0], "#version 300 es\n\n\n\t in highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }");
    EXPECT_EQ(sources[1], "#version 300 es\n\nprecision highp float;\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }");
    EXPECT_TRUE(program->IsStagePresent(kShaderVertex));
    EXPECT_TRUE(program->IsStagePresent(kShaderFragment));
    EXPECT_FALSE(program->IsStagePresent(kShaderGeometry));
    EXPECT_EQ(program->GetVariantCount(), 1u);
    EXPECT_EQ(program->m_Kind, GlslGpuProgramGLES::kKind);
    // Position is bit 0 of the input mask, so this one input gives 1, and the created record must
    // carry the same word.
    EXPECT_EQ(program->m_VertexInputWord, 1);
    EXPECT_EQ(program.record.vertexInputWord, 1);
}

TEST(GlslGpuProgramOnMesa, AttributesAreBoundInTableOrderAndTheirChannelsFormTheMask)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    struct Case
    {
        const char* inputs;
        int maxAttributes;
        std::vector<std::string> bound;
        uint32_t mask;
    };
    // Names are bound in the order of the class's table, not of declaration: _glesVertex is
    // declared second yet gets location 0. 0x61 is bits 0, 5 and 6, one bit for each of the three
    // channels.
    const Case cases[] = {
        // Both names of one channel take a location each and set one bit.
        {"in highp vec4 in_POSITION0;\nin highp vec4 _glesVertex;\n", 16, {"_glesVertex", "in_POSITION0"}, 0x1},
        {"in highp vec4 in_POSITION0;\nin highp vec4 in_TEXCOORD1;\nin highp vec4 in_TEXCOORD2;\n", 16,
         {"in_POSITION0", "in_TEXCOORD1", "in_TEXCOORD2"}, 0x61},
        // One name too many: the names bound so far stay, the mask is all ones.
        {"in highp vec4 in_POSITION0;\nin highp vec4 in_NORMAL0;\nin highp vec4 in_COLOR0;\n", 2, {"in_POSITION0", "in_NORMAL0"},
         0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        // The limit is overridden before the program is made, because attributes are bound during
        // construction and must be bound before the link.
        GraphicsCaps::Instance().gles.maxVertexAttribs = c.maxAttributes;
        GLCallLog calls(device->GetApi());
        const std::string vertex = std::string(c.inputs) + "void main() { gl_Position = vec4(0.0); }\n";
        Program program(Text("#version 300 es\n", vertex, kFragmentMain));
        ASSERT_NE(program.program, nullptr);
        std::vector<std::string> bound;
        for (const GLCallLog::Call& call : calls.CallsOf("glBindAttribLocation"))
        {
            // Locations run up from 0 without gaps, so each one must equal the number of names
            // bound before it.
            EXPECT_EQ(call.arguments[1], int64_t(bound.size())) << call.text;
            bound.push_back(call.text);
        }
        EXPECT_EQ(bound, c.bound) << c.inputs;
        EXPECT_EQ(uint32_t(program->m_VertexInputWord), c.mask) << c.inputs;
        EXPECT_EQ(device.log.Text().find("Shader uses too many vertex attributes for this platform (max is 2)") != std::string::npos,
                  c.maxAttributes == 2);
        device.log.Clear();
    }
}

TEST(GlslGpuProgramOnMesa, FailuresLeaveTheProgramUnsupportedWithTheirMessages)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    {
        // An empty text still yields a program object, so callers have to ask IsSupported and
        // cannot go by the pointer.
        Program empty("");
        ASSERT_NE(empty.program, nullptr);
        EXPECT_FALSE(empty->IsSupported());
        EXPECT_EQ(empty->GetVariantCount(), 0u);
    }
    {
        // undefinedThing makes the vertex stage fail to compile, so no variant is kept and the
        // note carries the shader's name. A null name is logged as <unknown>, as the geometry case
        // below shows.
        Program broken(Text("#version 300 es\n", "void main() { gl_Position = undefinedThing; }\n", kFragmentMain), 0, "Broken");
        EXPECT_FALSE(broken->IsSupported());
        EXPECT_EQ(broken->GetVariantCount(), 0u);
        EXPECT_EQ(device.log.CountLines("Note: Creation of internal variant of shader 'Broken' failed."), 1) << device.log.Text();
        // A program without variants ignores its calls.
        EXPECT_EQ(broken.record.createdParameters, nullptr);
        // Without a variant there is no GL program to work on. Applying parameters has to do
        // nothing, even when asked for with a stream at hand, and preparing a draw has to return
        // null.
        const uint8_t nothing[16] = {};
        GpuProgramParameters none;
        broken->ApplyParameters(0, none, nothing, true);
        EXPECT_EQ(broken->PrepareForDraw(device.device->GetApi(), 0, 0), nullptr);
    }
    {
        // At ES 3.0 no geometry stage is supported.
        Program geometry(Text("#version 300 es\n", kVertexMain, kFragmentMain, "#ifdef GEOMETRY\nvoid main() {}\n#endif\n"), 0, nullptr);
        EXPECT_FALSE(geometry->IsSupported());
        EXPECT_EQ(device.log.CountLines("Note: Creation of internal variant of shader '<unknown>' failed."), 1) << device.log.Text();
    }
    {
        // 17 samplers on a device of 16 texture units: linked, not supported.
        GraphicsCaps::Instance().maxTextureUnits = 16;
        // All 17 samplers are added into the output because a linker may drop one that does not
        // affect the result. The program links and is reflected in full, hence one variant and 17
        // textures, and is marked unsupported only because 17 is more than the 16 units set above.
        std::string fragment;
        std::string sum = "vec4(0.0)";
        for (int i = 0; i < 17; ++i)
        {
            fragment += "uniform lowp sampler2D _T" + std::to_string(i) + ";\n";
            sum += " + texture(_T" + std::to_string(i) + ", vec2(0.5))";
        }
        fragment += "out mediump vec4 c;\nvoid main() { c = " + sum + "; }\n";
        Program many(Text("#version 300 es\n", kVertexMain, fragment), 0, "Many");
        EXPECT_FALSE(many->IsSupported());
        EXPECT_EQ(many->GetVariantCount(), 1u);
        EXPECT_EQ(many.Parameters().GetTextureParams().size(), 17u);
        EXPECT_EQ(device.log.CountLines("Warning: Shader 'Many' exceeds the number of texture image units, marking as unsupported."), 1);
    }
}

TEST(GlslGpuProgramOnMesa, ClipDistanceNumbersAreCombinedWhenTheContextHasClipDistances)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // The two names stand in a GLSL comment, so they are found by searching the text, not by
    // compiling it. Their numbers are combined into one mask: 3 (binary 011) and 4 (binary 100)
    // give 7.
    const std::string vertex = std::string("// HLSLcc_ClipDistances_3 and HLSLcc_ClipDistances_4\n") + kVertexMain;
    GraphicsCaps::Instance().gles.hasClipDistance = 1;
    Program with(Text("#version 300 es\n", vertex, kFragmentMain));
    EXPECT_EQ(with->GetClipDistanceMask(), 7u);
    GraphicsCaps::Instance().gles.hasClipDistance = 0;
    Program without(Text("#version 300 es\n", vertex, kFragmentMain));
    EXPECT_EQ(without->GetClipDistanceMask(), 0u);
}

TEST(GlslGpuProgramOnMesa, VariantsAreBuiltPerInstancingArraySizeKeptSortedAndReused)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // No marker: one variant whatever a draw asks.
    Program plain(ShaderText("ConstantColorStrip.glsl"));
    ASSERT_TRUE(plain->IsSupported()) << device.log.Text();
    EXPECT_FALSE(plain->SelectVariant(128));
    EXPECT_EQ(plain->GetVariantCount(), 1u);

    // The array size falls back to 2 where none is defined, and the #error makes a size above 100
    // fail to compile. 64 and 32 therefore build variants, and 128 cannot.
    const std::string text = Text(
        "#version 300 es\n#ifndef ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE\n#define ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE 2\n#endif\n"
        "#if ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE > 100\n#error the block would pass its size\n#endif\n",
        "uniform highp vec4 _Offsets[ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE];\nuniform highp vec4 _Scale;\nin highp vec4 in_POSITION0;\n"
        "void main() { gl_Position = in_POSITION0 * _Scale + _Offsets[gl_InstanceID]; }\n",
        "uniform lowp sampler2D _A;\nuniform lowp sampler2D _B;\nout mediump vec4 c;\n"
        "void main() { c = texture(_A, vec2(0.5)) + texture(_B, vec2(0.5)); }\n");
    Program marked(text, GlslGpuProgramGLES::kIndexTablesFlag);
    ASSERT_TRUE(marked->IsSupported()) << device.log.Text();
    // SelectVariant returns true when the current variant changes, so asking for 64 twice gives
    // true and then false. 32 is built after 64 but placed before it, which moves the variant for
    // 64 from index 1 to index 2.
    EXPECT_TRUE(marked->SelectVariant(64));
    EXPECT_FALSE(marked->SelectVariant(64));
    EXPECT_TRUE(marked->SelectVariant(32));
    ASSERT_EQ(marked->GetVariantCount(), 3u);
    EXPECT_EQ(marked->GetVariant(0).arraySize, 0);
    EXPECT_EQ(marked->GetVariant(1).arraySize, 32);
    EXPECT_EQ(marked->GetVariant(2).arraySize, 64);
    // The address is taken afresh for each comparison, because inserting into the sorted list can
    // move the variants.
    EXPECT_EQ(marked->GetCurrentVariant(), &marked->GetVariant(1));
    // Back to a size that exists: no program is built.
    EXPECT_TRUE(marked->SelectVariant(64));
    EXPECT_EQ(marked->GetVariantCount(), 3u);
    // A variant that does not compile keeps the current one.
    EXPECT_FALSE(marked->SelectVariant(128));
    // The false above meant a failed build, not an unchanged size. No entry is left behind for
    // 128, and 64 stays current at index 2, so drawing can go on with it.
    EXPECT_EQ(marked->GetVariantCount(), 3u);
    EXPECT_EQ(marked->GetCurrentVariant(), &marked->GetVariant(2));

    // Every variant finds its uniforms and samplers by name.
    const std::vector<ValueParam>& values = marked.Parameters().GetValueParams();
    // Variants 1 and 2 are GL programs of their own, so locations cannot be carried over from
    // variant 0. Each table runs parallel to the value list, with entry i holding the location of
    // value i, and an array is looked up by its first element.
    for (size_t v = 1; v < 3; ++v)
    {
        const GlslProgramVariant& variant = marked->GetVariant(v);
        ASSERT_EQ(variant.locations.size(), values.size());
        EXPECT_EQ(variant.locations[size_t(IndexOf(values, "_Scale"))], glGetUniformLocation(variant.program, "_Scale"));
        EXPECT_EQ(variant.locations[size_t(IndexOf(values, "_Offsets"))], glGetUniformLocation(variant.program, "_Offsets[0]"));
        GLint unitA = -1, unitB = -1;
        glGetUniformiv(variant.program, glGetUniformLocation(variant.program, "_A"), &unitA);
        glGetUniformiv(variant.program, glGetUniformLocation(variant.program, "_B"), &unitB);
        // Two different units that add up to 1 are 0 and 1; which sampler gets which is left open.
        EXPECT_EQ(unitA + unitB, 1);
        EXPECT_NE(unitA, unitB);
    }
}

TEST(GlslGpuProgramOnMesa, ReflectionDecodesTheCrossCompilersNames)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // The option is global and is needed while the program is built. It is put back before the
    // first assertion, since a failed ASSERT leaves the test at once and would carry the option
    // into the next one.
    SetInstancingOptions(1);
    Program program(ShaderText("Reflection.glsl"));
    SetInstancingOptions(0);
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const GpuProgramParameters& parameters = program.Parameters();
    const std::vector<ValueParam>& values = parameters.GetValueParams();
    struct Expected
    {
        const char* name;
        int arraySize;
        int dataType;
        int rows;
        int columns;
        int flags;
    };
    // The numbers are array size, data type, rows, columns and flags. A value that is no array has
    // size 0, not 1, and a vector counts as one row, so the three-element _Offsets is 1 by 4.
    const Expected expected[] = {
        {"_Bones", 2, 0, 4, 4, 3},   {"_Normals3x3", 0, 0, 3, 3, 1}, {"_Offsets", 3, 0, 1, 4, 0}, {"_Scale", 0, 0, 1, 1, 0},
        {"_Steps", 0, 1, 1, 2, 0},   {"_Mask", 0, 5, 1, 3, 0},       {"_Flip", 0, 2, 1, 1, 0},
    };
    for (const Expected& e : expected)
    {
        const int i = IndexOf(values, e.name);
        ASSERT_GE(i, 0) << e.name;
        const ValueParam& p = values[size_t(i)];
        EXPECT_EQ(p.arraySize, e.arraySize) << e.name;
        EXPECT_EQ(p.dataType, e.dataType) << e.name;
        EXPECT_EQ(p.rowCount, e.rows) << e.name;
        EXPECT_EQ(p.colCount, e.columns) << e.name;
        EXPECT_EQ(p.flags, e.flags) << e.name;
        EXPECT_GE(p.index, 0) << e.name;
    }
    // Samplers take units 0, 1 and 2 in active-uniform order, the comparison sampler under its bare name.
    const std::vector<TextureParam>& textures = parameters.GetTextureParams();
    ASSERT_EQ(textures.size(), 3u);
    const GLuint gl = program->GetVariant(0).program;
    for (size_t t = 0; t < textures.size(); ++t)
    {
        EXPECT_EQ(textures[t].index, int(t));
        const std::string name = FastPropertyName::GetName(textures[t].nameID);
        GLint unit = -1;
        // The parameter carries the bare name while GL knows the comparison sampler by its
        // prefixed one, so the prefix is put back for the lookup.
        glGetUniformiv(gl, glGetUniformLocation(gl, (name == "_ShadowMap" ? "hlslcc_zcmp_ShadowMap" : name.c_str())), &unit);
        EXPECT_EQ(unit, int(t)) << name;
    }
    EXPECT_NE(std::find_if(textures.begin(), textures.end(), [](const TextureParam& t) { return t.nameID == FastPropertyName::Make("_ShadowMap"); }),
              textures.end());
    // The block: its size, its loose member and the struct array with offset, stride and size.
    ASSERT_EQ(parameters.GetConstantBuffers().size(), 1u);
    const ConstantBufferParam& lights = parameters.GetConstantBuffers()[0];
    EXPECT_EQ(lights.nameID, FastPropertyName::Make("Lights"));
    // 16 bytes come before the array and four structs of 32 follow, 144 in all. Member offsets
    // count from the start of their struct, so element i has its position at 16 + 32 * i of the
    // block.
    EXPECT_EQ(lights.size, 16u + 4u * 32u);
    EXPECT_EQ(lights.kind, 0);
    ASSERT_GE(IndexOf(lights.members, "_Ambient"), 0);
    EXPECT_EQ(lights.members[size_t(IndexOf(lights.members, "_Ambient"))].index, 0);
    ASSERT_EQ(lights.structs.size(), 1u);
    const StructParam& l = lights.structs[0];
    EXPECT_EQ(l.nameID, FastPropertyName::Make("L"));
    EXPECT_EQ(l.index, 16);
    EXPECT_EQ(l.structSize, 32);
    EXPECT_EQ(l.arraySize, 4);
    ASSERT_EQ(l.members.size(), 2u);
    for (const StructMember& m : l.members)
        EXPECT_EQ(m.offset, m.nameID == FastPropertyName::Make("position") ? 0 : 16);
}

TEST(GlslGpuProgramOnMesa, ReflectionRefusesMalformedNamesAndKeepsTheRest)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    struct Case
    {
        const char* declaration;
        const char* use;
        const char* message;
    };
    // Each declaration is valid GLSL that the name decoder cannot take: a name that stops before
    // the matrix size is complete, a column count of 5, a single float where vectors are needed,
    // and a struct array outside a block.
    const Case cases[] = {
        // Too short to hold the dimensions and a name: refused rather than read past its end.
        {"uniform highp vec4 hlslcc_mtx4x;", "hlslcc_mtx4x", "GLSL: Invalid matrix dimensions in shader!"},
        {"uniform highp vec4 hlslcc_mtx4x5_M[4];", "hlslcc_mtx4x5_M[1]", "GLSL: Invalid matrix dimensions in shader!"},
        {"uniform highp float hlslcc_mtx4x4_F;", "vec4(hlslcc_mtx4x4_F)", "GLSL: Invalid type in hlslcc vectorized matrix"},
        {"struct S { highp vec4 v; };\nuniform S _Loose[2];", "_Loose[0].v + _Loose[1].v", "GLSL: ignoring struct parameter '_Loose[0].v'."},
    };
    for (const Case& c : cases)
    {
        // The refused uniform is read in main so that it stays active and reaches reflection at
        // all. _Kept must come through as the only value, which shows that a refusal drops one
        // name and neither stops the others nor the program.
        const std::string vertex = std::string(c.declaration) + "\nuniform highp vec4 _Kept;\nvoid main() { gl_Position = _Kept + " + c.use + "; }\n";
        Program program(Text("#version 300 es\n", vertex, kFragmentMain));
        ASSERT_TRUE(program->IsSupported()) << device.log.Text();
        EXPECT_NE(device.log.Text().find(c.message), std::string::npos) << device.log.Text();
        const std::vector<ValueParam>& values = program.Parameters().GetValueParams();
        EXPECT_GE(IndexOf(values, "_Kept"), 0);
        EXPECT_EQ(values.size(), 1u) << c.declaration;
        device.log.Clear();
    }
    // With the instancing option a struct outside a block is refused as such.
    SetInstancingOptions(1);
    // The struct array from the last case again. With the option on, the message names the place
    // it stands in instead of saying that it is ignored.
    Program loose(Text("#version 300 es\n", "struct S { highp vec4 v; };\nuniform S _Loose[2];\nvoid main() { gl_Position = _Loose[0].v + _Loose[1].v; }\n",
                       kFragmentMain));
    SetInstancingOptions(0);
    EXPECT_NE(device.log.Text().find("GLSL: struct parameter '_Loose[0].v' resides outside of a uniform block."), std::string::npos)
        << device.log.Text();
}

TEST(GlslGpuProgramOnMesa, AVectorizedMatrixOfOneElementLosesItsArraySuffix)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("BuiltinMatrices.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const GpuProgramParameters& parameters = program.Parameters();
    // The object-to-world matrix fills its built-in slot only; the view-projection is also a value.
    const BuiltinMatrixSlot& world = parameters.GetBuiltinMatrixSlot(0);
    const BuiltinMatrixSlot& viewProjection = parameters.GetBuiltinMatrixSlot(5);
    const GLuint gl = program->GetVariant(0).program;
    EXPECT_EQ(world.index, glGetUniformLocation(gl, "hlslcc_mtx4x4zelko_ObjectToWorld[0]"));
    EXPECT_EQ(world.flag, 1);
    EXPECT_EQ(viewProjection.index, glGetUniformLocation(gl, "hlslcc_mtx4x4zelko_MatrixVP[0]"));
    // Each variant keeps its built-in locations by slot number, 0 and 5 here. They must agree with
    // the reflected slots, as both speak of the same GL program.
    EXPECT_EQ(program->GetVariant(0).builtinLocations[0], world.index);
    EXPECT_EQ(program->GetVariant(0).builtinLocations[5], viewProjection.index);
    const int vp = IndexOf(parameters.GetValueParams(), "zelko_MatrixVP");
    ASSERT_GE(vp, 0);
    // GL reports an array of four vec4, but those are the columns of a single matrix. The prefix
    // and the [0] are taken off, and the array size becomes 0, that of a plain value.
    EXPECT_EQ(parameters.GetValueParams()[size_t(vp)].arraySize, 0);
    EXPECT_EQ(IndexOf(parameters.GetValueParams(), "zelko_ObjectToWorld"), -1);
}

// ---- Parameter upload ----

namespace
{
// The last element of each array is read because a linker may shorten an array to the highest
// index in use. Without _Weights[4] and _Rows[2] the cache could come out smaller than the 48
// values expected below.
const char kUploadVertex[] =
    "uniform highp vec4 _Color;\nuniform highp vec4 _Weights[5];\nuniform highp vec4 _Rows[3];\nuniform highp float _Alone;\n"
    "uniform mediump ivec2 _Steps;\nuniform highp mat3 _Turn;\n"
    "layout(std140) uniform Block { highp vec3 _One; highp vec3 _Three[3]; highp float _Scalars[2]; mediump ivec2 _BlockSteps; };\n"
    "in highp vec4 in_POSITION0;\n"
    "void main() { gl_Position = in_POSITION0 * _Color * (_Weights[4].x + _Rows[2].x + _Alone + float(_Steps.y)) + vec4(_Turn * _One + "
    "_Three[2], _Scalars[1] + float(_BlockSteps.x)); }\n";

// A program of the upload text together with its list of loose values. The list is a reference
// into program, so program must stay declared before it: members are initialised in the order of
// declaration.
struct UploadProgram
{
    GlslMesaDevice& device;
    Program program;
    const std::vector<ValueParam>& values;

    explicit UploadProgram(GlslMesaDevice& d)
        : device(d), program(Text("#version 300 es\n", kUploadVertex, kFragmentMain)), values(program.Parameters().GetValueParams())
    {
    }
    int At(const char* name) const { return IndexOf(values, name); }
    // The cache's values of a parameter.
    std::vector<uint32_t> Cached(const char* name) const
    {
        // Entries lie one after another in a single array of 32-bit words, so an entry ends where
        // the next one starts, or at the end of the array for the last. The name has to be one of
        // the program's values: an index of -1 would turn into a huge size_t.
        const UniformCacheGLES& cache = program->GetUniformCache();
        const int i = At(name);
        const UniformCacheGLES::Entry& e = cache.GetEntry(size_t(i));
        const size_t end = size_t(i) + 1 < cache.GetEntryCount() ? size_t(cache.GetEntry(size_t(i) + 1).offset) : cache.GetValueCount();
        return std::vector<uint32_t>(cache.GetValues() + e.offset, cache.GetValues() + end);
    }
};

// The cache holds raw words, so floats are compared by their bits. memcpy does the conversion
// because reading a float through an integer pointer breaks the aliasing rules.
uint32_t Bits(float f)
{
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

// The uniform calls a draw preparation makes, by name, with their locations.
std::vector<std::pair<std::string, int64_t>> UniformCalls(const GLCallLog& calls)
{
    std::vector<std::pair<std::string, int64_t>> made;
    // rfind at position 0 tests for the prefix only. glUniformBlockBinding shares that prefix but
    // sends no value, so it is left out.
    for (const GLCallLog::Call& call : calls.Calls())
        if (call.name.rfind("glUniform", 0) == 0 && call.name != "glUniformBlockBinding")
            made.emplace_back(call.name, call.arguments.empty() ? -1 : call.arguments[0]);
    return made;
}
}

TEST(GlslGpuProgramOnMesa, LooseValuesStartUnsetAndArePackedConvertedAndUploadedWhenChanged)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    UploadProgram p(device);
    ASSERT_TRUE(p.program->IsSupported()) << device.log.Text();
    for (const char* name : {"_Color", "_Weights", "_Rows", "_Alone", "_Steps", "_Turn"})
        ASSERT_GE(p.At(name), 0) << name;
    // Slots: 4 + 20 + 12 + 1 + 2 + 9.
    EXPECT_EQ(p.program->GetUniformCache().GetValueCount(), 48u);
    for (size_t i = 0; i < p.program->GetUniformCache().GetValueCount(); ++i)
        EXPECT_EQ(p.program->GetUniformCache().GetValues()[i], UniformCacheGLES::kStartValue);

    std::vector<float> matrix(16);
    for (int i = 0; i < 16; ++i)
        matrix[size_t(i)] = float(i);
    auto buffer = [&](float colorRed) {
        // A stream holds the loose values and an End, then the values of each constant buffer and
        // an End, then the textures. This program has one block, hence two Ends although nothing
        // is written to it. _Rows and _Alone are left out and keep their start value.
        PropertyBuffer b;
        b.Values(p.At("_Color"), 1, {colorRed, 0.5f, 0.25f, 1.0f})
            .Values(p.At("_Weights"), 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
            .Values(p.At("_Steps"), 1, {1.9f, -1.9f, 7.0f, 8.0f})
            .Values(p.At("_Turn"), 1, matrix)
            .End()
            .End()
            .Textures({})
            .Finish();
        return b;
    };
    GLCallLog calls(device->GetApi());
    Apply(*device, p.program, buffer(1.0f));
    // Ints are cut toward zero, 1.9 to 1 and -1.9 to -1, and components past the second are
    // dropped. The 3 x 3 matrix takes three of every four floats of its 4 x 4 source: 0 1 2, 4 5
    // 6, 8 9 10.
    EXPECT_EQ(p.Cached("_Steps"), (std::vector<uint32_t>{1u, uint32_t(-1)}));
    EXPECT_EQ(p.Cached("_Turn"), (std::vector<uint32_t>{Bits(0), Bits(1), Bits(2), Bits(4), Bits(5), Bits(6), Bits(8), Bits(9), Bits(10)}));
    device->BeforeDrawCall();
    // The first draw sends every entry, the 3 x 3 matrix with its own call.
    EXPECT_EQ(UniformCalls(calls).size(), 6u);
    EXPECT_EQ(calls.Count("glUniformMatrix3fv"), 1);
    // An entry's stamp moves when its value changes, and that is what makes a draw send it. The
    // stamp is kept here to show that applying equal values leaves it alone.
    const int32_t colorStamp = p.program->GetUniformCache().GetEntry(size_t(p.At("_Color"))).stamp;

    // The same values again: only the 20-value array, always stamped, goes again.
    calls.Clear();
    Apply(*device, p.program, buffer(1.0f));
    device->BeforeDrawCall();
    EXPECT_EQ(p.program->GetUniformCache().GetEntry(size_t(p.At("_Color"))).stamp, colorStamp);
    const auto same = UniformCalls(calls);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].first, "glUniform4fv");
    EXPECT_EQ(same[0].second, p.program->GetVariant(0).locations[size_t(p.At("_Weights"))]);

    // A changed colour goes once, not again at a draw without an apply.
    calls.Clear();
    Apply(*device, p.program, buffer(0.0f));
    device->BeforeDrawCall();
    device->BeforeDrawCall();
    // The first of the two draws sends _Color and the always stamped _Weights, two calls in all.
    // The second has had no apply since and must add none.
    EXPECT_EQ(calls.Count("glUniform4fv"), 2);
    EXPECT_EQ(calls.Count("glUniform1fv"), 0);
}

TEST(GlslGpuProgramOnMesa, ValuesStoredAsTheyComeAreReadWhereverTheyStandInTheStream)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    UploadProgram p(device);
    ASSERT_TRUE(p.program->IsSupported()) << device.log.Text();
    std::vector<float> matrix(16);
    for (int i = 0; i < 16; ++i)
        matrix[size_t(i)] = float(i + 1);
    // The float4 between values of the general path, and the values after it read from where it ends.
    auto buffer = [&](float colorRed) {
        // The float4 stands between two values that need converting. The reader has to step past
        // it by exactly its size, or the matrix would be read from the wrong place. _Weights is
        // left out, so nothing is stamped without a change.
        PropertyBuffer b;
        b.Values(p.At("_Steps"), 1, {3.5f, 2.0f, 0.0f, 0.0f})
            .Values(p.At("_Color"), 1, {colorRed, 0.5f, 0.25f, 1.0f})
            .Values(p.At("_Turn"), 1, matrix)
            .End()
            .End()
            .Textures({})
            .Finish();
        return b;
    };
    GLCallLog calls(device->GetApi());
    Apply(*device, p.program, buffer(1.0f));
    EXPECT_EQ(p.Cached("_Steps"), (std::vector<uint32_t>{3u, 2u}));
    EXPECT_EQ(p.Cached("_Color"), (std::vector<uint32_t>{Bits(1.0f), Bits(0.5f), Bits(0.25f), Bits(1.0f)}));
    EXPECT_EQ(p.Cached("_Turn"), (std::vector<uint32_t>{Bits(1), Bits(2), Bits(3), Bits(5), Bits(6), Bits(7), Bits(9), Bits(10), Bits(11)}));
    device->BeforeDrawCall();
    const int32_t colorStamp = p.program->GetUniformCache().GetEntry(size_t(p.At("_Color"))).stamp;

    // Unchanged, the colour keeps its stamp and nothing goes; changed, it alone goes.
    calls.Clear();
    Apply(*device, p.program, buffer(1.0f));
    device->BeforeDrawCall();
    EXPECT_EQ(p.program->GetUniformCache().GetEntry(size_t(p.At("_Color"))).stamp, colorStamp);
    EXPECT_TRUE(UniformCalls(calls).empty());
    Apply(*device, p.program, buffer(0.0f));
    device->BeforeDrawCall();
    const auto changed = UniformCalls(calls);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].first, "glUniform4fv");
    EXPECT_EQ(changed[0].second, p.program->GetVariant(0).locations[size_t(p.At("_Color"))]);
}

TEST(GlslGpuProgramOnMesa, AnObjectsSheetOfLooseValuesGoesIntoTheCacheAsItsStreamWould)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    UploadProgram p(device);
    ASSERT_TRUE(p.program->IsSupported()) << device.log.Text();
    PropertyBuffer none;
    none.End().End().Textures({}).Finish();
    // An empty stream binds the program without changing any of its values. SetShaderProperties
    // needs a current program whose cache it can fill.
    Apply(*device, p.program, none);
    // A float4, the first row of a float4 array (both stored as they come), a float and an int2.
    auto sheetOf = [](float colorRed, float firstRow) {
        auto sheet = std::make_unique<ShaderPropertySheet>();
        sheet->SetVector(FastPropertyName(FastPropertyName::Make("_Color")), Vector4f(colorRed, 0.5f, 0.25f, 1.0f), 0);
        // One row for an array of three: the first four words of the entry are written and the
        // other eight keep their start value.
        const float row[4] = {firstRow, 2, 3, 4};
        sheet->SetArray(FastPropertyName(FastPropertyName::Make("_Rows")), kShaderPropVector, row, 1);
        sheet->SetFloat(FastPropertyName(FastPropertyName::Make("_Alone")), 0, 0.75f);
        sheet->SetVector(FastPropertyName(FastPropertyName::Make("_Steps")), Vector4f(2.9f, -2.9f, 0, 0), 0);
        return sheet;
    };
    GLCallLog calls(device->GetApi());
    // The sheet is a temporary that is gone when this statement ends, so whatever the later draw
    // sends must already have been copied into the cache.
    device->SetShaderProperties(*sheetOf(1.0f, 1.0f));
    EXPECT_EQ(p.Cached("_Color"), (std::vector<uint32_t>{Bits(1.0f), Bits(0.5f), Bits(0.25f), Bits(1.0f)}));
    const std::vector<uint32_t> rows = p.Cached("_Rows");
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(std::vector<uint32_t>(rows.begin(), rows.begin() + 4), (std::vector<uint32_t>{Bits(1), Bits(2), Bits(3), Bits(4)}));
    EXPECT_EQ(rows[4], UniformCacheGLES::kStartValue);
    EXPECT_EQ(p.Cached("_Alone"), (std::vector<uint32_t>{Bits(0.75f)}));
    EXPECT_EQ(p.Cached("_Steps"), (std::vector<uint32_t>{2u, uint32_t(-2)}));
    device->BeforeDrawCall();
    const int32_t rowsStamp = p.program->GetUniformCache().GetEntry(size_t(p.At("_Rows"))).stamp;

    // The same values keep their stamps and send nothing; a changed row goes alone.
    calls.Clear();
    device->SetShaderProperties(*sheetOf(1.0f, 1.0f));
    device->BeforeDrawCall();
    EXPECT_EQ(p.program->GetUniformCache().GetEntry(size_t(p.At("_Rows"))).stamp, rowsStamp);
    EXPECT_TRUE(UniformCalls(calls).empty());
    device->SetShaderProperties(*sheetOf(1.0f, 9.0f));
    device->BeforeDrawCall();
    const auto changed = UniformCalls(calls);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].first, "glUniform4fv");
    EXPECT_EQ(changed[0].second, p.program->GetVariant(0).locations[size_t(p.At("_Rows"))]);
    EXPECT_EQ(p.Cached("_Rows")[0], Bits(9.0f));
    EXPECT_EQ(p.Cached("_Color")[0], Bits(1.0f));
}

// A bind from the sheets stores the values the cache takes as they come straight into it and
// streams the rest: the cache then holds what the bind's stream would have left in it, and each
// draw uploads the same entries, for whole binds and binds beside the material alike. Two programs
// of one text go the two ways, step by step.
TEST(GlslGpuProgramOnMesa, ABindFromTheSheetsLeavesTheCacheAndTheUploadsAsItsStreamWould)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // The uniforms cover the kinds of value a bind meets: float vectors of each size, a float,
    // ints, matrices, an array, a built-in, one that nobody sets and one inside a block. All are
    // read in main so that the linker keeps them.
    const std::string text = Text("#version 300 es\n",
                                  "uniform highp vec4 _Color;\nuniform highp vec3 _Tint;\nuniform highp vec2 _Offset;\nuniform highp float _Alone;\n"
                                  "uniform mediump ivec2 _Steps;\nuniform highp mat4 _Frame;\nuniform highp mat3 _Turn;\nuniform highp vec4 _Rows[3];\n"
                                  "uniform highp vec4 _WorldSpaceCameraPos;\nuniform highp vec4 _Unset;\n"
                                  "layout(std140) uniform Block { highp vec4 _Edge; };\nin highp vec4 in_POSITION0;\n"
                                  "void main() { gl_Position = _Frame * in_POSITION0 * _Color + vec4(_Turn * _Tint, _Alone) + "
                                  "vec4(_Offset, float(_Steps.x), 0.0) + _Rows[2] + _WorldSpaceCameraPos + _Unset + _Edge; }\n",
                                  kFragmentMain);
    // One text gives both programs the same values in the same order, so their caches can be
    // compared word by word and one list of names serves both.
    Program streamed(text), direct(text);
    ASSERT_TRUE(streamed->IsSupported()) << device.log.Text();
    ASSERT_TRUE(direct->IsSupported()) << device.log.Text();
    const std::vector<ValueParam>& values = streamed.Parameters().GetValueParams();
    for (const char* name : {"_Color", "_Tint", "_Offset", "_Alone", "_Steps", "_Frame", "_Turn", "_Rows", "_WorldSpaceCameraPos", "_Unset"})
        ASSERT_GE(IndexOf(values, name), 0) << name;
    int camera = -1;
    ASSERT_TRUE(FindBuiltinVector("_WorldSpaceCameraPos", camera));

    Matrix4x4f frame;
    for (int e = 0; e < 16; ++e)
        frame.m_Data[e] = float(e + 1);
    ShaderPropertySheet material;
    material.SetVector(FastPropertyName(FastPropertyName::Make("_Color")), Vector4f(1, 0.5f, 0.25f, 1), 0);
    material.SetVector(FastPropertyName(FastPropertyName::Make("_Tint")), Vector4f(1, 2, 3, 4), 0);
    material.SetFloat(FastPropertyName(FastPropertyName::Make("_Alone")), 0, 0.75f);
    material.SetVector(FastPropertyName(FastPropertyName::Make("_Steps")), Vector4f(2.9f, -2.9f, 0, 0), 0);
    material.SetMatrix(FastPropertyName(FastPropertyName::Make("_Frame")), frame, 0);
    material.SetMatrix(FastPropertyName(FastPropertyName::Make("_Turn")), frame, 0);
    const float rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    material.SetArray(FastPropertyName(FastPropertyName::Make("_Rows")), kShaderPropVector, rows, 2);
    // _Offset and _Edge are set here and not in the material, so a bind beside the material still
    // has to read them.
    ShaderPropertySheet global;
    global.SetVector(FastPropertyName(FastPropertyName::Make("_Offset")), Vector4f(0.25f, 0.5f, 9, 9), 0);
    global.SetVector(FastPropertyName(FastPropertyName::Make("_Edge")), Vector4f(2, 3, 4, 5), 0);
    device->GetBuiltinParamValues().vectors[camera] = Vector4f(7, 8, 9, 1);

    GLCallLog calls(device->GetApi());
    // The uniform calls of a draw with the program, by entry (-1: not a loose value's).
    auto draw = [&](const Program& program) {
        calls.Clear();
        device->BeforeDrawCall();
        std::vector<std::pair<std::string, int>> made;
        // Locations are turned into positions in the value list and the result is sorted, so that
        // the comparison does not depend on the order in which either path sends its values.
        const dynamic_array<int32_t>& locations = program->GetVariant(0).locations;
        for (const auto& call : UniformCalls(calls))
        {
            const auto at = std::find(locations.begin(), locations.end(), int32_t(call.second));
            made.emplace_back(call.first, at != locations.end() ? int(at - locations.begin()) : -1);
        }
        std::sort(made.begin(), made.end());
        return made;
    };
    // Binds and draws the streamed program, then the direct one, from the same sheets, and returns
    // the sorted names of what was sent. The sheets are captured by reference, so edits between
    // steps are seen. Each bind is followed at once by its own draw, because a draw works on the
    // program bound last.
    auto step = [&](bool beside) {
        dynamic_array<uint8_t> stream(kMemTempAlloc);
        if (beside)
            streamed.Parameters().WriteShaderStateBesideMaterial(&material, &global, stream);
        else
            streamed.Parameters().WriteShaderState(&material, &global, stream, 0, nullptr, nullptr);
        const uint8_t* streams[kShaderTypeCount] = {};
        // The stream goes into the vertex slot and the other stages stay null. The bind from the
        // sheets names the same slot by its bit, 1u << kShaderVertex.
        streams[kShaderVertex] = stream.data();
        device->SetShadersThreadable(streamed.Set(), streams);
        const auto byStream = draw(streamed);
        EXPECT_TRUE(device->SetShadersFromSheets(direct.Set(), 1u << kShaderVertex, &material, &global, beside));
        const auto bySheets = draw(direct);
        EXPECT_EQ(bySheets, byStream);
        const UniformCacheGLES& a = streamed->GetUniformCache();
        const UniformCacheGLES& b = direct->GetUniformCache();
        EXPECT_EQ(std::vector<uint32_t>(b.GetValues(), b.GetValues() + b.GetValueCount()),
                  std::vector<uint32_t>(a.GetValues(), a.GetValues() + a.GetValueCount()));
        std::vector<std::string> names;
        for (const auto& call : bySheets)
            names.push_back(call.second >= 0 ? FastPropertyName::GetName(values[size_t(call.second)].nameID) : call.first);
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    // The first draw sends all ten loose values, _Unset among them; _Edge belongs to the block and
    // is not counted. A second bind of the same values must send nothing.
    EXPECT_EQ(step(false).size(), 10u);
    EXPECT_EQ(step(false), Names());
    material.SetVector(FastPropertyName(FastPropertyName::Make("_Color")), Vector4f(0, 0.5f, 0.25f, 1), 0);
    global.SetVector(FastPropertyName(FastPropertyName::Make("_Offset")), Vector4f(0.5f, 0.5f, 9, 9), 0);
    device->GetBuiltinParamValues().vectors[camera] = Vector4f(7, 8, 10, 1);
    EXPECT_EQ(step(false), (Names{"_Color", "_Offset", "_WorldSpaceCameraPos"}));
    // Beside the material its changed values are not read.
    material.SetVector(FastPropertyName(FastPropertyName::Make("_Color")), Vector4f(1, 1, 1, 1), 0);
    material.SetFloat(FastPropertyName(FastPropertyName::Make("_Alone")), 0, 0.5f);
    global.SetVector(FastPropertyName(FastPropertyName::Make("_Offset")), Vector4f(0.75f, 0.5f, 9, 9), 0);
    device->GetBuiltinParamValues().vectors[camera] = Vector4f(7, 8, 11, 1);
    EXPECT_EQ(step(true), (Names{"_Offset", "_WorldSpaceCameraPos"}));
    EXPECT_EQ(step(true), Names());
    // The full bind reads the material again and finds the two changes that the binds beside it
    // passed over: _Alone went from 0.75 to 0.5, and _Color from (0, 0.5, 0.25, 1) to all ones.
    EXPECT_EQ(step(false), (Names{"_Alone", "_Color"}));
}

TEST(GlslGpuProgramOnMesa, BlockMembersAreWrittenIntoTheConstantBufferInItsLayout)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    UploadProgram p(device);
    ASSERT_TRUE(p.program->IsSupported()) << device.log.Text();
    ASSERT_EQ(p.program.Parameters().GetConstantBuffers().size(), 1u);
    const ConstantBufferParam& block = p.program.Parameters().GetConstantBuffers()[0];
    const int one = IndexOf(block.members, "_One");
    const int three = IndexOf(block.members, "_Three");
    const int scalars = IndexOf(block.members, "_Scalars");
    const int steps = IndexOf(block.members, "_BlockSteps");
    ASSERT_TRUE(one >= 0 && three >= 0 && scalars >= 0 && steps >= 0);
    GLESConstantBufferList& list = device->GetStateRecord().constantBuffers;
    // The buffer's bytes live in the device's state record, not in the program, and are found by a
    // key made of the block's name and size. Both must match what reflection reported.
    const int entry = list.Find(GLESConstantBufferList::MakeKey(uint32_t(block.nameID), block.size));
    ASSERT_GE(entry, 0);
    // Every byte marked, so that what the writers leave is seen.
    std::vector<uint8_t> marks(block.size, 0xEE);
    list.SetData(entry, 0, marks.data(), block.size);

    PropertyBuffer b;
    // The first End closes the empty list of loose values, so everything up to the next one
    // belongs to the block. The 99s fill the fourth components, which a single float3 must drop
    // and an array of them keeps.
    b.End()
        .Values(one, 1, {1, 2, 3, 99})
        .Values(three, 3, {4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99})
        .Values(scalars, 2, {13, 14})
        .Values(steps, 1, {2.7f, -3.2f, 0, 0})
        .End()
        .Textures({})
        .Finish();
    Apply(*device, p.program, b);
    const uint8_t* data = list.GetData(entry);
    auto floatAt = [&](uint32_t offset) {
        float f;
        memcpy(&f, data + offset, 4);
        return f;
    };
    auto wordAt = [&](uint32_t offset) {
        uint32_t w;
        memcpy(&w, data + offset, 4);
        return w;
    };
    // A member's index is its byte offset in the block. By the std140 rules _One is at 0, _Three
    // at 16 with 16 bytes an element, _Scalars at 64 and _BlockSteps at 96.
    const uint32_t oneAt = uint32_t(block.members[size_t(one)].index);
    EXPECT_EQ(floatAt(oneAt), 1.0f);
    // std140 lets a scalar sit directly behind a lone float3, so writing a fourth component there
    // could overwrite a neighbour. Inside an array the same place is only padding.
    EXPECT_EQ(floatAt(oneAt + 8), 3.0f);
    // One float3 writes 12 bytes: the 13th is untouched.
    EXPECT_EQ(wordAt(oneAt + 12), 0xEEEEEEEEu);
    // Three of them write 48 bytes, the fourth component too.
    const uint32_t threeAt = uint32_t(block.members[size_t(three)].index);
    EXPECT_EQ(floatAt(threeAt + 32), 10.0f);
    EXPECT_EQ(floatAt(threeAt + 44), 99.0f);
    // A scalar array takes a 16-byte slot per element, zero past the value.
    const uint32_t scalarsAt = uint32_t(block.members[size_t(scalars)].index);
    EXPECT_EQ(floatAt(scalarsAt + 16), 14.0f);
    EXPECT_EQ(wordAt(scalarsAt + 4), 0u);
    const uint32_t stepsAt = uint32_t(block.members[size_t(steps)].index);
    EXPECT_EQ(int32_t(wordAt(stepsAt)), 2);
    EXPECT_EQ(int32_t(wordAt(stepsAt + 4)), -3);
    EXPECT_EQ(list.GetBindIndex(entry), block.bindIndex);
}

TEST(GlslGpuProgramOnMesa, EachVariantUploadsEachChangeOnce)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    const std::string text = Text(
        "#version 300 es\n#ifndef ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE\n#define ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE 2\n#endif\n",
        "uniform highp vec4 _Offsets[ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE];\nuniform highp vec4 _Scale;\nin highp vec4 in_POSITION0;\n"
        "void main() { gl_Position = in_POSITION0 * _Scale + _Offsets[gl_InstanceID]; }\n",
        kFragmentMain);
    Program program(text, GlslGpuProgramGLES::kIndexTablesFlag);
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const int scale = IndexOf(program.Parameters().GetValueParams(), "_Scale");
    auto apply = [&](float value) {
        PropertyBuffer b;
        b.Values(scale, 1, {value, value, value, 1}).End().Textures({}).Finish();
        Apply(*device, program, b);
    };
    GLCallLog calls(device->GetApi());
    // _Offsets is a vec4 array too, so calls are picked by the location of _Scale in the given
    // variant. The location is all that is looked at, so the count tells the variants apart only
    // where _Scale has a different location in each.
    auto scaleUploads = [&](size_t variant) {
        int n = 0;
        for (const GLCallLog::Call& call : calls.CallsOf("glUniform4fv"))
            if (call.arguments[0] == program->GetVariant(variant).locations[size_t(scale)])
                ++n;
        return n;
    };
    apply(2.0f);
    device->BeforeDrawCall();
    // No variant for 16 exists yet. It is added as variant 1 by the time the next draw is done,
    // and has to receive the value that was applied while variant 0 was current.
    device->SetInstancingArraySize(16);
    device->BeforeDrawCall();
    ASSERT_EQ(program->GetVariantCount(), 2u);
    // Both variants got the value once; an unchanged value goes to neither again.
    calls.Clear();
    apply(2.0f);
    device->BeforeDrawCall();
    device->SetInstancingArraySize(0);
    device->BeforeDrawCall();
    EXPECT_EQ(calls.Count("glUniform4fv"), 0);
    // 3 is applied once, under variant 0. Variant 0 sends it at its draw, variant 1 at the first
    // draw after the switch, and the extra draw sends nothing. What has been sent is therefore
    // tracked for each variant and not once for the program.
    apply(3.0f);
    device->BeforeDrawCall();
    device->SetInstancingArraySize(16);
    device->BeforeDrawCall();
    device->BeforeDrawCall();
    EXPECT_EQ(scaleUploads(0), 1);
    EXPECT_EQ(scaleUploads(1), 1);
}

TEST(GlslGpuProgramOnMesa, AGeometryStageKeepsItsInputTopologyAndAdjacencyInputsAreRefused)
{
    // The extension pack's level has geometry shaders.
    GlslMesaDevice device(int(kZelkoApiOpenGLES3) + 2);
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    if ((GraphicsCaps::Instance().shaderCapsFlags & 0x1000u) == 0)
        GTEST_SKIP() << "the context has no geometry shaders";
    // The second argument is the number of input vertices of a primitive, which bounds gl_in: 3
    // for triangles, 2 for lines, 6 with adjacency. The #extension line stands first in its stage
    // because GLSL wants it before any declaration.
    auto geometry = [](const char* input, const char* vertices) {
        return std::string("#ifdef GEOMETRY\n#extension GL_EXT_geometry_shader : require\nlayout(") + input +
               ") in;\nlayout(points, max_vertices = 1) out;\nvoid main() { for (int i = 0; i < " + vertices +
               "; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } EndPrimitive(); }\n#endif\n";
    };
    Program triangles(Text("#version 310 es\n", kVertexMain, kFragmentMain, geometry("triangles", "3")), 0, "Triangles");
    EXPECT_TRUE(triangles->IsSupported()) << device.log.Text();
    EXPECT_TRUE(triangles->IsStagePresent(kShaderGeometry));
    EXPECT_EQ(triangles->GetGeometryInputTopology(), 0);
    Program lines(Text("#version 310 es\n", kVertexMain, kFragmentMain, geometry("lines", "2")), 0, "Lines");
    EXPECT_EQ(lines->GetGeometryInputTopology(), 3);
    Program adjacency(Text("#version 310 es\n", kVertexMain, kFragmentMain, geometry("triangles_adjacency", "6")), 0, "Adjacency");
    // The program is refused while it is built, so no variant is left, and the log holds both the
    // reason and the general note with the shader's name.
    EXPECT_FALSE(adjacency->IsSupported());
    EXPECT_EQ(adjacency->GetVariantCount(), 0u);
    EXPECT_NE(device.log.Text().find("GLSL shader program has a geometry shader with unsupported primitive input type"), std::string::npos)
        << device.log.Text();
    EXPECT_EQ(device.log.CountLines("Note: Creation of internal variant of shader 'Adjacency' failed."), 1);
}

// The inverse world matrix a program reads is the current world's at every draw: through world
// changes, a return to an earlier world and a change of program at one world; a world set with
// its inverse sends the inverse handed over, and that inverse serves no other world, nor the same
// world set again alone, nor the world a view change or a state restore leaves.
TEST(GlslGpuProgramOnMesa, TheInverseWorldMatrixFollowsTheWorldMatrixAtEveryDraw)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    const std::string common =
        "#version 300 es\nuniform highp vec4 hlslcc_mtx4x4zelko_ObjectToWorld[4];\nuniform highp vec4 hlslcc_mtx4x4zelko_WorldToObject[4];\n";
    // Both matrices are read, so both stay active; the second program weighs them otherwise.
    Program first(Text(common,
                       "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = hlslcc_mtx4x4zelko_ObjectToWorld[0] * in_POSITION0.x + "
                       "hlslcc_mtx4x4zelko_WorldToObject[0] * in_POSITION0.y + hlslcc_mtx4x4zelko_WorldToObject[1] + "
                       "hlslcc_mtx4x4zelko_WorldToObject[2] + hlslcc_mtx4x4zelko_WorldToObject[3]; }\n",
                       kFragmentMain));
    Program second(Text(common,
                        "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = 2.0 * hlslcc_mtx4x4zelko_ObjectToWorld[1] * in_POSITION0.x + "
                        "hlslcc_mtx4x4zelko_WorldToObject[0] * in_POSITION0.z + hlslcc_mtx4x4zelko_WorldToObject[1] + "
                        "hlslcc_mtx4x4zelko_WorldToObject[2] + hlslcc_mtx4x4zelko_WorldToObject[3]; }\n",
                        kFragmentMain));
    ASSERT_TRUE(first->IsSupported()) << device.log.Text();
    ASSERT_TRUE(second->IsSupported()) << device.log.Text();

    // A: scale 2 then move by (1, 2, 3); B: move by (4, 0, 0). Their inverses, worked out by hand.
    Matrix4x4f a, b, inverseA, inverseB;
    a.SetIdentity();
    a.Get(0, 0) = a.Get(1, 1) = a.Get(2, 2) = 2.0f;
    a.Get(0, 3) = 1.0f;
    a.Get(1, 3) = 2.0f;
    a.Get(2, 3) = 3.0f;
    // A takes x to 2x + 1, so its inverse is x / 2 - 0.5. In the same way the moves by 2 and 3
    // become -1 and -1.5.
    inverseA.SetIdentity();
    inverseA.Get(0, 0) = inverseA.Get(1, 1) = inverseA.Get(2, 2) = 0.5f;
    inverseA.Get(0, 3) = -0.5f;
    inverseA.Get(1, 3) = -1.0f;
    inverseA.Get(2, 3) = -1.5f;
    b.SetIdentity();
    b.Get(0, 3) = 4.0f;
    inverseB.SetIdentity();
    inverseB.Get(0, 3) = -4.0f;

    // Handed over with B: a stand-in the device could not work out from B itself, so that the
    // draw shows which inverse it sent.
    Matrix4x4f standInB = inverseB;
    // The 0.25 sets the handed matrix apart from the true inverse of B. Reading it back means the
    // handed matrix was sent; a 0 there means the device worked out its own.
    standInB.Get(1, 3) = 0.25f;

    Matrix4x4f identity;
    identity.SetIdentity();
    // How the step sets the world: alone, with the inverse handed, by a view change (which leaves
    // the identity) or by restoring the device state saved after the first step (world A).
    enum How
    {
        kAlone,
        kHanded,
        kViewChange,
        kRestore
    };
    struct Step
    {
        const char* what;
        const Program* program;
        How how;
        const Matrix4x4f* world;
        // Handed over with the world (kHanded only).
        const Matrix4x4f* handed;
        const Matrix4x4f* inverse;
    };
    // The order matters, as each step starts from what the one before left. Several pairs hand
    // over B with the altered inverse and then move on, by the same world alone, a view change or
    // a state restore. A device that held on to the handed matrix would fail at the second step of
    // the pair.
    const Step steps[] = {
        {"the first draw", &first, kAlone, &a, nullptr, &inverseA},
        {"another world", &first, kAlone, &b, nullptr, &inverseB},
        {"the same world under another program", &second, kAlone, &b, nullptr, &inverseB},
        {"back to the first world", &second, kAlone, &a, nullptr, &inverseA},
        {"the first world again under the first program", &first, kAlone, &a, nullptr, &inverseA},
        {"the same world set again", &first, kAlone, &a, nullptr, &inverseA},
        {"a world with its inverse", &first, kHanded, &b, &standInB, &standInB},
        {"the handed inverse under another program", &second, kHanded, &b, &standInB, &standInB},
        {"another world alone after a handed inverse", &second, kAlone, &a, nullptr, &inverseA},
        {"the handed world again with its own inverse", &second, kHanded, &b, &inverseB, &inverseB},
        {"a world with its inverse once more", &first, kHanded, &b, &standInB, &standInB},
        {"the handed world set again alone", &second, kAlone, &b, nullptr, &inverseB},
        {"a handed inverse before a view change", &first, kHanded, &b, &standInB, &standInB},
        {"the world a view change leaves", &second, kViewChange, nullptr, nullptr, &identity},
        {"a handed inverse before a state restore", &first, kHanded, &b, &standInB, &standInB},
        {"the world a state restore leaves", &second, kRestore, nullptr, nullptr, &inverseA},
    };
    PropertyBuffer properties;
    properties.End().Textures({}).Finish();
    GfxDeviceState saved;
    for (const Step& step : steps)
    {
        // The program is bound first, with an empty stream, so the world set afterwards is the
        // only thing the draw has to pick up.
        Apply(*device, *step.program, properties);
        switch (step.how)
        {
        case kAlone: device->SetWorldMatrix(*step.world); break;
        case kHanded: device->SetWorldMatrixWithInverse(*step.world, *step.handed, 0); break;
        case kViewChange: device->SetViewMatrix(identity); break;
        case kRestore: device->RestoreDeviceState(saved); break;
        }
        device->BeforeDrawCall();
        // Saved once, while A is the world. The last step restores this state when B and its
        // handed inverse are in place, so the inverse must change back to that of A.
        if (&step == &steps[0])
            device->SaveDeviceState(saved);
        const GLuint name = (*step.program)->GetVariant(0).program;
        for (int c = 0; c < 4; ++c)
        {
            const std::string element = "hlslcc_mtx4x4zelko_WorldToObject[" + std::to_string(c) + "]";
            const GLint location = glGetUniformLocation(name, element.c_str());
            ASSERT_GE(location, 0) << element;
            float column[4] = {};
            // glGetUniformfv reads the storage of the named program, whichever program is current.
            // The comparison allows for a few units of rounding, as an inverse may have been
            // computed in floats.
            glGetUniformfv(name, location, column);
            // The vectorized matrix holds one column per element.
            for (int r = 0; r < 4; ++r)
                EXPECT_FLOAT_EQ(column[r], step.inverse->Get(r, c)) << step.what << ", column " << c << " row " << r;
        }
    }
}

// The view-projection matrix a program reads is the device's at every draw; a program that holds
// it is not sent it again when it comes back, nor when only other built-ins changed.
TEST(GlslGpuProgramOnMesa, TheViewProjectionMatrixIsSentToEachProgramOncePerChange)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    const std::string common = "#version 300 es\nuniform highp vec4 hlslcc_mtx4x4zelko_MatrixVP[4];\n";
    Program first(Text(common,
                       "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = hlslcc_mtx4x4zelko_MatrixVP[0] * in_POSITION0.x + "
                       "hlslcc_mtx4x4zelko_MatrixVP[1] + hlslcc_mtx4x4zelko_MatrixVP[2] + hlslcc_mtx4x4zelko_MatrixVP[3]; }\n",
                       kFragmentMain));
    Program second(Text(common,
                        "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = 2.0 * hlslcc_mtx4x4zelko_MatrixVP[1] * in_POSITION0.y + "
                        "hlslcc_mtx4x4zelko_MatrixVP[0] + hlslcc_mtx4x4zelko_MatrixVP[2] + hlslcc_mtx4x4zelko_MatrixVP[3]; }\n",
                        kFragmentMain));
    ASSERT_TRUE(first->IsSupported()) << device.log.Text();
    ASSERT_TRUE(second->IsSupported()) << device.log.Text();

    Matrix4x4f near, far;
    near.SetIdentity();
    near.Get(2, 3) = -5.0f;
    far.SetIdentity();
    far.Get(2, 3) = -50.0f;
    device->SetProjectionMatrix(Matrix4x4f::identity);
    PropertyBuffer properties;
    properties.End().Textures({}).Finish();
    // A program's first draw also sends every loose value it holds: that one is left out.
    for (const Program* program : {&first, &second})
    {
        Apply(*device, *program, properties);
        device->BeforeDrawCall();
    }
    GLCallLog calls(device->GetApi());
    struct Step
    {
        const char* what;
        const Program* program;
        const Matrix4x4f* view;  // null: the view stays, another built-in changes
        int sends;               // the view-projection's columns sent at this draw
    };
    // The counts show which program lacks the newest matrix. near arrives under the first program,
    // so the second gets it at its own next draw; with far it is the other way round. Setting far
    // again under the first sends nothing, as the result is equal.
    const Step steps[] = {
        {"a new view", &first, &near, 4},
        {"the second program after the new view", &second, nullptr, 4},
        {"back to the first program", &first, nullptr, 0},
        {"another built-in changed", &first, nullptr, 0},
        {"another new view", &second, &far, 4},
        {"the first program after the new view", &first, nullptr, 4},
        {"the same view set again", &first, &far, 0},
    };
    for (const Step& step : steps)
    {
        Apply(*device, *step.program, properties);
        // Setting the dirty flag by hand makes the draw look at the built-ins again although no
        // matrix changed. A count of 0 in such a step shows that the flag alone does not cause the
        // matrix to be sent.
        if (step.view != nullptr)
            device->SetViewMatrix(*step.view);
        else
            device->GetBuiltinParamValues().dirty = 1;
        calls.Clear();
        device->BeforeDrawCall();
        const GLuint name = (*step.program)->GetVariant(0).program;
        int sends = 0;
        // Argument 1 of glUniform4fv is the number of vectors, so one call for the whole matrix
        // adds 4.
        for (const GLCallLog::Call& call : calls.CallsOf("glUniform4fv"))
            if (call.arguments[0] == glGetUniformLocation(name, "hlslcc_mtx4x4zelko_MatrixVP[0]"))
                sends += int(call.arguments[1]);
        EXPECT_EQ(sends, step.sends) << step.what;
        // The expected matrix is the one the device holds, so the test pins down when it is sent
        // and not how view and projection are multiplied.
        const Matrix4x4f& expected = device->GetBuiltinParamValues().matrices[kShaderMatViewProj];
        for (int c = 0; c < 4; ++c)
        {
            const std::string element = "hlslcc_mtx4x4zelko_MatrixVP[" + std::to_string(c) + "]";
            const GLint location = glGetUniformLocation(name, element.c_str());
            ASSERT_GE(location, 0) << element;
            float column[4] = {};
            glGetUniformfv(name, location, column);
            for (int r = 0; r < 4; ++r)
                EXPECT_FLOAT_EQ(column[r], expected.Get(r, c)) << step.what << ", column " << c << " row " << r;
        }
    }
}

TEST(GlslGpuProgramOnMesa, ProgramsSwitchedBetweenReceiveEveryValueChangedSinceTheirLastBind)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // GL keeps each program's uniforms across switches: a program bound again sends only the
    // values changed since it last drew, whichever path changed them.
    const std::string common = "#version 300 es\nuniform highp vec4 _Color;\nuniform highp vec4 _Tint;\n";
    Program first(Text(common, "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0 * _Color + _Tint; }\n", kFragmentMain));
    Program second(Text(common, "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = 2.0 * in_POSITION0 * _Color - _Tint; }\n",
                        kFragmentMain));
    ASSERT_TRUE(first->IsSupported()) << device.log.Text();
    ASSERT_TRUE(second->IsSupported()) << device.log.Text();
    const Program* programs[2] = {&first, &second};
    // Each program's last colour, as GL must hold it.
    float expected[2] = {0, 0};
    const float tints[2] = {0.25f, 0.75f};

    struct Step
    {
        const char* what;
        int program;
        bool bind;  // a bind with its stream, else the object's values (SetShaderProperties)
        float color;
        int uniformCalls;  // made by the draw after the step
    };
    // What counts is the change since the same program last drew. The second program comes back
    // with 2 and sends nothing, although the first had 5 in between. Going from 3 back to 1 costs
    // a call, because GL holds 3 by then.
    const Step steps[] = {
        {"the first program's first bind", 0, true, 1.0f, 2},
        {"the second program's first bind", 1, true, 2.0f, 2},
        {"the first program with the values it holds", 0, true, 1.0f, 0},
        {"an object's colour into the first program", 0, false, 5.0f, 1},
        {"the second program with the values it holds", 1, true, 2.0f, 0},
        {"the first program's bind after the object's colour", 0, true, 1.0f, 1},
        {"the first program with another colour", 0, true, 3.0f, 1},
        {"the first program with its earlier colour again", 0, true, 1.0f, 1},
        {"the second program again", 1, true, 2.0f, 0},
        {"the first program again", 0, true, 1.0f, 0},
    };
    GLCallLog calls(device->GetApi());
    for (const Step& step : steps)
    {
        const Program& program = *programs[step.program];
        const std::vector<ValueParam>& list = program.Parameters().GetValueParams();
        calls.Clear();
        if (step.bind)
        {
            PropertyBuffer b;
            b.Values(IndexOf(list, "_Color"), 1, {step.color, 0.5f, 0.25f, 1.0f})
                .Values(IndexOf(list, "_Tint"), 1, {tints[step.program], 0, 0, 0})
                .End()
                .Textures({})
                .Finish();
            Apply(*device, program, b);
        }
        else
        {
            // The sheet goes into the program bound last, so a step of this kind has to follow a
            // bind of the same program. It sets _Color alone, and _Tint must keep its value.
            ShaderPropertySheet sheet;
            sheet.SetVector(FastPropertyName(FastPropertyName::Make("_Color")), Vector4f(step.color, 0.5f, 0.25f, 1.0f), 0);
            device->SetShaderProperties(sheet);
        }
        expected[step.program] = step.color;
        device->BeforeDrawCall();
        EXPECT_EQ(int(UniformCalls(calls).size()), step.uniformCalls) << step.what;
        // Both programs are read back after every step, so a value sent to the wrong one shows up
        // at the step that sent it.
        for (int p = 0; p < 2; ++p)
        {
            const GLuint name = (*programs[p])->GetVariant(0).program;
            float color[4] = {};
            float tint[4] = {};
            glGetUniformfv(name, glGetUniformLocation(name, "_Color"), color);
            glGetUniformfv(name, glGetUniformLocation(name, "_Tint"), tint);
            // 0 marks a program that has not been drawn with yet, so no step may use 0 as its
            // colour.
            if (expected[p] != 0)
            {
                EXPECT_EQ(color[0], expected[p]) << step.what << ", program " << p;
                EXPECT_EQ(tint[0], tints[p]) << step.what << ", program " << p;
            }
        }
    }
}

TEST(GlslGpuProgramOnMesa, ABindFromTheSheetsSendsWhatChangedWhileTheOtherProgramWasCurrent)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // Two programs of one material bound in turn beside it, as a pass's variants with and without
    // one keyword are: each keeps its GL uniforms, so a built-in or a global value changed while the
    // other was current must still reach it when it is bound again, and only those values.
    const std::string common =
        "#version 300 es\nuniform highp vec4 _WorldSpaceCameraPos;\nuniform highp vec4 _Offset;\nuniform highp vec4 _Color;\n"
        "in highp vec4 in_POSITION0;\n";
    Program first(Text(common, "void main() { gl_Position = in_POSITION0 * _Color + _WorldSpaceCameraPos + _Offset; }\n", kFragmentMain));
    Program second(Text(common, "void main() { gl_Position = in_POSITION0 * _Color - _WorldSpaceCameraPos - _Offset; }\n", kFragmentMain));
    ASSERT_TRUE(first->IsSupported()) << device.log.Text();
    ASSERT_TRUE(second->IsSupported()) << device.log.Text();
    int camera = -1;
    ASSERT_TRUE(FindBuiltinVector("_WorldSpaceCameraPos", camera));
    const FastPropertyName offsetName(FastPropertyName::Make("_Offset"));
    const FastPropertyName colorName(FastPropertyName::Make("_Color"));
    ShaderPropertySheet material;
    material.SetVector(colorName, Vector4f(1, 1, 1, 1), 0);
    ShaderPropertySheet global;
    const Program* programs[2] = {&first, &second};

    struct Step
    {
        const char* what;
        int program;
        bool beside;  // a bind beside the material, which went with the program's first bind
        float camera;  // the built-in's x before the bind
        float offset;  // the global value's x before the bind
        int uniformCalls;  // made by the draw after the bind
    };
    // The first two binds read the material and send all three values; the others go beside it.
    // Each change is met twice, first by the program bound when it happens and then by the other,
    // which must send it as well. Going back to 1 and 10 sends both values, as GL holds 2 and 20
    // by then.
    const Step steps[] = {
        {"the first program's first bind", 0, false, 1, 10, 3},
        {"the second program's first bind", 1, false, 1, 10, 3},
        {"the first program again, nothing changed", 0, true, 1, 10, 0},
        {"the second program after a built-in changed", 1, true, 2, 10, 1},
        {"the first program after the built-in changed while the other was current", 0, true, 2, 10, 1},
        {"the second program after a global value changed", 1, true, 2, 20, 1},
        {"the first program after the global value changed while the other was current", 0, true, 2, 20, 1},
        {"the second program after both changed back", 1, true, 1, 10, 2},
        {"the first program after both changed back while the other was current", 0, true, 1, 10, 2},
        {"the second program again, nothing changed", 1, true, 1, 10, 0},
    };
    // Each program's values as GL must hold them once it drew: the built-in's and the global's x.
    float held[2][2] = {};
    bool drawn[2] = {};
    GLCallLog calls(device->GetApi());
    for (const Step& step : steps)
    {
        // Both values are written before every bind, changed or not. A count of 0 therefore also
        // shows that writing an equal value causes no upload.
        device->GetBuiltinParamValues().vectors[camera] = Vector4f(step.camera, 0, 0, 1);
        global.SetVector(offsetName, Vector4f(step.offset, 0, 0, 0), 0);
        calls.Clear();
        EXPECT_TRUE(device->SetShadersFromSheets(programs[step.program]->Set(), 1u << kShaderVertex, &material, &global, step.beside)) << step.what;
        device->BeforeDrawCall();
        EXPECT_EQ(int(UniformCalls(calls).size()), step.uniformCalls) << step.what;
        held[step.program][0] = step.camera;
        held[step.program][1] = step.offset;
        drawn[step.program] = true;
        for (int p = 0; p < 2; ++p)
        {
            // A program that has not drawn yet still holds the zeros GL gives uniforms at link
            // time, so there is nothing of its own to compare.
            if (!drawn[p])
                continue;
            const GLuint name = (*programs[p])->GetVariant(0).program;
            float cameraValue[4] = {};
            float offsetValue[4] = {};
            glGetUniformfv(name, glGetUniformLocation(name, "_WorldSpaceCameraPos"), cameraValue);
            glGetUniformfv(name, glGetUniformLocation(name, "_Offset"), offsetValue);
            EXPECT_EQ(cameraValue[0], held[p][0]) << step.what << ", program " << p;
            EXPECT_EQ(offsetValue[0], held[p][1]) << step.what << ", program " << p;
        }
    }
}

TEST(GlslGpuProgramOnMesa, ValuesChangedAcrossTheApplyCounterLimitsReachBusyAndIdlePrograms)
{
    // The apply counter stamps every cached value; a long game carries it past the sign bit and the
    // full range of 32 bits, and a program idle all along (a menu shader through a long level)
    // must still receive what changed since it last drew.
    struct Step
    {
        const char* what;
        int program;  // 0 busy, 1 idle
        float color;
        uint64_t skip;  // applies made elsewhere before the step
    };
    const uint64_t kHalf = uint64_t(1) << 31;
    // The skips are aimed at comparisons in 32 bits. A gap of more than 2^31 flips the sign of a
    // signed difference, so a newer stamp would look older. A gap of 2^32 brings the low 32 bits
    // back to where they were, so a change could look as if it had been sent.
    const Step steps[] = {
        {"the idle program's last draw before the limit", 1, 2.0f, 0},
        {"the busy program just before the limit", 0, 1.0f, 0},
        {"the busy program at the limit", 0, 3.0f, 0},
        {"the busy program past the limit, with its earlier colour", 0, 1.0f, 0},
        {"the idle program past the limit", 1, 5.0f, 0},
        {"the idle program after half the counter's range elsewhere", 1, 6.0f, kHalf + 1},
        {"the busy program after another half range", 0, 7.0f, kHalf + 3},
        {"the busy program after a full 32-bit range", 0, 8.0f, 2 * kHalf},
    };
    const std::string common = "#version 300 es\nuniform highp vec4 _Color;\n";
    // The first limit is where a signed 32-bit counter would turn negative, the second where an
    // unsigned one would start again from 0.
    const uint64_t limits[] = {kHalf, 2 * kHalf};
    for (uint64_t limit : limits)
    {
        // A device of its own for each limit: its counter only ever moves forward.
        GlslMesaDevice device;
        ASSERT_NE(device.device, nullptr) << device.log.Text();
        Program busy(Text(common, "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0 * _Color; }\n", kFragmentMain));
        Program idle(Text(common, "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = 2.0 * in_POSITION0 * _Color; }\n",
                          kFragmentMain));
        ASSERT_TRUE(busy->IsSupported()) << device.log.Text();
        ASSERT_TRUE(idle->IsSupported()) << device.log.Text();
        const Program* programs[2] = {&busy, &idle};
        // Two applies before the limit, the idle program's and the busy one's; the third is at it.
        device->SetParametersGenerationForTests(limit - 2);
        float expected[2] = {0, 0};
        for (const Step& step : steps)
        {
            const Program& program = *programs[step.program];
            // Moving the counter has the effect of that many applies to other programs, without
            // making them: the stamps of these two caches stay as they were. A skip of 0 leaves
            // the counter where it is.
            device->SetParametersGenerationForTests(device->GetParametersGeneration() + step.skip);
            PropertyBuffer b;
            b.Values(IndexOf(program.Parameters().GetValueParams(), "_Color"), 1, {step.color, 0.5f, 0.25f, 1.0f})
                .End()
                .Textures({})
                .Finish();
            Apply(*device, program, b);
            expected[step.program] = step.color;
            device->BeforeDrawCall();
            for (int p = 0; p < 2; ++p)
            {
                // 0 again means not drawn yet. In the first step only the idle program has a
                // colour, so the busy one is passed over.
                if (expected[p] == 0)
                    continue;
                const GLuint name = (*programs[p])->GetVariant(0).program;
                float color[4] = {};
                glGetUniformfv(name, glGetUniformLocation(name, "_Color"), color);
                EXPECT_EQ(color[0], expected[p]) << step.what << ", program " << p << ", limit " << limit;
            }
        }
    }
}
