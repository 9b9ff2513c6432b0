// Compute shaders on the recording device: the variant a device gets, where parameter values and
// resources come from (the caller, the global properties), the checks before a dispatch with
// their messages, and the device calls of a dispatch in their order.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderContext.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace computeshadertest
{
// Kernel descriptions and the setters meet only through this id, so a test must spell a name the
// same way in both places.
int32_t Id(const char* name)
{
    return FastPropertyName::Make(name);
}

// The offset lands in location: a byte offset for a member of a constant buffer, the uniform's own
// location for a loose one. The defaults describe a single float; the tests read type 1 back as
// int32_t and type 2 as uint32_t.
ComputeKernelUniform Member(const char* name, int offset, int type = 0, int rows = 1, int columns = 1, int arraySize = 1)
{
    ComputeKernelUniform u;
    u.nameID = Id(name);
    u.location = offset;
    u.type = type;
    u.rows = rows;
    u.columns = columns;
    u.arraySize = arraySize;
    return u;
}

ComputeKernelConstantBuffer Buffer(const char* name, uint32_t size, int binding, std::vector<ComputeKernelUniform> members)
{
    return ComputeKernelConstantBuffer{Id(name), size, binding, std::move(members)};
}

// Copies instead of casting the pointer, since raw bytes promise neither float alignment nor float
// objects. The caller must have count * 4 readable bytes behind the pointer.
std::vector<float> Floats(const uint8_t* bytes, size_t count)
{
    std::vector<float> out(count);
    memcpy(out.data(), bytes, count * 4);
    return out;
}

// The shader is created last in the constructor and deleted in the destructor's body, which runs
// before the members are destroyed, so the device, its scope and the caps outlive it.
class ComputeShaderTest : public ::testing::Test
{
protected:
    RecordingGfxDevice device;
    GfxDeviceScope scope{device};
    GraphicsCapsScope caps;
    LogCapture log;
    ComputeShader* shader = nullptr;

    ComputeShaderTest()
    {
        // Renderer and level have to agree with the variant that Load builds, API and level 3
        // alike, or the shader would end up with an empty variant and no kernels.
        device.SetRendererForTests(kGfxRendererOpenGLES3x);
        caps.Caps().shaderCapsFlags |= 0x4000u;
        caps.Caps().gles.level = 3;
        // Messages already logged once are remembered beyond a single fixture. Without clearing
        // them, a text logged by an earlier test would be missing from this test's log.
        ClearLogOnceMessages();
        shader = CreateObject<ComputeShader>();
        shader->SetName("Test");
    }
    ~ComputeShaderTest() override
    {
        DeleteObject(shader);
        // The global properties outlive the fixture, so a value left here would fill unset
        // parameters in the next test.
        GetGlobalShaderContext().m_Properties.Clear(false);
        ClearLogOnceMessages();
    }
    // One variant of the current device with a kernel per source, each registered with its resources.
    // Sources in failing compile on no device.
    void Load(const std::vector<ComputeKernelResources>& kernels, const std::vector<std::string>& failing = {})
    {
        ComputeShaderVariantSource variant;
        variant.m_Api = kGfxRendererOpenGLES3x;
        variant.m_Level = 3;
        for (size_t i = 0; i < kernels.size(); ++i)
        {
            // The text is only a key: the recording device finds the resources by it. A source
            // that was never registered, such as those in failing, yields an invalid kernel.
            const std::string source = "kernel " + std::to_string(i);
            device.AddComputeKernelSource(source, kernels[i]);
            variant.m_Kernels.push_back(ComputeShaderKernelSource{core::string(("K" + std::to_string(i)).c_str()), core::string(source.c_str())});
        }
        // Failing kernels follow the registered ones, so with four entries in kernels the first
        // failing one has index 4.
        for (const std::string& source : failing)
            variant.m_Kernels.push_back(ComputeShaderKernelSource{"Failing", core::string(source.c_str())});
        shader->SetVariantSources({variant});
        // Forgets the calls made while the variant was set up, so tests count only what they cause
        // themselves.
        device.ClearCalls();
    }
    std::string Names() const
    {
        std::string out;
        for (const RecordingGfxDevice::Call& call : device.GetCalls())
            out += call.name + "\n";
        return out;
    }
};

TEST_F(ComputeShaderTest, VariantChoiceTakesTheExactLevelOrTheHighestLowerOneOfTheFamilyElseAnEmptyVariant)
{
    struct Case
    {
        int deviceLevel;
        std::vector<int> levels;
        int chosen;  // -1: an appended empty variant
    };
    // Level 4 with {2, 3, 9} takes 3, because 9 is above the device. Level 9 with {3, 5, 7, 11}
    // takes 7, the highest lower one. Level 5 with {3, 4} takes neither: lower levels count only
    // within the same family, and 3 and 4 are outside that of 5.
    const Case cases[] = {
        {3, {2, 3, 4}, 3}, {4, {2, 3, 9}, 3}, {4, {1, 2}, 2}, {2, {3, 4}, -1}, {9, {3, 5, 7, 11}, 7}, {5, {3, 4}, -1}, {3, {}, -1},
    };
    for (const Case& c : cases)
    {
        caps.Caps().gles.level = c.deviceLevel;
        std::vector<ComputeShaderVariantSource> variants;
        for (int level : c.levels)
        {
            ComputeShaderVariantSource v;
            v.m_Api = kGfxRendererOpenGLES3x;
            v.m_Level = level;
            // No such source is registered, so the kernel cannot compile; the choice of a variant
            // must not depend on that, and the kernel still counts as one entry.
            v.m_Kernels.push_back(ComputeShaderKernelSource{"Main", "missing"});
            variants.push_back(v);
        }
        // Another API's variant at the wanted level never stands in.
        ComputeShaderVariantSource other;
        other.m_Api = kGfxRendererOpenGLES20;
        other.m_Level = c.deviceLevel;
        // Placed first, so a search that compared levels without the API would stop at it.
        variants.insert(variants.begin(), other);
        shader->SetVariantSources(variants);
        const ComputeShader::Variant* chosen = shader->GetCurrentVariant();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->api, kGfxRendererOpenGLES3x) << c.deviceLevel;
        if (c.chosen < 0)
        {
            // The empty variant carries the device's own API and level, so callers get a variant
            // with no kernels instead of null.
            EXPECT_EQ(chosen->level, c.deviceLevel);
            EXPECT_TRUE(chosen->kernels.empty());
        }
        else
        {
            EXPECT_EQ(chosen->level, c.chosen) << c.deviceLevel;
            EXPECT_EQ(chosen->kernels.size(), 1u);
        }
    }
    // An explicit API and level searches that level only; another renderer takes its first variant.
    caps.Caps().gles.level = 4;
    ComputeShaderVariantSource a, b, c;
    a.m_Api = kGfxRendererOpenGLES3x, a.m_Level = 3;
    b.m_Api = 21, b.m_Level = 0;
    c.m_Api = 21, c.m_Level = 5;
    shader->SetVariantSources({a, b, c});
    EXPECT_EQ(shader->GetCompatibleVariant(kGfxRendererOpenGLES3x, 3).level, 3);
    // Level 3 exists and would serve a level 4 device, but an explicit request does not fall back:
    // it gets an empty variant labelled with the level asked for.
    EXPECT_TRUE(shader->GetCompatibleVariant(kGfxRendererOpenGLES3x, 4).kernels.empty());
    EXPECT_EQ(shader->GetCompatibleVariant(kGfxRendererOpenGLES3x, 4).level, 4);
    // Level 5 would be nearer to 9, yet the first variant of that API, level 0, is returned:
    // levels are not compared for this renderer.
    EXPECT_EQ(shader->GetCompatibleVariant(21, 9).level, 0);
    // The device is at level 4 and still uses its level 3 fallback; the empty level 4 result of
    // the explicit requests does not replace it.
    EXPECT_EQ(shader->GetCurrentVariant()->level, 3);
}

