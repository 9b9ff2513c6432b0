#include "Platform/Shell/ShellMotion.h"
#include <algorithm>
#include <ctime>
#include "Platform/Shell/HeadlessClock.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
ShellMotionSource s_Source;
bool s_RealTime = false;
void ResetSource(void*)
{
    s_Source = ShellMotionSource();
    s_RealTime = false;
}
InitCleanupRegistry::Node s_SourceNode;
RegisterInitCleanup s_SourceRegistration(s_SourceNode, nullptr, &ResetSource, 0);
}

// Hands the sample to each pushed manager of the list. A handler may stop its manager (or
// another): the list is walked over a copy, and a manager no longer in it is passed over.
template<class Updates, class Data>
void ShellMotionSource::Deliver(const std::vector<ShellMotionManager*>& list, Updates ShellMotionManager::*updates, const Data& sample)
{
    const std::vector<ShellMotionManager*> pushed = list;
    for (ShellMotionManager* manager : pushed)
        if (std::find(list.begin(), list.end(), manager) != list.end() && (manager->*updates).handler != nullptr)
            (manager->*updates).handler((manager->*updates).userData, sample);
}

double GetShellInputTime()
{
    if (!s_RealTime)
        return GetHeadlessClockTime();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void SetShellInputRealTime(bool realTime)
{
    s_RealTime = realTime;
}

ShellMotionSource& ShellMotionSource::Get()
{
    return s_Source;
}

double ClampToAccelerometerRange(double value)
{
    if (!(value == value))
        return 0.0;
    return value < -kAccelerometerRange ? -kAccelerometerRange : value > kAccelerometerRange ? kAccelerometerRange : value;
}

void ShellMotionSource::SetTilt(double x, double y, double z)
{
    m_Tilt[0] = x;
    m_Tilt[1] = y;
    m_Tilt[2] = z;
    m_HasTilt = true;
}

void ShellMotionSource::Shake(int frames, double amplitude)
{
    m_ShakeFrames = frames > 0 ? frames : 0;
    m_ShakeStep = 0;
    m_ShakeAmplitude = amplitude;
}

void ShellMotionSource::SetWindowTilt(double x, double y, double z)
{
    m_WindowLean[0] = x;
    m_WindowLean[1] = y;
    m_WindowLean[2] = z + 1.0;
    m_HasWindowTilt = true;
}

void ShellMotionSource::SetGyroAvailable(bool available)
{
    m_GyroAvailable = available;
    if (!available)
        m_HasRotationRate = false;
}

void ShellMotionSource::SetWindowRotationRate(double x, double y, double z)
{
    if (!m_GyroAvailable)
        return;
    m_RotationRate[0] = x;
    m_RotationRate[1] = y;
    m_RotationRate[2] = z;
    m_HasRotationRate = true;
}

void ShellMotionSource::TickGyro(double timestamp)
{
    if (!m_HasRotationRate)
        return;
    // A sensor's NaN would reach scripts as a rotation no device makes.
    const auto finite = [](double value) { return value == value ? value : 0.0; };
    m_LatestGyro.x = finite(m_RotationRate[0]);
    m_LatestGyro.y = finite(m_RotationRate[1]);
    m_LatestGyro.z = finite(m_RotationRate[2]);
    m_LatestGyro.timestamp = timestamp;
    m_HasGyroSample = true;
    Deliver(m_PushedGyro, &ShellMotionManager::m_Gyro, m_LatestGyro);
}

void ShellMotionSource::Tick(double timestamp)
{
    TickGyro(timestamp);
    if (!m_HasTilt && !m_HasWindowTilt && m_ShakeFrames == 0)
        return;
    // Without a tilt of the file the window's lean is taken from the device lying flat.
    const bool flat = !m_HasTilt && m_HasWindowTilt;
    double x = (flat ? 0.0 : m_Tilt[0]) + m_WindowLean[0];
    const double y = (flat ? 0.0 : m_Tilt[1]) + m_WindowLean[1];
    const double z = (flat ? -1.0 : m_Tilt[2]) + m_WindowLean[2];
    if (m_ShakeFrames > 0)
    {
        x += (m_ShakeStep % 2 == 0) ? m_ShakeAmplitude : -m_ShakeAmplitude;
        ++m_ShakeStep;
        --m_ShakeFrames;
    }
    // A device reports nothing beyond its range; values past it (a typo in an event file) would
    // otherwise reach the physics as forces it can't take.
    m_Latest.x = ClampToAccelerometerRange(x);
    m_Latest.y = ClampToAccelerometerRange(y);
    m_Latest.z = ClampToAccelerometerRange(z);
    m_Latest.timestamp = timestamp;
    m_HasSample = true;
    Deliver(m_Pushed, &ShellMotionManager::m_Accelerometer, m_Latest);
}

bool ShellMotionSource::GetLatest(ShellAccelerometerData& out) const
{
    if (!m_HasSample)
        return false;
    out = m_Latest;
    return true;
}

bool ShellMotionSource::GetLatestGyro(ShellGyroData& out) const
{
    if (!m_HasGyroSample)
        return false;
    out = m_LatestGyro;
    return true;
}

void ShellMotionSource::Reset()
{
    const std::vector<ShellMotionManager*> pushed = m_Pushed;
    const std::vector<ShellMotionManager*> pushedGyro = m_PushedGyro;
    *this = ShellMotionSource();
    m_Pushed = pushed;
    m_PushedGyro = pushedGyro;
}

void ShellMotionSource::AddPushed(Sensor sensor, ShellMotionManager* manager)
{
    std::vector<ShellMotionManager*>& pushed = Pushed(sensor);
    if (std::find(pushed.begin(), pushed.end(), manager) == pushed.end())
        pushed.push_back(manager);
}

void ShellMotionSource::RemovePushed(Sensor sensor, ShellMotionManager* manager)
{
    std::vector<ShellMotionManager*>& pushed = Pushed(sensor);
    pushed.erase(std::remove(pushed.begin(), pushed.end(), manager), pushed.end());
}

template<class Handler>
void ShellMotionManager::Start(Updates<Handler>& updates, ShellMotionSource::Sensor sensor, Handler handler, void* userData)
{
    updates.active = true;
    updates.handler = handler;
    updates.userData = userData;
    if (handler != nullptr)
        ShellMotionSource::Get().AddPushed(sensor, this);
}

template<class Handler>
void ShellMotionManager::Stop(Updates<Handler>& updates, ShellMotionSource::Sensor sensor)
{
    updates = Updates<Handler>();
    ShellMotionSource::Get().RemovePushed(sensor, this);
}

ShellMotionManager::~ShellMotionManager()
{
    StopAccelerometerUpdates();
    StopGyroUpdates();
}

void ShellMotionManager::StartAccelerometerUpdates()
{
    m_Accelerometer.active = true;
}

void ShellMotionManager::StartAccelerometerUpdates(AccelerometerHandler handler, void* userData)
{
    Start(m_Accelerometer, ShellMotionSource::kAccelerometer, handler, userData);
}

void ShellMotionManager::StopAccelerometerUpdates()
{
    Stop(m_Accelerometer, ShellMotionSource::kAccelerometer);
}

bool ShellMotionManager::GetAccelerometerData(ShellAccelerometerData& out) const
{
    return m_Accelerometer.active && ShellMotionSource::Get().GetLatest(out);
}

void ShellMotionManager::StartGyroUpdates()
{
    m_Gyro.active = true;
}

void ShellMotionManager::StartGyroUpdates(GyroHandler handler, void* userData)
{
    Start(m_Gyro, ShellMotionSource::kGyroscope, handler, userData);
}

void ShellMotionManager::StopGyroUpdates()
{
    Stop(m_Gyro, ShellMotionSource::kGyroscope);
}

bool ShellMotionManager::GetGyroData(ShellGyroData& out) const
{
    return m_Gyro.active && ShellMotionSource::Get().GetLatestGyro(out);
}
