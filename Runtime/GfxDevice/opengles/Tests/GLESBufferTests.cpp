#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESScriptedLayer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// A manager over a scripted driver; fences only where the test asks for them.
struct ScriptedBuffers
{
    GLESScriptedLayer scripted;
    GLESBufferManager manager{scripted.layer};

    explicit ScriptedBuffers(bool fences = false, uint64_t minimumSize = 64)
    {
        scripted.Caps().gles.hasSync = fences;
        scripted.Caps().gles.minBufferSize = minimumSize;
    }
    // A buffer released while in flight: used in the current frame.
    DataBufferGLES* AcquireUsed(uint64_t size, uint32_t usage)
    {
        DataBufferGLES* buffer = manager.Acquire(size, usage, false);
        buffer->EnsureStorage(size);
        buffer->MarkUsed();
        return buffer;
    }
};
}

TEST(GLESBufferManager, AcquisitionTakesThePooledBufferWithinOneAndAHalfTimesTheSize)
{
    ScriptedBuffers buffers;
    GLESBufferManager& manager = buffers.manager;
    DataBufferGLES* small = manager.Acquire(1400, kGLESBufferUsageVertexStatic, false);
    DataBufferGLES* large = manager.Acquire(1600, kGLESBufferUsageVertexStatic, false);
    EXPECT_EQ(small->GetCapacity(), 1400u);
    manager.Release(large);
    manager.Release(small);
    EXPECT_EQ(manager.GetPooledCount(kGLESBufferUsageVertexStatic), 2u);
    EXPECT_EQ(manager.Acquire(1000, kGLESBufferUsageVertexStatic, false), small) << "limit 1500: the 1400 one";
    DataBufferGLES* fresh = manager.Acquire(1000, kGLESBufferUsageVertexStatic, false);
    EXPECT_NE(fresh, large) << "1600 is past the limit";
    EXPECT_EQ(fresh->GetCapacity(), 1000u);
    // Another kind's pool is not looked at; compute buffers take only their exact size.
    DataBufferGLES* index = manager.Acquire(1600, kGLESBufferUsageIndexStatic, false);
    EXPECT_NE(index, large);
    DataBufferGLES* compute = manager.Acquire(100, kGLESBufferUsageCompute, false);
    EXPECT_EQ(compute->GetCapacity(), 100u) << "the minimum size does not raise compute buffers";
    manager.Release(compute);
    DataBufferGLES* smaller = manager.Acquire(99, kGLESBufferUsageCompute, false);
    EXPECT_NE(smaller, compute);
    EXPECT_EQ(manager.Acquire(100, kGLESBufferUsageCompute, false), compute);
    // The minimum size raises the others.
    DataBufferGLES* constant = manager.Acquire(10, kGLESBufferUsageConstant, false);
    EXPECT_EQ(constant->GetCapacity(), 64u);
    for (DataBufferGLES* buffer : {small, fresh, index, compute, smaller, constant})
        manager.Release(buffer);
}

TEST(GLESBufferManager, WithoutFencesABufferWaitsFourFramesAfterItsLastUse)
{
    ScriptedBuffers buffers;
    GLESBufferManager& manager = buffers.manager;
    DataBufferGLES* buffer = buffers.AcquireUsed(256, kGLESBufferUsageVertexDynamic);
    const uint32_t usedIn = manager.GetCurrentFrame();
    manager.Release(buffer);
    EXPECT_EQ(manager.GetPendingCount(), 1u);
    for (int frame = 1; frame <= 4; ++frame)
    {
        EXPECT_EQ(manager.GetPendingCount(), 1u) << frame;
        manager.AdvanceFrame();
    }
    EXPECT_EQ(manager.GetCompletedFrame(), usedIn);
    EXPECT_EQ(manager.GetPendingCount(), 0u);
    EXPECT_EQ(manager.Acquire(256, kGLESBufferUsageVertexDynamic, false), buffer);
    EXPECT_EQ(buffers.scripted.log.Count("glFenceSync"), 0);
    manager.Release(buffer);
}

