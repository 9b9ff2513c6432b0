// The accelerometer feed, its queue and the sensor rotations.
#include <gtest/gtest.h>
#include <cmath>
#include "Platform/Shell/ShellMotion.h"
#include "PlatformDependent/dEviruVuzido/MotionSensors.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ScriptedTouches.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// The shell's accelerometer with a tilt, the sensors started at the setting's frequency, and the
// screen in an orientation; everything back at rest afterwards.
class AccelerometerTest : public ::testing::Test
{
protected:
    // The motion source and the screen manager are shared objects that outlive a test, so the
    // source is reset here and the orientation is saved for TearDown to put back.
    void SetUp() override
    {
        ShellMotionSource::Get().Reset();
        ShellMotionSource::Get().SetAvailable(true);
        m_Orientation = ScreenManager::Instance().GetScreenOrientation();
    }
    // The sensors stop before their source is reset, and ResetInputFrame empties the event queue
    // and zeroes the latest sample, so that nothing reaches the next test.
    void TearDown() override
    {
        ZelkoStopSensors();
        ShellMotionSource::Get().Reset();
        ScreenManager::Instance().SetCurrentOrientation(m_Orientation);
        ResetInputFrame();
    }
    // The frequency must be in the settings before the start, which takes its update interval from
    // them: 60 gives 1/60 of a second, and a value below 1 starts no accelerometer.
    void Start(int frequency)
    {
        settings->accelerometerFrequency = frequency;
        ZelkoStartSensors();
    }
    // One frame's read of the held tilt at that time.
    void Read(double time)
    {
        // The tick delivers the tilt stamped with this time and the read then queues it. Swapped,
        // the read would find the sample of the tick before.
        ShellMotionSource::Get().Tick(time);
        ZelkoReadAccelerometer();
    }

    ManagerScope<PlayerSettings> settings{kPlayerSettingsSlot};
    ScriptedTouches touches{100, 100};
    // Orientation found by SetUp; the 1 is overwritten before a test body runs.
    int m_Orientation = 1;
};

TEST_F(AccelerometerTest, TheSampleIsRotatedIntoTheContentOrientation)
{
    Start(60);
    ASSERT_NE(ZelkoGetMotionManager(), nullptr);
    EXPECT_FLOAT_EQ(float(ZelkoGetMotionManager()->GetAccelerometerUpdateInterval()), 1.0f / 60.0f);
    ShellMotionSource::Get().SetTilt(0.3, -0.2, -0.9);
    // Orientations 0 and 1 keep (x, y), 2 negates both, 3 gives (-y, x) and 4 gives (y, -x). For
    // (0.3, -0.2), orientation 3 therefore yields (0.2, 0.3) and 4 yields (-0.2, -0.3). The z axis
    // is the one turned about and stays as it is.
    const struct
    {
        int orientation;
        float x, y;
    } cases[] = {{1, 0.3f, -0.2f}, {3, 0.2f, 0.3f}, {4, -0.2f, -0.3f}, {2, -0.3f, 0.2f}, {0, 0.3f, -0.2f}};
    for (const auto& c : cases)
    {
        ScreenManager::Instance().SetCurrentOrientation(c.orientation);
        Read(1.0);
        float a[3];
        GetAcceleration(a);
        // Exact comparison works because the turn only swaps and negates components, which does
        // not round.
        EXPECT_EQ(a[0], c.x) << c.orientation;
        EXPECT_EQ(a[1], c.y) << c.orientation;
        EXPECT_EQ(a[2], -0.9f) << c.orientation;
    }
}

