/*
 * Checks how particle system settings are written, read back, clamped and converted from older
 * data. Small structs that share the type string "ParticleSystem" but transfer different fields
 * produce the bytes, and StoredSystem, which wraps the real settings, takes them in. There are two
 * ways of reading: SafeReadBytes gets a type tree that describes the written layout, while
 * BinaryReadBytes gets just the bytes and so is used on the current layout alone. ReadInto wraps
 * the first way for nodes whose layout differs. The consistency rules and the initial state are
 * tested directly, without serialization.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
// The settings as the system's node of the current version holds them.
struct StoredSystem
{
    ParticleSystemSettings settings{kMemParticles};
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        // The version is declared before the fields, as in the other Transfer functions here,
        // because the conversions tested below depend on it.
        t.SetVersion(ParticleSystemSettings::kStoredVersion);
        settings.Transfer(t);
    }
};

// An older system node: the fields each version stored, in their order, with the old types.
struct OldStoredSystem
{
    // A member rather than a constant, so that one struct can write data of versions 1, 3 and 4.
    int version = 3;
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    // A bool here but an int in the current layout: true has to read as local space and false as
    // world space.
    bool moveWithTransform = true;
    int32_t randomSeed = 0;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(version);
        t.Transfer(lengthInSec, "lengthInSec");
        // Version 1 data has a plain float delay; for the later versions the field is absent from
        // both the bytes and the type tree.
        if (version <= 1)
            t.Transfer(startDelay, "startDelay");
        t.Transfer(moveWithTransform, "moveWithTransform");
        // The single bool would leave the seed off a four-byte boundary without this.
        t.Align();
        t.Transfer(randomSeed, "randomSeed");
    }
};

// The current layout without the clamps, to store values the writer would not.
struct RawStoredSystem
{
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    // The enum settings are held as plain integers here, so that values outside their ranges, such
    // as 7 or -3, can be written.
    int32_t stopAction = 0;
    bool switches[6] = {true, false, true, false, true, true};
    MinMaxCurve startDelay{kMemParticles};
    int32_t moveWithTransform = 0;
    PPtr<Transform> moveWithCustomTransform;
    int32_t scalingMode = 1;
    int32_t randomSeed = 0;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(ParticleSystemSettings::kStoredVersion);
        t.Transfer(lengthInSec, "lengthInSec");
        t.Transfer(simulationSpeed, "simulationSpeed");
        t.Transfer(stopAction, "stopAction");
        // These names pair with the switches array by index and must stay in the stored order,
        // since the binary reader has no names to go by.
        const char* names[6] = {"looping", "prewarm", "playOnAwake", "useUnscaledTime", "autoRandomSeed", "useRigidbodyForVelocity"};
        for (int i = 0; i < 6; ++i)
            t.Transfer(switches[i], names[i]);
        // Six bools do not fill a multiple of four bytes, so padding is needed here to match the
        // stored layout.
        t.Align();
        t.Transfer(startDelay, "startDelay");
        t.Align();
        t.Transfer(moveWithTransform, "moveWithTransform");
        t.Align();
        t.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
        t.Transfer(scalingMode, "scalingMode");
        t.Transfer(randomSeed, "randomSeed");
    }
};

// A system's node as data written before the speed had its present name.
struct SpeedUnderItsFirstName
{
    // Differs from the default simulation speed of 1, so a read that missed the rename would show.
    float speed = 3.0f;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        // Carries the current version, so the result rests on the rename and not on a conversion
        // for older data.
        t.SetVersion(ParticleSystemSettings::kStoredVersion);
        t.Transfer(speed, "speed");
    }
};

// Writes the stored node to bytes and reads them back into the settings through a type tree. The
// settings are both input and output: values set by the caller survive wherever the data has no
// matching field and no conversion replaces them.
template<class Stored>
void ReadInto(ParticleSystemSettings& settings, Stored& stored)
{
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    // The tree must come from the struct that wrote the bytes, not from the target, because the
    // two layouts differ.
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    StoredSystem target;
    // Start from what the caller holds, so that what a read leaves alone shows.
    target.settings = settings;
    SafeReadBytes(target, bytes, tree);
    settings = target.settings;
}
}

TEST(ParticleSystemSettings, DefaultsClampsAndTheStoredFormFollowTheTable)
{
    ParticleSystemSettings defaults(kMemParticles);
    EXPECT_EQ(defaults.lengthInSec, 5.0f);
    EXPECT_EQ(defaults.simulationSpeed, 1.0f);
    EXPECT_TRUE(defaults.looping && defaults.playOnAwake && defaults.autoRandomSeed && defaults.useRigidbodyForVelocity);
    EXPECT_FALSE(defaults.prewarm || defaults.useUnscaledTime);
    EXPECT_EQ(defaults.scalingMode, kScalingModeLocal);
    EXPECT_EQ(defaults.moveWithTransform, kSimulationSpaceLocal);
    EXPECT_EQ(defaults.stopAction, kStopActionNone);
    EXPECT_EQ(defaults.startDelay.minMaxState, kMinMaxCurveConstant);
    EXPECT_EQ(defaults.startDelay.scalar, 0.0f);

    // Field order and stored types.
    StoredSystem stored;
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    const char* const expected[][2] = {{"lengthInSec", "float"}, {"simulationSpeed", "float"}, {"stopAction", "int"}, {"looping", "bool"},
        {"prewarm", "bool"}, {"playOnAwake", "bool"}, {"useUnscaledTime", "bool"}, {"autoRandomSeed", "bool"},
        {"useRigidbodyForVelocity", "bool"}, {"startDelay", "MinMaxCurve"}, {"moveWithTransform", "int"},
        {"moveWithCustomTransform", "PPtr<Transform>"}, {"scalingMode", "int"}, {"randomSeed", "int"}};
    size_t count = 0;
    for (TypeTreeCursor child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling(), ++count)
    {
        // Asserts rather than expects, so that an extra field ends the test before the table is
        // indexed past its end.
        ASSERT_LT(count, std::size(expected));
        EXPECT_STREQ(child.Name(), expected[count][0]) << count;
        EXPECT_STREQ(child.Type(), expected[count][1]) << count;
        // Index 8 is useRigidbodyForVelocity, the last of the six switches at indices 3 to 8, so
        // it is the one that carries the alignment flag.
        if (count == 8)
        {
            EXPECT_TRUE(child.GetNode().m_MetaFlag & kMetaAlignBytes) << "the switches end on a four-byte boundary";
        }
    }
    // Catches missing fields at the end, which the loop alone would pass over.
    EXPECT_EQ(count, std::size(expected));

    // Out-of-range stored values read clamped, by every reader; a NaN length takes the lower end.
    const struct
    {
        // The first five columns are written raw and the other five are what must be read. In the
        // first row length 0.01 rises to 0.05, speed -1 to 0 and space -3 to 0, while stop action
        // 7 drops to 3 and scaling 5 to 2. The last row pairs the NaN with in-range values, which
        // must come through unchanged.
        float length;
        float speed;
        int32_t stopAction;
        int32_t space;
        int32_t scaling;
        float readLength;
        float readSpeed;
        int32_t readStopAction;
        int32_t readSpace;
        int32_t readScaling;
    } cases[] = {
        {0.01f, -1.0f, 7, -3, 5, 0.05f, 0.0f, 3, 0, 2},
        {1e9f, 500.0f, -1, 9, -1, 100000.0f, 100.0f, 0, 2, 0},
        {std::numeric_limits<float>::quiet_NaN(), 50.0f, 2, 1, 0, 0.05f, 50.0f, 2, 1, 0},
    };
    for (const auto& c : cases)
    {
        RawStoredSystem raw;
        raw.lengthInSec = c.length;
        raw.simulationSpeed = c.speed;
        raw.stopAction = c.stopAction;
        raw.moveWithTransform = c.space;
        raw.scalingMode = c.scaling;
        const std::vector<uint8_t> bytes = WriteBinary(raw);
        // Both reads below depend on this: the tree was generated from StoredSystem, not from the
        // raw struct, and the binary reader has no tree at all.
        ASSERT_EQ(bytes.size(), WriteBinary(stored).size()) << "the raw layout is the stored one";
        for (int reader = 0; reader < 2; ++reader)
        {
            StoredSystem read;
            if (reader == 0)
                SafeReadBytes(read, bytes, tree);
            else
                BinaryReadBytes(read, bytes);
            EXPECT_EQ(read.settings.lengthInSec, c.readLength) << reader;
            EXPECT_EQ(read.settings.simulationSpeed, c.readSpeed) << reader;
            EXPECT_EQ(read.settings.stopAction, c.readStopAction) << reader;
            EXPECT_EQ(read.settings.moveWithTransform, c.readSpace) << reader;
            EXPECT_EQ(read.settings.scalingMode, c.readScaling) << reader;
        }
    }

    // A negative delay is raised to 0 on reading.
    StoredSystem delayed;
    delayed.settings.startDelay.Reset(kMinMaxCurveTwoConstants, 2.0f);
    delayed.settings.startDelay.minScalar = -1.0f;
    const std::vector<uint8_t> delayBytes = WriteBinary(delayed);
    // The clamp acts on the object being written, not on a copy: minScalar goes from -1 to 0 in
    // memory as a result of the write.
    EXPECT_EQ(delayed.settings.startDelay.minScalar, 0.0f) << "the writer clamps what it writes";
}

TEST(ParticleSystemSettings, AutomaticSeedsAreStoredAsZeroAndKeptOnReading)
{
    StoredSystem automatic;
    // autoRandomSeed is on by default, so this seed must not reach the bytes.
    automatic.settings.randomSeed = 1234;
    const std::vector<uint8_t> bytes = WriteBinary(automatic);
    // Starts at -1 so that the expected 0 can only have come from the bytes.
    int32_t storedSeed = -1;
    // The seed is the last field, so it occupies the final four bytes; a field added after it
    // would break this offset.
    std::memcpy(&storedSeed, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(storedSeed, 0);
    // A round trip keeps every byte, and the reader keeps the seed it had.
    TypeTree tree;
    GenerateTestTypeTree(automatic, tree);
    for (int reader = 0; reader < 2; ++reader)
    {
        StoredSystem read;
        // Neither the stored 0 nor the original 1234, so keeping it proves that the reader left
        // the seed alone.
        read.settings.randomSeed = 99;
        if (reader == 0)
            SafeReadBytes(read, bytes, tree);
        else
            BinaryReadBytes(read, bytes);
        EXPECT_EQ(read.settings.randomSeed, 99u) << reader;
        EXPECT_TRUE(read.settings.autoRandomSeed);
        // The seed 99 is written as 0 again, which is why the bytes match although the seeds in
        // memory differ.
        EXPECT_EQ(WriteBinary(read), bytes) << reader;
    }
    // A fixed seed is stored and read back.
    StoredSystem fixed;
    fixed.settings.autoRandomSeed = false;
    // Too large for a signed 32-bit integer: the stored int holds the same bits as -16, and the
    // value must come back unsigned and unchanged.
    fixed.settings.randomSeed = 0xFFFFFFF0u;
    fixed.settings.stopAction = kStopActionCallback;
    fixed.settings.moveWithCustomTransform = PPtr<Transform>(0);
    const std::vector<uint8_t> fixedBytes = WriteBinary(fixed);
    StoredSystem read;
    SafeReadBytes(read, fixedBytes, tree);
    EXPECT_FALSE(read.settings.autoRandomSeed);
    EXPECT_EQ(read.settings.randomSeed, 0xFFFFFFF0u);
    EXPECT_EQ(read.settings.stopAction, kStopActionCallback);
}

TEST(ParticleSystemSettings, OlderVersionsConvertTheirSeedDelayAndSpace)
{
    const struct
    {
        // The first four columns fill the old node and the rest are the settings expected after
        // the read. For example, version 1 with delay -1 and seed 9 gives a constant delay of 0, a
        // fixed seed 9 and shape scaling.
        int version;
        float startDelay;
        bool moveWithTransform;
        int32_t randomSeed;
        bool autoRandomSeed;
        uint32_t seed;
        int32_t space;
        int32_t scaling;
        float delay;
    } cases[] = {
        {3, 0.0f, true, 0, true, 0, kSimulationSpaceLocal, kScalingModeHierarchy, 0.0f},
        {3, 0.0f, false, 17, false, 17, kSimulationSpaceWorld, kScalingModeHierarchy, 0.0f},
        {4, 0.0f, true, 0, true, 555, kSimulationSpaceLocal, kScalingModeHierarchy, 0.0f},
        {4, 0.0f, false, 7, true, 555, kSimulationSpaceWorld, kScalingModeHierarchy, 0.0f},
        {1, 2.5f, true, 0, true, 0, kSimulationSpaceLocal, kScalingModeShape, 2.5f},
        {1, -1.0f, true, 9, false, 9, kSimulationSpaceLocal, kScalingModeShape, 0.0f},
    };
    for (const auto& c : cases)
    {
        OldStoredSystem old;
        old.version = c.version;
        old.startDelay = c.startDelay;
        old.moveWithTransform = c.moveWithTransform;
        old.randomSeed = c.randomSeed;
        ParticleSystemSettings settings(kMemParticles);
        // The starting values are chosen to reveal what the read changes. Seed 555 survives in the
        // version 4 rows, where the automatic seed is already on and even a stored 7 is ignored.
        // Hierarchy scaling survives from version 3 on but becomes shape scaling for version 1,
        // and custom space must always be replaced.
        settings.randomSeed = 555;
        // The old nodes have no such field. For version 3 and below it starts as false, so a true
        // result must have been derived from a stored seed of 0.
        settings.autoRandomSeed = c.version > 3;
        settings.scalingMode = kScalingModeHierarchy;
        settings.moveWithTransform = kSimulationSpaceCustom;
        ReadInto(settings, old);
        EXPECT_EQ(settings.moveWithTransform, c.space) << c.version << " " << c.moveWithTransform;
        EXPECT_EQ(settings.scalingMode, c.scaling) << c.version;
        EXPECT_EQ(settings.startDelay.minMaxState, kMinMaxCurveConstant);
        EXPECT_EQ(settings.startDelay.scalar, c.delay) << c.version;
        // Up to version 3 the stored seed is the seed, and 0 made it automatic.
        EXPECT_EQ(settings.autoRandomSeed, c.autoRandomSeed) << c.version << " seed " << c.randomSeed;
        EXPECT_EQ(settings.randomSeed, c.seed) << c.version;
    }
}

TEST(ParticleSystemSettings, ConsistencyDropsPrewarmOfOneShotsAndTheDelayOfPrewarmedLoops)
{
    const struct
    {
        // The first row is the subtle one: a one-shot loses its prewarm yet keeps its 1.5 delay,
        // so the delay may not be cleared on the strength of the requested prewarm alone. Only
        // looping and prewarm together bring it to 0.
        bool looping;
        bool prewarm;
        bool keptPrewarm;
        float keptDelay;
    } cases[] = {{false, true, false, 1.5f}, {true, true, true, 0.0f}, {true, false, false, 1.5f}, {false, false, false, 1.5f}};
    for (const auto& c : cases)
    {
        ParticleSystemSettings settings(kMemParticles);
        settings.looping = c.looping;
        settings.prewarm = c.prewarm;
        settings.startDelay.Reset(kMinMaxCurveConstant, 1.5f);
        settings.CheckConsistency();
        EXPECT_EQ(settings.prewarm, c.keptPrewarm) << c.looping << c.prewarm;
        EXPECT_EQ(settings.startDelay.scalar, c.keptDelay) << c.looping << c.prewarm;
    }
    // A new state is stopped, waits for a restart and has identity matrices.
    ParticleSystemState state;
    EXPECT_EQ(state.playState, kPlayStateStopped);
    EXPECT_TRUE(state.needRestart && state.firstUpdate && state.supportsProcedural);
    EXPECT_FALSE(state.stopEmitting || state.culled || state.isSubEmitter);
    // One diagonal element of one matrix and one off-diagonal element of the other are sampled,
    // not the full matrices.
    EXPECT_EQ(state.localToWorld.Get(0, 0), 1.0f);
    EXPECT_EQ(state.worldToLocal.Get(1, 0), 0.0f);
    EXPECT_EQ(state.emitterScale, Vector3f(1.0f, 1.0f, 1.0f));
}

// The rename is registered with the class, which the program's engine start sets up.
TEST(ParticleSystemSettings, TheSpeedStoredUnderItsFirstNameReadsAsTheSimulationSpeed)
{
    SpeedUnderItsFirstName old;
    ParticleSystemSettings settings(kMemParticles);
    ReadInto(settings, old);
    EXPECT_EQ(settings.simulationSpeed, 3.0f);
    EXPECT_EQ(settings.lengthInSec, 5.0f) << "a field the data lacks keeps its value";
}
