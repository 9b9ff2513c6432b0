#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

// The stereo support over an implementation that writes down what it is asked to do.
namespace
{
class RecordingStereoImpl final : public ISinglePassStereoImpl
{
public:
    std::vector<std::string> calls;

    void ApplyViewport(const GfxDisplayRect& rect) override { calls.push_back("viewport x" + std::to_string(rect.x)); }
    void ApplyScissorEnable() override { calls.push_back("scissor on"); }
    void ApplyScissorRect(const GfxDisplayRect& rect) override { calls.push_back("scissor x" + std::to_string(rect.x)); }
    void SetActiveEye(int eye, bool switching) override
    {
        calls.push_back("eye " + std::to_string(eye) + (switching ? " switching" : ""));
    }
    void CreateStereoConstantBuffer(int, int, int, const void*) override { calls.push_back("create"); }
    void UploadStereoConstantBuffer(int, const void*) override { calls.push_back("upload"); }
    void UploadStereoMatrix(int, int, const float*) override { calls.push_back("matrix"); }
    void UploadStereoVector(int, int, const float*) override { calls.push_back("vector"); }
    void DrawStereo(const StereoDrawArguments& draw, bool bothEyesInstanced) override
    {
        calls.push_back(std::string("draw ") + std::to_string(draw.rangeCount) + (bothEyesInstanced ? " instanced" : ""));
    }
};

GfxDisplayRect RectAt(int x)
{
    GfxDisplayRect rect;
    rect.x = x;
    rect.width = 10;
    rect.height = 10;
    return rect;
}

// One draw as a device makes it: prepare, draw, restore.
std::vector<std::string> DrawOnce(SinglePassStereoSupport& support, RecordingStereoImpl& impl, int mode, int eyeMask, bool scissor)
{
    impl.calls.clear();
    StereoDrawArguments draw;
    draw.rangeCount = 1;
    support.PrepareStereoDraw(mode, eyeMask, scissor);
    support.DrawBuffersStereo(mode, eyeMask, scissor, draw);
    support.RestoreStereoAfterDraw(mode, eyeMask, scissor);
    return impl.calls;
}
}

TEST(SinglePassStereoSupport, DrawsOnceOncePerEyeOrInstancedByModeAndMask)
{
    struct Case
    {
        const char* what;
        int mode;
        int eyeMask;
        bool scissor;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no stereo: one draw as both eyes", 0, 3, false, {"eye 2", "draw 1"}},
        {"side by side: the left eye, then the right with its viewport and scissor", 1, 3, true,
         {"eye 0", "draw 1", "viewport x100", "scissor x101", "eye 1 switching", "draw 1"}},
        {"side by side, left eye only", 1, 1, false, {"eye 0", "draw 1"}},
        {"side by side, right eye only: switched to it before its one draw", 1, 2, false,
         {"eye 0", "viewport x100", "eye 1 switching", "draw 1"}},
        {"instancing: one draw doubled", 2, 3, false, {"eye 0", "draw 1 instanced"}},
        {"instancing, left eye only: not doubled", 2, 1, false, {"eye 0", "draw 1"}},
        {"instancing, right eye only: its viewport for the draw, the left one after", 2, 2, true,
         {"viewport x100", "scissor x101", "eye 0", "draw 1 instanced", "viewport x0", "scissor x1"}},
        {"multiview: one draw, the driver doubles it", 3, 3, false, {"eye 0", "draw 1"}},
        {"an unknown mode draws nothing", 4, 3, false, {"eye 0"}},
    };
    for (const Case& c : cases)
    {
        RecordingStereoImpl impl;
        SinglePassStereoSupport support;
        support.Init(&impl);
        support.SetEyeViewport(0, RectAt(0), true, 0);
        support.SetEyeViewport(1, RectAt(100), true, 0);
        const GfxDisplayRect scissors[2] = {RectAt(1), RectAt(101)};
        support.SetEyeScissorRects(scissors);
        support.ChangeMode(0, c.mode, RectAt(50));
        impl.calls.clear();
        EXPECT_EQ(DrawOnce(support, impl, c.mode, c.eyeMask, c.scissor), c.calls) << c.what;
        // A restored single-eye draw leaves the next one doubled again.
        EXPECT_TRUE(support.GetBothEyesInstanced()) << c.what;
    }
}

TEST(SinglePassStereoSupport, ModeChangesMoveTheEyeAndTheViewport)
{
    RecordingStereoImpl impl;
    SinglePassStereoSupport support;
    EXPECT_EQ(support.GetCurrentEye(), kStereoEyeBoth);
    support.Init(&impl);
    support.SetEyeViewport(0, RectAt(7), false, 0);
    support.SetEyeViewport(1, RectAt(8), false, 0);
    EXPECT_EQ(impl.calls, std::vector<std::string>{}) << "outside side-by-side an eye viewport is only stored";

    support.ChangeMode(0, 1, RectAt(50));
    EXPECT_EQ(support.GetCurrentEye(), 0);
    support.SetEyeViewport(0, RectAt(9), false, 1);
    support.SetEyeViewport(1, RectAt(10), false, 1);
    support.SetEyeViewport(0, RectAt(11), true, 1);
    support.ChangeMode(1, 0, RectAt(50));
    EXPECT_EQ(support.GetCurrentEye(), kStereoEyeBoth);
    EXPECT_EQ(impl.calls, (std::vector<std::string>{"viewport x7", "viewport x9", "viewport x50"}))
        << "the left eye's viewport on entering side-by-side, the current eye's changes, the device's own on leaving";
    EXPECT_EQ(support.GetEyeViewport(0).x, 11);

    impl.calls.clear();
    support.ChangeMode(0, 3, RectAt(50));
    support.ChangeMode(3, 0, RectAt(50));
    EXPECT_EQ(impl.calls, std::vector<std::string>{}) << "only side-by-side moves viewports";
}

TEST(SinglePassStereoSupport, ServesThroughTheSharedEmptyImplementationUntilADeviceInstallsItsOwn)
{
    SinglePassStereoSupport support;
    EXPECT_EQ(&support.GetImpl(), &DefaultGfxDeviceImpl::Shared());
    StereoDrawArguments draw;
    support.PrepareStereoDraw(1, 3, true);
    support.DrawBuffersStereo(1, 3, true, draw);
    support.Init(nullptr);
    EXPECT_EQ(&support.GetImpl(), &DefaultGfxDeviceImpl::Shared());
}
