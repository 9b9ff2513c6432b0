/*
 * Runs single-pass stereo against a live device and judges it by three kinds of evidence: the GL
 * calls a scoped call log records, the device's running counters, and the bytes held in its
 * constant buffer list. Stereo mode, linked buffers and viewports are device state that persists
 * from one draw to the next, so the blocks inside a test build on each other and their order
 * matters. A call log covers just the calls made while it is in scope, so setup comes before it
 * and cleanup after it. Most tests also expect the device's message log to end empty.
 */
#include <gtest/gtest.h>
// First: it brings the GL prototypes the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Shaders/FastPropertyName.h"

// Single-pass stereo on the OpenGL ES device over Mesa: layered targets for the driver's fan-out
// (through the call log, since Mesa reports no GL_OVR_multiview), the eyes' constant buffers and
// viewports around draws, and the stereo constant writes.
namespace
{

GfxDisplayRect Rect(int x, int y, int width, int height)
{
    GfxDisplayRect rect;
    rect.x = x;
    rect.y = y;
    rect.width = width;
    rect.height = height;
    return rect;
}

// The GL buffer bound at a uniform binding by each glBindBufferBase of the log.
std::vector<int64_t> UniformBindings(const GLCallLog& calls, int binding)
{
    // Names stay in call order and repeats are kept, so comparing the whole vector checks how many
    // binds reached this binding as well as which buffers they named.
    std::vector<int64_t> names;
    for (const GLCallLog::Call& call : calls.CallsOf("glBindBufferBase"))
        if (call.arguments[0] == GL_UNIFORM_BUFFER && call.arguments[1] == binding)
            names.push_back(call.arguments[2]);
    return names;
}
}

// A multiview attachment needs both the surface's flag and the driver's support. The last two
// cases switch off one condition each and expect a single layered attachment instead, while the
// second adds depth to show which further attachments follow the colour.
TEST(GfxDeviceGLESStereo, MultiviewTargetsAttachEveryLayerForTheDriversFanOut)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    struct Case
    {
        const char* what;
        bool multiviewFlag;
        bool driverHasMultiview;
        bool withDepth;
        // Attachments of glFramebufferTextureMultiviewOVR, in order; empty: a layered attachment.
        std::vector<int64_t> multiviewAttachments;
    };
    const Case cases[] = {
        {"a multiview array fans out all its layers", true, true, false, {GL_COLOR_ATTACHMENT0}},
        {"its depth and stencil follow the colour, the stencil again as depth-stencil", true, true, true,
         {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT, GL_DEPTH_STENCIL_ATTACHMENT}},
        {"without the driver's multiview the array is layered", true, false, false, {}},
        {"an array not flagged multiview is layered", false, true, false, {}},
    };
    constexpr int kLayers = 2;
    for (const Case& c : cases)
    {
        // Overridden for each case before its surfaces are made, so creation and attachment work
        // from the same answer.
        device.caps.Caps().gles.hasMultiview = c.driverHasMultiview;
        RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, kLayers, 0, 0,
                                                                   c.multiviewFlag ? kSurfaceMultiview : 0u, 5);
        RenderSurfaceBase* depth = c.withDepth ? device->CreateRenderDepthSurface(device->CreateTextureID(), 16, 16, 1, kLayers,
                                                                                  GetDepthGraphicsFormatFallback(2), 0, 0, 5)
                                               : nullptr;
        ASSERT_NE(color, nullptr) << c.what;
        RenderTargetSetup setup = OneTarget(color, depth);
        // A slice of -1 stands for the whole array rather than one layer; the expectations of two
        // views, or of one layered attachment, rest on it.
        setup.depthSlice = -1;
        const GLuint name = GetTextureRecordGLES(color->textureID)->name;
        {
            GLCallLog calls(device->GetApi());
            device->SetRenderTargets(setup);
            // The clear renders to the new targets while the log is still in scope, so an
            // attachment made at the switch or put off until first use is recorded either way.
            device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
            std::vector<int64_t> attachments;
            for (const GLCallLog::Call& call : calls.CallsOf("glFramebufferTextureMultiviewOVR"))
            {
                // The arguments run target, attachment, texture, level, first view, view count;
                // with two layers the last two must be 0 and 2.
                EXPECT_EQ(call.arguments[0], GL_DRAW_FRAMEBUFFER) << c.what;
                EXPECT_EQ(call.arguments[4], 0) << c.what << ": the first view";
                EXPECT_EQ(call.arguments[5], kLayers) << c.what << ": every layer a view";
                attachments.push_back(call.arguments[1]);
            }
            EXPECT_EQ(attachments, c.multiviewAttachments) << c.what;
            if (!c.multiviewAttachments.empty())
            {
                EXPECT_EQ(calls.CallsOf("glFramebufferTextureMultiviewOVR")[0].arguments[2], name) << c.what;
                EXPECT_EQ(calls.Count("glFramebufferTexture"), 0) << c.what;
            }
            else
            {
                // Fatal on a mismatch, because the next line indexes the first recorded call.
                ASSERT_EQ(calls.Count("glFramebufferTexture"), 1) << c.what;
                EXPECT_EQ(calls.CallsOf("glFramebufferTexture")[0].arguments[2], name) << c.what;
            }
        }
        // The back buffer takes over first, so the surfaces are no longer the active targets when
        // they are destroyed.
        device->SetBackBufferActive();
        device->DestroyRenderSurface(&color);
        if (depth != nullptr)
            device->DestroyRenderSurface(&depth);
    }
}

