// Streams replayed on the recording device: one table row per command with its effect, the
// refused indices, the unknown id and the stream reaching past its end (each stopping or
// skipping with one error), the restore and the flag that keeps the state, and the mask of an
// event list; the draws of renderers, meshes and procedural geometry with their passes, and the
// render targets and temporary render textures streams name.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Tests/ReadbackGfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/Tests/RenderCommandTestWriter.h"
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderContext.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Turns a property name into the integer that the streams store. FastPropertyName(int) wraps the
// same integer again, so a row can write a name into a command and later look up exactly that
// property in the context. The temporary render textures are named the same way.
int32_t CommandBufferExecutionName(const char* text)
{
    return FastPropertyName::Make(text);
}

// Gives each test a recording device that is installed as the current one, a shader context and a
// log capture. Many tests expect a message exactly once, and the record of once-only messages
// outlives a single test, so it is cleared on both sides of each test.
class CommandBufferExecution : public ::testing::Test
{
protected:
    // GoogleTest calls this after the members are constructed, so the log capture is already in
    // place. Without the clearing, a message posted by an earlier test could be held back here and
    // a count of 1 would come out as 0.
    void SetUp() override { ClearLogOnceMessages(); }
    // A table row starts with no message seen.
    void StartRow()
    {
        // Both clearings are needed. The first lets a message that an earlier row posted be posted
        // again, the second drops that row's captured text. Two rows of the bad-stream table look
        // for the same "reaches past the end", and each must find one.
        ClearLogOnceMessages();
        m_Log.Clear();
    }
    void TearDown() override { ClearLogOnceMessages(); }

    // Matches by substring and by any shared mode bit. An empty part is found in each message, so
    // CountMessages("", kScriptingError) counts all errors, and a mask of error and warning
    // together counts entries of either mode.
    int CountMessages(const std::string& part, int mode) const
    {
        int count = 0;
        for (const LogCapture::Entry& entry : m_Log.Entries())
            if (entry.message.find(part) != std::string::npos && (entry.mode & mode) != 0)
                ++count;
        return count;
    }

    // The order of the members matters: C++ constructs them from top to bottom and destroys them
    // in reverse. The scope is handed the device, so the device has to be declared first; it then
    // also outlives the scope.
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    ShaderContext m_Context;
    LogCapture m_Log;
};

// One row of the effects table. The first function fills an empty stream; the second sees, as
// const references, the device and the context that stream ran on, so a check reads results and
// can't prepare them.
struct CommandBufferExecutionCase
{
    const char* what;
    std::function<void(RenderCommandTestWriter&)> write;
    std::function<void(const RecordingGfxDevice&, const ShaderContext&)> check;
};

TEST_F(CommandBufferExecution, EachCommandHasItsEffect)
{
    // Stored column by column: scale 2, 3, 4 on the diagonal and translation 5, 6, 7 in the last
    // column, so Get(2, 2) is the eleventh float, 4. It is static because the built-in matrix row
    // uses it from a lambda that captures nothing.
    static const Matrix4x4f kMatrix(std::array<float, 16>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}.data());
    const int32_t floatName = CommandBufferExecutionName("_CommandFloat");
    const int32_t vectorName = CommandBufferExecutionName("_CommandVector");
    const int32_t matrixName = CommandBufferExecutionName("_CommandMatrix");
    const int32_t arrayName = CommandBufferExecutionName("_CommandArray");
    int pluginSeen = -1;
    const CommandBufferExecutionCase cases[] = {
        {"SetViewport", [](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetViewport, {1, 2, 30, 40}); },
         [](const RecordingGfxDevice& d, const ShaderContext&) {
             // The first and the last of the four stored integers are looked at, so arguments read
             // from a shifted offset would show at one end or the other.
             EXPECT_EQ(d.GetViewport().x, 1);
             EXPECT_EQ(d.GetViewport().height, 40);
         }},
        {"SetGlobalFloat", [&](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetGlobalFloat, {floatName, 2.5f}); },
         [&](const RecordingGfxDevice&, const ShaderContext& c) {
             const int index = c.m_Properties.FindPropertyInRange(FastPropertyName(floatName), kShaderPropFloat);
             // A missing property gives a negative index, which must not reach GetFloat. Inside a
             // lambda ASSERT_GE leaves only the lambda, so after a failure the loop still puts the
             // fixture's device back and goes on to the next row.
             ASSERT_GE(index, 0);
             EXPECT_EQ(c.m_Properties.GetFloat(index), 2.5f);
         }},
        {"SetGlobalVector", [&](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetGlobalVector, {vectorName, 1.0f, 2.0f, 3.0f, 4.0f}); },
         [&](const RecordingGfxDevice&, const ShaderContext& c) {
             const int index = c.m_Properties.FindVectorIndex(FastPropertyName(vectorName));
             ASSERT_GE(index, 0);
             EXPECT_EQ(c.m_Properties.GetVector(index).w, 4.0f);
         }},
        {"SetGlobalVector built-in",
         [](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetGlobalVector, {int64_t(0x40000000 | 7), 9.0f, 8.0f, 7.0f, 6.0f}); },
         [](const RecordingGfxDevice& d, const ShaderContext& c) {
             // The name 0x40000000 | 7 is no interned property name: the set bit marks a built-in
             // vector and the rest is its index, 7. The value goes to the device's built-in
             // parameters, and the context's sheet must not gain a property of that number, hence
             // the -1 below.
             EXPECT_EQ(d.GetBuiltinParamValues().vectors[7].x, 9.0f);
             EXPECT_EQ(d.GetBuiltinParamValues().dirty, 1);
             EXPECT_EQ(c.m_Properties.FindVectorIndex(FastPropertyName(0x40000000 | 7)), -1);
         }},
        {"SetGlobalMatrix", [&](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetGlobalMatrix, {matrixName, &kMatrix}); },
         [&](const RecordingGfxDevice&, const ShaderContext& c) { EXPECT_GE(c.m_Properties.FindMatrixValueOffset(FastPropertyName(matrixName)), 0); }},
        {"SetGlobalMatrix built-in", [](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetGlobalMatrix, {int64_t(0x80000000u | 4), &kMatrix}); },
         [](const RecordingGfxDevice& d, const ShaderContext&) { EXPECT_EQ(d.GetBuiltinParamValues().matrices[4].Get(2, 2), 4.0f); }},
        {"SetGlobalFloatArray",
         [&](RenderCommandTestWriter& w) {
             // The count in the fixed part, 3, has to agree with the bytes that follow it, three
             // floats of 4 bytes, or 12. The writer does not compare the two; a count that
             // promises more than the stream holds is a case of the bad-stream test.
             const float values[3] = {1, 2, 3};
             w.AppendVariable(kRenderCommandSetGlobalFloatArray, {arrayName, 3}, values, sizeof(values));
         },
         [&](const RecordingGfxDevice&, const ShaderContext& c) {
             // The array is found under its name as a float property, and GetFloat at its index
             // reads the first element, 1.
             const int index = c.m_Properties.FindPropertyInRange(FastPropertyName(arrayName), kShaderPropFloat);
             ASSERT_GE(index, 0);
             EXPECT_EQ(c.m_Properties.GetFloat(index), 1.0f);
         }},
        {"SetShaderKeyword", [](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetShaderKeyword, {200, 1}); },
         [](const RecordingGfxDevice&, const ShaderContext& c) { EXPECT_TRUE(c.m_Keywords.IsEnabled(200)); }},
        {"SetInvertCulling", [](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetInvertCulling, {1}); },
         [](const RecordingGfxDevice& d, const ShaderContext&) { EXPECT_TRUE(d.GetUserBackfaceFlip()); }},
        {"IssuePluginEventAndData",
         [&](RenderCommandTestWriter& w) {
             // The lambda captures nothing, so it converts to the plain function pointer that the
             // stream stores as an 8-byte value. It writes the event ID through the data pointer;
             // pluginSeen starts at -1, so reading 7 shows that the callback, the event and the
             // data address all arrived.
             GfxPluginCallback callback = [](int eventID, void* data) { *static_cast<int*>(data) = eventID; };
             w.Append(kRenderCommandIssuePluginEventAndData, {reinterpret_cast<const void*>(callback), 7, static_cast<const void*>(&pluginSeen)});
         },
         [&](const RecordingGfxDevice&, const ShaderContext&) { EXPECT_EQ(pluginSeen, 7); }},
        {"ReservedCommand38", [](RenderCommandTestWriter& w) { w.Append(kRenderCommandReservedCommand38, {int64_t(-1)}); },
         [](const RecordingGfxDevice& d, const ShaderContext& c) {
             // The reserved command must leave no trace. A fresh context has no keyword enabled
             // and a fresh device no flipped culling, so anything found here would have been set
             // by this command.
             EXPECT_TRUE(c.m_Keywords.IsEmpty());
             EXPECT_FALSE(d.GetUserBackfaceFlip());
         }},
    };
    for (const CommandBufferExecutionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingGfxDevice device;
        // Each row runs on a device and a context of its own, so the keyword or the culling flag
        // set by one row can't satisfy the check of another. The device is installed before the
        // context and the buffer are made.
        SetGfxDevice(&device);
        ShaderContext context;
        RenderingCommandBuffer buffer(kMemDefault, "effects");
        RenderCommandTestWriter writer(buffer);
        c.write(writer);
        ExecuteCommandBuffer(buffer, context, 0, RenderingCommandBuffer::kGraphicsQueue);
        c.check(device, context);
        // The row's device dies at the end of this iteration, so the fixture's device has to be
        // current again before that. The check above has run by then and still saw the row's own
        // device.
        SetGfxDevice(&m_Device);
    }
    // Looks at the errors of the whole table at once: an empty search text matches each message,
    // so one refused command in any row fails here, and the log text printed with the failure
    // tells which.
    EXPECT_EQ(CountMessages("", kScriptingError), 0) << m_Log.Text();
}

