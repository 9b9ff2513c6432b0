// The animation clip: its stored form in every reader, the upgrades of older stored versions, the
// embedded constant's one block, and the clip object's range, event firing and notifications.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Tests/Support/StoredFormSupport.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace animationclip
{
namespace anim = Morvane::animation;

// A clip made for one test and destroyed after it.
struct ClipHolder
{
    // A plain pointer that the destructor deletes: a copied holder would delete the same clip
    // twice, so keep one holder per clip.
    AnimationClip* clip = CreateObject<AnimationClip>();
    ~ClipHolder() { DeleteObject(clip); }
    AnimationClip* operator->() const { return clip; }
};

AnimationCurveVec3 VectorCurve(float first, float last)
{
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(first, Vector3f(0, 0, 0)));
    curve.AddKey(KeyframeTpl<Vector3f>(last, Vector3f(0, 1, 0)));
    return curve;
}

// The last key has unit length, as 0.6 * 0.6 + 0.8 * 0.8 = 1, so it is a proper rotation and can
// go through the packed form of a compressed clip.
AnimationCurveQuat RotationCurve(float first, float last)
{
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(first, Quaternionf(0, 0, 0, 1)));
    curve.AddKey(KeyframeTpl<Quaternionf>(last, Quaternionf(0, 0.6f, 0, 0.8f)));
    return curve;
}

AnimationCurve FloatKeys(float first, float last)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(first, 0.0f));
    curve.AddKey(Keyframe(last, 1.0f));
    return curve;
}

AnimationEvent EventAt(float time, const char* function = "OnStep")
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    return event;
}

// Every kind of curve, an event and a binding table.
void Fill(AnimationClip& clip)
{
    clip.SetName("Walk");
    clip.ClearCurves();
    clip.AddRotationCurve(RotationCurve(0, 1), "Body");
    // The three vector lists get different paths and key times (0 to 0.5, 0 to 1, 0.25 to 1), so a
    // reader that swapped two of them would fail in ExpectSameCurves.
    clip.AddEulerCurve(VectorCurve(0, 0.5f), "Body/Euler");
    clip.AddPositionCurve(VectorCurve(0, 1), "Body");
    clip.AddScaleCurve(VectorCurve(0.25f, 1), "Body/Trim");
    clip.AddFloatCurve(FloatKeys(0, 1), "Lamp", SerializedFile::FindTypeByClassID(21), "[0]._Color.g", 0);
    PPtrCurve references;
    references.path = "Flag";
    references.attribute = "m_Sprite";
    references.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(0)});
    references.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(0)});
    clip.AddPPtrCurve(references);
    AnimationEvent event = EventAt(0.5f);
    event.data = "left";
    event.intParameter = 3;
    clip.AddEvent(event);
    clip.SetWrapMode(2);
    clip.SetSampleRate(30);
    clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
}

// Compares two clips list by list. A failed ASSERT_ returns from this function only: it prevents
// the indexing that would follow a size mismatch, but the calling test goes on. The trace adds the
// reader's name to each failure.
void ExpectSameCurves(AnimationClip& a, AnimationClip& b, const char* how)
{
    SCOPED_TRACE(how);
    ASSERT_EQ(a.GetRotationCurves().size(), b.GetRotationCurves().size());
    for (size_t i = 0; i < a.GetRotationCurves().size(); ++i)
    {
        const auto& x = a.GetRotationCurves()[i];
        const auto& y = b.GetRotationCurves()[i];
        EXPECT_EQ(x.path, y.path);
        ASSERT_EQ(x.curve.GetKeyCount(), y.curve.GetKeyCount());
        // Rotations are compared with a tolerance because a compressed clip stores them packed.
        // The vector curves below have no packed form and must match to the bit.
        for (int k = 0; k < x.curve.GetKeyCount(); ++k)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(x.curve.GetKey(k).value[c], y.curve.GetKey(k).value[c], 0.01f);
    }
    const dynamic_array<Vector3Curve>* lists[][2] = {{&a.GetEulerCurves(), &b.GetEulerCurves()},
                                                     {&a.GetPositionCurves(), &b.GetPositionCurves()},
                                                     {&a.GetScaleCurves(), &b.GetScaleCurves()}};
    for (auto& pair : lists)
    {
        ASSERT_EQ(pair[0]->size(), pair[1]->size());
        for (size_t i = 0; i < pair[0]->size(); ++i)
        {
            EXPECT_EQ((*pair[0])[i].path, (*pair[1])[i].path);
            // A comparison of raw bytes covers the whole key, slopes included, and not just its
            // time and value.
            EXPECT_EQ(memcmp((*pair[0])[i].curve.m_Curve.data(), (*pair[1])[i].curve.m_Curve.data(),
                             (*pair[0])[i].curve.m_Curve.size() * sizeof(KeyframeTpl<Vector3f>)),
                      0);
        }
    }
    ASSERT_EQ(a.GetFloatCurves().size(), b.GetFloatCurves().size());
    // Only the first element is compared from here on, for float curves, object-reference curves
    // and events. Both clips need at least one of each, as two empty lists would pass the size
    // check and then be indexed; Fill adds them.
    EXPECT_EQ(a.GetFloatCurves()[0].attribute, b.GetFloatCurves()[0].attribute);
    EXPECT_EQ(a.GetFloatCurves()[0].classID, b.GetFloatCurves()[0].classID);
    ASSERT_EQ(a.GetPPtrCurves().size(), b.GetPPtrCurves().size());
    EXPECT_EQ(a.GetPPtrCurves()[0].curve.size(), b.GetPPtrCurves()[0].curve.size());
    ASSERT_EQ(a.GetEvents().size(), b.GetEvents().size());
    EXPECT_EQ(a.GetEvents()[0].data, b.GetEvents()[0].data);
    EXPECT_EQ(a.GetEvents()[0].intParameter, b.GetEvents()[0].intParameter);
    EXPECT_EQ(a.GetWrapMode(), b.GetWrapMode());
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate());
    EXPECT_EQ(memcmp(&a.GetBounds(), &b.GetBounds(), sizeof(AABB)), 0);
    EXPECT_EQ(a.IsLegacy(), b.IsLegacy());
    EXPECT_STREQ(a.GetName(), b.GetName());
}

