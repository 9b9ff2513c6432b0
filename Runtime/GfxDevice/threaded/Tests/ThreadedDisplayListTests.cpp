#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/Tests/ClientDeviceScope.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
FastPropertyName Name(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}

// The real device's calls once every command sent has run.
std::string RealCalls(GfxDeviceClient& client)
{
    client.FinishRendering();
    client.AcquireThreadOwnership();
    const std::string text = static_cast<RecordingGfxDevice&>(client.GetRealDevice()).CallsText();
    client.ReleaseThreadOwnership();
    return text;
}

int RealCount(GfxDeviceClient& client, const char* name)
{
    client.FinishRendering();
    client.AcquireThreadOwnership();
    const int count = static_cast<RecordingGfxDevice&>(client.GetRealDevice()).CountCalls(name);
    client.ReleaseThreadOwnership();
    return count;
}

// What a material pass records: state, transform, viewport and one draw of a buffer made (with
// its state objects) before the recording.
struct PassObjects
{
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    GfxBuffer* vertices = nullptr;

    void Create(GfxDevice& device)
    {
        GfxBlendState b = {};
        b.targets[0].writeMask = 7;
        blend = device.CreateBlendState(b);
        GfxDepthState d = {};
        depth = device.CreateDepthState(d);
        GfxBufferDesc desc;
        desc.size = 96;
        desc.target = 1;
        desc.stride = 24;
        vertices = device.CreateBuffer(desc);
    }
    void Draw(GfxDevice& device, int vertexCount) const
    {
        device.SetBlendState(blend);
        device.SetDepthState(depth);
        device.SetViewport(GfxDisplayRect{1, 2, 30, 40});
        Matrix4x4f world;
        world.SetIdentity();
        world.m_Data[12] = float(vertexCount);
        device.SetWorldMatrix(world);
        VertexStreamSource stream;
        stream.buffer = vertices;
        stream.stride = 24;
        DrawBuffersRange range = {};
        range.vertexCount = uint32_t(vertexCount);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, 1);
    }
};

// A client in one mode over a recording device, current for the test, with a pass's objects.
struct ListClient
{
    explicit ListClient(bool threaded, RecordingGfxDevice* device = nullptr)
        : real(device != nullptr ? device : ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)()), client(real, threaded), scope(client)
    {
        pass.Create(client);
    }
    ~ListClient() { client.DeleteBuffer(pass.vertices); }
    // What the real device recorded so far, once run, forgotten.
    void ForgetRealCalls()
    {
        client.FinishRendering();
        client.AcquireThreadOwnership();
        real->ClearCalls();
        client.ReleaseThreadOwnership();
    }

    RecordingGfxDevice* real;
    GfxDeviceClient client;
    ClientDeviceScope scope;
    PassObjects pass;
};

// Records the indirect draws too, which no command carries.
class IndirectDrawRecordingDevice : public RecordingGfxDevice
{
public:
    void DrawBuffersIndirect(GfxBuffer*, const VertexStreamSource*, int, int, GfxBuffer*, uint32_t, VertexDeclaration*, uint32_t) override
    {
        Record("DrawBuffersIndirect");
    }
};

const bool kModes[] = {false, true};
const char* ModeName(bool threaded)
{
    return threaded ? "threaded" : "pass-through";
}

// Runs body once per client mode, each with a fresh client (over the device make gives, when
// given) under the mode's trace.
template<class Body>
void InEachMode(Body body, RecordingGfxDevice* (*make)() = nullptr)
{
    for (bool threaded : kModes)
    {
        SCOPED_TRACE(ModeName(threaded));
        ListClient fixture(threaded, make != nullptr ? make() : nullptr);
        body(fixture, threaded);
    }
}

// A list built by hand over bytes and patches, for the value fetch alone.
ThreadedDisplayList* MakeList(GfxDeviceClient& client, uint32_t size, const DisplayListRecordingContext& context)
{
    std::vector<uint8_t> bytes(size, 0xAB);
    return ZELKO_NEW_ALIGNED(ThreadedDisplayList, kMemGfxDevice, 16)(client, bytes.data(), size, context);
}
}