TEST_F(AccelerometerTest, TheQueueCollectsOneInputFrameAndKeepsAtMost120)
{
    Start(60);
    ShellMotionSource::Get().SetTilt(0.0, 0.0, -1.0);
    // A sample at time 0 leaves no earlier time to measure from, as at start-up.
    AppendAccelerationEvent(0.0f, 0.0f, 0.0f, 0.0);
    // Moves on to another input frame, so the append at time 0 is not counted with the two reads
    // below.
    touches.Commit();
    AccelerationEvent event;
    Read(1.0);
    Read(1.0 + 1.0 / 60.0);
    ASSERT_EQ(GetAccelerationEventCount(), 2) << "two appends in one input frame";
    ASSERT_TRUE(GetAccelerationEvent(0, &event));
    // The sample before was stamped 0, so there is no step to report. The second read comes 1/60
    // of a second later, about 0.0167.
    EXPECT_EQ(event.deltaTime, 0.0f) << "the first event";
    ASSERT_TRUE(GetAccelerationEvent(1, &event));
    EXPECT_NEAR(event.deltaTime, 0.0167f, 1e-4f);
    // Valid indices run from 0 to the count less one; an index equal to the count is refused.
    EXPECT_FALSE(GetAccelerationEvent(2, &event));

    touches.Commit();
    Read(1.1);
    EXPECT_EQ(GetAccelerationEventCount(), 1) << "the next frame's first append drops the last frame's";
    // A sample that did not change is queued again with a zero step.
    Read(1.1);
    ASSERT_TRUE(GetAccelerationEvent(1, &event));
    EXPECT_EQ(event.deltaTime, 0.0f);

    touches.Commit();
    // Ten appends more than the queue holds: the count stops at 120, while the latest sample still
    // moves on to x = 129.
    for (int i = 0; i < 130; ++i)
        AppendAccelerationEvent(float(i), 0.0f, 0.0f, 2.0 + i);
    EXPECT_EQ(GetAccelerationEventCount(), 120);
    float a[3];
    GetAcceleration(a);
    EXPECT_EQ(a[0], 129.0f) << "the newest sample even past the cap";

    ResetInputFrame();
    EXPECT_EQ(GetAccelerationEventCount(), 0);
    GetAcceleration(a);
    EXPECT_EQ(a[0], 0.0f);
}

TEST_F(AccelerometerTest, AFrequencyBelowOneStartsNothing)
{
    // The motion manager exists even so, as the last check dereferences it; only its accelerometer
    // stays inactive, and the tilt set below never reaches the readings.
    Start(0);
    ShellMotionSource::Get().SetTilt(0.5, 0.5, -0.5);
    Read(1.0);
    float a[3];
    GetAcceleration(a);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(a[2], 0.0f);
    EXPECT_FALSE(ZelkoGetMotionManager()->IsAccelerometerActive());
}

TEST_F(AccelerometerTest, AShakeAlternatesAroundTheTiltForItsFrames)
{
    Start(30);
    ShellMotionSource::Get().SetTilt(0.1, 0.0, -1.0);
    ShellMotionSource::Get().Shake(3, 0.5);
    // The shake adds and takes away 0.5 in turn around x = 0.1: 0.6, -0.4, 0.6. With its three
    // frames used up, the fourth read gives the plain tilt again.
    const float expected[] = {0.6f, -0.4f, 0.6f, 0.1f};
    for (float x : expected)
    {
        // Each tick uses up one frame of the shake, even though the time given does not advance.
        Read(1.0);
        float a[3];
        GetAcceleration(a);
        EXPECT_FLOAT_EQ(a[0], x);
    }
}