// The byte position of the stored constant size: right after the six bounds floats.
size_t SizeFieldAt(const std::vector<uint8_t>& bytes, const AABB& bounds)
{
    // Finds the first place where the bytes of the bounds occur, so callers need bounds whose
    // bytes appear nowhere earlier in the stream. A hit returns at least sizeof(bounds), which
    // leaves 0 free to mean not found.
    const uint8_t* at = static_cast<const uint8_t*>(memmem(bytes.data(), bytes.size(), &bounds, sizeof(bounds)));
    return at == nullptr ? 0 : size_t(at - bytes.data()) + sizeof(bounds);
}

// An older stored clip: the name, the float curves and, when asked, the old animation type.
struct OldClip
{
    int version = 4;
    bool withAnimationType = false;
    int32_t animationType = 0;
    core::string m_Name = "Old";
    dynamic_array<FloatCurve> m_FloatCurves{kMemTempAlloc};

    // The clip's own type name, so that the tree and stream made from this struct can be read into
    // an AnimationClip.
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version decides which upgrade the reading clip applies: in OlderVersionsAreUpgraded,
        // 4 and 5 lead to different attribute names.
        transfer.SetVersion(version);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_FloatCurves, "m_FloatCurves");
        transfer.Align();
        // Left out by default, so that the upgrade can also be tested on a stream with no
        // animation type at all.
        if (withAnimationType)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

// Gives clip a stored constant (of size 2400) with the duration and looping asked for: written,
// its size patched, read back in place.
anim::ClipMuscleConstant& GiveConstant(AnimationClip& clip, float duration, bool looping)
{
    // Uneven numbers, unlikely to turn up elsewhere in the stream, let SizeFieldAt land on the
    // bounds. They replace whatever bounds the clip had.
    const AABB bounds(Vector3f(-4321.5f, 8.25f, 0.125f), Vector3f(7.5f, 3.5f, 2.0f));
    clip.SetBounds(bounds);
    std::vector<uint8_t> bytes = WriteBinary(clip);
    const uint32_t size = 2400;
    // A clip that was never given a constant stores size 0, and with size 0 GetClipConstant
    // returns null. Patching in another size is what makes the pointer below usable.
    memcpy(bytes.data() + SizeFieldAt(bytes, bounds), &size, 4);
    BinaryReadBytes(clip, bytes);
    anim::ClipMuscleConstant& constant = *clip.GetClipConstant();
    constant.m_StartTime = 0.0f;
    constant.m_StopTime = duration;
    constant.m_LoopTime = looping;
    // Refers to the clip's own constant, so it must not outlive the clip. Callers may go on
    // changing fields through it, as SpeedsAndHumanoidQueries does.
    return constant;
}