// State changes and a draw give a reusable list: the recording's draw runs once at the end and
// again at each call, and the real device sees what the same calls made directly leave on it.
TEST(DisplayListRecording, AReplayedListLeavesTheDirectCallsOnTheRealDeviceInBothModes)
{
    GraphicsCapsScope caps;
    std::string direct;
    {
        RecordingGfxDevice device;
        GfxDeviceScope scope(device);
        PassObjects pass;
        pass.Create(device);
        device.ClearCalls();
        for (int i = 0; i < 3; ++i)
            pass.Draw(device, 4);
        device.FinishRendering();
        direct = device.CallsText();
        device.DeleteBuffer(pass.vertices);
    }
    InEachMode([&](ListClient& fixture, bool threaded) {
        RecordingGfxDevice* real = fixture.real;
        GfxDeviceClient& client = fixture.client;
        PassObjects& pass = fixture.pass;
        fixture.ForgetRealCalls();

        ASSERT_TRUE(client.BeginRecordingDisplayList());
        EXPECT_TRUE(client.IsRecording());
        EXPECT_TRUE(client.IsRecordingDisplayList());
        pass.Draw(client, 4);
        // Without a worker the draw waits in the list too, as do every recorded call's.
        if (!threaded)
        {
            EXPECT_EQ(real->CountCalls("DrawBuffers"), 0);
        }
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecordingDisplayList(list, nullptr));
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(client.IsRecordingDisplayList());
        EXPECT_EQ(client.IsRecording(), threaded);
        list->Call(nullptr);
        list->Call(nullptr);
        EXPECT_EQ(RealCalls(client), direct);
        list->Release();
        // The list's viewport is the client's again once it ended.
        EXPECT_EQ(client.GetViewport().width, 30);
    });
}

// Begin during a recording is refused and the open recording goes on; End without a recording
// answers false and no list, and writes nothing.
TEST(DisplayListRecording, ANestedBeginIsRefusedAndAnEndWithoutARecordingWritesNothing)
{
    GraphicsCapsScope caps;
    InEachMode([&](ListClient& fixture, bool threaded) {
        GfxDeviceClient& client = fixture.client;
        PassObjects& pass = fixture.pass;
        {
            LogCapture log;
            GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(uintptr_t(1));
            const uint32_t written = threaded ? client.GetCommandWriter().GetStream().GetWriteTotal() : 0;
            EXPECT_FALSE(client.EndRecordingDisplayList(list, nullptr));
            EXPECT_EQ(list, nullptr);
            if (threaded)
            {
                EXPECT_EQ(client.GetCommandWriter().GetStream().GetWriteTotal(), written);
            }
            EXPECT_TRUE(log.Text().find("no display list is being recorded") != std::string::npos);
        }
        ASSERT_TRUE(client.BeginRecordingDisplayList());
        pass.Draw(client, 3);
        {
            LogCapture log;
            EXPECT_FALSE(client.BeginRecordingDisplayList());
            EXPECT_TRUE(log.Text().find("already being recorded") != std::string::npos);
        }
        pass.Draw(client, 5);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecordingDisplayList(list, nullptr));
        // Both draws are in the one list.
        list->Call(nullptr);
        list->Release();
        EXPECT_EQ(RealCount(client, "DrawBuffers"), 4);
    });
}