// The window's own sample (a controller or the arrow keys) adds its lean from the device lying
// flat to the event file's tilt: at rest the file's tilt reads unchanged, as it does headless.
TEST_F(AccelerometerTest, TheWindowsOwnLeanAddsToTheTiltOfTheEventFile)
{
    struct Case
    {
        const char* what;
        bool fileTilt;
        double window[3];
        float expected[3];
    };
    // The lean is the window's sample less (0, 0, -1). In the second case that is (-0.5, 0, 0.25),
    // and added to (0.45, 0, -0.89) it gives (-0.05, 0, -0.64). In the third the lean is added to
    // the flat rest position, which gives back the window's own sample.
    const Case cases[] = {
        {"the file's tilt, the window at rest", true, {0.0, 0.0, -1.0}, {0.45f, 0.0f, -0.89f}},
        {"the file's tilt and a key to the left", true, {-0.5, 0.0, -0.75}, {-0.05f, 0.0f, -0.64f}},
        {"the window alone", false, {0.0, 0.5, -0.75}, {0.0f, 0.5f, -0.75f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this reset the file's tilt from the second case would still be held in the
        // third, which sets none.
        ShellMotionSource::Get().Reset();
        ShellMotionSource::Get().SetAvailable(true);
        Start(30);
        if (c.fileTilt)
            ShellMotionSource::Get().SetTilt(0.45, 0.0, -0.89);
        ShellMotionSource::Get().SetWindowTilt(c.window[0], c.window[1], c.window[2]);
        Read(1.0);
        ShellAccelerometerData sample;
        // Taken from the source itself and not through GetAcceleration, so the content orientation
        // has no part in the expected values.
        ASSERT_TRUE(ShellMotionSource::Get().GetLatest(sample));
        EXPECT_FLOAT_EQ(float(sample.x), c.expected[0]);
        EXPECT_FLOAT_EQ(float(sample.y), c.expected[1]);
        EXPECT_FLOAT_EQ(float(sample.z), c.expected[2]);
    }
}

TEST(MotionSensors, AttitudeAndHeadingFollowTheContentOrientation)
{
    // Turning the identity leaves the turn itself, so the table lists the quaternion R of each
    // orientation: a half turn about z for 2 and quarter turns in opposite directions for 3 and 4.
    // A quaternion and its negative are the same rotation, but the components are compared
    // exactly, so the negative w of 3 and 4 has to be kept.
    const struct
    {
        int orientation;
        float q[4];
    } attitudes[] = {{1, {0, 0, 0, 1}}, {2, {0, 0, 1, 0}}, {3, {0, 0, 0.70710677f, -0.70710677f}}, {4, {0, 0, -0.70710677f, -0.70710677f}}};
    for (const auto& c : attitudes)
    {
        float q[4] = {0, 0, 0, 1};
        RotateAttitudeToContentOrientation(c.orientation, q);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q[i], c.q[i]) << c.orientation << " " << i;
    }
    // A non-identity attitude is turned on the right: q x R.
    float q[4] = {0.70710677f, 0, 0, 0.70710677f};
    // With s = 0.7071, (s, 0, 0, s) x (0, 0, 1, 0) = (0, -s, s, 0). Multiplying in the other order
    // would give y = +s, so the sign of y tells the two orders apart.
    RotateAttitudeToContentOrientation(2, q);
    EXPECT_FLOAT_EQ(q[0], 0.0f);
    EXPECT_FLOAT_EQ(q[1], -0.70710677f * 1.0f);
    EXPECT_FLOAT_EQ(q[2], 0.70710677f);
    EXPECT_FLOAT_EQ(q[3], 0.0f);

    // Orientations 2, 3 and 4 add 180, 90 and 270 degrees, and the result wraps at 360: 350 + 90 =
    // 440 becomes 80.
    EXPECT_EQ(CorrectHeadingForOrientation(4, 10.0f), 280.0f);
    EXPECT_EQ(CorrectHeadingForOrientation(1, 10.0f), 10.0f);
    EXPECT_EQ(CorrectHeadingForOrientation(2, 10.0f), 190.0f);
    EXPECT_EQ(CorrectHeadingForOrientation(3, 350.0f), 80.0f);
}

TEST(MotionSensors, GyroscopeReadsStoreRestValuesEveryFrame)
{
    const int previous = ScreenManager::Instance().GetScreenOrientation();
    // Values other than the rest values go in first, so the zeros below prove that the read
    // overwrote them.
    ZelkoSetGravity(0, 1, 2, 3);
    ZelkoSetAttitude(0, 1, 1, 1, 1);
    ScreenManager::Instance().SetCurrentOrientation(3);
    ZelkoReadGyroAndMotion();
    const GyroState& gyro = GetGyroState();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(gyro.gravity[i], 0.0f);
        EXPECT_EQ(gyro.rotationRate[i], 0.0f);
    }
    // The rest attitude is the identity, yet it is still turned for the content: orientation 3
    // stores its R, not (0, 0, 0, 1).
    EXPECT_EQ(gyro.attitude[2], 0.70710677f);
    EXPECT_EQ(gyro.attitude[3], -0.70710677f);
    EXPECT_FALSE(ZelkoIsGyroAvailable());
    // The checks above are EXPECTs, which do not leave the test, so this runs even after a
    // failure. An ASSERT ahead of it could leave the orientation changed for later tests.
    ScreenManager::Instance().SetCurrentOrientation(previous);
}