TEST_F(ComputeShaderTest, ADispatchEndsEncodingSendsUniformsUploadsOnlyDirtyBuffersOnceBindsOnceAndDispatches)
{
    ComputeKernelResources first;
    // Both kernels use CB1 but at different slots, 3 here and 1 in the second kernel, so a binding
    // has to be kept per kernel.
    first.constantBuffers = {Buffer("CB0", 16, 2, {Member("_Scale", 0)}), Buffer("CB1", 16, 3, {Member("_Other", 0)})};
    first.uniforms = {Member("_Loose", 7)};
    first.buffers = {ComputeKernelBuffer{Id("Output"), 0, -1}};
    ComputeKernelResources second;
    second.constantBuffers = {Buffer("CB1", 16, 1, {Member("_Other", 0)})};
    Load({first, second});
    const ComputeShader::Variant& variant = *shader->GetCurrentVariant();
    // CB1 is described twice but shared by name, which leaves two buffers for the variant instead
    // of three.
    ASSERT_EQ(variant.constantBuffers.size(), 2u);
    // The table is indexed by the variant's buffers, with -1 for one the kernel does not use: the
    // second kernel lacks CB0 and has CB1 at slot 1.
    EXPECT_EQ(variant.kernels[1].constantBufferBindings, (std::vector<int32_t>{-1, 1}));
    // One bit per constant buffer, and both start set because nothing has been uploaded yet.
    EXPECT_EQ(shader->GetDirtyMask(), 3u);

    const float scale = 2.5f, loose[2] = {1.0f, 2.0f};
    shader->SetValueParam(Id("_Scale"), 4, &scale, false);
    // This uniform belongs to no constant buffer, so it reaches the device in a call of its own,
    // with all 8 bytes, and touches no dirty bit.
    shader->SetValueParam(Id("_Loose"), 8, loose, false);
    ASSERT_TRUE(shader->SetBufferParam(0, Id("Output"), 77, false));
    ASSERT_TRUE(shader->Dispatch(0, 4, 2, 1));
    EXPECT_EQ(Names(), "SetComputeUniform\nEndComputeEncoding\nSetComputeProgram\nUpdateComputeConstantBuffers\nUpdateComputeResources\nDispatchComputeProgram\n");
    EXPECT_EQ(device.FindCalls("SetComputeUniform")[0].args, "1, _Loose, 8, 1 2");
    EXPECT_EQ(device.FindCalls("UpdateComputeConstantBuffers")[0].args, "2, 3");
    EXPECT_EQ(device.FindCalls("DispatchComputeProgram")[0].args, "1, 4, 2, 1");
    // CB1 is uploaded too although none of its values was set, because its bit was still set from
    // loading.
    ASSERT_EQ(device.GetComputeConstantUploads().size(), 2u);
    EXPECT_EQ(Floats(device.GetComputeConstantUploads()[0].bytes.data(), 1)[0], 2.5f);
    const ComputeResourceBindings& bound = device.GetLastComputeResources();
    // A buffer parameter is listed among the images, carrying the buffer's id and the kernel's
    // binding.
    ASSERT_EQ(bound.images.size(), 1u);
    EXPECT_EQ(bound.images[0].idOrHandle, 77u);
    EXPECT_EQ(bound.images[0].binding, 0u);

    // The dispatch cleared the bits of both buffers its kernel binds; an unchanged value leaves them clear.
    EXPECT_EQ(shader->GetDirtyMask(), 0u);
    shader->SetValueParam(Id("_Scale"), 4, &scale, false);
    EXPECT_EQ(shader->GetDirtyMask(), 0u);
    const float other = 4.0f;
    shader->SetValueParam(Id("_Other"), 4, &other, false);
    shader->SetValueParam(Id("_Scale"), 4, &other, false);
    EXPECT_EQ(shader->GetDirtyMask(), 3u);
    ASSERT_TRUE(shader->Dispatch(1, 1, 1, 1));
    // The second kernel binds only CB1, so the dispatch clears bit 1 and leaves CB0 waiting for a
    // kernel that uses it: 3 becomes 1.
    EXPECT_EQ(shader->GetDirtyMask(), 1u);
}