// Each operation whose effect must not repeat leaves the recording without a list: it takes
// effect once, in its place among the recorded calls.
TEST(DisplayListRecording, NotReplayableOperationsTakeEffectOnceAndGiveNoList)
{
    GraphicsCapsScope caps;
    struct Case
    {
        const char* operation;
        const char* realCall;
        std::function<void(GfxDevice&, GfxBuffer*)> call;
    };
    static const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Case cases[] = {
        {"UploadTexture2D", "UploadTexture2D",
         [](GfxDevice& d, GfxBuffer*) { d.UploadTexture2D(TextureID(77), 2, GraphicsFormat(4), pixels, sizeof(pixels), 2, 2, 1, 1); }},
        {"UploadTextureSubData2D", "UploadTextureSubData2D",
         [](GfxDevice& d, GfxBuffer*) { d.UploadTextureSubData2D(TextureID(77), GraphicsFormat(4), pixels, sizeof(pixels), 0, 0, 0, 2, 2); }},
        {"CopyTexture", "CopyTexture", [](GfxDevice& d, GfxBuffer*) { d.CopyTexture(TextureID(77), TextureID(78)); }},
        {"SetTextureName", "SetTextureName", [](GfxDevice& d, GfxBuffer*) { d.SetTextureName(TextureID(77), "tex"); }},
        {"SetBufferName", "SetBufferName", [](GfxDevice& d, GfxBuffer* b) { d.SetBufferName(b, "buf"); }},
        {"SetComputeBufferData", "SetComputeBufferData", [](GfxDevice& d, GfxBuffer* b) { d.SetComputeBufferData(b, pixels, 16, 0); }},
        {"DeleteTexture", "DeleteTexture", [](GfxDevice& d, GfxBuffer*) { d.DeleteTexture(TextureID(79)); }},
    };
    for (bool threaded : kModes)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(ModeName(threaded)) + " " + c.operation);
            ListClient fixture(threaded);
            RecordingGfxDevice* real = fixture.real;
            GfxDeviceClient& client = fixture.client;
            PassObjects& pass = fixture.pass;
            ASSERT_TRUE(client.BeginRecordingDisplayList());
            pass.Draw(client, 3);
            c.call(client, pass.vertices);
            pass.Draw(client, 5);
            GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(uintptr_t(1));
            EXPECT_FALSE(client.EndRecordingDisplayList(list, nullptr));
            EXPECT_EQ(list, nullptr);
            client.FinishRendering();
            client.AcquireThreadOwnership();
            EXPECT_EQ(real->CountCalls(c.realCall), 1);
            // In its place: after the first draw, before the second.
            std::vector<std::string> order;
            for (const RecordingGfxDevice::Call& call : real->GetCalls())
                if (call.name == "DrawBuffers" || call.name == c.realCall)
                    order.push_back(call.name);
            EXPECT_EQ(order, (std::vector<std::string>{"DrawBuffers", c.realCall, "DrawBuffers"}));
            client.ReleaseThreadOwnership();
        }
}

// The commands the caller waits for cannot wait inside a recording the worker has not seen: the
// recorded part runs first, then the command, then the rest at the end; the list is not reusable
// and nothing deadlocks. An indirect draw recorded after them keeps its place. The hand-overs of
// an ownership bracket stay in the main ring.
TEST(DisplayListRecording, WaitedCommandsAndOwnershipInsideARecordingRunInOrderWithoutWaitingForIt)
{
    GraphicsCapsScope caps;
    InEachMode([&](ListClient& fixture, [[maybe_unused]] bool threaded) {
        RecordingGfxDevice* real = fixture.real;
        GfxDeviceClient& client = fixture.client;
        PassObjects& pass = fixture.pass;
                fixture.ForgetRealCalls();

        ASSERT_TRUE(client.BeginRecordingDisplayList());
        pass.Draw(client, 3);
        uint8_t image[4 * 4 * 4] = {};
        client.ReadPixels(image, 0, 0, 4, 4, 0, 0);
        client.FinishRendering();
        pass.Draw(client, 4);
        client.DrawBuffersIndirect(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0);
        // A bracket hands the device over through the main ring and back.
        client.AcquireThreadOwnership();
        client.ReleaseThreadOwnership();
        EXPECT_TRUE(client.IsRecording());
        pass.Draw(client, 5);
        GfxDisplayList* list = nullptr;
        EXPECT_FALSE(client.EndRecordingDisplayList(list, nullptr));
        EXPECT_EQ(list, nullptr);
        client.FinishRendering();
        client.AcquireThreadOwnership();
        std::vector<std::string> order;
        for (const RecordingGfxDevice::Call& call : real->GetCalls())
            if (call.name == "DrawBuffers" || call.name == "ReadPixels" || call.name == "DrawBuffersIndirect")
                order.push_back(call.name);
        EXPECT_EQ(order, (std::vector<std::string>{"DrawBuffers", "ReadPixels", "DrawBuffers", "DrawBuffersIndirect", "DrawBuffers"}));
        client.ReleaseThreadOwnership();
    }, [] { return static_cast<RecordingGfxDevice*>(ZELKO_NEW(IndirectDrawRecordingDevice, kMemGfxDevice)()); });
}