// A connected gyroscope is reported, but the gyroscope feature is off: the sensor start starts no
// gyroscope updates, so the frame's reads keep storing the rest rotation rate.
TEST_F(AccelerometerTest, AConnectedGyroscopeIsAvailableButNeverStartedByTheSensorStart)
{
    ShellMotionSource::Get().SetGyroAvailable(true);
    ShellMotionSource::Get().SetWindowRotationRate(1.0, 2.0, 3.0);
    ShellMotionSource::Get().Tick(1.0);
    EXPECT_FALSE(ZelkoIsGyroAvailable()) << "no motion manager yet";
    Start(60);
    EXPECT_TRUE(ZelkoIsGyroAvailable());
    EXPECT_FALSE(ZelkoGetMotionManager()->IsGyroActive());
    // The sevens would survive if the read skipped an inactive gyroscope instead of storing its
    // rest rate.
    ZelkoSetGyroRotationRate(0, 7, 7, 7);
    ZelkoReadGyroAndMotion();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetGyroState().rotationRate[i], 0.0f) << i;

    // Once gyroscope updates run, the reads carry the rate, rotated like every sensor vector.
    ZelkoGetMotionManager()->StartGyroUpdates();
    ScreenManager::Instance().SetCurrentOrientation(3);
    // A new sample is needed once updates run, as the tick at time 1 came before the gyroscope was
    // started.
    ShellMotionSource::Get().Tick(2.0);
    ZelkoReadGyroAndMotion();
    // The rate (1, 2, 3) under orientation 3 becomes (-y, x, z) = (-2, 1, 3).
    EXPECT_EQ(GetGyroState().rotationRate[0], -2.0f);
    EXPECT_EQ(GetGyroState().rotationRate[1], 1.0f);
    EXPECT_EQ(GetGyroState().rotationRate[2], 3.0f);
    ZelkoGetMotionManager()->StopGyroUpdates();
    ZelkoReadGyroAndMotion();
    EXPECT_EQ(GetGyroState().rotationRate[2], 0.0f) << "stopped, the rest values again";
}

TEST(MotionSensors, TheLocationDelegateReportsTheLastUpdateAndItsHeadingInTheContentOrientation)
{
    const int previous = ScreenManager::Instance().GetScreenOrientation();
    LocationServiceDelegate delegate;
    EXPECT_EQ(delegate.GetDistanceFilter(), 500.0f);
    EXPECT_FALSE(delegate.ShouldDisplayHeadingCalibration());
    // An empty update is ignored: the status stays stopped instead of turning to running.
    delegate.DidUpdateLocations(nullptr, 0);
    EXPECT_EQ(delegate.GetLocationStatus(), kLocationServiceStopped);
    // Two updates in one call: the values of the second are the ones kept.
    const ZelkoLocationUpdate updates[] = {{1.0, 1, 2, 3, 4, 5}, {2.0, 48.5, 9.25, 300, 10, 20}};
    delegate.DidUpdateLocations(updates, 2);
    EXPECT_EQ(delegate.GetLocationStatus(), kLocationServiceRunning);
    EXPECT_EQ(ZelkoGetLastLocation().timestamp, 2.0);
    EXPECT_EQ(ZelkoGetLastLocation().latitude, 48.5f);
    EXPECT_EQ(ZelkoGetLastLocation().verticalAccuracy, 20.0f);

    ScreenManager::Instance().SetCurrentOrientation(4);
    // Both headings gain 270 degrees under orientation 4: the magnetic 10 becomes 280, and the
    // true 100 becomes 370, which wraps to 10. The vector (1, 2, 3) turns as the sensor vectors
    // do, to (y, -x, z) = (2, -1, 3).
    delegate.DidUpdateHeading(ZelkoHeadingUpdate{1.0, 2.0, 3.0, 10.0, 100.0, 7.0});
    EXPECT_EQ(delegate.GetHeadingStatus(), kLocationServiceRunning);
    EXPECT_EQ(ZelkoGetLastHeading().magneticHeading, 280.0f);
    EXPECT_EQ(ZelkoGetLastHeading().trueHeading, 10.0f);
    EXPECT_EQ(ZelkoGetLastHeading().x, 2.0f);
    EXPECT_EQ(ZelkoGetLastHeading().y, -1.0f);
    EXPECT_EQ(ZelkoGetLastHeading().z, 3.0f);
    // A single failure marks both services as failed, since the callback does not tell them apart.
    delegate.DidFailWithError();
    EXPECT_EQ(delegate.GetLocationStatus(), kLocationServiceFailed);
    EXPECT_EQ(delegate.GetHeadingStatus(), kLocationServiceFailed);
    // The last location and heading are kept outside the delegate and would outlive it, so they
    // are zeroed by hand.
    ZelkoSetLastLocation(0, 0, 0, 0, 0, 0);
    ZelkoSetLastHeading(0, 0, 0, 0, 0, 0);
    ScreenManager::Instance().SetCurrentOrientation(previous);
}
}