TEST_F(CommandBufferExecution, TheDeviceStateComesBackUnlessTheFlagKeepsIt)
{
    // The matrices are chosen so that mixing them up shows. The view has -9 at Get(2, 3) and 1 at
    // Get(0, 0); the projection has -1 and 2 in the same places. Each check below would fail if
    // the command took one for the other.
    const Matrix4x4f view(std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -9, 1}.data());
    const Matrix4x4f projection(std::array<float, 16>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0}.data());
    for (const uint32_t flags : {0u, kCommandBufferExecuteKeepState})
    {
        SCOPED_TRACE(flags);
        // Set anew for each pass. The values differ from those in the stream, so the checks can
        // tell a restored state (0.25 and 0.5) from a kept one (3 and 4), and the second pass
        // doesn't depend on what the first one left.
        m_Device.SetGlobalDepthBias(0.25f, 0.5f);
        m_Device.DisableScissor();
        m_Device.SetViewMatrix(Matrix4x4f::identity);
        m_Device.SetProjectionMatrix(Matrix4x4f::identity);
        RenderingCommandBuffer buffer(kMemDefault, "state");
        RenderCommandTestWriter writer(buffer);
        writer.Append(kRenderCommandSetGlobalDepthBias, {3.0f, 4.0f});
        writer.Append(kRenderCommandEnableScissorRect, {1, 1, 5, 5});
        // The projection comes before the view in the stored layout, followed by two one-byte
        // flags.
        writer.Append(kRenderCommandSetViewProjectionMatrices, {&projection, &view, 1, 1});
        writer.Append(kRenderCommandSetShaderKeyword, {5, 1});
        ExecuteCommandBuffer(buffer, m_Context, flags, RenderingCommandBuffer::kGraphicsQueue);
        float bias = 0, slope = 0;
        m_Device.GetGlobalDepthBias(bias, slope);
        if (flags == 0)
        {
            EXPECT_EQ(bias, 0.25f);
            EXPECT_EQ(slope, 0.5f);
            EXPECT_FALSE(m_Device.IsScissorEnabled());
            EXPECT_EQ(m_Device.GetViewMatrix().Get(2, 3), 0.0f);
            EXPECT_EQ(m_Device.GetProjectionMatrix().Get(0, 0), 1.0f);
        }
        else
        {
            EXPECT_EQ(bias, 3.0f);
            EXPECT_EQ(slope, 4.0f);
            EXPECT_TRUE(m_Device.IsScissorEnabled());
            EXPECT_EQ(m_Device.GetScissorRect().width, 5);
            EXPECT_EQ(m_Device.GetViewMatrix().Get(2, 3), -9.0f);
            EXPECT_EQ(m_Device.GetProjectionMatrix().Get(0, 0), 2.0f);
        }
        // Keywords are not part of the restore.
        EXPECT_TRUE(m_Context.m_Keywords.IsEnabled(5));
        // The context is the fixture's and serves both passes. If the keyword stayed on, the
        // second pass would find it enabled whether or not its own command had run.
        m_Context.m_Keywords.Disable(5);
    }
}