// A program made inside a recording is there before it ends (the worker makes it through its
// queue, or the real device at once without a worker).
TEST(DisplayListRecording, AProgramCreatedInsideARecordingIsReturnedBeforeItEnds)
{
    GraphicsCapsScope caps;
    InEachMode([&](ListClient& fixture, [[maybe_unused]] bool threaded) {
        RecordingGfxDevice* real = fixture.real;
        GfxDeviceClient& client = fixture.client;
        real->SetCreatesRecordedPrograms(true);
        ASSERT_TRUE(client.BeginRecordingDisplayList());
        GpuProgramCreateRecord record;
        GpuProgram* program = client.CreateGpuProgram(1, "void main(){}", 13, record);
        EXPECT_NE(program, nullptr);
        EXPECT_EQ(real->GetCreatedProgramCount(), 1);
        GfxDisplayList* list = nullptr;
        EXPECT_TRUE(client.EndRecordingDisplayList(list, nullptr));
        list->Release();
        client.DestroyGpuProgram(program);
    });
}

// The stage flags: the recording starts from the main context's, IsShaderActive answers the
// main context again after the end, and a later call of a list that set shaders brings its
// flags back. Every call sets the list's stencil-reference bits.
TEST(DisplayListRecording, StageFlagsAndStencilBitsFollowTheContextsAndTheCalls)
{
    GraphicsCapsScope caps;
    ListClient fixture(true);
    GfxDeviceClient& client = fixture.client;
    GpuProgram vertex;
    vertex.m_Kind = kShaderVertex;
    GpuProgram fragment;
    fragment.m_Kind = kShaderFragment;
    GfxShaderSet vertexOnly;
    vertexOnly.programs[kShaderVertex] = &vertex;
    client.SetShadersThreadable(vertexOnly, nullptr);
    client.SetStencilRefBits(0x10);

    ASSERT_TRUE(client.BeginRecordingDisplayList());
    EXPECT_TRUE(client.IsShaderActive(kShaderVertex));
    GpuProgramParameters params;
    ASSERT_TRUE(params.PrepareLayout());
    GfxShaderSet fragmentOnly;
    fragmentOnly.programs[kShaderFragment] = &fragment;
    fragmentOnly.params[kShaderFragment] = &params;
    client.SetShadersMainThread(fragmentOnly, nullptr, nullptr);
    client.SetStencilRefBits(0x40);
    EXPECT_TRUE(client.IsShaderActive(kShaderFragment));
    EXPECT_FALSE(client.IsShaderActive(kShaderVertex));
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecordingDisplayList(list, nullptr));
    // The end's own call of the list set its flags and bits on the main context.
    EXPECT_TRUE(client.IsShaderActive(kShaderFragment));
    EXPECT_EQ(client.GetStencilBaseBits(), 0x40);

    client.SetShadersThreadable(vertexOnly, nullptr);
    client.SetStencilRefBits(0x10);
    EXPECT_TRUE(client.IsShaderActive(kShaderVertex));
    EXPECT_FALSE(client.IsShaderActive(kShaderFragment));
    list->Call(nullptr);
    EXPECT_TRUE(client.IsShaderActive(kShaderFragment));
    EXPECT_FALSE(client.IsShaderActive(kShaderVertex));
    EXPECT_EQ(client.GetStencilBaseBits(), 0x40);
    list->Release();
    EXPECT_EQ(RealCount(client, "SetShadersThreadable"), 4);
}