TEST(GfxDeviceGLESStereo, DrawsBindTheEyesConstantBuffersAndViewportsByMode)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    constexpr int kLeft = 11, kRight = 12, kBoth = 13, kSize = 64, kBinding = 5;
    const std::vector<uint8_t> bytes(kSize, 7);
    for (int id : {kLeft, kRight, kBoth})
        device->UpdateConstantBuffer(id, bytes.data(), kSize);
    GLESConstantBufferList& buffers = device->GetStateRecord().constantBuffers;
    // A buffer is found by its id together with its size, so the key has to use the same 64 bytes
    // the update passed.
    auto key = [](int id) { return GLESConstantBufferList::MakeKey(uint32_t(id), uint32_t(kSize)); };
    // The order is left, right, both. Once linked, a draw can swap the buffer bound as "both" for
    // an eye's own.
    buffers.LinkVariants(key(kLeft), key(kRight), key(kBoth));
    const int ids[1] = {kBoth};
    const int bindings[1] = {kBinding};
    // Just the combined buffer is bound here; the eyes' buffers must reach the binding through the
    // links.
    device->SetConstantBuffers(1, ids, bindings);
    auto nameOf = [&](int id) { return int64_t(buffers.GetBuffer(buffers.Find(key(id)))->GetName()); };

    VertexDeclaration* declaration = device->GetVertexDeclaration(VertexChannelsInfo());
    ASSERT_NE(declaration, nullptr);
    DrawBuffersRange range;
    range.vertexCount = 30;
    // Zero means a draw without instancing, which the counters still take as one instance.
    range.instanceCount = 0;
    device->SetBackBufferActive();
    // Each eye gets half of a 64-pixel width, so the x origin alone, 0 or 32, tells the eyes apart
    // in the log.
    device->SetStereoViewport(0, Rect(0, 0, 32, 64));
    device->SetStereoViewport(1, Rect(32, 0, 32, 64));

    {
        // Without stereo the draw sees the buffer itself, bound once.
        GLCallLog calls(device->GetApi());
        device->DrawBuffers(nullptr, nullptr, 0, &range, 1, declaration, 0);
        device->DrawBuffers(nullptr, nullptr, 0, &range, 1, declaration, 0);
        // Two draws but one name: the second draw finds the binding unchanged and issues no bind.
        EXPECT_EQ(UniformBindings(calls, kBinding), std::vector<int64_t>{nameOf(kBoth)});
        EXPECT_EQ(calls.Count("glViewport"), 0);
    }
    EXPECT_EQ(device->GetCounters().instances, 2);

    {
        // Side by side: the left eye's buffer and viewport, then the right eye's, in one call.
        GLCallLog calls(device->GetApi());
        device->SetSinglePassStereoMode(kSinglePassStereoSideBySide);
        device->DrawBuffers(nullptr, nullptr, 0, &range, 1, declaration, 0);
        EXPECT_EQ(UniformBindings(calls, kBinding), (std::vector<int64_t>{nameOf(kLeft), nameOf(kRight)}));
        std::vector<int64_t> viewportsX;
        for (const GLCallLog::Call& call : calls.CallsOf("glViewport"))
            viewportsX.push_back(call.arguments[0]);
        EXPECT_EQ(viewportsX, (std::vector<int64_t>{0, 32}));
    }
    // The counter runs on from the 2 above: one side-by-side draw adds an instance for each eye, 2
    // + 2 = 4.
    EXPECT_EQ(device->GetCounters().instances, 4);

    {
        // A new target brings the left eye's viewport back.
        RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 64, 64, 1, 1, 0, 0, 0);
        // Side-by-side mode is still on from the block above. Moving the left origin to 1 gives it
        // a value that neither the old left viewport (0) nor the right one (32) has.
        device->SetStereoViewport(0, Rect(1, 0, 32, 64));
        GLCallLog calls(device->GetApi());
        device->SetRenderTargets(OneTarget(color, nullptr));
        device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        ASSERT_GE(calls.Count("glViewport"), 1);
        // The last viewport is the one that stays in force; earlier ones during the switch are
        // allowed.
        EXPECT_EQ(calls.CallsOf("glViewport").back().arguments[0], 1);
        device->SetBackBufferActive();
        device->DestroyRenderSurface(&color);
    }

    // Instancing doubles each range's instances, none counting as one.
    struct Case
    {
        uint32_t instanceCount;
        int64_t drawn;
    };
    device->SetSinglePassStereoMode(kSinglePassStereoInstancing);
    for (const Case& c : {Case{0, 2}, Case{3, 6}})
    {
        // Both totals carry over from earlier draws, so each case compares differences. Three
        // instances become 6, yet the draw call count rises by one, since both eyes share the
        // call.
        const int64_t before = device->GetCounters().instances;
        const int drawCalls = device->GetFrameStats().drawCalls;
        range.instanceCount = c.instanceCount;
        device->DrawBuffers(nullptr, nullptr, 0, &range, 1, declaration, 0);
        EXPECT_EQ(device->GetCounters().instances - before, c.drawn) << c.instanceCount;
        EXPECT_EQ(device->GetFrameStats().drawCalls, drawCalls + 1) << c.instanceCount;
    }
    device->SetSinglePassStereoMode(kSinglePassStereoNone);
    EXPECT_EQ(device.log.Text(), "");
}