TEST_F(ComputeShaderTest, GlobalValuesFillWhatTheShaderDoesNotSetUntilTheShaderSetsItsOwn)
{
    ComputeKernelResources kernel;
    // Array elements take 16 bytes each: eight of them fill 0 to 127 and the four of _Vector fill
    // 128 to 191. The three scalars follow at 192, 196 and 200, packed 4 bytes apart.
    kernel.constantBuffers = {Buffer("Globals", 256, 0,
                                     {Member("_Array", 0, 0, 1, 1, 8), Member("_Vector", 128, 0, 4, 1, 4), Member("_Count", 192, 1),
                                      Member("_Mask", 196, 2), Member("_Plain", 200)})};
    Load({kernel});
    ShaderPropertySheet& global = GetGlobalShaderContext().m_Properties;
    const float array[3] = {1.5f, 2.5f, 3.5f};
    global.SetArray(FastPropertyName(Id("_Array")), kShaderPropFloat, array, 3);
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = float(i + 1);
    global.SetMatrix(FastPropertyName(Id("_Vector")), matrix, 0);
    // Global numbers are stored as floats, so an integer member needs a conversion: copying the
    // bits of -3.0f would not read back as -3.
    global.SetFloat(FastPropertyName(Id("_Count")), 0, -3.0f);
    global.SetFloat(FastPropertyName(Id("_Mask")), 0, 7.0f);
    global.SetFloat(FastPropertyName(Id("_Plain")), 0, 0.25f);

    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    const uint8_t* data = shader->GetConstantData().data();
    // Three floats into an array of eight: 48 bytes, each float at the start of its 16-byte slot.
    EXPECT_EQ(Floats(data, 16), (std::vector<float>{1.5f, 0, 0, 0, 2.5f, 0, 0, 0, 3.5f, 0, 0, 0, 0, 0, 0, 0}));
    // A vector (an array of four) with only a matrix of its name takes the matrix's 64 bytes.
    EXPECT_EQ(Floats(data + 128, 16), std::vector<float>(matrix.m_Data, matrix.m_Data + 16));
    int32_t count;
    uint32_t mask;
    memcpy(&count, data + 192, 4);
    memcpy(&mask, data + 196, 4);
    EXPECT_EQ(count, -3);
    EXPECT_EQ(mask, 7u);
    EXPECT_EQ(Floats(data + 200, 1)[0], 0.25f);

    // Set on the shader: the global no longer reaches it.
    const float own = 9.0f;
    shader->SetValueParam(Id("_Plain"), 4, &own, false);
    global.SetFloat(FastPropertyName(Id("_Plain")), 0, 0.5f);
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_EQ(Floats(shader->GetConstantData().data() + 200, 1)[0], 9.0f);
    // Setting the parameter also removes its name from the values taken from globals; otherwise
    // the next dispatch would write the global's 0.5 over the shader's 9.
    EXPECT_EQ(shader->GetGlobalValues().count(Id("_Plain")), 0u);
}

