/*
 * Feeds Metal shader text to the device's library compile call and checks what can be read back:
 * entry function names, stage, patch type and control points, vertex attributes, or the message of
 * an error line. The tests go through one helper, which sets the device up with default probes and
 * resets them before it returns. A successful compile hands back a library that the test must
 * release, along with each function it takes from it.
 */
#include <gtest/gtest.h>
#include "Platform/Metal/MetalLayer.h"

using namespace metalsw;

namespace
{
// What the installed cross compiler writes for the lit shader's vertex stage.
const char kStandardVertex[] = R"(#include <metal_stdlib>
#include <simd/simd.h>

using namespace metal;

struct _RESERVED_IDENTIFIER_FIXUP_gl_DefaultUniformBlock
{
    float4x4 zelko_ObjectToWorld;
    float4x4 zelko_WorldToObject;
    float4x4 zelko_MatrixVP;
    float4 _MainTex_ST;
};

struct main0_out
{
    float2 vs_TEXCOORD0 [[user(locn0)]];
    float4 gl_Position [[position]];
};

struct main0_in
{
    float4 in_POSITION0 [[attribute(0)]];
    float3 in_NORMAL0 [[attribute(1)]];
    float2 in_TEXCOORD0 [[attribute(2)]];
    uchar4 in_COLOR0 [[attribute(5)]];
};

vertex main0_out main0(main0_in in [[stage_in]], constant _RESERVED_IDENTIFIER_FIXUP_gl_DefaultUniformBlock& _13 [[buffer(0)]])
{
    main0_out out = {};
    out.gl_Position = _13.zelko_MatrixVP * (_13.zelko_ObjectToWorld * in.in_POSITION0);
    return out;
}
)";

// Result of one compile: a library the caller must release, or null with the message in error.
struct LibraryResult
{
    MTLLibrary* library = nullptr;
    std::string error;
};

LibraryResult CompileText(const std::string& text, bool fastMath = true)
{
    // The probes are set before the device is created and reset at the end, so one test's setup
    // does not carry over to the next.
    MTLDeviceProbes probes;
    SetDeviceProbes(probes);
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    MTLCompileOptions* options = static_cast<MTLCompileOptions*>(NSBundle::metalBundle()->classNamed("MTLCompileOptions")->alloc());
    options->fastMathEnabled = fastMath;
    LibraryResult result;
    NSAutoreleasePool pool;
    NSError* error = nullptr;
    result.library = device->newLibraryWithSource(text, options, &error);
    // The message is copied into a std::string here, so the result does not depend on the error
    // object once the pool ends.
    if (error != nullptr)
        result.error = error->localizedDescription();
    options->release();
    device->release();
    ResetDeviceProbes();
    return result;
}
}

TEST(MetalLibraryScan, AVertexEntryOfTheCrossCompilerHasItsStageInMembersWithTheirTypes)
{
    // Fast math is turned off against the helper's default of true, so the check below shows that
    // the option reached the library.
    LibraryResult compiled = CompileText(kStandardVertex, false);
    ASSERT_NE(compiled.library, nullptr) << compiled.error;
    EXPECT_EQ(compiled.library->source(), kStandardVertex);
    EXPECT_FALSE(compiled.library->fastMathEnabled());
    EXPECT_EQ(compiled.library->functionNames(), std::vector<std::string>{"main0"});
    MTLFunction* function = compiled.library->newFunctionWithName("main0");
    ASSERT_NE(function, nullptr);
    // One reference belongs to this caller and one to the library, hence 2.
    EXPECT_EQ(function->retainCount(), 2) << "the library keeps its own reference";
    EXPECT_EQ(function->functionType(), MTLFunctionTypeVertex);
    EXPECT_EQ(function->patchType(), MTLPatchTypeNone);
    const std::vector<MTLVertexAttribute>& attributes = function->vertexAttributes();
    // An assert rather than an expect, because the loop below indexes both four-element tables by
    // this size.
    ASSERT_EQ(attributes.size(), 4u);
    // Attribute numbers come from the text and are not positions: in_COLOR0 is the fourth member
    // but has index 5.
    const std::pair<const char*, NSUInteger> names[] = {{"in_POSITION0", 0}, {"in_NORMAL0", 1}, {"in_TEXCOORD0", 2}, {"in_COLOR0", 5}};
    const MTLDataType types[] = {MTLDataTypeFloat4, MTLDataTypeFloat3, MTLDataTypeFloat2, MTLDataTypeUChar4};
    for (size_t i = 0; i < attributes.size(); ++i)
    {
        EXPECT_EQ(attributes[i].name, names[i].first);
        EXPECT_EQ(attributes[i].attributeIndex, names[i].second);
        EXPECT_EQ(attributes[i].attributeType, types[i]);
    }
    EXPECT_EQ(function->stageInputAttributes().size(), 4u);
    // A name that is not in the text gives null.
    EXPECT_EQ(compiled.library->newFunctionWithName("main1"), nullptr);
    function->release();
    compiled.library->release();
}