TEST(GLESBufferManager, AnUnsignalledFenceHoldsBackEveryNewerFrame)
{
    ScriptedBuffers buffers(true);
    GLESBufferManager& manager = buffers.manager;
    GLCallLog& log = buffers.scripted.log;
    std::set<int64_t> unsignalled;
    log.SetClientWaitAnswer([&](int64_t sync) { return unsignalled.count(sync) != 0 ? GL_TIMEOUT_EXPIRED : GL_ALREADY_SIGNALED; });

    DataBufferGLES* first = buffers.AcquireUsed(128, kGLESBufferUsageConstant);
    const uint32_t firstFrame = manager.GetCurrentFrame();
    manager.Release(first);
    manager.AdvanceFrame();  // fence 1 for the first frame
    DataBufferGLES* second = buffers.AcquireUsed(128, kGLESBufferUsageConstant);
    manager.Release(second);
    manager.AdvanceFrame();  // fence 1 signals: the first frame is complete; fence 2 made
    EXPECT_EQ(manager.GetCompletedFrame(), firstFrame);
    EXPECT_EQ(manager.GetPooledCount(kGLESBufferUsageConstant), 1u);
    EXPECT_EQ(manager.GetPendingCount(), 1u);

    // Fence 2 stays unsignalled while fence 3 is signalled: nothing newer completes.
    unsignalled.insert(2);
    manager.AdvanceFrame();
    manager.AdvanceFrame();
    EXPECT_EQ(manager.GetCompletedFrame(), firstFrame);
    EXPECT_EQ(manager.GetPendingCount(), 1u);
    EXPECT_EQ(manager.GetFenceCount(), 3u);
    const int deletedBefore = log.Count("glDeleteSync");
    unsignalled.clear();
    manager.AdvanceFrame();
    EXPECT_EQ(manager.GetPendingCount(), 0u);
    EXPECT_EQ(log.Count("glDeleteSync") - deletedBefore, 3);
    EXPECT_EQ(manager.GetFenceCount(), 1u);
}

TEST(GLESBufferManager, PooledBuffersAgeOutOnlyAtMultiplesOfTenBySize)
{
    ScriptedBuffers buffers;
    GLESBufferManager& manager = buffers.manager;
    // A large buffer (weight 50) used now is due after 9 idle frames, a small one after 59.
    DataBufferGLES* large = buffers.AcquireUsed(600000, kGLESBufferUsageVertexStatic);
    DataBufferGLES* small = buffers.AcquireUsed(64, kGLESBufferUsageVertexStatic);
    const uint32_t usedIn = manager.GetCurrentFrame();
    manager.Release(large);
    manager.Release(small);
    GLCallLog& log = buffers.scripted.log;
    log.Clear();
    int deletions = 0;
    while (manager.GetCurrentFrame() < usedIn + 70)
    {
        manager.AdvanceFrame();
        const int now = log.Count("glDeleteBuffers");
        if (now != deletions)
        {
            EXPECT_EQ(manager.GetCurrentFrame() % 10, 0u) << "evicted in frame " << manager.GetCurrentFrame();
            const uint32_t idle = manager.GetCurrentFrame() - usedIn;
            EXPECT_GE(idle, deletions == 0 ? 9u : 59u);
            EXPECT_LT(idle, deletions == 0 ? 19u : 69u);
            deletions = now;
        }
    }
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(manager.GetPooledCount(kGLESBufferUsageVertexStatic), 0u);
}

TEST(GLESBufferManager, DeletingABufferUnbindsEveryBindingAndFlagsTheWorldMatrix)
{
    GLESScriptedLayer scripted;
    GLESBufferManager manager(scripted.layer);
    GLESStateRecord record(scripted.layer, manager);
    GLESApiLayer& layer = scripted.layer;
    layer.BindBuffer(12, kGLESBufferArray);
    layer.BindElementArrayBuffer(12);
    layer.BindBuffer(12, kGLESBufferCopyRead);
    layer.BindUniformBuffer(63, 12);
    layer.BindShaderStorageBuffer(2, 12);
    layer.BindAtomicCounterBuffer(7, 12);
    layer.BindTransformFeedbackBuffer(0, 13);
    record.worldMatrixChanged = 0;
    scripted.log.Clear();
    GLuint name = 12;
    layer.DeleteBuffer(name);
    EXPECT_EQ(name, 0xFFFFFFFFu);
    EXPECT_EQ(record.worldMatrixChanged, 1);
    const std::vector<std::string> expected = {"glBindBuffer", "glBindBuffer", "glBindBuffer", "glBindBufferBase", "glBindBufferBase",
                                               "glBindBufferBase", "glDeleteBuffers"};
    EXPECT_EQ(scripted.log.CommandNames(), expected);
    const std::vector<GLCallLog::Call> bases = scripted.log.CallsOf("glBindBufferBase");
    EXPECT_EQ(bases[0].arguments, (std::vector<int64_t>{GL_UNIFORM_BUFFER, 63, 0}));
    EXPECT_EQ(bases[1].arguments, (std::vector<int64_t>{GL_SHADER_STORAGE_BUFFER, 2, 0}));
    EXPECT_EQ(bases[2].arguments, (std::vector<int64_t>{GL_ATOMIC_COUNTER_BUFFER, 7, 0}));
    EXPECT_EQ(layer.GetBoundBuffer(kGLESBufferElementArray), 0u);
    EXPECT_EQ(layer.GetBoundBuffer(kGLESFirstTransformFeedbackShadow), 13u);
}