namespace
{
// The gyroscope feature on for one test, with the shell's gyroscope connected.
class DeviceMotionTest : public AccelerometerTest
{
protected:
    // The base resets the shell source, so the gyroscope is connected after it. The feature must
    // be on before a test calls Start, because a start with the feature off leaves device motion
    // inactive.
    void SetUp() override
    {
        AccelerometerTest::SetUp();
        ZelkoSetGyroscopeFeature(true);
        ShellMotionSource::Get().SetGyroAvailable(true);
    }
    // The feature switch is shared by the whole program, and a later test asserts that it is off.
    void TearDown() override
    {
        ZelkoSetGyroscopeFeature(false);
        AccelerometerTest::TearDown();
    }
    // Samples of the tilt and rate at 60 per second from time 1, each read as a frame reads them.
    void Feed(int samples, const double tilt[3], const double rate[3])
    {
        ShellMotionSource::Get().SetTilt(tilt[0], tilt[1], tilt[2]);
        ShellMotionSource::Get().SetWindowRotationRate(rate[0], rate[1], rate[2]);
        // Tilt and rate are held for the whole run, and each sample moves the clock on by 1/60 of
        // a second, so 60 samples make one second of motion.
        for (int i = 0; i < samples; ++i)
        {
            ShellMotionSource::Get().Tick(m_Time);
            m_Time += 1.0 / 60.0;
            ZelkoReadGyroAndMotion();
        }
    }
    // Time of the next sample. It carries over between Feed calls, so time does not jump back and
    // the steps stay even when a test feeds several runs.
    double m_Time = 1.0;
};

// The world's down, (0, 0, -1), turned by the attitude (x, y, z, w).
void TurnedDown(const float q[4], float out[3])
{
    // This is the third column of the quaternion's rotation matrix, negated. It holds for unit
    // quaternions only; the identity gives (0, 0, -1) back.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    out[0] = -2.0f * (x * z + w * y);
    out[1] = -2.0f * (y * z - w * x);
    out[2] = -(1.0f - 2.0f * (x * x + y * y));
}

float Length3(const float v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
}

TEST_F(DeviceMotionTest, DeviceMotionFollowsTheAccelerometerAndGyroscope)
{
    Start(60);
    ASSERT_TRUE(ZelkoGetMotionManager()->IsDeviceMotionActive());
    const double flat[3] = {0.0, 0.0, -1.0};
    const double still[3] = {0.0, 0.0, 0.0};
    Feed(1, flat, still);
    // A reference to the live state: each later read changes what it shows, so the checks below
    // need not fetch it again.
    const GyroState& gyro = GetGyroState();

    const struct
    {
        const char* name;
        double tilt[3];
        double rate[3];
    } cases[] = {
        {"a held tilt", {0.3, -0.2, -0.9}, {0.0, 0.0, 0.0}},
        {"a tilt towards x", {0.7, 0.0, -0.7}, {0.0, 0.0, 0.0}},
        {"on its edge", {0.0, -1.0, 0.0}, {0.0, 0.0, 0.0}},
    };
    for (const auto& c : cases)
    {
        // Gravity closes a tenth of the gap with each sample, so after 60 samples about 0.9^60 =
        // 0.002 of it is left, well inside the tolerance of 0.01.
        Feed(60, c.tilt, c.rate);
        // Gravity is the tilt's direction scaled to 1 g. For (0.3, -0.2, -0.9) the length is the
        // root of 0.94, about 0.97, so x settles near 0.309.
        const double length = std::sqrt(c.tilt[0] * c.tilt[0] + c.tilt[1] * c.tilt[1] + c.tilt[2] * c.tilt[2]);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(gyro.gravity[i], c.tilt[i] / length, 0.01) << c.name << " gravity " << i;
            // Measured against the gravity actually reported, not the settled one, so a much
            // tighter tolerance holds while gravity is still closing in.
            EXPECT_NEAR(gyro.userAcceleration[i], c.tilt[i] - gyro.gravity[i], 1e-6) << c.name << " user " << i;
        }
        // Not a unit vector: the tilt's excess over 1 g stays the user's acceleration.
        EXPECT_NEAR(Length3(gyro.gravity), 1.0f, 1e-5) << c.name;
    }

