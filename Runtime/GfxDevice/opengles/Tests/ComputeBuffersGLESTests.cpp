/*
 * Runs small GLSL programs on a real device and checks what they leave behind: buffer contents,
 * texels, the screen, the log and the recorded GL calls. The fixture creates buffers under an id,
 * and a resource binding later names the buffer by that id, so both numbers must agree within a
 * test. Counters live in slots of a shared buffer whose owner is remembered between dispatches,
 * which makes the order of appends part of what is checked. Read-backs start from a marker value,
 * so a refused read can be told from a read of zeros.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/AsyncReadbackRequest.h"
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Logging/LogMessageOnce.h"

// Compute buffers on Mesa at the two compute levels: their data and counters, the shared counter
// buffer that append buffers take turns in, constant buffers, uniforms and the resources a
// dispatch binds; and the draws from argument buffers.
using namespace glsltest;

namespace
{
// Each invocation appends its slot number plus 100 to the buffer, through the buffer's counter.
const char kAppend[] =
    "#version 310 es\n"
    "layout(local_size_x = 1) in;\n"
    "layout(binding = 0, offset = 0) uniform atomic_uint Data_counter;\n"
    "layout(std430, binding = 1) buffer Data { uint values[]; };\n"
    "void main() { uint i = atomicCounterIncrement(Data_counter); values[i] = i + 100u; }\n";

// Writes the constant buffer's value and the loose uniforms into the buffer.
const char kUniforms[] =
    "#version 310 es\n"
    "layout(local_size_x = 2, local_size_y = 3, local_size_z = 1) in;\n"
    "layout(std140, binding = 2) uniform Settings { uint base; };\n"
    "uniform highp vec4 _Tint;\n"
    "uniform highp mat3 _Turn;\n"
    "uniform int _Count;\n"
    "layout(std430, binding = 0) buffer Output { highp float values[]; };\n"
    "layout(rgba8, binding = 1) writeonly uniform highp image2D _Image;\n"
    "uniform highp sampler2D _Source;\n"
    "void main() {\n"
    "  if (gl_LocalInvocationIndex != 0u) return;\n"
    "  values[0] = float(base); values[1] = _Tint.x; values[2] = _Tint.w; values[3] = _Turn[1][2]; values[4] = float(_Count);\n"
    "  values[5] = texture(_Source, vec2(0.5)).x;\n"
    "  imageStore(_Image, ivec2(0), vec4(1.0));\n"
    "}\n";

// Target of the test buffers that are bound together with a counter.
constexpr uint32_t kAppendTarget = 0x10;
// Target of the test buffers that only hold data, such as the destination of copied counts and the
// output of the uniform test.
constexpr uint32_t kStructuredTarget = 0x4;

// Parameterized by the API level handed to the device. Tests that run programs assert Ready()
// first, because the helpers below use the device without checking it.
class ComputeBuffersOnMesa : public ::testing::TestWithParam<int>
{
protected:
    GlslMesaDevice device{GetParam()};
    std::vector<GfxBuffer*> buffers;

    // The body runs before the members are destroyed, so the device still exists while its buffers
    // go. If no device could be made, the list is empty and the null device is not touched. A test
    // that deletes a buffer itself must also take it out of the list, or it would be deleted
    // twice.
    ~ComputeBuffersOnMesa() override
    {
        for (GfxBuffer* buffer : buffers)
            device->DeleteBuffer(buffer);
    }
    // The device pointer is tested first, so the capability flags are read only when a device was
    // made.
    bool Ready() { return device.device != nullptr && (GraphicsCaps::Instance().shaderCapsFlags & 0x4000u) != 0; }
    ComputeProgram* Make(const char* source) { return device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), strlen(source)); }
    // Creates a buffer that the fixture deletes. Tests that bind by id pass a distinct id; the
    // others pass 0.
    GfxBuffer* Buffer(uint32_t id, uint32_t target, uint32_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.id = id;
        GfxBuffer* buffer = device->CreateBuffer(desc);
        // Uploading without data still matters: the data test expects words it never wrote to read
        // as 0.
        device->UpdateBuffer(buffer, nullptr, 0);
        buffers.push_back(buffer);
        return buffer;
    }
    // Count is in 32-bit words but offset is in bytes: Read(buffer, 1, 40) returns the word at
    // index 10.
    std::vector<uint32_t> Read(GfxBuffer* buffer, size_t count, size_t offset = 0)
    {
        // If the device refuses the read, the marker stays in every word and the caller can
        // compare against it.
        std::vector<uint32_t> values(count, 0xDEADBEEFu);
        device->GetComputeBufferData(buffer, values.data(), count * 4, offset);
        return values;
    }
    // One dispatch of count invocations appending to the buffer of the id through counter offset 0.
    void Append(ComputeProgram* program, uint32_t id, int count)
    {
        ComputeResourceBindings bindings;
        // Binding 1 is where kAppend declares its storage block, and the counter word names
        // counter binding 0 at offset 0, as its atomic_uint does. Every buffer appended to here
        // therefore competes for the same counter slot.
        bindings.buffers.push_back({id, 1, MakeComputeCounterWord(0, 0)});
        device->UpdateComputeResources(bindings);
        // The shader's local size is 1, so the number of groups equals the number of appended
        // values.
        device->DispatchComputeProgram(program, count, 1, 1);
    }
    // The counts of the buffers, copied by the device into one buffer and read back.
    std::vector<uint32_t> Counts(const std::vector<GfxBuffer*>& sources)
    {
        // Each count takes four bytes of this 64-byte buffer, so at most 16 sources fit. The
        // buffer joins the fixture's list and lives until the test ends.
        GfxBuffer* counts = Buffer(0, kStructuredTarget, 64);
        for (size_t i = 0; i < sources.size(); ++i)
            device->CopyComputeBufferCount(sources[i], counts, uint32_t(i * 4));
        return Read(counts, sources.size());
    }
};
}

// Both buffers use counter offset 0, so each change of buffer has to put the outgoing count away
// and bring the incoming one back. The appends add up to 3 + 2 = 5 for the first buffer and 5 + 1
// = 6 for the second; a count leaking across a switch would change these sums.
TEST_P(ComputeBuffersOnMesa, TwoAppendBuffersTakingTurnsOnOneCounterOffsetKeepTheirOwnCounts)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    ComputeProgram* program = Make(kAppend);
    ASSERT_NE(program, nullptr) << device.log.Text();
    GfxBuffer* first = Buffer(501, kAppendTarget, 256);
    GfxBuffer* second = Buffer(502, kAppendTarget, 256);
    Append(program, 501, 3);
    Append(program, 502, 5);
    Append(program, 501, 2);
    Append(program, 502, 1);
    EXPECT_EQ(Counts({first, second}), (std::vector<uint32_t>{5, 6}));
    // Each buffer's slots were handed out from its own count: no gaps, no slot twice.
    std::vector<uint32_t> a = Read(first, 5), b = Read(second, 6);
    // Invocations of a dispatch run in no fixed order, so the values are sorted before they are
    // compared. With 5 appends the slots are 0 to 4 and the values 100 to 104.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, (std::vector<uint32_t>{100, 101, 102, 103, 104}));
    EXPECT_EQ(b, (std::vector<uint32_t>{100, 101, 102, 103, 104, 105}));

    // A counter set by the caller lands in the slot the buffer holds, and in its own store.
    device->SetComputeBufferCounter(first, 10);
    Append(program, 501, 1);
    // With the counter at 10 the next append writes 10 + 100 = 110 at index 10, which is byte 40.
    EXPECT_EQ(Read(first, 1, 40)[0], 110u);
    device->SetComputeBufferCounter(second, 20);
    Append(program, 502, 1);
    // Each counter was set and then used for one append: 10 becomes 11 and 20 becomes 21.
    EXPECT_EQ(Counts({first, second}), (std::vector<uint32_t>{11, 21}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    device->DestroyComputeProgram(program);
}

// A refused offset must leave no trace: no atomic counter bind, no slot in the buffer's record and
// no owner in the shared table. Slot numbers are the byte offset divided by four, so the valid
// offsets run from 0 to 1020.
TEST_P(ComputeBuffersOnMesa, ACounterOffsetOutsideTheSharedBufferBindsNoCounter)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    GfxBuffer* buffer = Buffer(601, kAppendTarget, 64);
    struct Case
    {
        int32_t offset;
        bool logged;
    };
    // Negative offsets mean no counter; others must name one of the 256 four-byte slots.
    for (const Case& c : {Case{-4, false}, Case{2, true}, Case{1021, true}, Case{1024, true}, Case{1 << 20, true}})
    {
        // The log is cleared for each case, so a message from an earlier offset cannot satisfy a
        // later one.
        device.log.Clear();
        GLCallLog calls(device->GetApi());
        device->BindComputeBuffer(static_cast<BufferGLES*>(buffer), 1, MakeComputeCounterWord(0, c.offset), true, false);
        // Other targets may be bound here; only a bind to the atomic counter target would be
        // wrong.
        for (const GLCallLog::Call& call : calls.CallsOf("glBindBufferBase"))
            EXPECT_NE(call.arguments[0], GL_ATOMIC_COUNTER_BUFFER) << c.offset;
        EXPECT_EQ(device.log.Text().find("counter offset") != std::string::npos, c.logged) << c.offset << device.log.Text();
        EXPECT_EQ(static_cast<BufferGLES*>(buffer)->GetComputeRecord()->counterSlot, -1);
    }
    for (const BufferGLES* owner : device->GetComputeResources().counterOwners)
        EXPECT_EQ(owner, nullptr);
    // The last slot is fine.
    device->BindComputeBuffer(static_cast<BufferGLES*>(buffer), 1, MakeComputeCounterWord(0, 1020), true, false);
    EXPECT_EQ(device->GetComputeResources().counterOwners[255], static_cast<BufferGLES*>(buffer));
    // A deleted buffer leaves its slot: the next owner does not hand a count back to it.
    device->DeleteBuffer(buffer);
    // The buffer is already deleted, so the fixture's destructor must not see it again.
    buffers.clear();
    EXPECT_EQ(device->GetComputeResources().counterOwners[255], nullptr);
    GfxBuffer* next = Buffer(602, kAppendTarget, 64);
    device->BindComputeBuffer(static_cast<BufferGLES*>(next), 1, MakeComputeCounterWord(0, 1020), true, false);
    EXPECT_EQ(device->GetComputeResources().counterOwners[255], static_cast<BufferGLES*>(next));
}

// The buffer holds eight words. A range is refused as a whole when its end passes the buffer's
// size, rather than being cut to fit.
TEST_P(ComputeBuffersOnMesa, DataGoesInAndOutAtItsOffsetAndRangesOutsideTheBufferAreRefused)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    GfxBuffer* buffer = Buffer(701, kStructuredTarget, 32);
    const uint32_t values[4] = {1, 2, 3, 4};
    // Byte offset 8 is word 2, so the four values land in words 2 to 5 and the words around them
    // stay 0.
    device->SetComputeBufferData(buffer, values, sizeof(values), 8);
    EXPECT_EQ(Read(buffer, 8), (std::vector<uint32_t>{0, 0, 1, 2, 3, 4, 0, 0}));
    // 24 + 16 = 40 bytes passes the end at 32, so this write is refused even though its first two
    // words would fit.
    device->SetComputeBufferData(buffer, values, sizeof(values), 24);
    std::vector<uint32_t> big(64, 7);
    // 64 words are 256 bytes, which is too large even at offset 0. This is the second of the two
    // logged refusals.
    device->SetComputeBufferData(buffer, big.data(), big.size() * 4, 0);
    EXPECT_EQ(CountOccurrences(device.log.Text(), "SetComputeBufferData: the range"), 2) << device.log.Text();
    EXPECT_EQ(Read(buffer, 8), (std::vector<uint32_t>{0, 0, 1, 2, 3, 4, 0, 0}));
    // 30 + 16 = 46 also passes the end. The whole result keeps the marker, so nothing was copied
    // even in part.
    EXPECT_EQ(Read(buffer, 4, 30), std::vector<uint32_t>(4, 0xDEADBEEFu));
    // Buffers that are no compute buffers take nothing.
    GfxBuffer* vertices = Buffer(0, 1, 16);
    device->SetComputeBufferData(vertices, values, sizeof(values), 0);
    EXPECT_EQ(Read(vertices, 1)[0], 0xDEADBEEFu);
}

// Follows one kernel from reflection to its results: resolve the bindings, set uniforms and the
// constant buffer, bind the resources, dispatch, then compare. The bindings come from the resolved
// kernel instead of being repeated as numbers. The shader returns early in all but local
// invocation 0, so a single invocation of the 2 x 3 x 1 group writes the output.
TEST_P(ComputeBuffersOnMesa, ADispatchReadsItsConstantBufferUniformsTexturesAndImagesAsResolved)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    ComputeProgram* program = Make(kUniforms);
    ASSERT_NE(program, nullptr) << device.log.Text();
    ComputeKernelResources kernel;
    device->ResolveComputeProgramResources(program, kernel, false);
    EXPECT_EQ(kernel.threadGroupSize[0], 2u);
    EXPECT_EQ(kernel.threadGroupSize[1], 3u);
    EXPECT_EQ(kernel.threadGroupSize[2], 1u);
    // Returns a copy of the entry with that name. A missing name fails the test but yields a
    // default entry, so the remaining checks still run.
    auto uniform = [&](const char* name) {
        for (const ComputeKernelUniform& u : kernel.uniforms)
            if (u.nameID == FastPropertyName::Make(name))
                return u;
        ADD_FAILURE() << name;
        return ComputeKernelUniform();
    };
    const ComputeKernelUniform tint = uniform("_Tint"), turn = uniform("_Turn"), count = uniform("_Count");
    // Packs two checks into one number: a vec4 has 4 rows and 1 column, giving 41, and the mat3
    // below gives 33.
    EXPECT_EQ(tint.rows * 10 + tint.columns, 41);
    EXPECT_EQ(turn.rows * 10 + turn.columns, 33);
    EXPECT_EQ(count.type, 1);
    ASSERT_EQ(kernel.constantBuffers.size(), 1u);
    EXPECT_EQ(kernel.constantBuffers[0].nameID, FastPropertyName::Make("Settings"));
    ASSERT_EQ(kernel.textures.size(), 1u);
    ASSERT_EQ(kernel.images.size(), 1u);
    EXPECT_EQ(kernel.images[0].binding, 1);
    ASSERT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(kernel.buffers[0].binding, 0);
    // The block has no atomic counter in the shader, which is reported as -1.
    EXPECT_EQ(kernel.buffers[0].counterBinding, -1);

    // Too much data warns and is cut; too little sets nothing.
    const float tintValues[5] = {0.25f, 0.5f, 0.75f, 2.0f, 99.0f};
    // Five floats are passed for a vec4. The first four are kept, so the shader later sees 2.0 in
    // w, and 99.0 is dropped.
    device->SetComputeUniform(program, tint, sizeof(tintValues), tintValues);
    EXPECT_EQ(CountOccurrences(device.log.Text(), "ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess data is being "
                                    "discarded."),
              1)
        << device.log.Text();
    const int32_t seven = 7;
    device->SetComputeUniform(program, count, 4, &seven);
    const float turnValues[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    GLCallLog calls(device->GetApi());
    // Eight bytes are only 2 of the 9 floats of a mat3. The call log shows that no GL upload is
    // made for the part that is there.
    device->SetComputeUniform(program, turn, 8, turnValues);
    EXPECT_EQ(CountOccurrences(device.log.Text(), "ComputeShader: Trying to set uniform with 2 elements whereas 9 were expected. Could not set uniform."), 1);
    EXPECT_EQ(calls.Count("glProgramUniformMatrix3fv"), 0);
    device->SetComputeUniform(program, turn, sizeof(turnValues), turnValues);
    EXPECT_EQ(calls.Count("glProgramUniformMatrix3fv"), 1);

    int handle = 0;
    const uint32_t size = 16;
    device->CreateComputeConstantBuffers(1, &size, &handle);
    ASSERT_NE(handle, 0);
    // Only the first word is declared in the shader's block; it arrives there as base.
    const uint32_t settings[4] = {1234, 0, 0, 0};
    const uint32_t offset = 0;
    const int binding = kernel.constantBuffers[0].binding;
    device->UpdateComputeConstantBuffers(1, &handle, 1u, settings, &size, &offset, &binding);

    GfxBuffer* output = Buffer(801, kStructuredTarget, 64);
    const TextureID source = 9201;
    const uint8_t texel[4] = {51, 0, 0, 255};
    device->UploadTexture2D(source, 2, 8, texel, 4, 1, 1, 1, 0);
    ImageTexture image(*device, 9202, GL_RGBA8);
    ComputeResourceBindings bindings;
    bindings.textures.push_back({source, kernel.textures[0].unit, GLESStateRecord::kNone, 2});
    bindings.buffers.push_back({801, uint32_t(kernel.buffers[0].binding), kComputeNoCounter});
    bindings.images.push_back({image.id, 0x80000000u | uint32_t(kernel.images[0].binding), kComputeNoCounter});
    device->UpdateComputeResources(bindings);
    device->DispatchComputeProgram(program, 1, 1, 1);
    // Starting at -1 keeps an output that was never read back from passing as a result.
    std::vector<float> values(6, -1.0f);
    device->GetComputeBufferData(output, values.data(), values.size() * 4, 0);
    // The fourth value is _Turn[1][2]. GLSL indexes by column first, so with the nine floats taken
    // column by column it is element 1 * 3 + 2 = 5, which is 6.0.
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 5), (std::vector<float>{1234.0f, 0.25f, 2.0f, 6.0f, 7.0f}));
    // The texel's red byte of 51 samples as 51 / 255 = 0.2, compared with a tolerance because it
    // passes through a normalized format.
    EXPECT_NEAR(values[5], 51.0f / 255.0f, 1e-6f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // A merge keeps only what the program still has, with its current units.
    kernel.buffers.push_back({FastPropertyName::Make("Gone"), 5, -1});
    // The entry is made stale on purpose: the program's real image binding is 1, and the merge has
    // to restore it, while the added buffer named Gone has to disappear.
    kernel.images[0].binding = 6;
    device->ResolveComputeProgramResources(program, kernel, true);
    ASSERT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(kernel.images[0].binding, 1);

    device->DestroyComputeConstantBuffers(1, &handle);
    // Destroying the constant buffers also resets the caller's handles to 0.
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(device->GetComputeResources().constantBuffers.empty());
    device->DeleteTexture(source);
    // The dispatch wrote the image's first texel.
    EXPECT_EQ(image.Read()[0], 255);
    device->DestroyComputeProgram(program);
}

// Here the storage block belongs to a graphics program, so its buffer is bound when the program is
// applied with its property buffer and not through a dispatch's bindings.
TEST_P(ComputeBuffersOnMesa, AProgramsBufferParametersBindTheBuffersOfTheirHandlesWithTheirCounters)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    const std::string text =
        "#version 310 es\n"
        "#ifdef VERTEX\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
        "#ifdef FRAGMENT\n"
        "layout(binding = 0, offset = 8) uniform atomic_uint Data_counter;\n"
        "layout(std430, binding = 3) buffer Data { uint values[]; };\n"
        "out mediump vec4 c;\n"
        "void main() { values[atomicCounterIncrement(Data_counter)] = 1u; c = vec4(1.0); }\n"
        "#endif\n";
    Program program(text);
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const std::vector<UAVParam>& params = program.Parameters().GetUAVParams();
    int data = -1;
    // The property buffer refers to a parameter by its index in this list, so the index of the
    // block is looked up by name.
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].nameID == FastPropertyName::Make("Data"))
            data = int(i);
    ASSERT_GE(data, 0);
    GfxBuffer* buffer = Buffer(901, kAppendTarget, 64);
    PropertyBuffer properties;
    // Three handles are given for the same parameter. Only 901 names a buffer; 0 and 999 must
    // neither bind anything nor undo the bind of 901.
    properties.End().Textures({}).Buffers({{uint32_t(data), 901}, {uint32_t(data), 0}, {uint32_t(data), 999}}).Finish();
    GLCallLog calls(device->GetApi());
    Apply(*device, program, properties);
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    std::vector<std::vector<int64_t>> bound;
    for (const GLCallLog::Call& call : calls.CallsOf("glBindBufferBase"))
        bound.push_back({call.arguments[0], call.arguments[1]});
    // One storage bind at the block's binding 3 and one counter bind at binding 0, in that order.
    // A bind for either unknown handle would add entries.
    EXPECT_EQ(bound, (std::vector<std::vector<int64_t>>{{GL_SHADER_STORAGE_BUFFER, 3}, {GL_ATOMIC_COUNTER_BUFFER, 0}}));
    // The shader's counter offset is 8, so the slot is 8 / 4 = 2.
    EXPECT_EQ(gles->GetComputeRecord()->counterSlot, 2);
    EXPECT_EQ(device->GetComputeResources().counterOwners[2], gles);
}

// Each way of drawing must cover the screen centre with the uniform colour. The shader derives its
// corners from the vertex index: 0, 1 and 2 give (-1, -1), (-1, 3) and (3, -1), a triangle that
// contains the whole clip square, so no vertex buffer is needed.
TEST_P(ComputeBuffersOnMesa, ProceduralAndIndirectDrawsDrawFromTheirArgumentsAndUnknownArgumentsDrawNothing)
{
    ASSERT_TRUE(Ready()) << device.log.Text();
    // A triangle that covers the screen, from the vertex index alone, wound as the device faces front.
    const std::string text =
        "#version 300 es\n"
        "#ifdef VERTEX\nvoid main() { gl_Position = vec4(float(gl_VertexID == 2) * 4.0 - 1.0, float(gl_VertexID == 1) * 4.0 - 1.0, 0.0, 1.0); }\n"
        "#endif\n#ifdef FRAGMENT\nout mediump vec4 c;\nuniform mediump vec4 _Color;\nvoid main() { c = _Color; }\n#endif\n";
    Program program(text);
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const int color = IndexOf(program.Parameters().GetValueParams(), "_Color");
    ASSERT_GE(color, 0);
    // Draws one frame and returns the centre pixel as red * 1000 + blue. Blue is always 1 and the
    // clear is black, so red 1 gives 255255, red 0 gives 255 and a frame without a draw gives 0.
    auto drawIn = [&](float red, auto draw) {
        PropertyBuffer properties;
        properties.Values(color, 1, {red, 0.0f, 1.0f, 1.0f}).End().Textures({}).Finish();
        Apply(*device, program, properties);
        device->BeginFrame();
        device->SetViewport(GfxDisplayRect{0, 0, 128, 128});
        device->Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        device->EndFrame();
        const RGBAImage frame = device.ReadScreen();
        return int(frame.At(frame.width / 2, frame.height / 2)[0]) * 1000 + frame.At(frame.width / 2, frame.height / 2)[2];
    };
    EXPECT_EQ(drawIn(1.0f, [&] { device->DrawProcedural(0, 3, 1); }), 255255);
    // The leading 0 is padding that the byte offset 4 skips. The command proper is 3 vertices, 1
    // instance, first vertex 0 and a reserved 0, which ends exactly at the buffer's 20 bytes.
    const uint32_t arguments[5] = {0, 3, 1, 0, 0};
    GfxBuffer* args = Buffer(1001, 0x40, sizeof(arguments));
    device->SetComputeBufferData(args, arguments, sizeof(arguments), 0);
    EXPECT_EQ(drawIn(0.0f, [&] { device->DrawProceduralIndirect(0, args, 4); }), 255);
    const uint16_t indices[3] = {0, 1, 2};
    GfxBufferDesc indexDesc;
    indexDesc.size = sizeof(indices);
    indexDesc.target = 2;
    indexDesc.stride = 2;
    GfxBuffer* indexBuffer = device->CreateBuffer(indexDesc);
    // This buffer needs a stride and initial data, so it is made without the helper and has to be
    // added to the list by hand to be deleted.
    buffers.push_back(indexBuffer);
    device->UpdateBuffer(indexBuffer, indices, 0);
    EXPECT_EQ(drawIn(1.0f, [&] { device->DrawProceduralIndexed(indexBuffer, 0, 3, 1); }), 255255);
    // The indexed command has five words and starts at offset 0: 3 indices, 1 instance, then first
    // index, base vertex and a reserved word, all 0.
    const uint32_t indexed[5] = {3, 1, 0, 0, 0};
    device->SetComputeBufferData(args, indexed, sizeof(indexed), 0);
    EXPECT_EQ(drawIn(0.0f, [&] { device->DrawProceduralIndexedIndirect(indexBuffer, 0, args, 0); }), 255);

    // Arguments that are no compute buffer draw nothing.
    GLCallLog calls(device->GetApi());
    GfxBuffer* vertices = Buffer(0, 1, 64);
    EXPECT_EQ(drawIn(1.0f, [&] {
                  device->DrawProceduralIndirect(0, vertices, 0);
                  device->DrawProceduralIndirect(0, nullptr, 0);
                  device->DrawProceduralIndexed(nullptr, 0, 3, 1);
              }),
              0);
    // The black pixel alone could also come from a draw that covered nothing, so the log has to
    // show that no draw call was issued. Counts cannot be negative, so a sum of 0 means each of
    // them is 0.
    EXPECT_EQ(calls.Count("glDrawArraysIndirect") + calls.Count("glDrawElements") + calls.Count("glDrawArrays"), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The device has no asynchronous readback: a request that passes its checks is refused by it.
TEST_P(ComputeBuffersOnMesa, AsynchronousReadbackIsRefusedAsUnsupported)
{
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    GfxBuffer* buffer = Buffer(21, kStructuredTarget, 16);
    const AsyncReadbackBufferSource source{buffer, 4, 4};
    AsyncReadbackRequest request;
    request.Init(16, true);
    device.log.Clear();
    EXPECT_EQ(request.RequestBuffer(&source, 16, 0), kAsyncReadbackError);
    // The failed state sticks: polling the request again returns the same error, and the exact log
    // text below shows that the message is not repeated.
    EXPECT_EQ(request.Update(true), kAsyncReadbackError);
    EXPECT_EQ(device.log.Text(), "This GfxDevice does not support asynchronous readback\n");
    request.Reset();
}

INSTANTIATE_TEST_SUITE_P(Levels, ComputeBuffersOnMesa, ::testing::Values(int(kZelkoApiOpenGLES3) + 1, int(kZelkoApiOpenGLES3) + 2));

// The geometry stage takes triangles. The first draw matches and must stay silent; the next two
// differ from it, yet together they may log only one warning.
TEST(GeometryTopology, ADrawWhoseTopologyIsNotTheGeometryStagesInputIsWarnedOfOnce)
{
    GlslMesaDevice device(int(kZelkoApiOpenGLES3) + 2);
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // Geometry shaders are optional on the context, so their absence skips the test instead of
    // failing it.
    if ((GraphicsCaps::Instance().shaderCapsFlags & 0x1000u) == 0)
        GTEST_SKIP() << "the context has no geometry shaders";
    const std::string text =
        "#version 310 es\n"
        "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n#endif\n"
        "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n"
        "#ifdef GEOMETRY\n#extension GL_EXT_geometry_shader : require\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
        "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); EndPrimitive(); }\n#endif\n";
    Program program(text);
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    PropertyBuffer properties;
    properties.End().Textures({}).Finish();
    Apply(*device, program, properties);
    const char* message = "The given primitive topology does not match with the topology expected by the geometry shader";
    // Once-only messages are remembered beyond a single test. Without this reset, an earlier
    // warning with the same text could suppress the one expected here.
    ClearLogOnceMessages();
    device->DrawProcedural(0, 3, 1);
    EXPECT_EQ(CountOccurrences(device.log.Text(), message), 0);
    device->DrawProcedural(5, 3, 1);
    device->DrawProcedural(3, 4, 1);
    EXPECT_EQ(CountOccurrences(device.log.Text(), message), 1) << device.log.Text();
}
