/*
 * Keeps one motion manager behind a file-wide pointer and feeds its readings to the engine.
 * Starting creates the manager, the two read functions fetch its samples, turn them to the current
 * content orientation and pass them on, and stopping deletes it. The pointer is null before the
 * start and after the stop, so the reads and queries here test it first. The location callbacks
 * use the same rotation helpers but never touch the manager.
 */
#include "PlatformDependent/dEviruVuzido/MotionSensors.h"
#include <cmath>
#include "Platform/Shell/ShellMotion.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
ShellMotionManager* s_MotionManager = nullptr;
// The gyroscope feature is the program entry's to switch on (the player keeps it off, so its
// reads give rest values); nothing sets the interval.
float s_GyroUpdateInterval = 0.0f;
bool s_GyroscopeFeature = false;

// Registered as the cleanup callback, so a manager still alive then is released; after an explicit
// stop it finds null and does nothing.
void ForgetSensors(void*)
{
    ZelkoStopSensors();
}
InitCleanupRegistry::Node s_SensorsNode;
RegisterInitCleanup s_SensorsRegistration(s_SensorsNode, nullptr, &ForgetSensors, 0);

// The rotations of orientations 2, 3 and 4, as (x, y, z, w).
const float kOrientationRotations[3][4] = {
    {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.70710677f, -0.70710677f}, {0.0f, 0.0f, -0.70710677f, -0.70710677f}};
}

int ZelkoGetContentOrientation()
{
    return ScreenManager::Instance().GetScreenOrientation();
}

void RotateToContentOrientation(int orientation, float& x, float& y)
{
    // Both inputs are copied first because x and y are overwritten in turn. For orientation 3, (1,
    // 0) becomes (0, 1); for 4 it becomes (0, -1).
    const float ox = x, oy = y;
    switch (orientation)
    {
        case 2:
            x = -ox;
            y = -oy;
            break;
        case 3:
            x = -oy;
            y = ox;
            break;
        case 4:
            x = oy;
            y = -ox;
            break;
        default:
            break;
    }
}

void RotateAttitudeToContentOrientation(int orientation, float q[4])
{
    if (orientation < 2 || orientation > 4)
        return;
    // The check above keeps the row index within 0 to 2. An identity attitude (0, 0, 0, 1) comes
    // out as the row itself.
    const float* R = kOrientationRotations[orientation - 2];
    const float x = q[3] * R[0] + q[0] * R[3] + q[1] * R[2] - q[2] * R[1];
    const float y = q[3] * R[1] + q[1] * R[3] + q[2] * R[0] - q[0] * R[2];
    const float z = q[3] * R[2] + q[2] * R[3] + q[0] * R[1] - q[1] * R[0];
    const float w = q[3] * R[3] - q[0] * R[0] - q[1] * R[1] - q[2] * R[2];
    // Written back only now, since each of the four sums needs the old values of q.
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
}

float CorrectHeadingForOrientation(int orientation, float degrees)
{
    const float correction = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
    // fmod keeps the sign of its first operand, so 360 is added before the correction: heading 10
    // in orientation 2 gives 10 + 360 - 180 = 190 rather than -170.
    return std::fmod(degrees + 360.0f + correction, 360.0f);
}

void ZelkoStartSensors()
{
    // Remembers whether this is a repeated start: that one applies the gyroscope part again but
    // leaves the accelerometer as it is.
    const bool existed = s_MotionManager != nullptr;
    if (!existed)
        s_MotionManager = new ShellMotionManager();
    ShellMotionManager& manager = *s_MotionManager;
    if (s_GyroscopeFeature)
    {
        if (manager.IsGyroAvailable())
        {
            manager.StartGyroUpdates();
            manager.SetGyroUpdateInterval(s_GyroUpdateInterval);
        }
        if (manager.IsDeviceMotionAvailable())
        {
            manager.StartDeviceMotionUpdates();
            manager.SetDeviceMotionUpdateInterval(s_GyroUpdateInterval);
        }
    }
    if (existed || !manager.IsAccelerometerAvailable())
        return;
    const int frequency = ZelkoGetAccelerometerFrequency();
    // A frequency of 0 or less leaves the accelerometer off, though the manager stays; 60 gives an
    // interval of 1/60 second.
    if (frequency >= 1)
    {
        manager.SetAccelerometerUpdateInterval(1.0f / float(frequency));
        manager.StartAccelerometerUpdates();
    }
}

void ZelkoSetGyroscopeFeature(bool on)
{
    // Only stores the switch. It takes effect at the next ZelkoStartSensors, and switching it off
    // does not stop updates already running.
    s_GyroscopeFeature = on;
}

bool ZelkoIsGyroscopeFeatureOn()
{
    return s_GyroscopeFeature;
}