TEST_F(CommandBufferExecution, AnEmptyStreamTouchesNothing)
{
    RenderingCommandBuffer buffer(kMemDefault, "empty");
    // Drops whatever was recorded while the fixture was set up. The empty list expected below then
    // means that an empty stream doesn't even cause a recorded call for saving or restoring state.
    m_Device.ClearCalls();
    ExecuteCommandBuffer(buffer, m_Context, 0, 1);
    EXPECT_TRUE(m_Device.GetCalls().empty());
    EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(CommandBufferExecution, BadStreamsStopOrSkipWithOneErrorAndTheStateIsRestored)
{
    // The message is searched for as a substring, so a row can give only the telling part of it.
    // The flag separates refusals that skip one command from those that end the replay.
    struct Case
    {
        const char* what;
        std::function<void(RenderCommandTestWriter&)> write;
        const char* message;
        // The viewport command after the bad one ran (the bad one was skipped, not the rest).
        bool continues;
    };
    const Case cases[] = {
        {"unknown id",
         [](RenderCommandTestWriter& w) {
             // 49 is one past the last kind that has a field layout, the highest being 48. The
             // loop below puts a depth bias command, number 35, ahead of each row's bytes, and
             // that is the previous command the message must name.
             const uint32_t id = 49;
             w.AppendBytes(&id, 4);
         },
         "Unknown RenderingCommandBuffer command: 49 (previous command: 35) in bad", false},
        {"arguments past the end",
         [](RenderCommandTestWriter& w) {
             w.Append(kRenderCommandSetGlobalVector, {7, 1.0f});
             // Append gives the offset of the command's id, so the cut leaves 10 of the 24 bytes:
             // the id, the name and half of the first float. The complete command before it shows
             // that a vector with omitted values, stored as zeros, is accepted.
             w.Truncate(w.Append(kRenderCommandSetGlobalVector) + 10);
         },
         "reaches past the end", false},
        {"elements past the end",
         [](RenderCommandTestWriter& w) {
             // The count promises 1000 floats, 4000 bytes, but only 8 bytes follow. The fixed part
             // is complete here, so it is the length derived from the count that has to be
             // compared with the end of the stream.
             const float values[2] = {1, 2};
             w.AppendVariable(kRenderCommandSetGlobalFloatArray, {7, 1000}, values, sizeof(values));
         },
         "reaches past the end", false},
        {"keyword index", [](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetShaderKeyword, {256, 1}); }, "keyword index 256 out of range", true},
        {"negative keyword index", [](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetShaderKeyword, {-1, 1}); }, "keyword index -1 out of range", true},
        {"built-in vector index",
         [](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetGlobalVector, {int64_t(0x40000000 | kBuiltinVectorCount), 1.0f}); },
         "built-in index 120 out of range", true},
        {"built-in matrix index",
         [](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetGlobalMatrix, {int64_t(0xBFFFFFFFu), nullptr}); },
         "built-in index 1073741823 out of range", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartRow();
        // The two settings serve different purposes. The depth bias belongs to the state that is
        // restored after the stream; the viewport isn't brought back, so its width afterwards
        // tells whether a later viewport command ran.
        m_Device.SetGlobalDepthBias(0.0f, 0.0f);
        m_Device.SetViewport(GfxDisplayRect{0, 0, 8, 8});
        RenderingCommandBuffer buffer(kMemDefault, "bad");
        RenderCommandTestWriter writer(buffer);
        // Runs before the bad command in each row and changes the bias from 0 to 1. Finding 0
        // afterwards therefore shows that the state is also restored when the replay stops early.
        writer.Append(kRenderCommandSetGlobalDepthBias, {1.0f, 1.0f});
        c.write(writer);
        // Nothing may follow a cut-off command, since the missing arguments would be read from
        // whatever comes next. The vector cut at 10 bytes would be padded to 12, and the 20 bytes
        // of a viewport command would bring it to 32, past the 24 it needs.
        if (c.continues)
            writer.Append(kRenderCommandSetViewport, {0, 0, 3, 3});
        // Twice: the error is posted once.
        for (int run = 0; run < 2; ++run)
            ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
        EXPECT_EQ(CountMessages(c.message, kScriptingError), 1) << m_Log.Text();
        // The total is checked too, so a refused command may not bring a second, different message
        // with it.
        EXPECT_EQ(m_Log.Entries().size(), 1u) << m_Log.Text();
        // The viewport command of 3 x 3 is there only in the rows that go on; in the others the 8
        // set before the replay must still stand.
        EXPECT_EQ(m_Device.GetViewport().width, c.continues ? 3 : 8);
        float bias = 1, slope = 1;
        m_Device.GetGlobalDepthBias(bias, slope);
        EXPECT_EQ(bias, 0.0f);
        // An index of 256 or -1 must not end up as some other keyword through wrapping or masking,
        // so the whole set has to be empty.
        EXPECT_TRUE(m_Context.m_Keywords.IsEmpty());
    }
}

TEST_F(CommandBufferExecution, AnotherQueueNamesEachUnsuitableCommandOnceAndRunsIt)
{
    RenderingCommandBuffer buffer(kMemDefault, "compute");
    RenderCommandTestWriter writer(buffer);
    // Put first so that the viewport message has a definite previous command to name. Had the
    // second viewport been reported as well, its message would name 16 as the previous command,
    // not 39.
    writer.Append(kRenderCommandReservedCommand39);
    writer.Append(kRenderCommandSetViewport, {0, 0, 6, 6});
    writer.Append(kRenderCommandSetViewport, {0, 0, 7, 7});
    ExecuteCommandBuffer(buffer, m_Context, 0, 0);
    EXPECT_EQ(CountMessages("Command buffer compute contains at least one command (command type: 16) that is not suitable to be executed in "
                            "async compute: (previous command: 39)",
                            kScriptingError),
              1)
        << m_Log.Text();
    // Both viewport commands are of one kind and share one message, which leaves room for one
    // other in the total of two. The width of 7 below shows that reported commands still run, in
    // stream order.
    EXPECT_EQ(m_Log.Entries().size(), 2u) << m_Log.Text();
    EXPECT_EQ(m_Device.GetViewport().width, 7);
}

TEST_F(CommandBufferExecution, AnEventRunsTheBuffersWhoseMaskIntersects)
{
    CommandBufferEventArray events(6);
    RenderingCommandBuffer* wide = ZELKO_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault, "wide");
    RenderingCommandBuffer* narrow = ZELKO_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault, "narrow");
    // The writer is a temporary that ends with the statement; the bytes stay, because they are
    // appended to the stream of the buffer it refers to.
    RenderCommandTestWriter(*wide).Append(kRenderCommandSetShaderKeyword, {1, 1});
    RenderCommandTestWriter(*narrow).Append(kRenderCommandSetShaderKeyword, {2, 1});
    events.AddCommandBuffer(4, wide, 0x3u);
    events.AddCommandBuffer(4, narrow, 0x4u);
    // The event list keeps the buffers alive from here on. The test gives up its own references
    // right after adding them, and the executions below still run both buffers.
    wide->Release();
    narrow->Release();
    // 0x2 & 0x3 is 0x2, so the wide buffer runs; 0x2 & 0x4 is 0, so the narrow one doesn't. The
    // mask of all bits further down reaches both.
    events.ExecuteCommandBuffers(4, 0x2u, m_Context);
    EXPECT_TRUE(m_Context.m_Keywords.IsEnabled(1));
    EXPECT_FALSE(m_Context.m_Keywords.IsEnabled(2));
    events.ExecuteCommandBuffers(4, 0xFFFFFFFFu, m_Context);
    EXPECT_TRUE(m_Context.m_Keywords.IsEnabled(2));
    // The list was made for six events, 0 to 5, so event 6 is the first one past the end. The call
    // has to come back without running anything.
    events.ExecuteCommandBuffers(6, 0xFFFFFFFFu, m_Context);
}