// The recording hook is a free function with no object of its own, so it appends to this shared
// list. Fire empties the list before each walk and joins it afterwards.
std::vector<std::string> s_Fired;
void RecordEvent(const AnimationEvent& event, Object&, const void*, const void*)
{
    // Holds 63 characters and the terminator; snprintf cuts longer function names.
    char line[64];
    snprintf(line, sizeof(line), "%s", event.functionName.c_str());
    s_Fired.push_back(line);
}

// Fires the clip's events from one time to another; the functions called, space-separated.
std::string Fire(AnimationClip& clip, float from, float to, float speed, bool startOnWrap)
{
    s_Fired.clear();
    AnimationEventRange range;
    range.previousTime = from;
    range.time = to;
    range.speed = speed;
    range.fireStartEventOnWrap = startOnWrap;
    // The clip doubles as the target object, which the recording hooks do not look at.
    clip.FireEvents(range, clip);
    std::string fired;
    for (const std::string& f : s_Fired)
        fired += (fired.empty() ? "" : " ") + f;
    return fired;
}

// Keeps the pointers just as the hook received them, null included, and never follows them: a clip
// that is being destroyed is reported as null.
std::vector<AnimationClip*> s_Changed;
void RecordChange(AnimationClip* clip, ClipUserNode&)
{
    s_Changed.push_back(clip);
}

// Installs the recording hooks for one test.
struct Hooks
{
    // The two saved members are declared further down but are still initialized before this body
    // runs, so they hold the earlier hooks by the time the recording ones are installed.
    Hooks()
    {
        s_Fired.clear();
        s_Changed.clear();
        AnimationClip::SetEventCall(&RecordEvent);
        AnimationClip::SetClipChangedCallback(&RecordChange);
    }
    // Also runs when a failed ASSERT_ leaves the test early, so the recording hooks never stay on
    // for the next test.
    ~Hooks()
    {
        AnimationClip::SetEventCall(savedEventCall);
        AnimationClip::SetClipChangedCallback(savedChanged);
    }
    // The module's own hooks, put back for the tests that follow.
    AnimationClip::EventCall savedEventCall = AnimationClip::GetEventCall();
    AnimationClip::ClipChangedCallback savedChanged = AnimationClip::GetClipChangedCallback();
};
} // namespace animationclip

using namespace animationclip;

TEST(AnimationClipStoredForm, TypeTreeOfTheClip)
{
    ClipHolder clip;
    Fill(*clip.clip);
    TypeTree tree;
    GenerateTestTypeTree(*clip.clip, tree);
    // The first number on each line is the size in bytes, -1 where it varies: the bounds take 24,
    // two vectors of 12. A trailing v6 or v3 is the version of that type.
    EXPECT_EQ(StoredFormSupport::Describe(tree, "", 1),
              "Base (AnimationClip) -1 0 v6\n"
              "  m_Name (string) -1 4000\n"
              "  m_Legacy (bool) 1 0\n"
              "  m_Compressed (bool) 1 10\n"
              "  m_UseHighQualityCurve (bool) 1 4010\n"
              "  m_RotationCurves (vector) -1 4001\n"
              "  m_CompressedRotationCurves (vector) -1 4001\n"
              "  m_EulerCurves (vector) -1 4001\n"
              "  m_PositionCurves (vector) -1 4001\n"
              "  m_ScaleCurves (vector) -1 4001\n"
              "  m_FloatCurves (vector) -1 4001\n"
              "  m_PPtrCurves (vector) -1 4001\n"
              "  m_SampleRate (float) 4 0\n"
              "  m_WrapMode (int) 4 0\n"
              "  m_Bounds (AABB) 24 0\n"
              "  m_MuscleClipSize (unsigned int) 4 0\n"
              "  m_MuscleClip (ClipMuscleConstant) -1 0 v3\n"
              "  m_ClipBindingConstant (AnimationClipBindingConstant) -1 0\n"
              "  m_Events (vector) -1 4001\n");
    EXPECT_EQ(StoredFormSupport::Describe(tree, "m_Bounds", 1),
              "m_Bounds (AABB) 24 0\n"
              "  m_Center (Vector3f) 12 200000\n"
              "  m_Extent (Vector3f) 12 200000\n");

    // The packed rotation curves are left out exactly when the clip is compressed and the tree
    // is made for a reference scan.
    for (bool compressed : {false, true})
        for (uint32_t flags : {0u, uint32_t(kTransferReferenceScan)})
        {
            // One of the four passes drops the packed field: compressed with the scan flag gives
            // !(true && true), which is false. The plain rotation list has to stay in all four.
            clip->SetCompressed(compressed);
            TypeTree scan;
            TypeTreeTransfer transfer(flags, scan, clip.clip, int32_t(sizeof(AnimationClip)));
            transfer.Transfer(*clip.clip, "Base");
            EXPECT_EQ(bool(scan.Root().FindChildByPath("m_CompressedRotationCurves")), !(compressed && flags != 0)) << compressed << flags;
            EXPECT_TRUE(scan.Root().FindChildByPath("m_RotationCurves"));
        }
}