TEST(GfxDeviceGLESStereo, StereoConstantWritesStayInsideTheirBuffer)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    constexpr int kImage = 1088;
    std::vector<uint8_t> image(kImage, 3);
    device->CreateStereoConstantBuffer(0, 40, kImage, image.data());
    // A deliberately small buffer: 64 bytes cannot take the 1088-byte image that a whole upload
    // copies.
    device->CreateStereoConstantBuffer(1, 41, 64, nullptr);
    const GLESConstantBufferList& buffers = device->GetStateRecord().constantBuffers;
    const int whole = device->GetStereoConstantBufferIndex(0);
    const int small = device->GetStereoConstantBufferIndex(1);
    ASSERT_GE(whole, 0);
    ASSERT_GE(small, 0);

    std::vector<float> matrix(16, 2.0f);
    // The last offset that fits: 1088 - 64 = 1024, and the matrix ends exactly at the buffer's
    // end.
    device->UploadStereoMatrix(0, kImage - 64, matrix.data());
    EXPECT_EQ(memcmp(buffers.GetData(whole) + kImage - 64, matrix.data(), 64), 0);
    // A vector is the first four floats of the source, 16 bytes.
    device->UploadStereoVector(0, 16, matrix.data());
    EXPECT_EQ(memcmp(buffers.GetData(whole) + 16, matrix.data(), 16), 0);
    EXPECT_EQ(device.log.Text(), "");

    struct Case
    {
        const char* what;
        int slot;
        int offset;
        int kind;  // 0 whole image, 1 matrix, 2 vector
    };
    // Each entry breaks one rule. The matrix case starts at 1028 and would end at 1092, four bytes
    // past the 1088 available.
    const Case refused[] = {
        {"a whole image into a 64-byte buffer", 1, 0, 0},
        {"a matrix past the image's end", 0, kImage - 60, 1},
        {"a vector at a negative offset", 0, -16, 2},
        {"a slot never created", 2, 0, 1},
        {"a slot outside the six", 6, 0, 2},
    };
    // Taken after the accepted writes above, so those count as the contents that the refused ones
    // must leave alone.
    const std::vector<uint8_t> before(buffers.GetData(small), buffers.GetData(small) + 64);
    const std::vector<uint8_t> wholeBefore(buffers.GetData(whole), buffers.GetData(whole) + kImage);
    std::vector<uint8_t> big(kImage, 9);
    for (const Case& c : refused)
    {
        // Cleared for each case, so the count below shows that every refusal logs exactly one
        // line.
        device.log.Clear();
        if (c.kind == 0)
            device->UploadStereoConstantBuffer(c.slot, big.data());
        else if (c.kind == 1)
            device->UploadStereoMatrix(c.slot, c.offset, matrix.data());
        else
            device->UploadStereoVector(c.slot, c.offset, matrix.data());
        EXPECT_EQ(device.log.Lines().size(), 1u) << c.what << ": " << device.log.Text();
    }
    EXPECT_EQ(std::vector<uint8_t>(buffers.GetData(small), buffers.GetData(small) + 64), before);
    EXPECT_EQ(std::vector<uint8_t>(buffers.GetData(whole), buffers.GetData(whole) + kImage), wholeBefore);
}