TEST_F(CommandBufferExecution, ComputeBufferCommandsFollowOnlyLiveBuffers)
{
    GraphicsCapsScope caps;
    // Changed before the buffers are made; the assertion on the counter's GPU buffer ends the test
    // at once if none was created, since the checks below look buffers up on the device through
    // it.
    caps.Caps().shaderCapsFlags |= 0x4000u;
    ComputeBuffer counter(4, 4, ComputeBuffer::kTypeCounter);
    // Four elements of 4 bytes make 16 bytes, so the counter copied to offset 8 fills bytes 8 to
    // 11.
    ComputeBuffer arguments(4, 4, ComputeBuffer::kTypeIndirectArguments);
    ASSERT_NE(counter.GetGPUBuffer(), nullptr);
    counter.SetCounterValue(9);
    // A valid address of an object that is no compute buffer. Following it as one would read
    // beyond these four bytes, so the replay has to recognise it by address alone.
    const int stranger = 0;
    RenderingCommandBuffer buffer(kMemDefault, "compute buffers");
    RenderCommandTestWriter writer(buffer);
    writer.Append(kRenderCommandCopyCounterValue, {&counter, &arguments, 8});
    // Preserved first, then reset: the copy above saw 9, the slot sees the reset counter.
    writer.Append(kRenderCommandSetRandomWriteTargetBuffer, {2, 1, &counter});
    // The second value is the preserve flag. Slot 2 above keeps the counter with 1; slot 3 resets
    // it with 0, which is the one SetComputeBufferCounter call expected. Slot 4 names no buffer,
    // so there is nothing to reset and the slot is bound to 0.
    writer.Append(kRenderCommandSetRandomWriteTargetBuffer, {3, 0, &counter});
    writer.Append(kRenderCommandSetRandomWriteTargetBuffer, {4, 0, nullptr});
    // An address that is no compute buffer is never followed.
    writer.Append(kRenderCommandCopyCounterValue, {&counter, &stranger, 4});
    writer.Append(kRenderCommandSetRandomWriteTargetBuffer, {5, 0, &stranger});
    // Whatever was called while the buffers were made and the counter was set to 9 must not add to
    // the counts below.
    m_Device.ClearCalls();
    ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);

    uint32_t copied = 0;
    std::memcpy(&copied, m_Device.GetBuffer(arguments.GetGPUBuffer())->bytes.data() + 8, 4);
    EXPECT_EQ(copied, 9u);
    EXPECT_EQ(m_Device.CountCalls("CopyComputeBufferCount"), 1);
    EXPECT_EQ(m_Device.GetComputeCounter(counter.GetGPUBuffer()), 0u);
    EXPECT_EQ(m_Device.CountCalls("SetComputeBufferCounter"), 1);
    std::vector<std::string> bound;
    // Collects the bindings in call order. Slots 2, 3 and 4 appear and slot 5 doesn't: the command
    // with the unknown address is dropped as a whole and doesn't unbind its slot.
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.name == "SetRandomWriteTargetBuffer")
            bound.push_back(call.args);
    const std::string id = std::to_string(counter.GetGPUBuffer()->desc.id);
    EXPECT_EQ(bound, (std::vector<std::string>{"2, " + id, "3, " + id, "4, 0"}));
    EXPECT_EQ(CountMessages("CopyCounterValue (command 10) of compute buffers names a compute buffer that does not exist", kScriptingError), 1)
        << m_Log.Text();
    EXPECT_EQ(CountMessages("SetRandomWriteTargetBuffer (command 14) of compute buffers names a compute buffer that does not exist", kScriptingError), 1)
        << m_Log.Text();
}

TEST_F(CommandBufferExecution, ATextureUpdatePlugInGetsTheTwoValuesInItsBlock)
{
    // Static, because a function pointer can only come from a lambda without captures, and such a
    // lambda reaches no local variable of the test.
    static uint32_t s_Block[8];
    GfxPluginCallback callback = [](int, void* data) { std::memcpy(s_Block, data, sizeof(s_Block)); };
    // Filled with ones beforehand, so the six zeros expected below must have been copied out of
    // the block the callback was given.
    std::memset(s_Block, 0xFF, sizeof(s_Block));
    RenderingCommandBuffer buffer(kMemDefault, "texture update");
    RenderCommandTestWriter(buffer).Append(kRenderCommandIssuePluginCustomTextureUpdate, {reinterpret_cast<const void*>(callback), 12, 34});
    m_Device.ClearCalls();
    ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
    EXPECT_EQ(m_Device.CountCalls("UpdateTextureByPluginCallback"), 1);
    // The command stores 12 and then 34, but the block has them the other way round: 34 in the
    // third word and 12 in the fourth. The remaining words are zero. The comparison covers all 32
    // bytes.
    const uint32_t expected[8] = {0, 0, 34, 12, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(s_Block, expected, sizeof(expected)), 0);
}

TEST_F(CommandBufferExecution, ReadbackCommandsRequestOnlyWhatTheyCanRead)
{
    AsyncGPUReadbackManager* manager = AsyncGPUReadbackManager::Instance();
    ASSERT_NE(manager, nullptr);
    ReadbackGfxDevice device;
    // Makes the second device current in place of the fixture's for the rest of the test. The
    // source buffer is created after this line and so gets its GPU buffer from the device that
    // later answers the readback.
    GfxDeviceScope scope(device);
    GraphicsCapsScope caps;
    caps.Caps().shaderCapsFlags |= 0x4000u;
    ComputeBuffer source(4, 4, 0);
    ASSERT_NE(source.GetGPUBuffer(), nullptr);
    const int stranger = 0;
    RenderingCommandBuffer buffer(kMemDefault, "readbacks");
    RenderCommandTestWriter writer(buffer);
    // A 64-bit integer, as this field takes 8 bytes in the stream. The writer passes an integer
    // through unchanged there, so -1 is stored with all 64 bits set.
    const int64_t noCallback = -1;
    // The source has four elements of 4 bytes, 16 in all. 8 and 4 add up to 12 and fit; 8 and 12
    // in the next request add up to 20 and don't.
    writer.Append(kRenderCommandRequestAsyncReadbackBuffer, {&source, 8, 4, noCallback});
    // Past the buffer's end, no buffer, an address that is no buffer and one that is no texture:
    // refused at once, nothing left in flight.
    writer.Append(kRenderCommandRequestAsyncReadbackBuffer, {&source, 8, 12, noCallback});
    writer.Append(kRenderCommandRequestAsyncReadbackBuffer, {nullptr, 8, 0, noCallback});
    writer.Append(kRenderCommandRequestAsyncReadbackBuffer, {&stranger, 8, 0, int64_t(5)});
    writer.Append(kRenderCommandRequestAsyncReadbackTexture, {&stranger, 0, 0, 0, 0, 1, 1, 1, 4, noCallback});
    {
        // A capture for this execution alone; the two refusals by address are looked for in its
        // text.
        LogCapture log;
        ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
        EXPECT_NE(log.Text().find("readbacks names a compute buffer that does not exist"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("readbacks names a texture that does not exist"), std::string::npos) << log.Text();
    }
    // Only the first of the five requests is in flight, and the device was asked only once, so the
    // refused ones never reached it.
    EXPECT_EQ(manager->GetActiveCount(), 1);
    EXPECT_EQ(device.CountCalls("RequestAsyncReadback"), 1);
    // The manager is reached through a global instance and outlives the test, while the source
    // buffer and the device are locals. The request still in flight has to go before they do.
    manager->ReleaseAll();
}
} // namespace

namespace
{
// What draw and target streams name: a mesh of six one-triangle sub-meshes (sub-mesh i's indices
// start at byte 6i), a two-pass and a one-pass material, a mesh renderer drawing sub-meshes 3 and
// 4 of the mesh, and render textures the pool can make.
struct CommandBufferScene
{
    // The members are initialised in this order, and the later ones need the earlier: each
    // material is made from the shader above it. hadRegistry is read here, before the
    // constructor's body creates the registry, so it tells what was there before the scene.
    GraphicsCapsScope caps;
    bool hadRegistry = IsRenderTextureRegistryCreated();
    Mesh* mesh = nullptr;
    Shader* twoPasses = CreateShaderWithPasses("CommandBufferTwoPasses", 2);
    Shader* onePass = CreateShaderWithPasses("CommandBufferOnePass", 1);
    Material* twoPassMaterial = Material::CreateFromShader(twoPasses, 0);
    Material* onePassMaterial = Material::CreateFromShader(onePass, 0);
    GameObject* object = nullptr;