void ZelkoStopSensors()
{
    if (s_MotionManager == nullptr)
        return;
    s_MotionManager->StopGyroUpdates();
    s_MotionManager->StopDeviceMotionUpdates();
    s_MotionManager->StopAccelerometerUpdates();
    delete s_MotionManager;
    s_MotionManager = nullptr;
}

ShellMotionManager* ZelkoGetMotionManager()
{
    return s_MotionManager;
}

void ZelkoReadAccelerometer()
{
    ShellAccelerometerData data;
    // Without a manager or a sample no event is queued, unlike the gyroscope read below, which
    // stores values on each call.
    if (s_MotionManager == nullptr || !s_MotionManager->GetAccelerometerData(data))
        return;
    float x = float(data.x), y = float(data.y);
    const float z = float(data.z);
    RotateToContentOrientation(ZelkoGetContentOrientation(), x, y);
    ZelkoQueueAccelerationEvent(x, y, z, data.timestamp);
}

void ZelkoReadGyroAndMotion()
{
    // Without data: the rest values, every frame.
    float rate[3] = {0, 0, 0}, unbiased[3] = {0, 0, 0}, user[3] = {0, 0, 0}, gravity[3] = {0, 0, 0};
    float attitude[4] = {0, 0, 0, 1};
    ShellGyroData gyro;
    // The raw gyroscope and the device motion are asked separately, so one can deliver data while
    // the other keeps its rest values.
    if (s_MotionManager != nullptr && s_MotionManager->GetGyroData(gyro))
    {
        rate[0] = float(gyro.x);
        rate[1] = float(gyro.y);
        rate[2] = float(gyro.z);
    }
    ShellDeviceMotion motion;
    if (s_MotionManager != nullptr && s_MotionManager->GetDeviceMotion(motion))
    {
        for (int i = 0; i < 3; ++i)
        {
            unbiased[i] = float(motion.rotationRate[i]);
            user[i] = float(motion.userAcceleration[i]);
            gravity[i] = float(motion.gravity[i]);
        }
        for (int i = 0; i < 4; ++i)
            attitude[i] = float(motion.attitude[i]);
    }
    // Read once, so that the vectors and the attitude of one call are turned by the same
    // orientation.
    const int orientation = ZelkoGetContentOrientation();
    for (float* v : {rate, unbiased, user, gravity})
        RotateToContentOrientation(orientation, v[0], v[1]);
    ZelkoSetGyroRotationRate(0, rate[0], rate[1], rate[2]);
    ZelkoSetGyroRotationRateUnbiased(0, unbiased[0], unbiased[1], unbiased[2]);
    ZelkoSetUserAcceleration(0, user[0], user[1], user[2]);
    ZelkoSetGravity(0, gravity[0], gravity[1], gravity[2]);
    // The rest attitude is turned as well: without data, orientation 3 stores (0, 0, 0.7071,
    // -0.7071).
    RotateAttitudeToContentOrientation(orientation, attitude);
    ZelkoSetAttitude(0, attitude[0], attitude[1], attitude[2], attitude[3]);
}

bool ZelkoIsGyroAvailable()
{
    // Answers false until the sensors are started, whatever the hardware has; the feature switch
    // plays no part.
    return s_MotionManager != nullptr && s_MotionManager->IsGyroAvailable();
}

// No compass exists here.
bool ZelkoIsCompassAvailable()
{
    return false;
}

void LocationServiceDelegate::DidUpdateLocations(const ZelkoLocationUpdate* locations, int count)
{
    if (locations == nullptr || count <= 0)
        return;
    // Only the last entry is used: with a count of 3 that is index 2. An empty update returns
    // earlier and leaves the status unchanged.
    const ZelkoLocationUpdate& last = locations[count - 1];
    m_LocationStatus = kLocationServiceRunning;
    ZelkoSetLastLocation(last.timestampSince1970, float(last.latitude), float(last.longitude), float(last.altitude),
                         float(last.horizontalAccuracy), float(last.verticalAccuracy));
}

void LocationServiceDelegate::DidUpdateHeading(const ZelkoHeadingUpdate& heading)
{
    m_HeadingStatus = kLocationServiceRunning;
    const int orientation = ZelkoGetContentOrientation();
    float x = float(heading.x), y = float(heading.y);
    RotateToContentOrientation(orientation, x, y);
    const float magnetic = CorrectHeadingForOrientation(orientation, float(heading.magneticHeading));
    const float trueHeading = CorrectHeadingForOrientation(orientation, float(heading.trueHeading));
    ZelkoSetLastHeading(magnetic, trueHeading, x, y, float(heading.z), heading.timestampSince1970);
}

void LocationServiceDelegate::DidFailWithError()
{
    // One failure marks both services; the next location or heading update sets its own status
    // back to running.
    m_LocationStatus = m_HeadingStatus = kLocationServiceFailed;
}