TEST_F(ComputeShaderTest, ValuesWriteTheSmallerOfTheirBytesAndTheParametersSizeAndBuiltInsComeFromTheDevice)
{
    ComputeKernelUniform builtin = Member("unused", 32, 0, 4, 1);
    // Replaces the id made from the placeholder name, since a built-in is recognized by its name
    // index and not by text.
    builtin.nameID = MakeBuiltinVectorName(kShaderVecSHAr).index;
    ComputeKernelResources kernel;
    kernel.constantBuffers = {Buffer("Values", 48, 0, {Member("_First", 0, 0, 4, 1), Member("_Second", 16, 0, 4, 1), builtin})};
    Load({kernel});
    const float eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Offers 32 bytes to a 16-byte parameter: 1 to 4 are stored and 5 to 8 are dropped.
    shader->SetValueParam(Id("_Second"), 32, eight, false);
    // Offers 8 bytes to a 16-byte parameter: 5 and 6 are stored and the other two floats keep
    // their zeros.
    shader->SetValueParam(Id("_First"), 8, eight + 4, false);
    // Written after the shader's own values and just before the dispatch, which has to read the
    // device's block at that moment.
    device.GetBuiltinParamValues().vectors[kShaderVecSHAr] = Vector4f(9, 10, 11, 12);
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_EQ(Floats(shader->GetConstantData().data(), 12), (std::vector<float>{5, 6, 0, 0, 1, 2, 3, 4, 9, 10, 11, 12}));
}