// Each reader fills a new clip, so nothing left over from an earlier read can hide a field that a
// reader skipped.
TEST(AnimationClipStoredForm, ClipsReadBackInEveryReaderAndByteOrder)
{
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed ? "compressed" : "not compressed");
        ClipHolder written;
        Fill(*written.clip);
        written->SetCompressed(compressed);
        TypeTree tree;
        GenerateTestTypeTree(*written.clip, tree);
        const std::vector<uint8_t> bytes = WriteBinary(*written.clip);
        {
            ClipHolder read;
            BinaryReadBytes(*read.clip, bytes);
            ExpectSameCurves(*written.clip, *read.clip, "binary");
        }
        {
            ClipHolder read;
            SafeReadBytes(*read.clip, bytes, tree);
            ExpectSameCurves(*written.clip, *read.clip, "tolerant");
        }
        {
            ClipHolder read;
            // The helper needs the tree to know where each number starts and how wide it is. The
            // flag makes the reader swap back; unswapped, a count of 1 would read as 16777216.
            SafeReadBytes(*read.clip, StoredFormSupport::OtherByteOrder(tree, bytes), tree, kTransferSwapBytes);
            ExpectSameCurves(*written.clip, *read.clip, "tolerant, other byte order");
        }
        {
            // Written again, a read clip gives the same bytes.
            ClipHolder read;
            BinaryReadBytes(*read.clip, bytes);
            // Stricter than ExpectSameCurves, which ignores the compressed flag and the keys of
            // float curves. For the compressed clip it also means that packing the unpacked
            // rotations again yields the same bits.
            EXPECT_EQ(WriteBinary(*read.clip), bytes);
        }
    }
}

TEST(AnimationClipStoredForm, StreamOfAClipWithoutRotationCurves)
{
    ClipHolder clip;
    clip->SetName("E");
    const std::vector<uint8_t> bytes = WriteBinary(*clip.clip);
    ByteImage expected;
    // The name, then three flags in tree order: not legacy, not compressed, high-quality curves
    // on. The padding comes after the third flag, not after each one.
    expected.AddString("E").Align().Add(uint8_t(0)).Add(uint8_t(0)).Add(uint8_t(1)).Align();
    // Rotation curves, then the empty packed list a clip that is not compressed still stores,
    // then euler, position, scale, float and object-reference curves.
    for (int i = 0; i < 7; ++i)
        expected.Add(int32_t(0));
    // Sample rate 60 and wrap mode 0 are what a new clip starts with. Six zero floats of bounds
    // and a constant size of 0 follow.
    expected.Add(60.0f).Add(int32_t(0));
    for (int i = 0; i < 6; ++i)
        expected.Add(0.0f);
    expected.Add(uint32_t(0));
    // Strictly greater, because the constant, its bindings and the events still follow the size
    // field. The check also keeps the iterator range below inside the vector.
    ASSERT_GT(bytes.size(), expected.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(expected.bytes.size())), expected.bytes);

    // A clip that never had a constant writes a default one and keeps it, of size 0.
    EXPECT_FALSE(clip->HasClipConstant());
    // The block count is the sign that the write made a default constant: with its size of 0, the
    // queries answer as though there were none.
    ASSERT_NE(clip->GetAllocator().GetBlockCount(), 0u);
    clip->EnsureClipConstant();
    EXPECT_EQ(clip->GetClipConstant(), nullptr);
    EXPECT_EQ(clip->GetClipConstantSize(), 0u);
}