    explicit CommandBufferScene(RecordingGfxDevice& device)
    {
        // Turns on each usage bit of all formats, so no format asked for by a test is refused for
        // want of support.
        for (uint32_t& usage : caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
        device.SetBackBufferSize(640, 480);
        CreateRenderTextureRegistry();
        mesh = MakeOneTriangleSubMeshesMesh(6);
        mesh->RecalculateBounds();
        GetMessageDispatchTable().Build();
        object = CreateGameObject("drawn", true, "Transform", "MeshFilter", nullptr);
        // The filter refers to the mesh by instance ID and doesn't own it, which is why the
        // destructor destroys the mesh separately from the object.
        object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        Renderer* renderer = static_cast<Renderer*>(AddComponentByName(*object, "MeshRenderer", nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(twoPassMaterial, 0);
        // The first sub-mesh is 3 and the count is 2, so the renderer covers sub-meshes 3 and 4 of
        // the six in the mesh.
        renderer->SetStaticBatchInfo(3, 2);
    }
    ~CommandBufferScene()
    {
        // Has to be first: a test may leave one of the pool's textures as the active target, and
        // the cleanup further down must not free a texture that is still in use.
        RenderTexture::SetBackBufferActive();
        DestroyObjectImmediately(object);
        DestroyObjectImmediately(mesh);
        DestroyObjectImmediately(twoPassMaterial);
        DestroyObjectImmediately(onePassMaterial);
        DestroyObjectImmediately(twoPasses);
        DestroyObjectImmediately(onePass);
        // Empties the pool before the registry can go. The registry is destroyed only if this
        // scene made it; one that existed before is left for its other users.
        GetRenderBufferManager().Cleanup();
        if (!hadRegistry)
            DestroyRenderTextureRegistry();
    }
    int32_t RendererID() const { return object->QueryComponent<Renderer>()->GetInstanceID(); }
};

// A 16 x 16 colour texture without depth, as GetTemporaryRT stores its descriptor.
RenderTextureDescriptor CommandBufferTempDesc()
{
    RenderTextureDescriptor desc;
    desc.width = 16;
    desc.height = 16;
    desc.depthFormat = 0;
    return desc;
}

// Stores the shared small descriptor with another colour format if wanted. Most callers keep 0;
// the shadow test passes 3.
void AppendGetTemporaryRT(RenderCommandTestWriter& writer, int32_t name, int colorFormat = 0)
{
    RenderTextureDescriptor desc = CommandBufferTempDesc();
    desc.colorFormat = colorFormat;
    writer.AppendGetTemporaryRT(name, desc);
}
} // namespace

TEST_F(CommandBufferExecution, DrawRendererClampsTheSubmeshIntoTheNodesRangeAndDrawsEveryPass)
{
    CommandBufferScene scene(m_Device);
    RenderingCommandBuffer buffer(kMemDefault, "renderer");
    RenderCommandTestWriter writer(buffer);
    const int material = writer.AddMaterial(scene.twoPassMaterial->GetInstanceID());
    // The record names the renderer and has 0 for the mesh, as the renderer brings its own through
    // its mesh filter. Records for DrawMesh are filled the other way round, with a mesh and no
    // renderer.
    const int record = writer.AddDrawRecord(scene.RendererID(), 0, material);
    // The pass is a 16-bit field, so 0xFFFF is read back as -1, which asks for every pass. The
    // material has two, hence the two draws expected.
    writer.Append(kRenderCommandDrawRenderer, {material, 5, 0xFFFF, record});
    m_Device.ClearCalls();
    ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
    const auto& draws = m_Device.GetBufferDraws();
    ASSERT_EQ(draws.size(), 2u) << m_Log.Text();
    for (size_t i = 0; i < draws.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].passIndex, int(i));
        ASSERT_EQ(draws[i].ranges.size(), 1u);
        // Sub-mesh 5 of a node of sub-meshes 3 and 4 is its last, sub-mesh 4.
        EXPECT_EQ(draws[i].ranges[0].firstIndexByte, 4u * 3u * 2u);
        EXPECT_EQ(draws[i].ranges[0].indexCount, 3u);
    }
    // Bringing the sub-mesh into range is silent; warnings are counted here as well as errors.
    EXPECT_EQ(CountMessages("CommandBuffer", kScriptingError | kScriptingWarning), 0) << m_Log.Text();
}

TEST_F(CommandBufferExecution, DrawCommandsCheckTheirPassAndRecordIndices)
{
    CommandBufferScene scene(m_Device);
    // The translation 1, 2, 3 lies in the last column, so Get(0, 3) is 1 where an identity has 0.
    // That tells the stored matrix from the device's own. Static, since the rows' lambdas capture
    // nothing.
    static const Matrix4x4f kScaled(std::array<float, 16>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}.data());
    struct Case
    {
        const char* what;
        std::function<void(RenderCommandTestWriter&, int material, int meshRecord, int rendererRecord)> write;
        // The number of draws for one execution; the loop runs each stream twice and so expects
        // double. A null message means the row is valid and must log no error.
        size_t draws;
        const char* message;
    };
    const Case cases[] = {
        {"DrawRenderer pass 7", [](RenderCommandTestWriter& w, int m, int, int r) { w.Append(kRenderCommandDrawRenderer, {m, 0, 7, r}); }, 0,
         "RenderingCommandBuffer: invalid pass index 7 in DrawRenderer"},
        {"DrawMesh pass 7", [](RenderCommandTestWriter& w, int m, int mr, int) { w.Append(kRenderCommandDrawMesh, {&kScaled, m, 0, 7, -1, mr}); }, 0,
         "RenderingCommandBuffer: invalid pass index 7 in DrawMesh"},
        {"DrawMesh every pass", [](RenderCommandTestWriter& w, int m, int mr, int) { w.Append(kRenderCommandDrawMesh, {&kScaled, m, 1, -1, -1, mr}); },
         1, nullptr},
        {"DrawProcedural pass 3", [](RenderCommandTestWriter& w, int m, int, int) { w.Append(kRenderCommandDrawProcedural, {nullptr, m, 3, 0, 3, 1, -1}); },
         0, "RenderingCommandBuffer: invalid pass index 3 in DrawProcedural"},
        {"DrawProceduralIndirect pass -2",
         [](RenderCommandTestWriter& w, int m, int, int) { w.Append(kRenderCommandDrawProceduralIndirect, {nullptr, m, -2, 0, 1, 0, -1}); }, 0,
         "RenderingCommandBuffer: invalid pass index -2 in DrawProceduralIndirect"},
        {"DrawMeshInstanced pass 1",
         [](RenderCommandTestWriter& w, int m, int mr, int) { w.Append(kRenderCommandDrawMeshInstanced, {m, 0, 1, -1, mr}); }, 0,
         "RenderingCommandBuffer: invalid pass index 1 in DrawMeshInstanced"},
        {"DrawMeshInstancedIndirect pass 9",
         [](RenderCommandTestWriter& w, int m, int mr, int) { w.Append(kRenderCommandDrawMeshInstancedIndirect, {m, 0, 9, 1, 0, -1, mr}); }, 0,
         "RenderingCommandBuffer: invalid pass index 9 in DrawMeshInstancedIndirect"},
        {"DrawMesh record 9", [](RenderCommandTestWriter& w, int m, int, int) { w.Append(kRenderCommandDrawMesh, {&kScaled, m, 0, 0, -1, 9}); }, 0,
         "RenderingCommandBuffer: draw record index 9 out of range in DrawMesh (command 1) of passes"},
        {"DrawMesh sheet 4", [](RenderCommandTestWriter& w, int m, int mr, int) { w.Append(kRenderCommandDrawMesh, {&kScaled, m, 0, 0, 4, mr}); }, 0,
         "RenderingCommandBuffer: property sheet index 4 out of range in DrawMesh (command 1) of passes"},
        {"DrawMesh submesh -1",
         [](RenderCommandTestWriter& w, int m, int mr, int) { w.Append(kRenderCommandDrawMesh, {&kScaled, m, 0xFFFF, 0, -1, mr}); }, 0,
         "RenderingCommandBuffer: submesh -1 out of range in DrawMesh (command 1) of passes"},
        {"DrawMesh material 3", [](RenderCommandTestWriter& w, int, int mr, int) { w.Append(kRenderCommandDrawMesh, {&kScaled, 3, 0, 0, -1, mr}); },
         0, "RenderingCommandBuffer: material index 3 out of range in DrawMesh (command 1) of passes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartRow();
        RenderingCommandBuffer buffer(kMemDefault, "passes");
        RenderCommandTestWriter writer(buffer);
        // The one-pass material makes pass 1 the first invalid one. Each buffer holds one
        // material, two records and no property sheet, so material 3, record 9 and sheet 4 in the
        // rows above all lie past the end of their arrays.
        const int material = writer.AddMaterial(scene.onePassMaterial->GetInstanceID());
        const int meshRecord = writer.AddDrawRecord(0, scene.mesh->GetInstanceID(), material);
        const int rendererRecord = writer.AddDrawRecord(scene.RendererID(), 0, material);
        c.write(writer, material, meshRecord, rendererRecord);
        // The device goes on collecting draws from row to row, so only the growth since this point
        // belongs to the current row.
        const size_t before = m_Device.GetBufferDraws().size();
        ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
        ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
        EXPECT_EQ(m_Device.GetBufferDraws().size() - before, 2 * c.draws);
        if (c.message != nullptr)
            EXPECT_EQ(CountMessages(c.message, kScriptingError), 1) << m_Log.Text();
        else
            EXPECT_EQ(CountMessages("CommandBuffer", kScriptingError), 0) << m_Log.Text();
        // The second condition keeps the indexing below within the list when an expected draw is
        // missing; the count above has already reported that.
        if (c.draws != 0 && m_Device.GetBufferDraws().size() > before)
        {
            // The stored matrix draws, the world matrix comes back afterwards.
            EXPECT_EQ(m_Device.GetBufferDraws()[before].world.Get(0, 3), 1.0f);
            // The row draws sub-mesh 1, whose indices start after one triangle: 1 * 3 * 2 = 6
            // bytes.
            EXPECT_EQ(m_Device.GetBufferDraws()[before].ranges[0].firstIndexByte, 6u);
            EXPECT_EQ(m_Device.GetWorldMatrix().Get(0, 3), 0.0f);
        }
    }
}

TEST_F(CommandBufferExecution, AnInstancedRecordNeedsAMaterialThatEnablesInstancing)
{
    CommandBufferScene scene(m_Device);
    RenderingCommandBuffer buffer(kMemDefault, "instanced");
    RenderCommandTestWriter writer(buffer);
    const int material = writer.AddMaterial(scene.onePassMaterial->GetInstanceID());
    // The last argument is the record's flags; 1 makes it an instanced record. Pass and sub-mesh
    // are valid here, unlike in the table above, so the material is the only thing left to object
    // to.
    const int record = writer.AddDrawRecord(0, scene.mesh->GetInstanceID(), material, 1);
    writer.Append(kRenderCommandDrawMeshInstanced, {material, 0, 0, -1, record});
    // Naming the material after the command was appended is early enough: the buffer refers to it
    // by instance ID, and the name is read when the message is made.
    scene.onePassMaterial->SetName("Plain");
    ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
    ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
    EXPECT_EQ(CountMessages("CommandBuffer: material 'Plain' cannot be used with DrawMeshInstanced because it doesn't enable instancing.",
                            kScriptingError),
              1)
        << m_Log.Text();
    EXPECT_TRUE(m_Device.GetBufferDraws().empty());
}

TEST_F(CommandBufferExecution, TemporaryRenderTexturesLiveForTheExecutionOrTheCallersList)
{
    CommandBufferScene scene(m_Device);
    const int32_t name = CommandBufferExecutionName("_CommandTemp");
    const int32_t missing = CommandBufferExecutionName("_CommandMissing");
    const int32_t global = CommandBufferExecutionName("_CommandGlobal");
    RenderingCommandBuffer buffer(kMemDefault, "temps");
    RenderCommandTestWriter writer(buffer);
    // The same name twice gives two textures in the list, not one reused. Commands that name it
    // find the first pair, and the release at the end of the stream also takes only the first.
    AppendGetTemporaryRT(writer, name);
    AppendGetTemporaryRT(writer, name);
    writer.Append(kRenderCommandSetRenderTarget, {0, 0, name, 0, 0, 0});
    writer.Append(kRenderCommandSetGlobalTexture, {global, 0, 0, name});
    writer.Append(kRenderCommandSetRenderTarget, {0, 0, missing, 0, 0, 0});
    // With -1 in place of a name the identifier means a built-in target of the type before it.
    // Type 5 resolves to nothing, so like the unknown name above it warns and leaves the current
    // target alone.
    writer.Append(kRenderCommandSetRenderTarget, {0, 5, -1, 0, 0, 0});
    writer.Append(kRenderCommandReleaseTemporaryRT, {name});

    // With the caller's list the second texture outlives the execution; the first went back.
    dynamic_array<TempRenderTexturePair> list;
    // The kept state leaves the render target bound, so the test can ask for the active texture
    // afterwards. The list hands over the pairs that the stream did not release itself.
    ExecuteCommandBuffer(buffer, m_Context, kCommandBufferExecuteKeepState, RenderingCommandBuffer::kGraphicsQueue, nullptr, &list);
    ASSERT_EQ(list.size(), 1u) << m_Log.Text();
    RenderTexture* second = list[0].texture;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list[0].nameID, name);
    // The target and the global are the first pair found: the first texture.
    RenderTexture* first = RenderTexture::GetActive(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    const Tessik::TextureBinding* binding = m_Context.m_Properties.FindTextureBinding(FastPropertyName(global));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(int32_t(binding->textureID), first->GetTextureID());
    EXPECT_EQ(CountMessages("CommandBuffer: temporary render texture _CommandMissing not found while executing temps (SetRenderTarget)",
                            kScriptingWarning),
              1)
        << m_Log.Text();
    EXPECT_EQ(CountMessages("CommandBuffer: built-in render texture type 5 not found while executing temps (SetRenderTarget)", kScriptingWarning),
              1);
    // The target is taken off the texture before the list is released, and the replay that follows
    // starts from the back buffer, which it has to restore.
    RenderTexture::SetBackBufferActive();
    ReleaseTempRTList(list);
    EXPECT_TRUE(list.empty());

    // Without it both go back at the end, and the targets come back with the rest of the state.
    ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
    // Both were given back: the pool hands them out again rather than making a third.
    RenderTextureDescriptor desc = CommandBufferTempDesc();
    // Asks with the descriptor the stream used, so a free texture of the pool fits. Getting one of
    // the two known addresses shows that they are free; it is given back at once, before the scene
    // empties the pool.
    RenderTexture* again = GetRenderBufferManager().GetTempBufferFromDesc(desc);
    EXPECT_TRUE(again == first || again == second);
    GetRenderBufferManager().ReleaseTempBuffer(again);
}

TEST_F(CommandBufferExecution, TheBuiltInTargetWithoutACameraTargetIsTheBackBuffer)
{
    CommandBufferScene scene(m_Device);
    RenderingCommandBuffer buffer(kMemDefault, "builtin");
    RenderCommandTestWriter writer(buffer);
    AppendGetTemporaryRT(writer, CommandBufferExecutionName("_CommandTemp"));
    // Binds a texture first, so that the back buffer found at the end is the work of the next
    // command. The state is kept for the same reason: a restore would bring the back buffer back
    // by itself.
    writer.Append(kRenderCommandSetRenderTarget, {0, 0, CommandBufferExecutionName("_CommandTemp"), 0, 0, 0});
    writer.Append(kRenderCommandSetRenderTarget, {0, 2, -1, 0, 0, 0});
    ExecuteCommandBuffer(buffer, m_Context, kCommandBufferExecuteKeepState, RenderingCommandBuffer::kGraphicsQueue);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());
    EXPECT_EQ(CountMessages("CommandBuffer", kScriptingError | kScriptingWarning), 0) << m_Log.Text();
}