TEST(MetalLibraryScan, FunctionsOfEachQualifierPatchesAndErrorLinesAreRead)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* error;       // null: compiles
        const char* functions;   // names, space separated
        MTLPatchType patch;      // of the first function
        NSInteger controlPoints;
    };
    // The rows that yield no function matter as much as the others: a qualifier counts only where
    // a declaration starts, so "static vertex" is no entry, and a prototype followed by its body
    // is listed once. In the comment row both "#error no" and hidden are skipped, yet shown is
    // found although it follows the end of a comment on the same line.
    const Case cases[] = {
        {"both internal shaders", "vertex VOut mtlClearVertexShader(VIn in [[stage_in]])\n{ return {}; }\nfragment float4 mtlClearFragmentShader(VOut in [[stage_in]]) { return 0; }\n",
         nullptr, "mtlClearVertexShader mtlClearFragmentShader", MTLPatchTypeNone, 0},
        {"a kernel", "kernel void patchKernel(uint id [[thread_position_in_grid]]) {}\n", nullptr, "patchKernel", MTLPatchTypeNone, 0},
        {"a triangle patch", "[[patch(triangle, 3)]] vertex Out main0(In in [[stage_in]]) {}\n", nullptr, "main0", MTLPatchTypeTriangle, 3},
        {"a quad patch with spaces", "  [[ patch(quad, 16) ]]\nvertex Out main0() {}\n", nullptr, "main0", MTLPatchTypeQuad, 16},
        {"an error line", "struct A {};\n#error the variant is not built\nvertex Out main0() {}\n", "the variant is not built", "", MTLPatchTypeNone, 0},
        {"an error in a comment", "// #error no\n/* vertex Out hidden()\n#error no */ fragment float4 shown() {}\n", nullptr, "shown", MTLPatchTypeNone, 0},
        {"a qualifier not at a line start", "float vertex = 1; int f(int vertex);\nstatic vertex Out notAnEntry() {}\n", nullptr, "", MTLPatchTypeNone, 0},
        {"a prototype before its body", "vertex Out main0();\nvertex Out main0() {}\n", nullptr, "main0", MTLPatchTypeNone, 0},
        {"empty text", "", nullptr, "", MTLPatchTypeNone, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LibraryResult compiled = CompileText(c.text);
        // A refused text has no library, so the row ends here with nothing to release. The message
        // is the rest of the #error line, and the entry function after it does not rescue the
        // compile.
        if (c.error != nullptr)
        {
            EXPECT_EQ(compiled.library, nullptr);
            EXPECT_EQ(compiled.error, c.error);
            continue;
        }
        // A failed assert leaves the whole test, so the rows after it do not run.
        ASSERT_NE(compiled.library, nullptr) << compiled.error;
        std::string names;
        for (const std::string& name : compiled.library->functionNames())
            names += (names.empty() ? "" : " ") + name;
        EXPECT_EQ(names, c.functions);
        // Without a function there is no element 0 to ask for, so the patch columns of such rows
        // are not compared.
        if (!compiled.library->functionNames().empty())
        {
            MTLFunction* first = compiled.library->newFunctionWithName(compiled.library->functionNames()[0]);
            EXPECT_EQ(first->patchType(), c.patch);
            EXPECT_EQ(first->patchControlPointCount(), c.controlPoints);
            first->release();
        }
        compiled.library->release();
    }
}

TEST(MetalLibraryScan, TextWithZerosIsKeptWhole)
{
    // The length is given because construction from a plain literal would stop at the zero: 22
    // characters up to and including the newline, the zero, then 4 for "tail" make 27.
    const std::string text("vertex Out main0() {}\n\0tail", 27);
    LibraryResult compiled = CompileText(text);
    ASSERT_NE(compiled.library, nullptr);
    EXPECT_EQ(compiled.library->source().size(), 27u);
    EXPECT_EQ(compiled.library->functionNames(), std::vector<std::string>{"main0"});
    compiled.library->release();
}