TEST(AnimationClipStoredForm, OlderVersionsAreUpgraded)
{
    struct Case
    {
        const char* name;
        int version;
        bool withAnimationType;
        int32_t animationType;
        const char* attribute;
        bool legacy;
    };
    // Among these cases only version 4 renames, and only a stored animation type of 2 gives a clip
    // that is not legacy. With no stored type the clip comes out legacy.
    const Case cases[] = {
        {"version 4 renames the old motion curves", 4, false, 0, "RootQ.w", true},
        {"version 5 keeps them", 5, false, 0, "MotionQ.w", true},
        {"version 5 with animation type 2 is not legacy", 5, true, 2, "MotionQ.w", false},
        {"version 5 with animation type 1 is legacy", 5, true, 1, "MotionQ.w", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldClip old;
        old.version = c.version;
        old.withAnimationType = c.withAnimationType;
        old.animationType = c.animationType;
        FloatCurve motion;
        motion.attribute = "MotionQ.w";
        motion.classID = SerializedFile::FindTypeByClassID(95);
        motion.curve = FloatKeys(0, 1);
        old.m_FloatCurves.push_back(motion);
        FloatCurve other = motion;
        // The same attribute on class 21 instead of 95, to show that the rename looks at the class
        // as well as the name.
        other.classID = SerializedFile::FindTypeByClassID(21);
        old.m_FloatCurves.push_back(other);
        TypeTree tree;
        GenerateTestTypeTree(old, tree);
        ClipHolder read;
        // Starts from the opposite of the expected flag, so a read that left it untouched would
        // fail.
        read->SetLegacy(!c.legacy);
        SafeReadBytes(*read.clip, WriteBinary(old), tree);
        ASSERT_EQ(read->GetFloatCurves().size(), 2u);
        EXPECT_EQ(read->GetFloatCurves()[0].attribute, c.attribute);
        EXPECT_EQ(read->GetFloatCurves()[1].attribute, "MotionQ.w") << "another class keeps its name";
        EXPECT_EQ(read->IsLegacy(), c.legacy);
    }
}

TEST(AnimationClipStoredForm, TheConstantTakesOneReservedBlockUnlessTheSizeIsImplausible)
{
    ClipHolder written;
    const AABB bounds(Vector3f(12345.5f, -7.25f, 3.125f), Vector3f(0.5f, 99.5f, 1.0f));
    written->SetBounds(bounds);
    std::vector<uint8_t> bytes = WriteBinary(*written.clip);
    const size_t at = SizeFieldAt(bytes, bounds);
    // A result of 0 means the bounds were not found. Going on would patch the size over the first
    // bytes of the stream.
    ASSERT_NE(at, 0u);
    struct Case
    {
        const char* name;
        uint32_t size;
        bool oneBlockOfThatSize;
    };
    const Case cases[] = {
        {"a stored size reserves one block of it", 2616, true},
        {"a size beyond what the object could hold is not reserved", 0xfffffff0u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        memcpy(bytes.data() + at, &c.size, 4);
        ClipHolder read;
        BinaryReadBytes(*read.clip, bytes);
        EXPECT_EQ(read->GetClipConstantSize(), c.size);
        ASSERT_NE(read->GetClipConstant(), nullptr);
        // A plausible size gets a single block of exactly 2616 bytes. For the size close to 4 GiB
        // the capacity must stay under 1 << 20, which is 1 MiB, although GetClipConstantSize still
        // reports the number that was stored.
        if (c.oneBlockOfThatSize)
        {
            EXPECT_EQ(read->GetAllocator().GetBlockCount(), 1u);
            EXPECT_EQ(read->GetAllocator().GetTailCapacity(), size_t(c.size));
        }
        else
            EXPECT_LT(read->GetAllocator().GetTailCapacity(), size_t(1) << 20);
        // A clip that already has a constant reads into it in place.
        anim::ClipMuscleConstant* before = read->GetClipConstant();
        // An unchanged pointer alone would not show that the second read had taken more memory, so
        // the blocks are counted too.
        const size_t blocks = read->GetAllocator().GetBlockCount();
        BinaryReadBytes(*read.clip, bytes);
        EXPECT_EQ(read->GetClipConstant(), before);
        EXPECT_EQ(read->GetAllocator().GetBlockCount(), blocks);
    }
}

TEST(AnimationClip, RangeCases)
{
    {
        ClipHolder fresh;
        EXPECT_EQ(fresh->GetRange(), std::make_pair(0.0f, 0.0f)) << "not computed before loading";
        fresh->OnAfterLoad(kDefaultAwakeFromLoad);
        // Loading computes the range, and a clip with no curves and no events gets 0 to 1 rather
        // than an empty span.
        EXPECT_EQ(fresh->GetRange(), std::make_pair(0.0f, 1.0f));
    }
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to this pointer, so a case can build only on the clip
        // it is handed.
        void (*build)(AnimationClip&);
        std::pair<float, float> range;
    };
    const Case cases[] = {
        {"curves of every kind widen it", [](AnimationClip& c) {
             // Spans 0.25 to 0.5, 0.5 to 2 and -1 to 0 join into -1 to 2.
             c.AddPositionCurve(VectorCurve(0.25f, 0.5f), "A");
             c.AddRotationCurve(RotationCurve(0.5f, 2.0f), "B");
             c.AddFloatCurve(FloatKeys(-1.0f, 0.0f), "", nullptr, "x");
         },
         {-1.0f, 2.0f}},
        {"an object-reference curve ends a frame after its last key", [](AnimationClip& c) {
             // At a new clip's 60 samples a second the key at 1 holds for one more frame, so the
             // range ends at 1 + 1/60, about 1.0167.
             PPtrCurve p;
             p.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>()});
             p.curve.push_back(PPtrKeyframe{1.0f, PPtr<Object>()});
             c.AddPPtrCurve(p);
         },
         {0.0f, 1.0f + 1.0f / 60.0f}},
        {"events widen it", [](AnimationClip& c) {
             // With no curves the range comes from the events alone, so it starts at 0.5 and not
             // at 0.
             c.AddEvent(EventAt(0.5f));
             c.AddEvent(EventAt(3.0f));
         },
         {0.5f, 3.0f}},
        {"non-finite event times do not", [](AnimationClip& c) {
             // The curve gives 0 to 1. Minus infinity would otherwise win as the smallest start,
             // and the NaN must not spoil the comparisons either.
             c.AddPositionCurve(VectorCurve(0.0f, 1.0f), "A");
             c.AddEvent(EventAt(-std::numeric_limits<float>::infinity()));
             c.AddEvent(EventAt(std::numeric_limits<float>::quiet_NaN()));
         },
         {0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipHolder clip;
        clip->SetLegacy(true);
        c.build(*clip.clip);
        const std::pair<float, float> range = clip->GetRange();
        EXPECT_FLOAT_EQ(range.first, c.range.first);
        EXPECT_FLOAT_EQ(range.second, c.range.second);
    }
}

TEST(AnimationClip, FireEventsOverLoopsAndDirections)
{
    Hooks hooks;
    struct Case
    {
        const char* name;
        float duration;
        bool looping;
        float from, to, speed;
        bool startOnWrap;
        const char* expected;
    };
    // Event a is at 0 and b at half the duration. From 0.9 to 2.1 the playhead passes a at 1.0, b
    // at 1.5 and a at 2.0; that last a is sent only if the start event on wrap is asked for. From
    // 100.02 to 100.13 on the 0.1-second clip it passes b at 100.05 and a at the wrap at 100.1.
    // Backward from 0.6 to 0, the a at the very end of the move still counts.
    const Case cases[] = {
        {"forward over two wraps", 1.0f, true, 0.9f, 2.1f, 1, false, "a b"},
        {"forward over two wraps with the start event", 1.0f, true, 0.9f, 2.1f, 1, true, "a b a"},
        {"forward within one loop", 1.0f, true, 0.1f, 0.6f, 1, false, "b"},
        {"forward without looping passes once", 1.0f, false, 0.9f, 2.1f, 1, false, ""},
        {"forward at negative speed sends nothing", 1.0f, true, 0.1f, 0.6f, -1, false, ""},
        {"backward", 1.0f, true, 0.6f, 0.0f, -1, false, "b a"},
        {"a thousand loops on", 0.1f, true, 100.02f, 100.13f, 1, true, "b a"},
        {"duration 0 forward fires once", 0.0f, true, -1.0f, 5.0f, 1, true, "a b"},
        {"duration 0 backward fires once", 0.0f, true, 5.0f, -1.0f, -1, true, "b a"},
        {"no movement", 1.0f, true, 0.5f, 0.5f, 1, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipHolder clip;
        clip->AddEvent(EventAt(0.0f, "a"));
        // Moves b to 0.05 for the 0.1-second clip and to 0 for duration 0. Comparing floats with
        // == works because the cases use the same literals.
        clip->AddEvent(EventAt(c.duration == 0.1f ? 0.05f : (c.duration == 0.0f ? 0.0f : 0.5f), "b"));
        // Writes the clip and reads it back, so the events added above pass through the stored
        // form before they are fired.
        GiveConstant(*clip.clip, c.duration, c.looping);
        EXPECT_EQ(Fire(*clip.clip, c.from, c.to, c.speed, c.startOnWrap), c.expected);
    }
}

namespace animationclip
{
// A handler that changes the list it is called from: it records the event, then clears the
// clip's events or appends enough of them to move the list's storage.
AnimationClip* s_EditedClip = nullptr;
bool s_ClearOnCall = false;
void RecordAndEditEvents(const AnimationEvent& event, Object& target, const void* stateInfo, const void* clipInfo)
{
    // Recorded first, because the event may live in the list that is about to be cleared or moved;
    // its name must not be read after that.
    RecordEvent(event, target, stateInfo, clipInfo);
    if (s_ClearOnCall)
    {
        s_EditedClip->ClearEvents();
        return;
    }
    for (int i = 0; i < 64; ++i)
        s_EditedClip->AddEvent(EventAt(5.0f, "late"));
}
} // namespace animationclip

TEST(AnimationClip, HandlersThatChangeTheEventListDuringTheWalk)
{
    Hooks hooks;
    AnimationClip::SetEventCall(&RecordAndEditEvents);
    struct Case
    {
        const char* name;
        bool clear;
        float from, to, speed;
        const char* expected;
    };
    // Events a (0.2), b (0.4), c (0.6) on a looping clip of duration 1. A cleared list ends the
    // walk after the first call; appended events lie past the playhead and are not sent.
    const Case cases[] = {
        {"forward, the first handler clears", true, 0.1f, 0.9f, 1, "a"},
        {"backward, the first handler clears", true, 0.9f, 0.1f, -1, "c"},
        {"forward over a wrap, the first handler clears", true, 0.1f, 1.5f, 1, "a"},
        {"forward, each handler appends", false, 0.1f, 0.9f, 1, "a b c"},
        {"backward, each handler appends", false, 0.9f, 0.1f, -1, "c b a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipHolder clip;
        clip->AddEvent(EventAt(0.2f, "a"));
        clip->AddEvent(EventAt(0.4f, "b"));
        clip->AddEvent(EventAt(0.6f, "c"));
        GiveConstant(*clip.clip, 1.0f, true);
        // The handler cannot see the test's locals, so the clip and the kind of edit reach it
        // through these globals. Both must be set before Fire.
        s_EditedClip = clip.clip;
        s_ClearOnCall = c.clear;
        // Over the wrap, from 0.1 to 1.5, an untouched list would send a b c a b. Clearing it in
        // the first call has to end the later loop as well, which leaves just a.
        EXPECT_EQ(Fire(*clip.clip, c.from, c.to, c.speed, false), c.expected);
    }
    // The holders have destroyed their clips by now, so the pointer would dangle.
    s_EditedClip = nullptr;
}

TEST(AnimationClip, ChangesAndDestructionReachTheHook)
{
    Hooks hooks;
    // Not a ClipHolder, since the test deletes the clip itself and a holder would delete it again.
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName("Same");
    // Drops anything recorded during creation and naming, so that the count below belongs to
    // ClearCurves alone.
    s_Changed.clear();
    clip->ClearCurves();
    ASSERT_EQ(s_Changed.size(), 1u);
    EXPECT_EQ(s_Changed[0], clip);
    // Clearing also leaves the range computed: 0 to 1 for an empty clip, without the loading step
    // that the fresh clip in RangeCases needs.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f));

    ClipUserNode a{}, b{};
    ClipUserNode& head = clip->GetClipUsers();
    // Links two nodes by hand into the ring that starts and ends at the clip's head: head, a, b
    // and back to head. Both directions must be set for each neighbour.
    head.next = &a;
    a.previous = &head;
    a.next = &b;
    b.previous = &a;
    b.next = &head;
    head.previous = &b;
    s_Changed.clear();
    DeleteObject(clip);
    // One call even though two nodes are linked, and it passes null instead of the clip that is
    // going away.
    ASSERT_EQ(s_Changed.size(), 1u);
    EXPECT_EQ(s_Changed[0], nullptr);
    // Both nodes outlive the clip, so they must be unlinked or they would point at its destroyed
    // head.
    EXPECT_TRUE(a.previous == nullptr && a.next == nullptr && b.previous == nullptr && b.next == nullptr);
}

namespace animationclip
{
int s_ModifiedMessages = 0;
void CountModifiedMotion(Object*, int32_t, MessageData*)
{
    ++s_ModifiedMessages;
}

// Lets clips receive the change message for the test's length; no class handles it otherwise.
struct ClipsHearChanges
{
    ClipsHearChanges() { Set(&CountModifiedMotion); }
    ~ClipsHearChanges() { Set(nullptr); }
    static void Set(MessageHandler handler)
    {
        // Installing and removing take the same two steps, and a null handler takes the clip type
        // out again. The table is built anew after each change.
        GetMessageDispatchTable().AddHandler(*AnimationClip::GetTypeStatic(), kDidModifyMotion, handler, nullptr);
        GetMessageDispatchTable().Build();
    }
};
} // namespace animationclip

TEST(AnimationClip, RenamesAndClearedCurvesTellTheUsers)
{
    // Declared before the clips and so destroyed after them: the handler stays in place for as
    // long as they exist.
    ClipsHearChanges hearing;
    ClipHolder clip;
    ClipHolder user;
    clip->SetName("Walk");
    // A second clip plays the user because it has a user list and, with the handler installed, can
    // receive the message.
    clip->AddUser(user->GetUserList());
    s_ModifiedMessages = 0;
    clip->SetName("Walk");
    EXPECT_EQ(s_ModifiedMessages, 0) << "the same name changes nothing";
    clip->SetName("Run");
    EXPECT_EQ(s_ModifiedMessages, 1);
    clip->ClearCurves();
    EXPECT_EQ(s_ModifiedMessages, 2);
}

TEST(AnimationClip, SpeedsAndHumanoidQueries)
{
    ClipHolder clip;
    EXPECT_EQ(clip->GetEffectiveSpeed(), 0.0f);
    EXPECT_FALSE(clip->IsHumanoid());
    clip->AddFloatCurve(FloatKeys(0, 1), "", SerializedFile::FindTypeByClassID(95), "RootT.x");
    EXPECT_FALSE(clip->IsHumanoid()) << "root channels do not make a clip humanoid";
    // Written once, the clip holds a default constant whose values answer the queries.
    WriteBinary(*clip.clip);
    // Same answer as before the write, though now there is a default constant; its duration is 1
    // and it does not loop.
    EXPECT_FALSE(clip->IsHumanoid());
    EXPECT_EQ(clip->GetDuration(), 1.0f);
    EXPECT_FALSE(clip->IsLooping());

    // With a constant: speed 5 turning at 2 radians a second is 5 * (1 + (2 / 2)^2); any index
    // past the root channels makes the clip humanoid.
    anim::ClipMuscleConstant& constant = GiveConstant(*clip.clip, 2.0f, true);
    // The vector (3, 4, 0) has length 5, and the turning rate of 2 doubles it: 5 * (1 + 1) = 10.
    constant.m_AverageSpeed = {3, 4, 0, 0};
    constant.m_AverageAngularSpeed = 2;
    EXPECT_FLOAT_EQ(clip->GetEffectiveSpeed(), 10.0f);
    EXPECT_EQ(clip->GetDuration(), 2.0f);
    EXPECT_TRUE(clip->IsLooping());
    EXPECT_FALSE(clip->IsHumanoid());
    // 0 is a real index here and not the mark of an unused entry, so setting this one entry is
    // enough to change the answer.
    constant.m_IndexArray[14] = 0;
    EXPECT_TRUE(clip->IsHumanoid());
}

TEST(AnimationClip, NegativeTimesAreReportedOncePerCompressedWrite)
{
    ClipHolder clip;
    clip->SetName("Early");
    clip->SetCompressed(true);
    // Two curves start below zero, so a report made for each curve would appear twice.
    clip->AddRotationCurve(RotationCurve(-0.5f, 1), "A");
    clip->AddRotationCurve(RotationCurve(-0.25f, 1), "B");
    LogCapture log;
    WriteBinary(*clip.clip);
    const std::string text = log.Text();
    const std::string message =
        "Animation Clip Early contains negative time keys. This may cause your animation to look wrong, as negative time keys are not supported in compressed animation clips!";
    const size_t first = text.find(message);
    ASSERT_NE(first, std::string::npos);
    // Searches on from one character past the first hit; npos means the message was logged just
    // once.
    EXPECT_EQ(text.find(message, first + 1), std::string::npos);
}

TEST(AnimationClipStoredForm, ADamagedPackedCurveIsLeftOut)
{
    ClipHolder clip;
    dynamic_array<CompressedAnimationCurve> packed(kMemTempAlloc);
    packed.resize_initialized(3);
    for (size_t i = 0; i < 3; ++i)
    {
        QuaternionCurve source{RotationCurve(0, 1), core::string(i == 0 ? "A" : i == 1 ? "B" : "C")};
        packed[i].CompressQuaternionCurve(source);
    }
    // Damages only the middle curve. With good ones on both sides, the test shows that the bad one
    // is skipped without ending the loop.
    packed[1].m_Times.m_BitSize = 40;
    clip->DecompressRotationCurves(packed);
    ASSERT_EQ(clip->GetRotationCurves().size(), 2u);
    // The paths prove which curve was dropped, which the count of 2 alone would not.
    EXPECT_EQ(clip->GetRotationCurves()[0].path, "A");
    EXPECT_EQ(clip->GetRotationCurves()[1].path, "C");
}