TEST_F(CommandBufferExecution, AnotherQueueRunsBehindAFenceAndHandsBackToTheGraphicsQueue)
{
    // The pool is global. The test makes one only when there is none and destroys only the one it
    // made.
    const bool hadPool = GetGpuFencePool() != nullptr;
    if (!hadPool)
        CreateGpuFencePool();
    GpuFence* fence = GpuFencePool::Acquire(GetGpuFencePool(), m_Device.CreateGPUFence());
    CommandBufferEventArray events(2);
    RenderingCommandBuffer* compute = ZELKO_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault, "other");
    {
        RenderCommandTestWriter writer(*compute);
        writer.SetQueueType(1);
        // Gives the buffer a reference of its own to the fence. The replay follows a fence pointer
        // only if the buffer holds it, so without this line the insert below would be refused like
        // the wait after it.
        writer.AddFence(fence);
        writer.Append(kRenderCommandInsertGpuFence, {static_cast<const void*>(fence), 2});
        // A pointer the buffer holds no reference of is not followed.
        writer.Append(kRenderCommandWaitOnGpuFence, {static_cast<const void*>(&events), 0});
    }
    events.AddCommandBuffer(1, compute);
    compute->Release();
    m_Device.ClearCalls();
    events.ExecuteCommandBuffers(1, 0xFFFFFFFFu, m_Context);
    std::vector<std::string> calls;
    // Only the calls about fences and queues are kept; others recorded during the execution would
    // make the exact sequence depend on unrelated state.
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.name == "InsertGPUFence" || call.name == "WaitOnGPUFence" || call.name == "SelectComputeQueue")
            calls.push_back(call.name + " " + call.args);
    // The order is the point. A fence goes in before the switch to queue 1, and that queue waits
    // on it before the buffer's commands run. The buffer's own insert, with its stored 2, comes
    // next, and the last selection hands back. The single wait shows that the stream's bad one
    // never reached the device.
    const std::vector<std::string> expected = {"InsertGPUFence 1, 1", "SelectComputeQueue 1", "WaitOnGPUFence 1, 0",
                                               "SelectComputeQueue 1", "InsertGPUFence 1, 2", "SelectComputeQueue 3"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(CountMessages("RenderingCommandBuffer: WaitOnGpuFence (command 41) of other names a fence the buffer does not hold", kScriptingError), 1)
        << m_Log.Text();
    // Removes the buffer, and with it the fence reference it holds, before the pool is polled and
    // possibly destroyed.
    events.RemoveAllCommandBuffers();
    GpuFencePool::Poll(GetGpuFencePool());
    GpuFencePool::Poll(GetGpuFencePool());
    if (!hadPool)
        DestroyGpuFencePool();
}