// The values a call fetches, per kind and source: built-ins from the calling device, by name and
// cached from the call's sheet; what is absent (or lies outside the sheet's values) gives zeros,
// identity matrices, zero bindings and 0.
TEST(ThreadedDisplayList, CallValuesAreFetchedPerKindAndSourceAndAbsentOnesAreFilled)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, false);
    BuiltinShaderParamValues& builtins = client.GetBuiltinParamValues();
    builtins.vectors[67] = Vector4f(9, 8, 7, 6);
    builtins.textures[2].textureID = 555;
    builtins.textures[2].dimension = 2;

    ShaderPropertySheet sheet;
    const float two[2] = {1.5f, 2.5f};
    sheet.SetArray(Name("_Two"), kShaderPropFloat, two, 2);
    sheet.SetVector(Name("_Tint"), Vector4f(1, 2, 3, 4), 0);
    sheet.SetBuffer(Name("_Data"), 0x4242, 0);
    sheet.SetTextureWithID(Name("_Main"), 41, 2, 0);
    const int tint = sheet.FindPropertyInRange(Name("_Tint"), kShaderPropVector);
    const uint32_t tintOffset = uint32_t(sheet.GetValueOffset(tint));
    const int mainTex = sheet.FindPropertyInRange(Name("_Main"), kShaderPropTexture);

    DisplayListRecordingContext context;
    DisplayListPatches& p = context.patches;
    // Offsets into a 512-byte list, in the order the values are sent.
    p.values[DisplayListPatches::kFloats].push_back({0, DisplayListSource::ByName(Name("_Two").index), 0, 4});
    p.values[DisplayListPatches::kVectors].push_back({16, DisplayListSource::Builtin(kBuiltinVectorNameTag | 67), 1, 1});
    p.values[DisplayListPatches::kVectors].push_back({32, DisplayListSource::Cached(tintOffset, Name("_Tint").index), 1, 1});
    // A cached offset recorded against another sheet, past this one's values.
    p.values[DisplayListPatches::kVectors].push_back({48, DisplayListSource::Cached(0xFFFF0, Name("_Tint").index), 1, 1});
    p.values[DisplayListPatches::kMatrices].push_back({64, DisplayListSource::ByName(Name("_Absent").index), 0, 2});
    p.textures.push_back({192, DisplayListSource::ByName(Name("_Main").index), 3, 5});
    p.textures.push_back({208, DisplayListSource::Cached(uint32_t(sheet.GetValueOffset(mainTex)), Name("_Main").index), 3, 5});
    p.textures.push_back({224, DisplayListSource::Builtin(kBuiltinTextureNameTag | 2), 1, 1});
    p.buffers.push_back({240, Name("_Data").index, -1});
    p.buffers.push_back({244, Name("_Nothing").index, -1});
    p.totals[DisplayListPatches::kFloats] = 4;
    p.totals[DisplayListPatches::kVectors] = 3;
    p.totals[DisplayListPatches::kMatrices] = 2;
    p.totals[DisplayListPatches::kTextures] = 3;
    p.totals[DisplayListPatches::kBuffers] = 2;
    ThreadedDisplayList* list = MakeList(client, 512, context);
    ASSERT_EQ(list->GetPatches().GetCallBytes(), 4u * 4 + 3 * 16 + 2 * 64 + 3 * 16 + 2 * 4);

    // The fetched block and the bytes patched in place agree.
    std::vector<uint8_t> values(size_t(list->GetPatches().GetCallBytes()));
    list->FetchValues(&sheet, builtins, values.data());
    list->PatchInPlace(&sheet, builtins);
    auto floats = [&](uint64_t offset, int count) {
        std::vector<float> out(static_cast<size_t>(count), 0.0f);
        memcpy(out.data(), list->GetBytes() + offset, size_t(count) * 4);
        return out;
    };
    EXPECT_EQ(floats(0, 4), (std::vector<float>{1.5f, 2.5f, 0, 0}));
    EXPECT_EQ(floats(16, 4), (std::vector<float>{9, 8, 7, 6}));
    EXPECT_EQ(floats(32, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(floats(48, 4), (std::vector<float>{0, 0, 0, 0}));
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_EQ(memcmp(list->GetBytes() + 64, &identity, 64), 0);
    EXPECT_EQ(memcmp(list->GetBytes() + 128, &identity, 64), 0);
    TextureBinding binding;
    memcpy(&binding, list->GetBytes() + 192, 16);
    EXPECT_EQ(binding.textureID, TextureID(0));
    EXPECT_EQ(binding.textureIndex, 0);
    memcpy(&binding, list->GetBytes() + 208, 16);
    EXPECT_EQ(binding.textureID, TextureID(41));
    EXPECT_EQ(binding.textureIndex, 3);
    EXPECT_EQ(binding.samplerIndex, 5);
    memcpy(&binding, list->GetBytes() + 224, 16);
    EXPECT_EQ(binding.textureID, TextureID(555));
    uint32_t words[2];
    memcpy(words, list->GetBytes() + 240, 8);
    EXPECT_EQ(words[0], 0x4242u);
    EXPECT_EQ(words[1], 0u);

    // The block a threaded call sends, applied to fresh bytes, gives the same.
    ThreadedDisplayList* other = MakeList(client, 512, context);
    other->ApplyValues(values.data());
    for (const uint64_t at : {0u, 16u, 32u, 48u, 64u, 128u, 192u, 208u, 224u, 240u})
        EXPECT_EQ(memcmp(other->GetBytes() + at, list->GetBytes() + at, 16), 0) << at;
    // Without a sheet only the built-ins arrive.
    list->PatchInPlace(nullptr, builtins);
    EXPECT_EQ(floats(0, 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(floats(16, 4), (std::vector<float>{9, 8, 7, 6}));
    other->Release();
    list->Release();
}

// A bind recorded into a list notes its values' patches; each call sends only its command, the
// list and those values, and the real device binds the values of that call's sheet.
TEST(ThreadedDisplayList, ACallSendsItsValuesAndTheRealDeviceBindsThoseOfItsSheet)
{
    GraphicsCapsScope caps;
    InEachMode([&](ListClient& fixture, bool threaded) {
        RecordingGfxDevice* real = fixture.real;
        GfxDeviceClient& client = fixture.client;
        GpuProgram fragment;
        fragment.m_Kind = kShaderFragment;
        GpuProgramParameters params;
        params.AddVectorParam("_Tint", 0, 0, 0, 4, -1, -1, nullptr);
        params.AddVectorParam("_Own", 1, 0, 0, 4, -1, -1, nullptr);
        ASSERT_TRUE(params.PrepareLayout());
        GfxShaderSet shaders;
        shaders.programs[kShaderFragment] = &fragment;
        shaders.params[kShaderFragment] = &params;
        ShaderPropertySheet material;
        material.SetVector(Name("_Own"), Vector4f(7, 7, 7, 7), 0);
        ShaderPropertySheet global;
        global.SetVector(Name("_Tint"), Vector4f(1, 1, 1, 1), 0);

        ASSERT_TRUE(client.BeginRecordingDisplayList());
        client.SetShadersMainThread(shaders, &material, &global);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecordingDisplayList(list, &global));
        ThreadedDisplayList* threadedList = static_cast<ThreadedDisplayList*>(list);
        ASSERT_EQ(threadedList->GetPatches().values[DisplayListPatches::kVectors].size(), 1u);
        EXPECT_EQ(threadedList->GetPatches().GetCallBytes(), 16u);

        global.SetVector(Name("_Tint"), Vector4f(2, 3, 4, 5), 0);
        if (threaded)
        {
            // One command, the list and 16 bytes of values: 4 + 4 (alignment) + 8 + 16.
            client.FinishRendering();
            const uint32_t before = client.GetCommandWriter().GetStream().GetWriteTotal();
            list->Call(&global);
            const uint32_t sent = client.GetCommandWriter().GetStream().GetWriteTotal() - before;
            EXPECT_GE(sent, 4u + 8u + 16u);
            EXPECT_LE(sent, 4u + 4u + 8u + 16u);
        }
        else
            list->Call(&global);
        client.FinishRendering();
        client.AcquireThreadOwnership();
        const std::vector<uint8_t>& stream = real->GetLastShaderStream(kShaderFragment);
        // The stream's two entries: _Tint patched from this call's sheet, _Own the material's.
        std::vector<float> tint(4, 0.0f), own(4, 0.0f);
        ASSERT_GE(stream.size(), 40u);
        memcpy(tint.data(), stream.data() + 4, 16);
        memcpy(own.data(), stream.data() + 24, 16);
        EXPECT_EQ(tint, (std::vector<float>{2, 3, 4, 5}));
        EXPECT_EQ(own, (std::vector<float>{7, 7, 7, 7}));
        client.ReleaseThreadOwnership();
        list->Release();
    });
}

// A list released right after its call is still replayed by the worker, which destroys it; a
// list called from another one's recording is replayed with each of that list's calls.
TEST(ThreadedDisplayList, ReferencesKeepCalledListsAliveUntilTheirReplaysAndNestedCallsReplayEachTime)
{
    GraphicsCapsScope caps;
    InEachMode([&](ListClient& fixture, [[maybe_unused]] bool threaded) {
        GfxDeviceClient& client = fixture.client;
        PassObjects& pass = fixture.pass;
        ASSERT_TRUE(client.BeginRecordingDisplayList());
        pass.Draw(client, 3);
        GfxDisplayList* inner = nullptr;
        ASSERT_TRUE(client.EndRecordingDisplayList(inner, nullptr));

        ASSERT_TRUE(client.BeginRecordingDisplayList());
        inner->Call(nullptr);
        pass.Draw(client, 5);
        GfxDisplayList* outer = nullptr;
        ASSERT_TRUE(client.EndRecordingDisplayList(outer, nullptr));
        EXPECT_EQ(static_cast<ThreadedDisplayList*>(outer)->GetCalledListCount(), 1u);
        // The outer list holds the inner one: its creator may let go.
        inner->Release();
        for (int i = 0; i < 50; ++i)
            outer->Call(nullptr);
        outer->Release();
        // 1 for the inner list's end, then 51 replays of the outer one, each with both draws.
        EXPECT_EQ(RealCount(client, "DrawBuffers"), 1 + 51 * 2);
    });
}

// A dynamic-geometry chunk recorded into a list arrives with its bytes at every call, as the
// recording wrote them, in both modes.
TEST(ThreadedDisplayList, ARecordedDynamicChunkIsDrawnWithItsBytesAtEachCall)
{
    GraphicsCapsScope caps;
    InEachMode([&](ListClient& fixture, [[maybe_unused]] bool threaded) {
        GfxDeviceClient& client = fixture.client;
        fixture.ForgetRealCalls();
        ASSERT_TRUE(client.BeginRecordingDisplayList());
        DynamicVBO& vbo = client.GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.AcquireChunk(16, 4, 2, 6, kDynamicVBOTriangles, handle));
        for (int i = 0; i < 64; ++i)
            static_cast<uint8_t*>(handle.vertexPointer)[i] = uint8_t(i * 3);
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        memcpy(handle.indexPointer, indices, sizeof(indices));
        vbo.CommitChunk(handle, 4, 6);
        vbo.SubmitChunk(handle, nullptr, nullptr, 0);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecordingDisplayList(list, nullptr));
        list->Call(nullptr);
        list->Release();
        client.FinishRendering();
        client.AcquireThreadOwnership();
        const std::vector<RecordingGfxDevice::DynamicDraw>& draws = fixture.real->GetDynamicDraws();
        ASSERT_EQ(draws.size(), 2u);
        for (const RecordingGfxDevice::DynamicDraw& draw : draws)
        {
            ASSERT_EQ(draw.vertices.size(), 64u);
            EXPECT_EQ(draw.vertices[63], uint8_t(63 * 3));
            EXPECT_EQ(draw.indices, (std::vector<uint16_t>(indices, indices + 6)));
        }
        client.ReleaseThreadOwnership();
    });
}

// An ownership bracket that opens or closes while a list is recorded leaves the recording flag as
// the bracket has it once the list ends: the end's call goes through the ring, or is replayed on
// this thread while it holds the device.
TEST(DisplayListRecording, ABracketCrossingARecordingDecidesTheFlagAfterItsEnd)
{
    GraphicsCapsScope caps;
    ListClient fixture(true);
    GfxDeviceClient& client = fixture.client;
    client.AcquireThreadOwnership();
    ASSERT_TRUE(client.BeginRecordingDisplayList());
    fixture.pass.Draw(client, 3);
    client.ReleaseThreadOwnership();
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecordingDisplayList(list, nullptr));
    EXPECT_TRUE(client.IsRecording());

    ASSERT_TRUE(client.BeginRecordingDisplayList());
    client.AcquireThreadOwnership();
    GfxDisplayList* empty = nullptr;
    ASSERT_TRUE(client.EndRecordingDisplayList(empty, nullptr));
    EXPECT_FALSE(client.IsRecording());
    list->Call(nullptr);
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsRecording());
    list->Call(nullptr);
    list->Release();
    empty->Release();
    EXPECT_EQ(RealCount(client, "DrawBuffers"), 3);
}
