/*
 * Drives the immediate-mode recorder through a recording device, then checks what reached that
 * device: the bytes of the submitted draws and the log of chunk calls. A test opens a primitive
 * with Begin, sets attributes that later vertices take along, emits vertices and closes with End,
 * which draws what the current chunk still holds. The fixture marks a vertex shader active first,
 * because End draws nothing without one. The last test needs no device: it checks the lifetime of
 * the frame timing manager and one profiler marker.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/ProfilerMarker.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
class ImmediateModeRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Device.SetShaderActiveForTests(kShaderVertex, true); }

    ImmediateModeRecorder& Recorder() { return m_Device.GetImmediateModeRecorder(); }
    void Emit(int count)
    {
        // Vertex i gets x = i, so a position read back from a draw tells which emitted vertex it
        // was.
        for (int i = 0; i < count; ++i)
            Recorder().Vertex(float(i), 0.0f, 0.0f);
    }
    ImmediateModeVertex VertexOf(const RecordingGfxDevice::DynamicDraw& draw, size_t index) const
    {
        // The copy does not depend on the alignment of the byte vector. Callers assert the draw's
        // size first, so index stays in range.
        ImmediateModeVertex v;
        std::memcpy(&v, draw.vertices.data() + index * sizeof(ImmediateModeVertex), sizeof(v));
        return v;
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    // Declared after m_Device, so the scope that refers to the device ends before the device is
    // destroyed.
    GfxDeviceScope m_Scope{m_Device};
};
}

TEST_F(ImmediateModeRecorderTest, TrianglesAndQuadsDrawFromOneChunkAndAFullChunkFlushes)
{
    Recorder().Begin(kDynamicVBOTriangles, 0);
    Recorder().Color(0.25f, 0.5f, 0.75f, 1.0f);
    Recorder().Normal(0.0f, 1.0f, 0.0f);
    Recorder().TexCoord(3, 7.0f, 8.0f, 9.0f);
    Emit(6);
    Recorder().End();
    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    const RecordingGfxDevice::DynamicDraw& triangles = m_Device.GetDynamicDraws()[0];
    EXPECT_EQ(triangles.vertexStride, 88u);
    EXPECT_EQ(triangles.topology, kDynamicVBOTriangles);
    ASSERT_EQ(triangles.vertices.size(), 6u * 88u);
    const ImmediateModeVertex last = VertexOf(triangles, 5);
    EXPECT_EQ(last.position[0], 5.0f);
    EXPECT_EQ(last.normal[1], 1.0f);
    EXPECT_EQ(last.color[0], 0.25f);
    EXPECT_EQ(last.color[2], 0.75f);
    EXPECT_EQ(last.texCoords[3][2], 9.0f);
    // The first two arguments are the 88-byte stride and the chunk's 768 vertices. 768 divides by
    // 3 and by 4, so a full chunk holds 256 whole triangles or 192 whole quads.
    EXPECT_EQ(m_Device.FindCalls("DynamicVBO::AcquireChunk")[0].args, "88, 768, 2, 0, 0");

    // 768 quad corners fill the chunk: it draws at the 768th, and End has nothing left.
    m_Device.ClearCalls();
    Recorder().Begin(kDynamicVBOQuads, 0);
    Emit(768);
    // ClearCalls empties the call log but keeps the recorded draws, so the quads add a second draw
    // to that of the triangles.
    EXPECT_EQ(m_Device.GetDynamicDraws().size(), 2u);
    Recorder().End();
    ASSERT_EQ(m_Device.GetDynamicDraws().size(), 2u);
    EXPECT_EQ(m_Device.GetDynamicDraws()[1].vertices.size(), 768u * 88u);
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::SubmitChunk"), 1);
    // One commit is for the full chunk, the other for the chunk that End closes empty, hence a
    // single submit.
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::CommitChunk"), 2);
    EXPECT_FALSE(Recorder().IsOpen());
}

TEST_F(ImmediateModeRecorderTest, StripsContinueAcrossChunksOf768)
{
    Recorder().Begin(kDynamicVBOTriangleStrip, 0);
    Emit(1000);
    Recorder().End();
    const std::vector<RecordingGfxDevice::DynamicDraw>& draws = m_Device.GetDynamicDraws();
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_EQ(draws[0].vertices.size(), 768u * 88u); // 766 triangles
    ASSERT_EQ(draws[1].vertices.size(), 234u * 88u); // 232 triangles
    // The second chunk opens with vertices 767 and 768 (positions 766 and 767).
    EXPECT_EQ(VertexOf(draws[1], 0).position[0], 766.0f);
    EXPECT_EQ(VertexOf(draws[1], 1).position[0], 767.0f);
    EXPECT_EQ(VertexOf(draws[1], 2).position[0], 768.0f);
    // The 232 vertices left after 768, plus the two repeated ones, make 234: index 233 is position
    // 766 + 233 = 999.
    EXPECT_EQ(VertexOf(draws[1], 233).position[0], 999.0f);
}

TEST_F(ImmediateModeRecorderTest, ASecondBeginIsIgnoredAndTooFewVerticesDrawNothing)
{
    Recorder().Begin(kDynamicVBOTriangles, 0);
    Recorder().Vertex(1.0f, 0.0f, 0.0f);
    // Were this Begin honoured, the next vertex would be a point and would draw by itself.
    Recorder().Begin(kDynamicVBOPoints, 0);
    Recorder().Vertex(2.0f, 0.0f, 0.0f);
    Recorder().End();
    // Still triangles: two vertices make none, so the chunk is committed and not drawn.
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::AcquireChunk"), 1);
    EXPECT_EQ(m_Device.FindCalls("DynamicVBO::CommitChunk")[0].args, "2, 0");
    EXPECT_TRUE(m_Device.GetDynamicDraws().empty());
    // Closed: a vertex is ignored, End does nothing.
    Recorder().Vertex(3.0f, 0.0f, 0.0f);
    Recorder().End();
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::CommitChunk"), 1);
}

TEST_F(ImmediateModeRecorderTest, EndWithoutAPassCommitsDrawsNothingAndSaysSo)
{
    m_Device.SetShaderActiveForTests(kShaderVertex, false);
    LogCapture log;
    Recorder().Begin(kDynamicVBOTriangles, 0);
    // Three vertices make a whole triangle, so the inactive vertex shader is what keeps it from
    // being drawn.
    Emit(3);
    Recorder().End();
    EXPECT_EQ(log.Text(), "GL.End requires material.SetPass before!\n");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].file, "");
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::CommitChunk"), 1);
    EXPECT_TRUE(m_Device.GetDynamicDraws().empty());
}

TEST_F(ImmediateModeRecorderTest, TexCoordUnitsOutsideTheEightAndResetOnInvalidateState)
{
    ImmediateModeRecorder& recorder = Recorder();
    recorder.TexCoordAll(1.0f, 2.0f, 3.0f);
    // A 9 read back below would mean that an out-of-range unit had been wrapped or clamped into a
    // real one.
    for (int unit : {8, -1, 1000, -1000})
        recorder.TexCoord(unit, 9.0f, 9.0f, 9.0f);
    for (int unit = 0; unit < 4; ++unit)
        EXPECT_EQ(recorder.GetCurrentVertex().texCoords[unit][1], 2.0f) << unit;
    // GetExtraTexCoord takes the unit number itself, 4 to 7, not an index from 0.
    for (int unit = 4; unit < 8; ++unit)
        EXPECT_EQ(recorder.GetExtraTexCoord(unit)[2], 3.0f) << unit;
    // Units 4-7 are kept but never emitted.
    recorder.TexCoord(5, 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(recorder.GetExtraTexCoord(5)[0], 4.0f);
    // Unit 5 must not land in vertex slot 1, as it would if the number were taken modulo 4.
    EXPECT_EQ(recorder.GetCurrentVertex().texCoords[1][0], 1.0f);

    // The device's slots reach the recorder, and InvalidateState resets the attributes.
    m_Device.GfxDevice::ImmediateColor(0.0f, 0.0f, 0.0f, 0.5f);
    m_Device.GfxDevice::ImmediateNormal(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(recorder.GetCurrentVertex().color[3], 0.5f);
    EXPECT_EQ(recorder.GetCurrentVertex().normal[2], 3.0f);
    m_Device.GfxDevice::InvalidateState();
    EXPECT_EQ(recorder.GetCurrentVertex().color[3], 1.0f);
    EXPECT_EQ(recorder.GetCurrentVertex().color[0], 1.0f);
    EXPECT_EQ(recorder.GetCurrentVertex().normal[2], 0.0f);
    EXPECT_EQ(recorder.GetCurrentVertex().texCoords[0][0], 0.0f);
    // The reset stops at the current vertex: unit 5, stored outside it, keeps its 4.
    EXPECT_EQ(recorder.GetExtraTexCoord(5)[0], 4.0f);
}

TEST(FrameTimingManager, ExistsOnceBetweenCreateAndDestroyAndMeasuresNothing)
{
    // The manager is global and may already exist; the test then leaves it alive for whoever
    // created it.
    const bool existed = GetFrameTimingManager() != nullptr;
    CreateFrameTimingManager();
    FrameTimingManager* manager = GetFrameTimingManager();
    ASSERT_NE(manager, nullptr);
    CreateFrameTimingManager();
    EXPECT_EQ(GetFrameTimingManager(), manager);
    manager->CaptureFrameTimings();
    manager->FrameEnd();
    const FrameTimingValue latest = manager->GetLatestTimings();
    EXPECT_EQ(latest.first | latest.second, 0u);
    EXPECT_EQ(manager->GetVSyncsPerSecond(), 0u);
    EXPECT_EQ(manager->GetGpuTimerFrequency(), 0u);
    if (!existed)
    {
        DestroyFrameTimingManager();
        EXPECT_EQ(GetFrameTimingManager(), nullptr);
        DestroyFrameTimingManager();
    }

    // The marker list ends in null, so an unregistered marker fails the assert below instead of
    // being dereferenced.
    const ProfilerMarker* idle = ProfilerMarker::GetFirstMarker();
    while (idle != nullptr && std::strcmp(idle->GetName(), "RenderLoopDevice.Idle") != 0)
        idle = idle->GetNext();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->GetCategory(), 0);
    EXPECT_EQ(idle->GetFlags(), 0);
}