// The device makes the two stereo buffers and the eye-index buffers at its start, and its transform
// setters write the shared buffer the way shaders without stereo read it: the device projection,
// the view with its inverse and the view-projection.
TEST(GfxDeviceGLESStereo, TheTransformSettersWriteTheSharedStereoBuffer)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    const GLESConstantBufferList& buffers = device->GetStateRecord().constantBuffers;
    const int shared = device->GetStereoConstantBufferIndex(0);
    ASSERT_GE(shared, 0);
    ASSERT_GE(device->GetStereoConstantBufferIndex(1), 0);
    // The key pairs the property name's id with the buffer's 16 bytes, though the index itself
    // fills just the first four.
    const int right = buffers.Find(GLESConstantBufferList::MakeKey(uint32_t(FastPropertyName::Make("ZelkoEyeIndex_Right")), 16));
    ASSERT_GE(right, 0) << "the right eye's index buffer";
    int32_t rightIndex = 0;
    memcpy(&rightIndex, buffers.GetData(right), 4);
    EXPECT_EQ(rightIndex, 1);

    Matrix4x4f view = Matrix4x4f::identity;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f projection = Matrix4x4f::identity;
    // Scaling x by 2 keeps the projection from being the identity, so the view-projection cannot
    // pass for the plain view.
    projection.Get(0, 0) = 2.0f;
    device->SetViewMatrix(view);
    // Set after the view, so the stored product has to combine this projection with the view
    // already in place.
    device->SetProjectionMatrix(projection);
    const uint8_t* image = buffers.GetData(shared);
    EXPECT_EQ(memcmp(image + 128, view.GetPtr(), 64), 0) << "the view";
    EXPECT_EQ(memcmp(image + 0, device->GetDeviceProjectionMatrix().GetPtr(), 64), 0) << "the projection as the device adjusts it";
    Matrix4x4f viewProjection;
    // The comparison is bit for bit, so the expected product uses the device's adjusted
    // projection, not the one passed in, and keeps the order projection times view.
    MultiplyMatrices4x4(device->GetDeviceProjectionMatrix(), view, viewProjection);
    EXPECT_EQ(memcmp(image + 384, viewProjection.GetPtr(), 64), 0) << "the view-projection";
    float inverseX = 0.0f;
    // The inverse view starts at byte 256 and its translation 12 floats (48 bytes) in. The view
    // moves x by 1, so its inverse holds -1 there.
    memcpy(&inverseX, image + 256 + 48, 4);
    EXPECT_EQ(inverseX, -1.0f) << "the inverse view's translation";
    EXPECT_EQ(device.log.Text(), "");
}
