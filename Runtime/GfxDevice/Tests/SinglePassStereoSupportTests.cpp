/*
 * Drives SinglePassStereoSupport with an implementation that records each request as a short text,
 * then compares the whole list, so the order of calls is tested as well as their presence. Modes
 * are plain numbers here: 0 is no stereo, 1 side by side, 2 instancing and 3 multiview. In an eye
 * mask bit 0 is the left eye and bit 1 the right. The matrix tests also read back the support's
 * own copies: the mirror each getter answers from and the images of constant buffer 0 (shared) and
 * 1 (per eye). Init must come first for requests to reach the recorder.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// The stereo support over an implementation that writes down what it is asked to do.
namespace
{
// Each text holds just the arguments the tests tell apart. Rectangles are named by x alone, so
// every rectangle in a test needs its own x to be recognised.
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
    // Recorded as buffer@byte offset. The contents are checked during the call, and the suffix
    // tells a slot being blanked from one being given a real matrix.
    void UploadStereoMatrix(int buffer, int offset, const float* matrix) override
    {
        bool zero = true;
        for (int i = 0; i < 16; ++i)
            zero = zero && matrix[i] == 0.0f;
        calls.push_back("matrix " + std::to_string(buffer) + "@" + std::to_string(offset) + (zero ? " zero" : ""));
    }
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
    // All three steps get the same mode, mask and scissor flag, since the restore has to undo what
    // was set up for this very draw.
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
    // The per-eye buffer keeps matrices in left and right pairs of 64 bytes each, so offsets 0 and
    // 384 are the left eye's and 64 and 448 the right eye's. A zero projection sends every vertex
    // to one point, so that eye's copy of an instanced draw covers no pixels. Left eye only can
    // drop the doubling as well, while right eye only stays instanced and borrows the right
    // viewport, putting the left one (x0, x1) back afterwards.
    const Case cases[] = {
        {"no stereo: one draw as both eyes", 0, 3, false, {"eye 2", "draw 1"}},
        {"side by side: the left eye, then the right with its viewport and scissor", 1, 3, true,
         {"eye 0", "draw 1", "viewport x100", "scissor x101", "eye 1 switching", "draw 1"}},
        {"side by side, left eye only", 1, 1, false, {"eye 0", "draw 1"}},
        {"side by side, right eye only: switched to it before its one draw", 1, 2, false,
         {"eye 0", "viewport x100", "eye 1 switching", "draw 1"}},
        {"instancing: one draw doubled", 2, 3, false, {"eye 0", "draw 1 instanced"}},
        {"instancing, left eye only: not doubled, the right eye's projections zero for the draw", 2, 1, false,
         {"matrix 1@64 zero", "matrix 1@448 zero", "eye 0", "draw 1", "matrix 1@64", "matrix 1@448"}},
        {"instancing, right eye only: the left eye's projections zero and the right viewport for the draw", 2, 2, true,
         {"matrix 1@0 zero", "matrix 1@384 zero", "viewport x100", "scissor x101", "eye 0", "draw 1 instanced", "matrix 1@0", "matrix 1@384",
          "viewport x0", "scissor x1"}},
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
        // The scissors are one off from the viewports (1 and 101 against 0 and 100), so a mix-up
        // of the two would show in the texts.
        const GfxDisplayRect scissors[2] = {RectAt(1), RectAt(101)};
        support.SetEyeScissorRects(scissors);
        // Both eyes see through a projection, so a zeroed slot and a restored one differ.
        Matrix4x4f projection = Matrix4x4f::identity;
        projection.Get(0, 0) = 2.0f;
        for (int eye : {0, 1})
        {
            // The view follows the projection because setting it fills the view-projection slot.
            // If that slot were still zero, its restore after a single-eye draw would be recorded
            // as zero too.
            support.SetStereoMatrix(eye, kStereoMatrixProjection, projection, projection);
            support.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f::identity, Matrix4x4f::identity);
        }
        // Entering side by side applies the left eye's viewport, which belongs to the mode change
        // and is cleared from the record before the draw.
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
    // The current eye is already "both" before Init, so the starting state does not depend on an
    // implementation.
    EXPECT_EQ(support.GetCurrentEye(), kStereoEyeBoth);
    support.Init(&impl);
    EXPECT_EQ(impl.calls, (std::vector<std::string>{"create", "create"})) << "the shared and the per-eye buffer";
    impl.calls.clear();
    support.SetEyeViewport(0, RectAt(7), false, 0);
    support.SetEyeViewport(1, RectAt(8), false, 0);
    EXPECT_EQ(impl.calls, std::vector<std::string>{}) << "outside side-by-side an eye viewport is only stored";

    support.ChangeMode(0, 1, RectAt(50));
    EXPECT_EQ(support.GetCurrentEye(), 0);
    // Eye 0 is current, so x9 is applied at once. Eye 1 is not, so x10 is only stored. The true in
    // the third call stores x11 without applying it, even for the current eye, which is why 11 is
    // read back below but no "viewport x11" is expected.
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
    // Side by side with both eyes and a scissor asks for the viewport, scissor, eye and draw
    // calls, so the shared implementation has to accept them all before any Init.
    support.PrepareStereoDraw(1, 3, true);
    support.DrawBuffersStereo(1, 3, true, draw);
    // A null implementation selects the shared one again, so GetImpl still has an object to
    // return.
    support.Init(nullptr);
    EXPECT_EQ(&support.GetImpl(), &DefaultGfxDeviceImpl::Shared());
}

namespace
{
// Sixteen different values counting up from first, so an element that lands in the wrong place or
// a transposed matrix is noticed.
Matrix4x4f Numbered(float first)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = first + float(i);
    return m;
}

// The 16 floats of a buffer's image at a byte offset.
Matrix4x4f ImageMatrix(const SinglePassStereoSupport& support, int buffer, int offset)
{
    Matrix4x4f m;
    // GetImageValue takes a byte offset and answers one float, hence the step of 4.
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = support.GetImageValue(buffer, offset + 4 * i);
    return m;
}

bool Equal(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares all 16 floats bit for bit, without a tolerance; even 0 and -0 count as different.
    return std::memcmp(a.GetPtr(), b.GetPtr(), 64) == 0;
}
}

// A matrix set for an eye lands in that eye's mirror (what the getter answers) and in its slot of
// the per-eye image, which is uploaded: the projection as the device adjusts it, the view with
// its inverse and the view-projection the two give; kind 5's translation becomes the eye's camera
// position. Eye 2 writes the shared image.
TEST(SinglePassStereoSupport, EyeMatricesMirrorIntoTheirImageSlots)
{
    RecordingStereoImpl impl;
    SinglePassStereoSupport support;
    support.Init(&impl);
    // An eye's scale and offset take four floats, 16 bytes, so +16 is the first float of the right
    // eye's entry and +24 its third.
    EXPECT_EQ(support.GetImageValue(1, kStereoImageScaleOffset + 16), 0.5f) << "the right eye's half starts halfway";
    EXPECT_EQ(support.GetImageValue(1, kStereoImageScaleOffset + 24), 0.5f);
    EXPECT_EQ(support.GetImageValue(0, kStereoImageScaleOffset + 16), 1.0f) << "the shared buffer covers the whole";

    // The two projections differ only in element (2, 2). That is enough to show that the getter
    // answers with the caller's matrix while the image and the view-projection use the adjusted
    // one.
    Matrix4x4f projection = Matrix4x4f::identity, adjusted = Matrix4x4f::identity;
    projection.Get(0, 0) = 2.0f;
    adjusted.Get(0, 0) = 2.0f;
    adjusted.Get(2, 2) = -1.0f;
    Matrix4x4f view = Matrix4x4f::identity;
    // A translation makes the view differ from its inverse, so swapping those two slots would fail
    // the test.
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    impl.calls.clear();
    support.SetStereoMatrix(1, kStereoMatrixProjection, projection, adjusted);
    support.SetStereoMatrix(1, kStereoMatrixView, view, view);
    // These are the right eye's halves of the pairs starting at 0, 128, 256 and 384. The upload at
    // 64 comes from setting the projection, the rest from setting the view.
    EXPECT_EQ(impl.calls, (std::vector<std::string>{"matrix 1@64", "matrix 1@192", "matrix 1@320", "matrix 1@448 zero", "matrix 1@448"}))
        << "the view, its inverse, the view-projection slot as it stood, then the new one";
    Matrix4x4f expected;
    MultiplyMatrices4x4(adjusted, view, expected);
    Matrix4x4f got;
    ASSERT_TRUE(support.GetStereoMatrix(1, kStereoMatrixViewProjection, &got));
    EXPECT_TRUE(Equal(got, expected)) << "the adjusted projection times the view";
    ASSERT_TRUE(support.GetStereoMatrix(1, kStereoMatrixProjection, &got));
    EXPECT_TRUE(Equal(got, projection)) << "the caller's projection as given";
    EXPECT_TRUE(Equal(ImageMatrix(support, 1, kStereoImageProjection + 64), adjusted));
    EXPECT_TRUE(Equal(ImageMatrix(support, 1, kStereoImageViewProjection + 64), expected));
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::Invert(view, inverse));
    EXPECT_TRUE(Equal(ImageMatrix(support, 1, kStereoImageInverseView + 64), inverse));
    // The image starts out zero, so a projection written to the wrong eye would leave 2 here.
    EXPECT_EQ(support.GetImageValue(1, kStereoImageProjection), 0.0f) << "the left eye's slot untouched";

    const Matrix4x4f camera = Numbered(10.0f);
    support.SetStereoMatrix(0, kStereoMatrixKind5, camera, camera);
    EXPECT_TRUE(Equal(ImageMatrix(support, 1, kStereoImageKind5), camera));
    // The translation is elements 12 to 14 of the matrix, so Numbered(10) gives 22, 23 and 24. The
    // fourth float of the position is 1, not the matrix's last element, 25.
    EXPECT_EQ(support.GetImageValue(1, kStereoImageCameraPosition), 22.0f);
    EXPECT_EQ(support.GetImageValue(1, kStereoImageCameraPosition + 8), 24.0f);
    EXPECT_EQ(support.GetImageValue(1, kStereoImageCameraPosition + 12), 1.0f);

    struct Slot
    {
        int kind;
        int offset;
    };
    for (const Slot slot : {Slot{kStereoMatrixKind4, kStereoImageKind4}, Slot{kStereoMatrixKind16, kStereoImageKind16},
                            Slot{kStereoMatrixKind17, kStereoImageKind17}})
    {
        const Matrix4x4f m = Numbered(float(slot.kind));
        // Setting for both eyes writes buffer 0 at the slot's plain offset, and also the mirror
        // that eye 0's getter reads.
        support.SetStereoMatrix(kStereoEyeBoth, slot.kind, m, m);
        EXPECT_TRUE(Equal(ImageMatrix(support, 0, slot.offset), m)) << slot.kind << " in the shared image";
        ASSERT_TRUE(support.GetStereoMatrix(0, slot.kind, &got));
        EXPECT_TRUE(Equal(got, m)) << "eye 2 is eye 0's mirror";
    }

    LogCapture log;
    const Matrix4x4f before = ImageMatrix(support, 0, 0);
    // Kind 2 is not supported: the call is refused with two log lines and the image stays as it
    // was.
    support.SetStereoMatrix(0, 2, Numbered(99.0f), Numbered(99.0f));
    EXPECT_EQ(log.CountLines("Trying to set an unsupported stereo matrix."), 1);
    EXPECT_EQ(log.CountLines("Invalid param to SetStereoMatrix()"), 1);
    // Filled with known values first, so that a failing getter can be shown to leave its output
    // alone.
    got = Numbered(1.0f);
    EXPECT_FALSE(support.GetStereoMatrix(0, 2, &got));
    EXPECT_EQ(log.CountLines("Trying to get an unsupported stereo matrix."), 1);
    EXPECT_TRUE(Equal(got, Numbered(1.0f))) << "left as it was";
    EXPECT_TRUE(Equal(ImageMatrix(support, 0, 0), before));
}

// Buffer 1's image is saved whole and put back whole with one upload; a restore before any save
// puts back the empty copy.
TEST(SinglePassStereoSupport, SavedConstantsComeBackWhole)
{
    RecordingStereoImpl impl;
    SinglePassStereoSupport support;
    support.Init(&impl);
    const Matrix4x4f first = Numbered(1.0f);
    support.SetStereoMatrix(0, kStereoMatrixKind4, first, first);
    // The empty copy replaces the whole image, so it wipes the scale and offset that Init wrote as
    // well as the matrix just set.
    support.RestoreStereoConstants();
    EXPECT_EQ(support.GetImageValue(1, kStereoImageKind4), 0.0f) << "nothing was saved";
    EXPECT_EQ(support.GetImageValue(1, kStereoImageScaleOffset), 0.0f);

    // A second Init writes the default scale and offset again, which the check for 0.5 at the end
    // relies on.
    support.Init(&impl);
    support.SetStereoMatrix(0, kStereoMatrixKind4, first, first);
    support.SaveStereoConstants();
    EXPECT_TRUE(support.AreConstantsSaved());
    // Overwrites the saved matrix, so the comparison after the restore can only succeed if the
    // saved values really came back.
    support.SetStereoMatrix(0, kStereoMatrixKind4, Numbered(50.0f), Numbered(50.0f));
    impl.calls.clear();
    support.RestoreStereoConstants();
    EXPECT_EQ(impl.calls, std::vector<std::string>{"upload"});
    // The restore clears the saved mark, so AreConstantsSaved tells whether a save is still
    // waiting to be put back.
    EXPECT_FALSE(support.AreConstantsSaved());
    EXPECT_TRUE(Equal(ImageMatrix(support, 1, kStereoImageKind4), first));
    EXPECT_EQ(support.GetImageValue(1, kStereoImageScaleOffset), 0.5f);
}

TEST(SinglePassStereoSupport, AnEyeIsDrawnOutsideSideBySideOrWhenTheMaskHoldsIt)
{
    struct Case
    {
        int mode, eye, mask;
        // With other set, the question is about the opposite eye: side by side, eye 0 with mask 2
        // is skipped, but with other it becomes eye 1, which mask 2 holds.
        bool other, drawn;
    };
    // In modes 0 and 2 the mask is ignored: eye 1 is drawn although mask 1 holds only eye 0.
    const Case cases[] = {
        {0, 1, 1, false, true}, {2, 0, 2, false, true}, {1, 0, 1, false, true}, {1, 1, 1, false, false},
        {1, 0, 2, false, false}, {1, 0, 2, true, true}, {1, 1, 3, false, true}, {1, 1, 2, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SinglePassStereoSupport::ShouldDrawEye(c.mode, c.eye, c.mask, c.other), c.drawn)
            << "mode " << c.mode << " eye " << c.eye << " mask " << c.mask << (c.other ? " other" : "");
}