TEST_F(CommandBufferExecution, TextureAndTargetCommandsResolveTheirIdentifiers)
{
    CommandBufferScene scene(m_Device);
    const int32_t a = CommandBufferExecutionName("_CommandA");
    const int32_t b = CommandBufferExecutionName("_CommandB");
    const int32_t shadow = CommandBufferExecutionName("_CommandShadow");
    // Compares whole names, so "CopyTexture" doesn't also count CopyTextureElement or
    // CopyTextureRegion.
    auto countCalls = [&](const char* name) {
        int count = 0;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            count += call.name == name ? 1 : 0;
        return count;
    };
    struct Case
    {
        const char* what;
        std::function<void(RenderCommandTestWriter&)> write;
        std::function<void()> check;
        // Rows restore the state by default. The row for several targets keeps it, as its check
        // looks at the targets still bound after the replay.
        uint32_t flags = 0;
    };
    const Case cases[] = {
        {"CopyTexture whole", [&](RenderCommandTestWriter& w) {
             // Both ends start with an identifier of three values: -1 for no texture by index, 0,
             // and then the name of a temporary texture. The last value is the copy mode; 1 copies
             // the whole texture with a single call.
             w.Append(kRenderCommandCopyTexture, {-1, 0, a, 0, 0, 0, 0, 0, 0, -1, 0, b, 0, 0, 0, 0, 1});
         },
         [&] { EXPECT_EQ(countCalls("CopyTexture"), 1); }},
        {"CopyTexture mode 5", [&](RenderCommandTestWriter& w) {
             w.Append(kRenderCommandCopyTexture, {-1, 0, a, 0, 0, 0, 0, 0, 0, -1, 0, b, 0, 0, 0, 0, 5});
         },
         [&] {
             // An unknown mode copies nothing in any of the three forms, and it is passed over
             // without an error.
             EXPECT_EQ(countCalls("CopyTexture") + countCalls("CopyTextureElement") + countCalls("CopyTextureRegion"), 0);
             EXPECT_EQ(CountMessages("", kScriptingError), 0) << m_Log.Text();
         }},
        {"CopyTexture texture 7", [&](RenderCommandTestWriter& w) {
             // The buffer's texture array is empty, so index 7 is refused before any copy,
             // although the destination is valid.
             w.Append(kRenderCommandCopyTexture, {7, 0, -1, 0, 0, 0, 0, 0, 0, -1, 0, b, 0, 0, 0, 0, 1});
         },
         [&] {
             EXPECT_EQ(countCalls("CopyTexture"), 0);
             EXPECT_EQ(CountMessages("RenderingCommandBuffer: texture index 7 out of range in CopyTexture (command 19) of targets", kScriptingError), 1)
                 << m_Log.Text();
         }},
        {"SetRenderTargetMulti", [&](RenderCommandTestWriter& w) {
             // Two colour targets (a, b) and a's depth.
             w.Append(kRenderCommandSetRenderTargetMulti, {2, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, a, b, 0, 0, 0, 0, 0, 0, -1, 0, a});
         },
         [&] {
             EXPECT_EQ(m_Device.GetActiveRenderTargetCount(), 2);
             EXPECT_NE(m_Device.GetActiveRenderColorSurface(1), m_Device.GetBackBufferColorSurface());
             EXPECT_EQ(CountMessages("CommandBuffer", kScriptingError | kScriptingWarning), 0) << m_Log.Text();
             // This row keeps its state, so a and b are still bound. They have to be unbound here,
             // because the loop gives them back to the pool right after the check.
             RenderTexture::SetBackBufferActive();
         },
         kCommandBufferExecuteKeepState},
        {"SetRenderTargetMulti of nine", [&](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetRenderTargetMulti, {9}); },
         [&] {
             // The stored layout has room for eight colour targets in each of its arrays. A count
             // of nine would index past them, so the whole command is refused.
             EXPECT_EQ(CountMessages("RenderingCommandBuffer: colour count 9 out of range in SetRenderTargetMulti (command 12) of targets", kScriptingError),
                       1)
                 << m_Log.Text();
         }},
        {"SetRandomWriteTarget without random write", [&](RenderCommandTestWriter& w) { w.Append(kRenderCommandSetRandomWriteTarget, {2, 0, 0, a}); },
         [&] {
             EXPECT_EQ(CountMessages("because it does not have random write enabled", kScriptingError), 1) << m_Log.Text();
             ASSERT_EQ(countCalls("SetRandomWriteTargetTexture"), 1);
             for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
             {
                 if (call.name == "SetRandomWriteTargetTexture")
                 {
                     // The slot isn't left as it was: the refused texture is replaced by 0, so
                     // slot 2 ends up with nothing bound.
                     EXPECT_EQ(call.args, "2, 0");
                 }
             }
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartRow();
        RenderingCommandBuffer buffer(kMemDefault, "targets");
        RenderCommandTestWriter writer(buffer);
        AppendGetTemporaryRT(writer, a);
        AppendGetTemporaryRT(writer, b);
        c.write(writer);
        m_Device.ClearCalls();
        // Passing a list keeps a and b alive beyond the execution, so the checks can still look at
        // targets made from them; they are released after the check.
        dynamic_array<TempRenderTexturePair> list;
        ExecuteCommandBuffer(buffer, m_Context, c.flags, RenderingCommandBuffer::kGraphicsQueue, nullptr, &list);
        c.check();
        ReleaseTempRTList(list);
    }

    // The shadow-sampling switch lasts for the stream: the texture samples its shadow and filters
    // by point meanwhile, and is back as it was afterwards.
    RenderingCommandBuffer buffer(kMemDefault, "shadow");
    RenderCommandTestWriter writer(buffer);
    AppendGetTemporaryRT(writer, shadow, 3);
    writer.Append(kRenderCommandSetShadowSamplingMode, {0, 0, shadow, 1});
    dynamic_array<TempRenderTexturePair> list;
    // With the state kept, the switch is not undone, and the filter mode reads 0 where the stream
    // had asked for 1 when it made the texture.
    ExecuteCommandBuffer(buffer, m_Context, kCommandBufferExecuteKeepState, RenderingCommandBuffer::kGraphicsQueue, nullptr, &list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].texture->GetFilterMode(), 0);
    ReleaseTempRTList(list);
    // The same stream without the keep flag. The release above emptied the list, so one entry is
    // again the right size, and the filter mode is back at 1.
    ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue, nullptr, &list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].texture->GetFilterMode(), 1);
    ReleaseTempRTList(list);
}