TEST(GLESConstantBufferList, WritesMarkDirtyOnlyWhenBytesChangeAndRangesPastTheEntryAreRefused)
{
    GLESScriptedLayer scripted;
    GLESBufferManager manager(scripted.layer);
    GLESConstantBufferList list(scripted.layer, manager);
    const uint64_t key = GLESConstantBufferList::MakeKey(7, 16);
    const int index = list.GetOrCreate(key, nullptr, 0);
    EXPECT_EQ(list.Find(key), index);
    EXPECT_EQ(list.Find(GLESConstantBufferList::MakeKey(7, 32)), -1);
    EXPECT_TRUE(list.IsDirty(index)) << "a new entry";
    list.Apply(2, false);
    EXPECT_TRUE(list.IsDirty(index)) << "nothing binds the entry: its bytes wait";
    list.SetBindIndex(index, 0);
    list.Apply(2, false);
    EXPECT_FALSE(list.IsDirty(index));

    const float one = 1.0f;
    struct Step
    {
        uint32_t offset;
        std::vector<uint8_t> bytes;
        bool dirty;
    };
    uint8_t oneBytes[4];
    memcpy(oneBytes, &one, 4);
    const Step steps[] = {
        {0, {0, 0, 0, 0}, false},                       // the same 4 bytes: clean
        {4, {oneBytes[0], oneBytes[1], oneBytes[2], oneBytes[3]}, true},
        {4, {oneBytes[0], oneBytes[1], oneBytes[2], oneBytes[3]}, false},
        {8, {0, 0, 0, 0, 0, 0, 0, 0}, false},           // 8 bytes through memcmp
        {8, {0, 0, 0, 0, 0, 0, 0, 9}, true},
    };
    for (const Step& step : steps)
    {
        EXPECT_TRUE(list.SetData(index, step.offset, step.bytes.data(), uint32_t(step.bytes.size())));
        EXPECT_EQ(list.IsDirty(index), step.dirty) << step.offset << " / " << step.bytes.size();
        list.Apply(2, false);
    }

    // Offsets come from shader data: one that passes the 16 bytes is refused, the entry kept.
    const std::vector<uint8_t> before(list.GetData(index), list.GetData(index) + 16);
    const uint8_t filler[16] = {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
    LogCapture console;
    EXPECT_FALSE(list.SetData(index, 12, filler, 8));
    EXPECT_FALSE(list.SetData(index, 0xFFFFFFF0u, filler, 16)) << "no wrap-around";
    EXPECT_FALSE(list.SetData(index, 17, filler, 0));
    EXPECT_TRUE(list.SetData(index, 16, filler, 0)) << "an empty write at the end";
    EXPECT_EQ(console.Entries().size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(list.GetData(index), list.GetData(index) + 16), before);
    EXPECT_FALSE(list.IsDirty(index));
    EXPECT_FALSE(list.SetData(5, 0, filler, 4)) << "an invalid index does nothing";
}

TEST(GLESConstantBufferList, ApplyUploadsDirtyEntriesIntoAFreshBufferWhileTheOldIsInFlightAndBindsThem)
{
    GLESScriptedLayer scripted;
    GLESBufferManager manager(scripted.layer);
    GLESConstantBufferList list(scripted.layer, manager);
    const uint8_t data[32] = {1, 2, 3};
    const int index = list.GetOrCreate(GLESConstantBufferList::MakeKey(3, 32), data, 32);
    list.SetBindIndex(index, 5);
    list.Apply(2, false);
    DataBufferGLES* first = list.GetBuffer(index);
    EXPECT_EQ(scripted.log.Count("glBufferData"), 1);
    const std::vector<GLCallLog::Call> bases = scripted.log.CallsOf("glBindBufferBase");
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0].arguments, (std::vector<int64_t>{GL_UNIFORM_BUFFER, 5, int64_t(first->GetName())}));

    list.MarkUsed();  // drawn with in this frame: now in flight
    const uint8_t changed = 9;
    list.SetData(index, 0, &changed, 1);
    list.Apply(2, false);
    EXPECT_NE(list.GetBuffer(index), first);
    EXPECT_EQ(manager.GetPendingCount(), 1u);
    // Clean entries upload nothing; binding is skipped by the shadow.
    scripted.log.Clear();
    list.Apply(2, false);
    EXPECT_TRUE(scripted.log.CommandNames().empty());
    // Bind indices move and reset.
    const int other = list.GetOrCreate(GLESConstantBufferList::MakeKey(4, 32), nullptr, 0);
    list.MoveBindIndex(index, other);
    EXPECT_EQ(list.GetBindIndex(other), 5);
    EXPECT_EQ(list.GetBindIndex(index), -1);
    list.ResetBindIndices();
    EXPECT_EQ(list.GetBindIndex(other), -1);
    // A bind index past the shadow's table is refused by the layer, not bound.
    LogCapture console;
    list.SetBindIndex(other, 64);
    scripted.log.Clear();
    list.Apply(2, false);
    EXPECT_EQ(scripted.log.Count("glBindBufferBase"), 0);
    EXPECT_EQ(console.Entries().size(), 1u);
}