    // Level again, then a quarter turn about z over one second turns the attitude 90 degrees.
    Feed(120, flat, still);
    // Copied value by value because gyro refers to the live state, which the next Feed overwrites.
    const float before[4] = {gyro.attitude[0], gyro.attitude[1], gyro.attitude[2], gyro.attitude[3]};
    const double quarter[3] = {0.0, 0.0, M_PI / 2.0};
    Feed(60, flat, quarter);
    // The angle between two attitudes is twice the arc cosine of their dot product, so 90 degrees
    // needs a dot of about 0.707. The absolute value is taken because q and -q are the same
    // attitude.
    const float dot = std::fabs(before[0] * gyro.attitude[0] + before[1] * gyro.attitude[1] + before[2] * gyro.attitude[2] +
                                before[3] * gyro.attitude[3]);
    // Rounding can push the dot product of equal attitudes just above 1, where acos gives NaN, so
    // it is capped first.
    EXPECT_NEAR(2.0 * std::acos(std::min(1.0f, dot)) * 180.0 / M_PI, 90.0, 0.5);
    EXPECT_NEAR(gyro.rotationRate[2], float(M_PI / 2.0), 1e-5) << "the gyroscope's rate";
    EXPECT_NEAR(gyro.rotationRateUnbiased[2], float(M_PI / 2.0), 1e-3) << "no bias learnt while turning";
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(gyro.userAcceleration[i], 0.0f, 0.01f) << "a level device has no acceleration of its own";
}

TEST_F(DeviceMotionTest, WithoutAGyroscopeTheAttitudeIsTheTiltAndAtRestTheBiasIsLearnt)
{
    // Disconnected before Start, so that device motion runs on the accelerometer alone.
    ShellMotionSource::Get().SetGyroAvailable(false);
    Start(60);
    const double tilt[3] = {0.3, -0.2, -0.9};
    const double still[3] = {0.0, 0.0, 0.0};
    // One sample is enough: the first one sets gravity outright, and only later ones are blended
    // in.
    Feed(1, tilt, still);
    const GyroState& gyro = GetGyroState();
    float down[3];
    TurnedDown(gyro.attitude, down);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(down[i], gyro.gravity[i], 1e-5) << "the attitude takes down to gravity " << i;
        EXPECT_EQ(gyro.rotationRate[i], 0.0f);
    }
    EXPECT_NEAR(gyro.attitude[2], 0.0f, 1e-6) << "with no turn about it";

    // Level and settled (gravity follows a tenth a sample), then a gyroscope that reads a small
    // rate at rest: the unbiased rate falls towards zero.
    const double flat[3] = {0.0, 0.0, -1.0};
    Feed(100, flat, still);
    ShellMotionSource::Get().SetGyroAvailable(true);
    // The gyroscope was connected after Start, so its updates are begun by hand.
    ZelkoGetMotionManager()->StartGyroUpdates();
    const double drift[3] = {0.05, 0.0, -0.02};
    Feed(1, flat, drift);
    // The first resting sample moves a hundredth of the rate into the bias: 0.05 x 0.01 = 0.0005
    // is taken off and 0.0495 is left.
    EXPECT_NEAR(gyro.rotationRateUnbiased[0], 0.05f * 0.99f, 1e-5) << "a hundredth a sample";
    Feed(299, flat, drift);
    EXPECT_NEAR(gyro.rotationRate[0], 0.05f, 1e-6);
    // 1 + 299 samples make 300, and 0.99^300 is about 0.049, so 0.05 falls to about 0.0025. The
    // plain rotation rate keeps the drift in full.
    EXPECT_NEAR(gyro.rotationRateUnbiased[0], 0.05f * std::pow(0.99f, 300.0f), 1e-4);
    EXPECT_NEAR(gyro.rotationRateUnbiased[2], -0.02f * std::pow(0.99f, 300.0f), 1e-4);
}