namespace
{
TEST_F(CommandBufferExecution, AComputeTextureParameterThatNamesNothingBindsBlack)
{
    GraphicsCapsScope caps;
    caps.Caps().shaderCapsFlags |= 0x4000u;
    // Level and renderer kind are set before the shader is made, because its variant is given for
    // the same two values and the shader must find it usable.
    caps.Caps().gles.level = 3;
    m_Device.SetRendererForTests(kGfxRendererOpenGLES3x);
    // The built-in textures are made for the test when nothing made them before, and go with it.
    const bool hadBuiltins = BuiltinTextures::IsCreated();
    // Lists the textures that exist before the built-in ones are made. The clean-up compares with
    // this list to find those that were added.
    dynamic_array<InstanceID> before(kMemTempAlloc);
    FindObjectIDsOfType(Texture::GetTypeStatic(), before, true);
    if (!hadBuiltins)
        BuiltinTextures::Create();
    ASSERT_NE(BuiltinTextures::Black(), nullptr);

    const int32_t source = CommandBufferExecutionName("_CommandComputeSource");
    ComputeKernelResources kernel;
    kernel.textures = {ComputeKernelTexture{source, 0, -1, -1, 2}};
    // Tells the device which resources a kernel with this source text has. The text serves as the
    // key, so the kernel source added to the variant below has to be spelled the same.
    m_Device.AddComputeKernelSource("black kernel", kernel);
    ComputeShaderVariantSource variant;
    variant.m_Api = kGfxRendererOpenGLES3x;
    variant.m_Level = 3;
    variant.m_Kernels.push_back(ComputeShaderKernelSource{"Black", "black kernel"});
    ComputeShader* shader = CreateObject<ComputeShader>();
    shader->SetVariantSources({variant});
    ASSERT_NE(shader->GetCurrentVariant(), nullptr);
    RenderingCommandBuffer buffer(kMemDefault, "black");
    RenderCommandTestWriter writer(buffer);
    // No texture by instance ID and a temporary target that does not exist.
    writer.Append(kRenderCommandSetComputeTextureParam, {shader->GetInstanceID(), 0, source, 0, 0, CommandBufferExecutionName("_CommandNoTarget")});
    ExecuteCommandBuffer(buffer, m_Context, 0, RenderingCommandBuffer::kGraphicsQueue);
    // A source that can't be resolved still binds something: the slot gets the black texture's ID,
    // so the kernel never reads what an earlier command left there. The failed lookup is reported
    // only as a warning.
    EXPECT_EQ(shader->GetCurrentVariant()->kernels.at(0).textureIDs[0], BuiltinTextures::BlackTextureID());
    EXPECT_EQ(CountMessages("CommandBuffer: temporary render texture _CommandNoTarget not found while executing black (SetComputeTextureParam)",
                            kScriptingWarning),
              1)
        << m_Log.Text();

    // The shader's kernel has the black texture bound, so the shader goes before the built-in
    // textures do.
    DeleteObject(shader);
    if (!hadBuiltins)
    {
        BuiltinTextures::Reset();
        dynamic_array<InstanceID> after(kMemTempAlloc);
        FindObjectIDsOfType(Texture::GetTypeStatic(), after, true);
        // Deletes what is there now but was not in the first list. Textures that existed before
        // the test are left alone.
        for (InstanceID id : after)
            if (std::find(before.begin(), before.end(), id) == before.end())
                DeleteObject(Object::FindObjectInMemory(id));
    }
    m_Device.SetRendererForTests(kGfxRendererNull);
}
} // namespace