TEST(BufferGLES, UsageKindsFollowTheTargetAndUpdateMode)
{
    struct Case
    {
        uint32_t target, usage, kind;
    };
    const Case cases[] = {
        {1, 0, 0}, {1, 2, 2}, {1, 3, 3}, {1, 7, 1}, {2, 0, 4}, {2, 2, 6}, {2, 3, 5}, {3, 1, 5},
        {0x04, 0, 9}, {0x21, 1, 9}, {0, 2, 0},
    };
    for (const Case& c : cases)
    {
        GfxBufferDesc description;
        description.target = c.target;
        description.usage = c.usage;
        EXPECT_EQ(BufferGLES::GetUsageKind(description), c.kind) << c.target << " / " << c.usage;
    }
}

TEST(BufferGLES, StorageComesFromThePoolAndAWriteInFlightTakesAFreshBuffer)
{
    ScriptedBuffers buffers;
    GfxBufferDesc description;
    description.size = 512;
    description.target = 0x20;  // a compute buffer with a counter
    {
        BufferGLES buffer(buffers.manager, description);
        const uint8_t bytes[512] = {7};
        buffer.GiveStorage(bytes);
        ASSERT_NE(buffer.GetDataBuffer(), nullptr);
        ASSERT_NE(buffer.GetCounterBuffer(), nullptr);
        EXPECT_EQ(buffer.GetCounterBuffer()->GetCapacity(), 4u);
        EXPECT_EQ(buffer.GetDataBuffer()->GetUsage(), uint32_t(kGLESBufferUsageCompute));
        DataBufferGLES* first = buffer.GetDataBuffer();
        EXPECT_EQ(buffer.EnsureDataBuffer(0, 512, buffer.GetUsage()), first) << "kept while idle";
        first->MarkUsed();
        DataBufferGLES* second = buffer.EnsureDataBuffer(0, 512, buffer.GetUsage());
        EXPECT_NE(second, first) << "in flight: replaced";
        EXPECT_EQ(buffers.manager.GetPendingCount(), 1u);
        EXPECT_NE(buffer.EnsureDataBuffer(0, 1024, buffer.GetUsage()), second) << "too small: replaced";
    }
    // Destruction handed both back.
    EXPECT_EQ(buffers.manager.GetPooledCount(kGLESBufferUsageCompute) + buffers.manager.GetPendingCount(), 4u);
}
