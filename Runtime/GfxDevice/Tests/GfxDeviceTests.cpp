/*
 * Checks what the graphics device base class does by itself: matrices, state objects, IDs,
 * declaration caches, thread ownership and async jobs. The fixture makes a recording device
 * current; a test calls setters on it, then reads back values or the recorded calls as text,
 * counts and arguments. Capabilities are shared state, so a test sets them before the call that
 * depends on them. Change flags are cleared just before a checked step, so that a raised flag
 * belongs to that step. The last two tests run on the null device instead.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Thread.h"

namespace
{
// Gives each element its own value, first to first + 15, so that a swapped, skipped or wrongly
// negated element shows up. Numbered(1) holds 3 at index 2 and 4 at index 3.
Matrix4x4f Numbered(float first)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = first + float(i);
    return m;
}

// Compares with EXPECT_FLOAT_EQ, which allows a few units in the last place and so has practically
// no tolerance around zero. Results that only come close to zero need EXPECT_NEAR instead. A
// mismatch does not stop the loop, so a failure lists each wrong element.
void ExpectMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "element " << i;
}

// Returns a times b in that order: projection times view, or view times world. Swapping the
// arguments gives another matrix as soon as a scale meets a translation.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// Members are built in declaration order and destroyed in reverse: the scope refers to m_Device,
// so it must stay below it. GoogleTest makes a new fixture for each test, so recorded calls and
// device state start fresh.
class GfxDeviceBase : public ::testing::Test
{
protected:
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
};
}

TEST_F(GfxDeviceBase, ViewAndProjectionFeedTheBuiltinMatricesAndTheLazyWorldView)
{
    // With -1..1 depth, no reversal and no inversion the device projection equals the one passed
    // in, so the expected products below can use the projection as it is.
    m_Caps.Caps().clipDepthMinusOneToOne = true;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, -2.0f, 5.0f));
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));

    m_Device.SetProjectionMatrix(projection);
    // Set before the view on purpose: the view set next has to discard this scale, which the
    // world-view check further down relies on.
    m_Device.SetWorldMatrix(world);
    m_Device.SetViewMatrix(view);
    // A reference, not a snapshot: the later checks read through it what later setters have
    // written.
    const BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    EXPECT_EQ(builtins.dirty, 1);
    // The mask holds just these two bits although a world matrix was set in between.
    EXPECT_EQ(m_Device.GetTransformChanges(), uint32_t(kGfxViewChanged | kGfxProjectionChanged));
    ExpectMatrix(builtins.matrices[kShaderMatViewProj], Product(projection, view));
    ExpectMatrix(Product(builtins.matrices[kShaderMatInvView], view), Matrix4x4f().SetIdentity());
    // A view that also turns and scales inverts as well.
    Matrix4x4f turned;
    // The quaternion has unit length (0.36 + 0.64 = 1), so it is a pure rotation. The uneven scale
    // (1, 2, 1) means that transposing the rotation part would not be enough to invert this view.
    turned.SetTRS(Vector3f(3.0f, 0.5f, -1.0f), Quaternionf(0.0f, 0.6f, 0.0f, 0.8f), Vector3f(1.0f, 2.0f, 1.0f));
    m_Device.SetViewMatrix(turned);
    const Matrix4x4f back = Product(builtins.matrices[kShaderMatInvView], turned);
    // Indices 0, 5, 10 and 15 are the diagonal, the multiples of 5. Rounding leaves tiny values
    // where the identity has zeros, hence the absolute tolerance.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << "element " << i;
    m_Device.SetViewMatrix(view);
    // A new view resets the world matrix, so world-view is the view.
    ExpectMatrix(m_Device.GetWorldViewMatrix(), view);
    // World-view was already read once, so this also shows that a new world matrix makes the
    // getter compute it again instead of returning the earlier result.
    m_Device.SetWorldMatrix(world);
    ExpectMatrix(m_Device.GetWorldViewMatrix(), Product(view, world));

    // The getter returns the matrix as the caller set it; the converted form has its own getter,
    // GetDeviceProjectionMatrix.
    ExpectMatrix(m_Device.GetProjectionMatrix(), projection);
}

TEST_F(GfxDeviceBase, ViewProjectionFollowsWhicheverOfViewAndProjectionWasSetLast)
{
    m_Caps.Caps().clipDepthMinusOneToOne = true;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    Matrix4x4f wide = projection;
    // Differs from projection in a single element, which is enough to tell a stale view-projection
    // from a current one.
    wide[0] *= 0.5f;
    Matrix4x4f view;
    view.SetTRS(Vector3f(1.0f, -2.0f, 5.0f), Quaternionf(0.0f, 0.6f, 0.0f, 0.8f), Vector3f(1.0f, 1.0f, 1.0f));
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(0.0f, 3.0f, -4.0f));
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    // Known starting values: the first step sets only a view, so its expected projection is this
    // identity.
    m_Device.SetViewMatrix(Matrix4x4f::identity);
    m_Device.SetProjectionMatrix(Matrix4x4f::identity);

    // Each row sets one matrix and names both that must be in force afterwards. The one not set
    // has to carry over from an earlier row.
    struct Step
    {
        const char* what;
        bool setsView;
        const Matrix4x4f* matrix;
        const Matrix4x4f* expectedProjection;
        const Matrix4x4f* expectedView;
    };
    const Step steps[] = {
        // A camera's order: a view set before its projection.
        {"the view first", true, &view, &Matrix4x4f::identity, &view},
        {"then its projection", false, &projection, &projection, &view},
        {"another projection", false, &wide, &wide, &view},
        {"a new view", true, &moved, &wide, &moved},
        {"the first projection again", false, &projection, &projection, &moved},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Cleared for each step, so the flag checked below was raised by this step's setter and
        // not by one before it.
        builtins.dirty = 0;
        if (step.setsView)
            m_Device.SetViewMatrix(*step.matrix);
        else
            m_Device.SetProjectionMatrix(*step.matrix);
        EXPECT_EQ(builtins.dirty, 1);
        ExpectMatrix(builtins.matrices[kShaderMatViewProj], Product(*step.expectedProjection, *step.expectedView));
    }
    // UpdateViewProjectionMatrix finds nothing left to change.
    m_Device.UpdateViewProjectionMatrix();
    // The expected pair is that of the last row, since an update with no new input must give the
    // same product.
    ExpectMatrix(builtins.matrices[kShaderMatViewProj], Product(projection, moved));
}

// A device compares its copy of the view and projection matrices only after the mark the
// writers of those matrices raise: every one of them raises it, and the other built-ins do not.
TEST_F(GfxDeviceBase, OnlyViewAndProjectionWritersMarkTheViewMatrices)
{
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    // A new device starts with the mark raised, so a first comparison takes place even if no
    // matrix was ever set.
    EXPECT_EQ(builtins.viewDirty, 1) << "the first values were never compared";
    const Matrix4x4f m = Numbered(2.0f);
    // The lambdas capture nothing and so convert to plain function pointers. They share one
    // signature; writers that need no matrix leave the second argument unnamed.
    struct Step
    {
        const char* what;
        void (*write)(GfxDevice&, const Matrix4x4f&);
        uint8_t marks;
    };
    // The inversion row passes the opposite of the current value, because setting the same value
    // again counts as no change. Two rows use the same setter by index and differ only in the
    // index: the view-projection marks, the projector does not.
    const Step steps[] = {
        {"SetViewMatrix", [](GfxDevice& d, const Matrix4x4f& v) { d.SetViewMatrix(v); }, 1},
        {"SetProjectionMatrix", [](GfxDevice& d, const Matrix4x4f& v) { d.SetProjectionMatrix(v); }, 1},
        {"UpdateViewProjectionMatrix", [](GfxDevice& d, const Matrix4x4f&) { d.UpdateViewProjectionMatrix(); }, 1},
        {"SetInvertProjectionMatrix", [](GfxDevice& d, const Matrix4x4f&) { d.SetInvertProjectionMatrix(!d.GetInvertProjectionMatrix()); }, 1},
        {"the view-projection by index", [](GfxDevice& d, const Matrix4x4f& v) { d.SetBuiltinMatrixParam(kShaderMatViewProj, v); }, 1},
        {"the projector by index", [](GfxDevice& d, const Matrix4x4f& v) { d.SetBuiltinMatrixParam(kShaderMatProjector, v); }, 0},
        {"the world matrix", [](GfxDevice& d, const Matrix4x4f& v) { d.SetWorldMatrix(v); }, 0},
    };
    for (const Step& step : steps)
    {
        // The mark is lowered before each writer; otherwise the rows that expect 0 would see the
        // mark of an earlier row.
        builtins.viewDirty = 0;
        step.write(m_Device, m);
        EXPECT_EQ(builtins.viewDirty, step.marks) << step.what;
    }
}

TEST_F(GfxDeviceBase, SetWorldMatrixAndTypeInvertsTheFrontFaceForMirroringTransforms)
{
    const Matrix4x4f world = Numbered(1.0f);
    // Type 4 leads to SetInvertFrontFace(1) and type 3 to SetInvertFrontFace(0). The order of the
    // two calls shows that an ordinary transform after a mirroring one turns the inversion off
    // again.
    m_Device.SetWorldMatrixAndType(world, 4);
    m_Device.SetWorldMatrixAndType(world, 3);
    EXPECT_EQ(m_Device.CallsText(), "SetInvertFrontFace(1)\nSetInvertFrontFace(0)\n");
    // The type affects only the front face; the matrix is stored as given.
    ExpectMatrix(m_Device.GetWorldMatrix(), world);
}

TEST_F(GfxDeviceBase, InvertingTheProjectionFlipsItsYRowOnlyWhenTheValueChanges)
{
    m_Caps.Caps().clipDepthMinusOneToOne = true;
    const Matrix4x4f projection = Numbered(1.0f);
    m_Device.SetProjectionMatrix(projection);
    // Setting the projection may have raised the flag, so it is lowered before the inversion
    // setter is watched.
    m_Device.ClearStateChanged();

    // False is already the current value, so this call must neither raise the flag nor touch the
    // projection.
    m_Device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(m_Device.GetStateChanged(), 0);
    ExpectMatrix(m_Device.GetDeviceProjectionMatrix(), projection);

    m_Device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(m_Device.GetStateChanged(), 1);
    // Built from the original by hand: element 5 goes from 6 to -6 and element 13 from 14 to -14.
    // Elements 1 and 9 lie in the same row but keep their values 2 and 10.
    Matrix4x4f flipped = projection;
    flipped[5] = -flipped[5];
    flipped[13] = -flipped[13];
    ExpectMatrix(m_Device.GetDeviceProjectionMatrix(), flipped);
    // The x of this built-in vector follows the inversion: -1 while the projection is flipped, 1
    // once it is not.
    EXPECT_FLOAT_EQ(m_Device.GetBuiltinParamValues().vectors[38].x, -1.0f);
    // The view-projection is rebuilt from the flipped device projection, not from the matrix the
    // caller passed, without any further setter call.
    ExpectMatrix(m_Device.GetBuiltinParamValues().matrices[kShaderMatViewProj], Product(flipped, m_Device.GetViewMatrix()));

    m_Device.ClearStateChanged();
    m_Device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(m_Device.GetStateChanged(), 0);
    // Turning the inversion off must restore the caller's projection and not flip an already
    // flipped one in some other way.
    m_Device.SetInvertProjectionMatrix(false);
    ExpectMatrix(m_Device.GetDeviceProjectionMatrix(), projection);
    EXPECT_FLOAT_EQ(m_Device.GetBuiltinParamValues().vectors[38].x, 1.0f);
}

// CalculateDeviceProjection converts its argument in place. The depth convention and the inversion
// are passed in, while reversed depth comes from the capabilities, so the loop sets that one
// before the call.
TEST_F(GfxDeviceBase, DeviceProjectionForBothClipDepthConventions)
{
    const Matrix4x4f m = Numbered(1.0f);
    struct Case
    {
        bool minusOneToOne;
        bool reversed;
        bool invert;
    };
    for (const Case c : {Case{true, false, false}, Case{true, false, true}, Case{true, true, true}, Case{false, false, false},
                         Case{false, false, true}, Case{false, true, false}})
    {
        SCOPED_TRACE(testing::Message() << "-1..1 " << c.minusOneToOne << " reversed " << c.reversed << " invert " << c.invert);
        m_Caps.Caps().usesReversedDepth = c.reversed;
        Matrix4x4f expected = m;
        // For -1..1 depth only reversal matters: it negates row 2, the elements 2, 6, 10 and 14.
        // The inversion argument changes nothing here, as the case {true, false, true} shows by
        // expecting the input back.
        if (c.minusOneToOne)
        {
            if (c.reversed)
                for (int i : {2, 6, 10, 14})
                    expected[i] = -expected[i];
        }
        else
        {
            // For 0..1 depth the inversion negates the whole of row 1, with elements 1 and 9
            // included. Elements are stored by column, so row r of column c is at c * 4 + r.
            if (c.invert)
                for (int i : {1, 5, 9, 13})
                    expected[i] = -expected[i];
            // The new z row is s * z + 0.5 * w, which takes z/w from -1..1 to 0..1, or to 1..0
            // when reversed. Element 2 of Numbered(1) under reversed depth becomes -0.5 * 3 + 0.5
            // * 4 = 0.5.
            const float s = c.reversed ? -0.5f : 0.5f;
            for (int col = 0; col < 4; ++col)
                expected[col * 4 + 2] = s * m[col * 4 + 2] + 0.5f * m[col * 4 + 3];
        }
        Matrix4x4f actual = m;
        m_Device.CalculateDeviceProjection(actual, c.minusOneToOne, c.invert);
        ExpectMatrix(actual, expected);
    }
    // Element 2 of (1..16) under 0..1 depth: 0.5 * 3 + 0.5 * 4.
    m_Caps.Caps().usesReversedDepth = false;
    // The loop above computes its expectation with a formula; this check uses a number worked out
    // by hand, so that both cannot be wrong in the same way.
    Matrix4x4f actual = m;
    m_Device.CalculateDeviceProjection(actual, false, false);
    EXPECT_FLOAT_EQ(actual[2], 3.5f);
}

// The expected numbers are not monotonic in the mask: an empty mask gives 30, while bit 0 alone
// gives 20.
TEST(GfxDeviceShaderLevel, FeatureMasksMapToTheAnalyticsLevels)
{
    struct Case
    {
        uint32_t mask;
        int level;
    };
    // The larger masks contain the smaller ones: 0x1EEB has all bits of 0xEEB, which has those of
    // 0xE3 and 0x21, and the highest level that matches wins, here 40. Single high bits raise the
    // level even with the lower ones absent. Bit 17 changes the result in combination: bit 14 goes
    // from 45 to 50 with it, bit 20 from 45 to 46.
    const Case cases[] = {
        {0x0, 30},          // nothing at all counts as level 2
        {0x1, 20},          // bit 0 alone
        {0x21, 25},         // all of 0x21
        {0xE3, 30},         // all of 0xE3
        {0xEEB, 35},        // all of 0xEEB
        {0x1EEB, 40},       // all of 0x1EEB
        {0x10CEEB, 45},     // level 3 raised by 0x10CEEB
        {0x131EEB, 46},     // all of 0x131EEB
        {0x13DEEB, 50},     // all of 0x13DEEB
        {1u << 14, 45},     // bit 14 without 17
        {(1u << 14) | (1u << 17), 50},
        {1u << 20, 45},
        {(1u << 20) | (1u << 17), 46},
        {1u << 18, 50},
        {0x8, 30},          // bit 3 raises to at least 2
        {0x400, 35},        // any of 0xC00 raises to at least 3
        {1u << 12, 40},     // bit 12 raises to at least 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGraphicsShaderLevel(c.mask), c.level) << std::hex << c.mask;
}

TEST_F(GfxDeviceBase, RenderTextureSizeIsLimitedByTheCapabilityOnBothSides)
{
    // The limit is inclusive and holds for each side separately: 4096 passes, and 8192 by 16 fails
    // in spite of its small area.
    m_Caps.Caps().maxRenderTextureSize = 4096;
    EXPECT_TRUE(m_Device.IsRenderTextureSizeSupported(4096, 4096, 0, 0));
    EXPECT_FALSE(m_Device.IsRenderTextureSizeSupported(4096, 8192, 0, 0));
    EXPECT_FALSE(m_Device.IsRenderTextureSizeSupported(8192, 16, 0, 0));
}

TEST_F(GfxDeviceBase, BaseSkinPoseBufferIsNullButStillAnnounced)
{
    // Callers of the base version must be ready for null; the creation hook runs all the same and
    // receives that null.
    EXPECT_EQ(m_Device.NewGPUSkinPoseBuffer(), nullptr);
    EXPECT_EQ(m_Device.CallsText(), "OnGPUSkinPoseBufferCreated(null)\n");
}

namespace
{
// Keeps the thread the device was last handed to.
class OwnerProbeDevice : public RecordingGfxDevice
{
public:
    // Replaces the base handling, so the test sees exactly which thread ID reaches the device.
    void SetOwningThread(uint64_t thread) override { owner = thread; }
    // 0 means that no thread was ever handed over, which the end of the ownership test checks on
    // the second device.
    uint64_t owner = 0;
};

struct OwnershipProbe
{
    bool isRealDeviceThread = false;
    uint64_t thread = 0;
};

// Thread entry point. Both questions must be asked in here, since their answers depend on the
// calling thread.
void* AskFromAnotherThread(void* data)
{
    OwnershipProbe* probe = static_cast<OwnershipProbe*>(data);
    probe->thread = GetCurrentGfxThreadID();
    probe->isRealDeviceThread = IsRealGfxDeviceThread();
    return nullptr;
}

// The probe lives on this stack frame and the other thread writes into it. Waiting for the exit
// before returning keeps it alive long enough and makes the written answers visible here.
OwnershipProbe AskOnAThread()
{
    OwnershipProbe probe;
    Thread thread;
    thread.Run(&AskFromAnotherThread, &probe);
    thread.WaitForExit();
    return probe;
}
}

TEST(GfxDeviceOwnership, TheOwnerThreadAloneDrivesTheRealDeviceAndANewDeviceStartsWithTheRenderThread)
{
    GraphicsCapsScope caps;
    // While no thread has been handed the device, the render thread counts as its driver, so the
    // test first makes itself the render thread.
    SetRenderThread(GetCurrentGfxThreadID());
    OwnerProbeDevice device;
    {
        GfxDeviceScope scope(device);
        EXPECT_TRUE(IsRealGfxDeviceThread()) << "the render thread, while none was handed the device";
        EXPECT_FALSE(AskOnAThread().isRealDeviceThread);

        // Handed to a thread that has ended: neither this one nor another one drives it.
        const uint64_t other = AskOnAThread().thread;
        // Ownership goes by thread ID alone and overrides the render thread: this thread is still
        // the render thread but is turned away until it gets the device back.
        SetRealGfxDeviceThreadOwnership(other);
        EXPECT_EQ(device.owner, other);
        EXPECT_FALSE(IsRealGfxDeviceThread());

        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThreadID());
        EXPECT_EQ(device.owner, GetCurrentGfxThreadID());
        EXPECT_TRUE(IsRealGfxDeviceThread());
        EXPECT_FALSE(AskOnAThread().isRealDeviceThread);
        // Leaves the ownership with the other thread on purpose when the scope ends. If it carried
        // over, the check on the next device would fail.
        SetRealGfxDeviceThreadOwnership(other);
    }
    OwnerProbeDevice next;
    GfxDeviceScope scope(next);
    EXPECT_TRUE(IsRealGfxDeviceThread()) << "the earlier device's owner does not carry over";
    EXPECT_EQ(next.owner, 0u);
}

TEST_F(GfxDeviceBase, ThreadableDevicesRefuseTheMainThreadProgramBinding)
{
    LogCapture log;
    // The arguments are empty because the call is refused whatever they hold. The comparison
    // covers the whole captured text, so a second message would fail the test too.
    m_Device.SetShadersMainThread(GfxShaderSet(), nullptr, nullptr);
    EXPECT_EQ(log.Text(), "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead\n");
}

TEST_F(GfxDeviceBase, StateObjectsAreDeduplicatedAndSettersKeepState)
{
    GfxDepthState less;
    less.depthFunc = 2;
    GfxDepthState always;
    always.depthFunc = 8;
    // Equal descriptions give the same pointer, so three creations leave two objects.
    const DeviceDepthState* a = m_Device.CreateDepthState(less);
    EXPECT_EQ(m_Device.CreateDepthState(less), a);
    EXPECT_NE(m_Device.CreateDepthState(always), a);
    EXPECT_EQ(m_Device.GetStateObjectCount(), 2u);

    m_Device.SetViewport(GfxDisplayRect{1, 2, 30, 40});
    // Setting a rectangle also turns the scissor on; there is no separate enable call before the
    // check.
    m_Device.SetScissorRect(GfxDisplayRect{5, 6, 7, 8});
    EXPECT_EQ(m_Device.GetViewportCopy().width, 30);
    EXPECT_TRUE(m_Device.IsScissorEnabled());
    m_Device.DisableScissor();
    EXPECT_FALSE(m_Device.IsScissorEnabled());
    EXPECT_EQ(m_Device.FindCalls("SetViewport").at(0).args, "1, 2, 30, 40");

    m_Device.SetGlobalDepthBias(1.5f, 2.5f);
    float bias = 0, slope = 0;
    m_Device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 1.5f);
    EXPECT_EQ(slope, 2.5f);
    m_Device.SetUserBackfaceMode(true);
    m_Device.SetForceCullMode(2);
    // Lowered after the setters above, so the 1 expected at the end comes from InvalidateState.
    m_Device.ClearStateChanged();
    // Drops the user backface flip and the forced cull mode, which goes back from 2 to -1, the
    // value for none.
    m_Device.InvalidateState();
    EXPECT_FALSE(m_Device.GetUserBackfaceFlip());
    EXPECT_EQ(m_Device.GetForceCullMode(), -1);
    EXPECT_EQ(m_Device.GetStateChanged(), 1);
}

TEST_F(GfxDeviceBase, DeviceStateMovesToAnotherDeviceAsOneUnit)
{
    m_Caps.Caps().clipDepthMinusOneToOne = true;
    m_Device.SetProjectionMatrix(Numbered(2.0f));
    m_Device.SetViewMatrix(Numbered(1.0f).SetTranslate(Vector3f(1, 2, 3)));
    // Set after the projection, so the source holds a flipped device projection. A copy that took
    // only the caller's matrix and not the inversion would differ.
    m_Device.SetInvertProjectionMatrix(true);
    m_Device.SetGlobalDepthBias(3.0f, 4.0f);

    // This device is never made current: copying the state works between two device objects
    // directly.
    RecordingGfxDevice other;
    other.CopyStateFrom(m_Device);
    ExpectMatrix(other.GetDeviceProjectionMatrix(), m_Device.GetDeviceProjectionMatrix());
    ExpectMatrix(other.GetBuiltinParamValues().matrices[kShaderMatViewProj], m_Device.GetBuiltinParamValues().matrices[kShaderMatViewProj]);
    EXPECT_TRUE(other.GetInvertProjectionMatrix());
    float bias = 0, slope = 0;
    other.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 3.0f);
}

TEST_F(GfxDeviceBase, TheDynamicBufferIsMadeOnFirstUseAndRecordsItsDraws)
{
    DynamicVBO& vbo = m_Device.GetDynamicVBO();
    EXPECT_EQ(&m_Device.GetDynamicVBO(), &vbo);
    EXPECT_EQ(m_Device.CountCalls("CreateDynamicVBO"), 1);
    DynamicVBOChunkHandle chunk;
    // Asks for room for 4 vertices of 8 bytes and 6 indices of 16 bits. The recorded arguments
    // show the index size 2 that the 16-bit variant adds between the two counts.
    ASSERT_TRUE(vbo.AcquireChunk16(8, 4, 6, kDynamicVBOTriangles, chunk));
    const float quad[6] = {1, 2, 3, 4, 5, 6};
    memcpy(chunk.vertexPointer, quad, sizeof(quad));
    static_cast<uint16_t*>(chunk.indexPointer)[0] = 7;
    // Commits less than was acquired: 3 vertices and 1 index. The draw must therefore hold 3 * 8 =
    // 24 bytes, which are the six floats of quad, and a single index.
    vbo.CommitChunk(chunk, 3, 1);
    VertexChannelsInfo layout;
    // Two floats take 8 bytes, the vertex stride the chunk was acquired with.
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 2};
    // The draw is recorded at submission, so the chunk has to be filled and committed before this
    // call.
    vbo.SubmitChunk(chunk, m_Device.GetVertexDeclaration(layout), nullptr, 0);
    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    const RecordingGfxDevice::DynamicDraw& draw = m_Device.GetDynamicDraws()[0];
    ASSERT_EQ(draw.vertices.size(), 24u);
    EXPECT_EQ(memcmp(draw.vertices.data(), quad, sizeof(quad)), 0);
    EXPECT_EQ(draw.indices, std::vector<uint16_t>{7});
    EXPECT_EQ(draw.channels, 1u << kShaderChannelVertex) << "the declaration's shader channels";
    EXPECT_EQ(m_Device.FindCalls("DynamicVBO::AcquireChunk")[0].args, "8, 4, 2, 6, 0");
    EXPECT_EQ(m_Device.FindCalls("DynamicVBO::CommitChunk")[0].args, "3, 1");
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::SubmitChunk"), 1);

    m_Device.NewDynamicVBOFrame(9);
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::NewFrame"), 1);
    EXPECT_EQ(m_Device.FindCalls("DynamicVBO::NewFrame")[0].args, "9");
}

TEST_F(GfxDeviceBase, BuffersAndTexturesKeepTheirBytesAndLiveBuffersAreListed)
{
    GfxBufferDesc desc;
    desc.size = 8;
    GfxBuffer* buffer = m_Device.CreateBuffer(desc);
    // The list is read through its head: with one live buffer that is the buffer itself, and after
    // its deletion the head is null.
    EXPECT_EQ(m_Device.GetLiveBuffers(), buffer);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    m_Device.UpdateBuffer(buffer, bytes, 0);
    EXPECT_EQ(m_Device.GetBuffer(buffer)->bytes, std::vector<uint8_t>(bytes, bytes + 8));
    m_Device.DeleteBuffer(buffer);
    EXPECT_EQ(m_Device.GetLiveBuffers(), nullptr);

    const uint8_t pixels[16] = {9, 9, 9, 9, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    // A 2 by 2 texture of 4 bytes per pixel: 16 bytes, with each pixel holding its own value.
    m_Device.UploadTexture2D(77, 2, 4, pixels, sizeof(pixels), 2, 2, 1, 0);
    const uint8_t patch[4] = {5, 5, 5, 5};
    // Replaces the single pixel at column 1, row 1. Its first byte is at (1 * 2 + 1) * 4 = 12,
    // where a 3 becomes a 5, while byte 0 keeps its 9.
    m_Device.UploadTextureSubData2D(77, 4, patch, sizeof(patch), 0, 1, 1, 1, 1);
    ASSERT_NE(m_Device.GetTexture(77), nullptr);
    EXPECT_EQ(m_Device.GetTexture(77)->bytes[12], 5);
    EXPECT_EQ(m_Device.GetTexture(77)->bytes[0], 9);
    m_Device.DeleteTexture(77);
    EXPECT_EQ(m_Device.GetTexture(77), nullptr);
}

TEST_F(GfxDeviceBase, PluginEventsAreBracketedAndTrackedTextureIDsAreFreedWithTheDevice)
{
    // Static because the callback is a plain function pointer: its lambda cannot capture a local
    // variable.
    static int s_Event = 0;
    m_Device.IssuePluginEvent([](int id) { s_Event = id; }, 42);
    EXPECT_EQ(s_Event, 42);
    const uint32_t first = m_Device.AllocateUniqueID();
    const uint32_t second = m_Device.AllocateUniqueID();
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    // A returned ID is handed out again (the newest returned first); one that is not in use, or
    // returned twice, is refused with an error and never handed out twice.
    m_Device.ReleaseUniqueID(first);
    EXPECT_EQ(m_Device.AllocateUniqueID(), first);
    {
        LogCapture log;
        // The first return is accepted. The three refused ones are the repeated return, 0 and
        // 0xFFFFFFFF, each with one error line.
        m_Device.ReleaseUniqueID(second);
        m_Device.ReleaseUniqueID(second);
        m_Device.ReleaseUniqueID(0);
        m_Device.ReleaseUniqueID(0xFFFFFFFFu);
        EXPECT_EQ(log.CountLines("is not a unique ID in use"), 3) << log.Text();
    }
    EXPECT_EQ(m_Device.AllocateUniqueID(), second);
    // Had the repeated return been accepted, the same ID would come out a second time here.
    EXPECT_NE(m_Device.AllocateUniqueID(), second);

    // Start at 0 so that the 1 by 1 tile size is known to have been written by the call.
    int tileWidth = 0, tileHeight = 0;
    m_Device.CreateSparseTexture(1, 64, 64, 4, 1, tileWidth, tileHeight);
    EXPECT_EQ(tileWidth, 1);
    EXPECT_EQ(tileHeight, 1);
}

TEST_F(GfxDeviceBase, RecentDeclarationCachesKeepTheFourNewestLayoutsPerDrawKind)
{
    // Layouts by the mask of their present channels: 1 position, 5 position and colour, ...
    auto layout = [](uint32_t mask) {
        // All present channels get the same description, so two layouts differ only in which
        // channels they have.
        VertexChannelsInfo info;
        for (int channel = 0; channel < VertexChannelsInfo::kChannelCount; ++channel)
            if ((mask & (1u << channel)) != 0)
                info.channels[channel] = ChannelInfo{0, 0, kVertexFormatFloat, 2};
        return info;
    };
    // The first 1 and the 5 ask the device; the other two lookups are hits, which makes 2 calls.
    // The repeated 1 at the end shows that a hit need not be the newest entry.
    for (uint32_t channels : {1u, 1u, 5u, 1u})
        m_Device.GetVertexDeclarationForKind(0, layout(channels));
    EXPECT_EQ(m_Device.CountCalls("GetVertexDeclaration"), 2);
    // Another draw kind has its own cache.
    m_Device.GetVertexDeclarationForKind(1, layout(1u));
    EXPECT_EQ(m_Device.CountCalls("GetVertexDeclaration"), 3);

    // A, B, C, D, E in turn: E takes the slot of A, the least recent; B is still there and comes
    // to the front without asking the device, so F then evicts C.
    m_Device.GetVertexDeclarationForKind(2, layout(1u));
    m_Device.GetVertexDeclarationForKind(2, layout(5u));
    m_Device.GetVertexDeclarationForKind(2, layout(9u));
    m_Device.GetVertexDeclarationForKind(2, layout(13u));
    m_Device.GetVertexDeclarationForKind(2, layout(4u));
    // From here the log holds only what follows the five insertions. The cache, newest first, is
    // now 4, 13, 9, 5.
    m_Device.ClearCalls();
    m_Device.GetVertexDeclarationForKind(2, layout(5u));
    EXPECT_EQ(m_Device.CountCalls("GetVertexDeclaration"), 0);
    // The hit on 5 moved it to the front, so 9 is the oldest and makes room for 8. The lookups of
    // 13 and 5 that follow are hits, which leaves one device call.
    m_Device.GetVertexDeclarationForKind(2, layout(8u));
    m_Device.GetVertexDeclarationForKind(2, layout(13u));
    m_Device.GetVertexDeclarationForKind(2, layout(5u));
    EXPECT_EQ(m_Device.CountCalls("GetVertexDeclaration"), 1);
    // C and A were evicted: both are asked again.
    m_Device.GetVertexDeclarationForKind(2, layout(9u));
    m_Device.GetVertexDeclarationForKind(2, layout(1u));
    EXPECT_EQ(m_Device.CallsText(), "GetVertexDeclaration(8)\nGetVertexDeclaration(9)\nGetVertexDeclaration(1)\n");
}

TEST(NullGfxDevice, DrawsNothingButAnswersWhatCallersReadBack)
{
    GraphicsCapsScope caps;
    NullGfxDevice device;
    GfxDeviceScope scope(device);
    EXPECT_EQ(device.GetRenderer(), int(kGfxRendererNull));
    // Nothing is drawn, yet the device keeps track of its target: the back buffer counts as one
    // active render target.
    device.SetBackBufferActive();
    EXPECT_TRUE(device.IsRenderingToBackBuffer());
    EXPECT_EQ(device.GetActiveRenderTargetCount(), 1);
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();
    // Frames and presents are counted separately, so callers that wait for either number to
    // advance still make progress.
    device.PresentFrameOnDisplay(0);
    EXPECT_EQ(device.GetFrameCount(), 1);
    EXPECT_EQ(device.GetPresentCount(), 1);
    GfxBufferDesc desc;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    // Writers get real pointers here and from the dynamic buffer below, so code that fills buffers
    // needs no special path for the null device.
    EXPECT_NE(device.BeginBufferWrite(buffer, 4, 12), nullptr);
    device.DeleteBuffer(buffer);
    DynamicVBOChunkHandle chunk;
    EXPECT_TRUE(device.GetDynamicVBO().AcquireChunk16(12, 3, 3, kDynamicVBOTriangles, chunk));
    EXPECT_NE(chunk.vertexPointer, nullptr);
    EXPECT_NE(chunk.indexPointer, nullptr);
}

namespace
{
// A scratch that logs its job and its clean-up with the device it holds at each.
struct LoggingScratch : GfxDeviceAsyncCommand::ArgScratch
{
    LoggingScratch(int index, std::vector<std::string>& log) : ArgScratch(kMemTempJobAlloc), index(index), log(log) {}
    void ThreadedCleanup() override
    {
        // Logged before the base clean-up runs, so the line shows the device pointer as the job
        // left it.
        log.push_back("cleanup " + std::to_string(index) + (device != nullptr ? " with device" : " without device"));
        ArgScratch::ThreadedCleanup();
    }
    int index;
    std::vector<std::string>& log;
};

// What the pass's jobs read: written by a job the pass depends on.
struct FilledPass : GfxDeviceAsyncCommand::Arg
{
    FilledPass() : Arg(kMemTempJobAlloc) {}
    std::vector<int> values;
    const GfxDevice* expectedDevice = nullptr;
};

// The casts rely on the test handing over only LoggingScratch and FilledPass objects. The log is
// written without a lock, which works only because the jobs run one after another.
void LogJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    LoggingScratch& logging = static_cast<LoggingScratch&>(*scratch);
    const FilledPass& pass = static_cast<const FilledPass&>(*arg);
    // Looks at the whole vector, so a fill that was still under way is noticed. An empty vector
    // would count as filled.
    const bool filled = std::all_of(pass.values.begin(), pass.values.end(), [](int v) { return v == 7; });
    logging.log.push_back("job " + std::to_string(logging.index) + (scratch->device == pass.expectedDevice ? " on the device" : " elsewhere") +
                          (filled ? " after the fill" : " before the fill"));
}

// Writes through the address of the pass's own vector, which must be neither resized nor freed
// until the fence is done.
void FillJob(void* data)
{
    std::vector<int>& values = *static_cast<std::vector<int>*>(data);
    for (int& v : values)
        v = 7;
}
}

TEST(GfxDeviceAsyncJobs, EachScratchRunsItsJobThenItsCleanupInOrderAfterTheFence)
{
    GraphicsCapsScope caps;
    NullGfxDevice device;
    FilledPass* pass = ZELKO_NEW(FilledPass, kMemTempJobAlloc)();
    // The large count makes it likely that the fill is still running when the jobs are issued, so
    // a missing wait would be logged as "before the fill".
    pass->values.assign(200000, 0);
    pass->expectedDevice = &device;
    // The scratches keep a reference to this vector, so it must outlive them.
    std::vector<std::string> log;
    std::vector<LoggingScratch*> scratches;
    for (int i = 0; i < 3; ++i)
        scratches.push_back(ZELKO_NEW(LoggingScratch, kMemTempJobAlloc)(i, log));

    JobFence fill;
    ScheduleJob(fill, &FillJob, &pass->values);
    // The device takes an array of base pointers; an array of derived pointers does not convert to
    // one, so they are copied over.
    std::vector<GfxDeviceAsyncCommand::ArgScratch*> handed(scratches.begin(), scratches.end());
    device.ExecuteAsyncJobs(3, &LogJob, handed.data(), pass, fill);
    // The fence is already done when the call returns, and the log is complete, so it can be read
    // without further waiting.
    EXPECT_TRUE(IsFenceDone(fill));
    EXPECT_EQ(log, (std::vector<std::string>{"job 0 on the device after the fill", "cleanup 0 with device",
                                             "job 1 on the device after the fill", "cleanup 1 with device",
                                             "job 2 on the device after the fill", "cleanup 2 with device"}));
    for (LoggingScratch* scratch : scratches)
    {
        EXPECT_EQ(scratch->device, nullptr);
        // The device takes no reference of its own: the caller's is the last.
        EXPECT_EQ(scratch->GetRefCount(), 1);
        scratch->Release();
    }
    EXPECT_EQ(pass->GetRefCount(), 1);
    // Destroys the values the fill job wrote to, so it has to come after that job has finished.
    pass->Release();
    SyncFence(fill);
}