TEST_F(ComputeShaderTest, GlobalTexturesAndBuffersBindWhereTheShaderSetNoneAndKeepTheShadersOwn)
{
    ComputeKernelResources kernel;
    // The final 2 is the expected dimension; the texture set further down has to pass the same
    // number or the dispatch is refused.
    kernel.textures = {ComputeKernelTexture{Id("_Source"), 0, -1, -1, 2}};
    kernel.buffers = {ComputeKernelBuffer{Id("Data"), 3, -1}};
    Load({kernel});
    ShaderPropertySheet& global = GetGlobalShaderContext().m_Properties;
    global.SetBuffer(FastPropertyName(Id("Data")), 41, 0);
    EXPECT_FALSE(shader->Dispatch(0, 1, 1, 1)) << "the texture is not set anywhere";
    EXPECT_NE(log.Text().find("Compute shader (Test): Property (_Source) at kernel index (0) is not set"), std::string::npos) << log.Text();
    ASSERT_TRUE(shader->SetTextureParam(0, Id("_Source"), 5, 2, false, false));
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    const ComputeResourceBindings& bound = device.GetLastComputeResources();
    ASSERT_EQ(bound.textures.size(), 1u);
    EXPECT_EQ(bound.textures[0].texture, 5u);
    ASSERT_EQ(bound.images.size(), 1u);
    EXPECT_EQ(bound.images[0].idOrHandle, 41u);
    EXPECT_EQ(bound.images[0].binding, 3u);
    shader->SetBufferParam(0, Id("Data"), 42, false);
    // The last dispatch took 41 from the globals. Now that the shader has its own 42, a later
    // change of the global must not reach the kernel.
    global.SetBuffer(FastPropertyName(Id("Data")), 43, 0);
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_EQ(device.GetLastComputeResources().images[0].idOrHandle, 42u);
}

TEST_F(ComputeShaderTest, BindingChecksRunInOrderAndEachTextIsLoggedOnce)
{
    ComputeKernelResources kernel;
    kernel.textures = {ComputeKernelTexture{Id("_Input"), 0, -1, -1, 3}};
    // The second buffer is never set and no step reports it. The final dispatch succeeds with two
    // bound images, Items and _Output, so a missing buffer with this suffix does not stop a
    // kernel.
    kernel.buffers = {ComputeKernelBuffer{Id("Items"), 0, -1}, ComputeKernelBuffer{Id("Items_counterBuf"), 1, -1}};
    kernel.images = {ComputeKernelImage{Id("_Output"), 2}};
    Load({kernel});
    struct Step
    {
        const char* set;
        const char* expected;
    };
    // Steps build on each other: whatever a step sets stays set, so each one settles the previous
    // complaint and uncovers the next check. The order is textures, with presence before
    // dimension, then buffers, then images.
    const Step steps[] = {
        {"", "Compute shader (Test): Property (_Input) at kernel index (0) is not set"},
        {"_Input 2", "Compute shader (Test): Property (_Input) at kernel index (0) has mismatching texture dimension (expected 3, got 2)"},
        {"_Input 3", "Compute shader (Test): Property (Items) at kernel index (0) is not set"},
        {"Items", "Compute shader (Test): Property (_Output) at kernel index (0) is not set"},
        {"_Output", ""},
    };
    for (const Step& step : steps)
    {
        const std::string set = step.set;
        if (set == "_Input 2" || set == "_Input 3")
            shader->SetTextureParam(0, Id("_Input"), 9, set == "_Input 2" ? 2 : 3, false, false);
        else if (set == "_Output")
            shader->SetTextureParam(0, Id("_Output"), 10, 2, false, false);
        else if (set == "Items")
            shader->SetBufferParam(0, Id("Items"), 11, false);
        log.Clear();
        device.ClearCalls();
        EXPECT_EQ(shader->Dispatch(0, 1, 1, 1), *step.expected == 0) << set;
        EXPECT_EQ(log.Text(), *step.expected == 0 ? "" : std::string(step.expected) + "\n") << set;
        EXPECT_EQ(device.CountCalls("DispatchComputeProgram"), *step.expected == 0 ? 1 : 0) << set;
        // Failing again logs nothing more.
        if (*step.expected != 0)
        {
            log.Clear();
            shader->Dispatch(0, 1, 1, 1);
            EXPECT_EQ(log.Text(), "") << set;
        }
    }
    // The texture target was recorded with its id and the texture flag.
    const ComputeResourceBindings& bound = device.GetLastComputeResources();
    ASSERT_EQ(bound.images.size(), 2u);
    EXPECT_EQ(bound.images[1].idOrHandle, 10u);
    // Buffers and texture targets share one list, and the flag in the binding tells them apart:
    // slot 2 carries it here, while buffer bindings are plain slot numbers.
    EXPECT_EQ(bound.images[1].binding, 2u | ComputeShader::kRandomWriteTexture);
    // A texture made without random write is refused as a target.
    log.Clear();
    EXPECT_FALSE(shader->SetTextureParam(0, Id("_Output"), 12, 2, false, true));
    EXPECT_EQ(log.Text(), "Attempting to bind Texture ID 12 as UAV, the texture wasn't created with the UAV usage flag set!\n");
}