TEST_F(DeviceMotionTest, TheMotionVectorsAndAttitudeTurnWithTheContentOrientation)
{
    ShellMotionSource::Get().SetGyroAvailable(false);
    Start(60);
    const double tilt[3] = {0.3, -0.2, -0.9};
    const double still[3] = {0.0, 0.0, 0.0};
    ScreenManager::Instance().SetCurrentOrientation(1);
    Feed(1, tilt, still);
    // A copy on purpose, unlike the references elsewhere: the reads in the loop overwrite the
    // state, and this one has to stay as the starting point.
    const GyroState portrait = GetGyroState();
    const double length = std::sqrt(0.3 * 0.3 + 0.2 * 0.2 + 0.9 * 0.9);
    EXPECT_NEAR(portrait.gravity[0], 0.3 / length, 1e-6);
    EXPECT_NEAR(portrait.gravity[1], -0.2 / length, 1e-6);
    for (int orientation = 2; orientation <= 4; ++orientation)
    {
        ScreenManager::Instance().SetCurrentOrientation(orientation);
        // No tick comes before this read, so the same motion sample is turned afresh from the
        // portrait values and turns do not pile up from one orientation to the next.
        ZelkoReadGyroAndMotion();
        const GyroState& turned = GetGyroState();
        float x = portrait.gravity[0], y = portrait.gravity[1];
        // Changes x and y in place. Expected and actual values go through the same arithmetic,
        // which is why they can be compared exactly.
        RotateToContentOrientation(orientation, x, y);
        EXPECT_EQ(turned.gravity[0], x) << orientation;
        EXPECT_EQ(turned.gravity[1], y) << orientation;
        EXPECT_EQ(turned.gravity[2], portrait.gravity[2]) << orientation;
        float q[4] = {portrait.attitude[0], portrait.attitude[1], portrait.attitude[2], portrait.attitude[3]};
        RotateAttitudeToContentOrientation(orientation, q);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(turned.attitude[i], q[i]) << orientation << " attitude " << i;
    }
    // Orientation 3: (0.3, -0.2, -0.9) becomes (0.2, 0.3, -0.9), here of unit length.
    ScreenManager::Instance().SetCurrentOrientation(3);
    ZelkoReadGyroAndMotion();
    EXPECT_NEAR(GetGyroState().gravity[0], 0.2 / length, 1e-6);
    EXPECT_NEAR(GetGyroState().gravity[1], 0.3 / length, 1e-6);
    EXPECT_NEAR(GetGyroState().gravity[2], -0.9 / length, 1e-6);
}

TEST_F(AccelerometerTest, WithTheGyroscopeFeatureOffEveryReadGivesTheRestValues)
{
    // Stops the test if the feature is on at this point, since the zeros expected below would then
    // mean nothing.
    ASSERT_FALSE(ZelkoIsGyroscopeFeatureOn()) << "the player keeps it off";
    ShellMotionSource::Get().SetGyroAvailable(true);
    ShellMotionSource::Get().SetWindowRotationRate(0.0, 0.0, 1.0);
    ShellMotionSource::Get().SetTilt(0.3, -0.2, -0.9);
    Start(60);
    // Available but not active: the accelerometer is enough to offer device motion, while starting
    // it depends on the feature.
    EXPECT_TRUE(ZelkoGetMotionManager()->IsDeviceMotionAvailable());
    EXPECT_FALSE(ZelkoGetMotionManager()->IsDeviceMotionActive());
    for (int frame = 0; frame < 3; ++frame)
    {
        ShellMotionSource::Get().Tick(1.0 + frame / 60.0);
        ZelkoReadGyroAndMotion();
        const GyroState& gyro = GetGyroState();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(gyro.gravity[i], 0.0f);
            EXPECT_EQ(gyro.userAcceleration[i], 0.0f);
            EXPECT_EQ(gyro.rotationRate[i], 0.0f);
            EXPECT_EQ(gyro.rotationRateUnbiased[i], 0.0f);
        }
        // Holds for an orientation that needs no turn; under orientation 3 the same rest attitude
        // would read w = -0.7071.
        EXPECT_EQ(gyro.attitude[3], 1.0f);
    }
}