TEST_F(ComputeShaderTest, KernelIndexGroupSizeSupportAndInvalidKernelsStopTheDispatchWithTheirTexts)
{
    ComputeKernelResources kernel;
    kernel.constantBuffers = {Buffer("CB", 16, 0, {Member("_Value", 0)})};
    // Passing its buffer: a vector of four at offset 8 of 16 bytes.
    ComputeKernelResources passing;
    // The vector would need bytes 8 to 23 of a 16-byte buffer, so the kernel is marked invalid
    // when it is loaded instead of writing past the end.
    passing.constantBuffers = {Buffer("Small", 16, 1, {Member("_Wide", 8, 0, 4, 1)})};
    ComputeKernelResources crowded;
    // Nine texture targets, and 65 textures in the next kernel, are more than a kernel may use, so
    // both load as invalid.
    for (int i = 0; i < 9; ++i)
        crowded.images.push_back(ComputeKernelImage{Id(("_Target" + std::to_string(i)).c_str()), i});
    ComputeKernelResources tooManyTextures;
    for (int i = 0; i < 65; ++i)
        tooManyTextures.textures.push_back(ComputeKernelTexture{Id(("_Tex" + std::to_string(i)).c_str()), i, -1, -1, 2});
    Load({kernel, passing, crowded, tooManyTextures}, {"does not compile"});
    // Invalid kernels keep their place, so the indices of the others do not shift: 0 is the usable
    // one, 1 to 3 break a limit, and 4 is the source that does not compile.
    ASSERT_EQ(shader->GetKernelCount(), 5);

    struct Case
    {
        int kernel;
        int x;
        const char* text;
    };
    const Case cases[] = {
        {5, 1, "Kernel index (5) out of range"}, {1, 1, "Kernel at index (1) is invalid"}, {2, 1, "Kernel at index (2) is invalid"},
        {3, 1, "Kernel at index (3) is invalid"}, {4, 1, "Kernel at index (4) is invalid"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        EXPECT_FALSE(shader->Dispatch(c.kernel, c.x, 1, 1));
        EXPECT_EQ(log.Text(), std::string(c.text) + "\n");
    }
    // Covers all five refusals: each was decided before the first device call, so not even the
    // encoding was ended.
    EXPECT_EQ(device.GetCalls().size(), 0u);
    EXPECT_FALSE(shader->SetTextureParam(5, Id("_Value"), 1, 2, false, false));

    // A group count of zero prepares and uploads, then refuses.
    log.Clear();
    EXPECT_FALSE(shader->Dispatch(0, 0, 1, 1));
    EXPECT_EQ(log.Text(), "Thread group size must be above zero\n");
    EXPECT_EQ(Names(), "EndComputeEncoding\nSetComputeProgram\nUpdateComputeConstantBuffers\nUpdateComputeResources\n");

    // A null arguments buffer dispatches nothing.
    log.Clear();
    device.ClearCalls();
    EXPECT_FALSE(shader->DispatchIndirect(0, nullptr, 0));
    EXPECT_EQ(device.GetCalls().size(), 0u);
    EXPECT_NE(log.Text(), "");

    // The shader is already loaded and kernel 0 is valid, so this shows that support is checked at
    // each dispatch and not just at loading.
    caps.Caps().shaderCapsFlags &= ~0x4000u;
    log.Clear();
    EXPECT_FALSE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_EQ(log.Text(), "Platform does not support compute shaders\n");
}
}
