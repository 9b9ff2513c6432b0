/*
 * Turns tilt, shake and gyroscope input into timestamped samples and fuses them into gravity, user
 * acceleration and attitude. The setters just store input; Tick builds the samples, keeps them as
 * the latest and pushes them to managers that started with a handler. Managers without a handler
 * poll the shared latest sample instead. Device motion is never pushed: GetDeviceMotion advances
 * the filter when it is asked and a new accelerometer sample is there.
 */
#include "Platform/Shell/ShellMotion.h"
#include <cmath>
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
    // Replaces the whole source, including the lists of pushed managers, which
    // ShellMotionSource::Reset keeps.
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
    // The parameter list refers to the live member, so the search below notices managers removed
    // by an earlier handler. That search must come before the handler test: a manager destroyed
    // meanwhile has left the list, and its pointer must not be followed. One added during the walk
    // waits for the next sample.
    const std::vector<ShellMotionManager*> pushed = list;
    for (ShellMotionManager* manager : pushed)
        if (std::find(list.begin(), list.end(), manager) != list.end() && (manager->*updates).handler != nullptr)
            (manager->*updates).handler((manager->*updates).userData, sample);
}

double GetShellInputTime()
{
    if (!s_RealTime)
        return GetHeadlessClockTime();
    // The monotonic clock does not jump when the system time is set, so timestamps don't run
    // backwards.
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
    // NaN is the one value unequal to itself. Both range comparisons would be false for it, and it
    // would pass through unclamped.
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
    // Restarting the step makes each shake begin with +amplitude, also when it replaces one still
    // running.
    m_ShakeStep = 0;
    m_ShakeAmplitude = amplitude;
}

void ShellMotionSource::SetWindowTilt(double x, double y, double z)
{
    m_WindowLean[0] = x;
    m_WindowLean[1] = y;
    // Stored as an offset from the device lying flat at (0, 0, -1), so that it can be added to a
    // tilt: a reading of (0.5, 0, -0.87) is kept as (0.5, 0, 0.13), and a flat one as zero.
    m_WindowLean[2] = z + 1.0;
    m_HasWindowTilt = true;
}

void ShellMotionSource::SetGyroAvailable(bool available)
{
    // Losing the gyroscope stops new samples, but the last one stays readable through
    // GetLatestGyro. StepDeviceMotion therefore asks for availability as well.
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
    // Comes before the early return so that the gyroscope is sampled even when there is no
    // accelerometer input. It also means an accelerometer handler already sees this tick's
    // rotation.
    TickGyro(timestamp);
    if (!m_HasTilt && !m_HasWindowTilt && m_ShakeFrames == 0)
        return;
    // Without a tilt of the file the window's lean is taken from the device lying flat.
    const bool flat = !m_HasTilt && m_HasWindowTilt;
    // With a window lean of (0.5, 0, 0.13) and no tilt from the file, this gives back (0.5, 0,
    // -0.87). With a file tilt, the lean is added on top of it.
    double x = (flat ? 0.0 : m_Tilt[0]) + m_WindowLean[0];
    const double y = (flat ? 0.0 : m_Tilt[1]) + m_WindowLean[1];
    const double z = (flat ? -1.0 : m_Tilt[2]) + m_WindowLean[2];
    if (m_ShakeFrames > 0)
    {
        // An amplitude of 2 over three frames adds 2, -2 and 2 to x.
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
    // The managers' registrations are saved across the reset: they believe they are started and
    // would otherwise get no more samples.
    const std::vector<ShellMotionManager*> pushed = m_Pushed;
    const std::vector<ShellMotionManager*> pushedGyro = m_PushedGyro;
    *this = ShellMotionSource();
    m_Pushed = pushed;
    m_PushedGyro = pushedGyro;
}

void ShellMotionSource::AddPushed(Sensor sensor, ShellMotionManager* manager)
{
    std::vector<ShellMotionManager*>& pushed = Pushed(sensor);
    // A manager is listed once, so starting again with another handler does not deliver each
    // sample twice.
    if (std::find(pushed.begin(), pushed.end(), manager) == pushed.end())
        pushed.push_back(manager);
}

void ShellMotionSource::RemovePushed(Sensor sensor, ShellMotionManager* manager)
{
    std::vector<ShellMotionManager*>& pushed = Pushed(sensor);
    pushed.erase(std::remove(pushed.begin(), pushed.end(), manager), pushed.end());
}

// Starting again replaces the handler and its user data. A null handler adds no registration, and
// if the manager is listed from an earlier start, Deliver passes over it.
template<class Handler>
void ShellMotionManager::Start(Updates<Handler>& updates, ShellMotionSource::Sensor sensor, Handler handler, void* userData)
{
    updates.active = true;
    updates.handler = handler;
    updates.userData = userData;
    if (handler != nullptr)
        ShellMotionSource::Get().AddPushed(sensor, this);
}

// Works for updates that were never started as well, since removing an unlisted manager changes
// nothing. The destructor relies on this.
template<class Handler>
void ShellMotionManager::Stop(Updates<Handler>& updates, ShellMotionSource::Sensor sensor)
{
    updates = Updates<Handler>();
    ShellMotionSource::Get().RemovePushed(sensor, this);
}

// The source holds bare pointers to its managers, so they must be off its lists before the memory
// goes away.
ShellMotionManager::~ShellMotionManager()
{
    StopAccelerometerUpdates();
    StopGyroUpdates();
    StopDeviceMotionUpdates();
}

void ShellMotionManager::StartAccelerometerUpdates()
{
    // Marks the updates active for polling and leaves a handler from an earlier start in place.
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
    // The sample belongs to the shared source, so it may be older than this manager's start. When
    // the result is false, out is left untouched.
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

namespace
{
double MotionLength(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// q x r (Hamilton), both (x, y, z, w).
void MotionMultiply(const double q[4], const double r[4], double out[4])
{
    // The results are gathered in locals first, so out may be the same array as q or r. As a
    // rotation, the product turns by r first and then by q.
    const double x = q[3] * r[0] + q[0] * r[3] + q[1] * r[2] - q[2] * r[1];
    const double y = q[3] * r[1] + q[1] * r[3] + q[2] * r[0] - q[0] * r[2];
    const double z = q[3] * r[2] + q[2] * r[3] + q[0] * r[1] - q[1] * r[0];
    const double w = q[3] * r[3] - q[0] * r[0] - q[1] * r[1] - q[2] * r[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void MotionNormalizeQuaternion(double q[4])
{
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A zero quaternion has no direction to scale, so it becomes the identity instead of dividing
    // by zero.
    if (length <= 0.0)
    {
        q[0] = q[1] = q[2] = 0.0;
        q[3] = 1.0;
        return;
    }
    for (int i = 0; i < 4; ++i)
        q[i] /= length;
}

// The shortest turn of unit vector from onto unit vector to, a fraction of the way; half a turn
// about x when they are opposite.
void MotionShortestTurn(const double from[3], const double to[3], double fraction, double out[4])
{
    // For unit vectors the dot product is the cosine of the angle between them, and the length of
    // the cross product is its sine.
    const double dot = from[0] * to[0] + from[1] * to[1] + from[2] * to[2];
    double axis[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2], from[0] * to[1] - from[1] * to[0]};
    double sine = MotionLength(axis);
    if (sine < 1e-12)
    {
        if (dot > 0.0)
        {
            out[0] = out[1] = out[2] = 0.0;
            out[3] = 1.0;
            return;
        }
        axis[0] = 1.0;
        axis[1] = axis[2] = 0.0;
        sine = 1.0;
    }
    // atan2 stays accurate at small angles, where acos of the dot product would not. From (0, 0,
    // -1) to (1, 0, 0) the axis is (0, -1, 0) and the angle 90 degrees; a fraction of 0.02 turns
    // 1.8 degrees of it.
    const double angle = std::atan2(sine, dot) * fraction;
    const double s = std::sin(angle * 0.5) / sine;
    out[0] = axis[0] * s;
    out[1] = axis[1] * s;
    out[2] = axis[2] * s;
    out[3] = std::cos(angle * 0.5);
}

// v turned by the unit quaternion q.
void MotionRotate(const double q[4], const double v[3], double out[3])
{
    // Computes q p q*, with the vector as a quaternion of w = 0. The conjugate equals the inverse
    // just for unit length, so q has to be normalised.
    const double p[4] = {v[0], v[1], v[2], 0.0};
    const double conjugate[4] = {-q[0], -q[1], -q[2], q[3]};
    double t[4];
    double r[4];
    MotionMultiply(q, p, t);
    MotionMultiply(t, conjugate, r);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

const double kMotionDown[3] = {0.0, 0.0, -1.0};
}

void ShellMotionManager::StartDeviceMotionUpdates()
{
    m_MotionActive = true;
    // Makes the next step treat its sample as the first, so gravity starts from it rather than
    // from an old filter state.
    m_HasMotion = false;
    m_Bias[0] = m_Bias[1] = m_Bias[2] = 0.0;
    m_Motion = ShellDeviceMotion();
}

void ShellMotionManager::StopDeviceMotionUpdates()
{
    m_MotionActive = false;
    m_HasMotion = false;
}

bool ShellMotionManager::GetDeviceMotion(ShellDeviceMotion& out)
{
    ShellAccelerometerData sample;
    if (!m_MotionActive || !ShellMotionSource::Get().GetLatest(sample))
        return false;
    // The filter moves at most once per sample timestamp, so repeated reads within a tick return
    // the same values. Samples that came between two calls are not filtered; the time step spans
    // the gap.
    if (!m_HasMotion || sample.timestamp != m_Motion.timestamp)
        StepDeviceMotion(sample);
    out = m_Motion;
    return true;
}

void ShellMotionManager::StepDeviceMotion(const ShellAccelerometerData& sample)
{
    const double a[3] = {sample.x, sample.y, sample.z};
    const bool first = !m_HasMotion;
    // The first sample has no predecessor and a timestamp may have gone back; both give a step of
    // 0, which skips the turn by the gyroscope below.
    const double dt = first ? 0.0 : std::max(0.0, sample.timestamp - m_Motion.timestamp);
    double* g = m_Motion.gravity;
    // A low-pass filter that moves gravity a tenth of the way to each sample. From (0, 0, -1), a
    // sample of (1, 0, -1) gives (0.1, 0, -1), normalised below to about (0.0995, 0, -0.995); the
    // user acceleration is then about (0.9, 0, -0.005).
    for (int i = 0; i < 3; ++i)
        g[i] = first ? a[i] : g[i] + 0.1 * (a[i] - g[i]);
    if (const double length = MotionLength(g); length > 0.0)
        for (int i = 0; i < 3; ++i)
            g[i] /= length;
    for (int i = 0; i < 3; ++i)
        m_Motion.userAcceleration[i] = a[i] - g[i];

    ShellGyroData gyro;
    const bool hasGyro = ShellMotionSource::Get().IsGyroAvailable() && ShellMotionSource::Get().GetLatestGyro(gyro);
    const double rate[3] = {hasGyro ? gyro.x : 0.0, hasGyro ? gyro.y : 0.0, hasGyro ? gyro.z : 0.0};
    // The bias is learned while the device is nearly still, so that real turns are not taken for
    // sensor drift. It moves 1% a step: a steady rate of 0.05 brings it from 0 to 0.0005, then to
    // 0.000995.
    if (MotionLength(m_Motion.userAcceleration) < 0.02 && MotionLength(rate) < 0.1)
        for (int i = 0; i < 3; ++i)
            m_Bias[i] += 0.01 * (rate[i] - m_Bias[i]);
    for (int i = 0; i < 3; ++i)
        m_Motion.rotationRate[i] = rate[i] - m_Bias[i];

    double* q = m_Motion.attitude;
    const bool hasGravity = MotionLength(g) > 0.0;
    // Without a gyroscope the attitude is worked out afresh from gravity, and stays as it was when
    // gravity is zero.
    if (!hasGyro)
    {
        if (hasGravity)
            MotionShortestTurn(kMotionDown, g, 1.0, q);
    }
    else
    {
        // The device turning by the rate turns the world about it the other way: the turn goes
        // on the left, as the attitude takes the world's down into the device's axes.
        const double angle = MotionLength(rate) * dt;
        // Also keeps the division by the length of the rate below from being 0 / 0.
        if (angle > 0.0)
        {
            // Dividing by the length makes the rate a unit axis. A rate of (0, 0, 1) over 0.02 s
            // gives a turn of about (0, 0, -0.01, 0.99995).
            const double s = std::sin(-angle * 0.5) / MotionLength(rate);
            const double turn[4] = {rate[0] * s, rate[1] * s, rate[2] * s, std::cos(angle * 0.5)};
            double turned[4];
            MotionMultiply(turn, q, turned);
            for (int i = 0; i < 4; ++i)
                q[i] = turned[i];
        }
        if (hasGravity)
        {
            // Integrated rates drift, so the attitude is pulled 2% of the way towards the measured
            // gravity at each step: an error of 10 degrees shrinks by 0.2. Both vectors are in the
            // device's axes, so the pull is multiplied on the left as well.
            double predicted[3];
            MotionRotate(q, kMotionDown, predicted);
            double pull[4];
            MotionShortestTurn(predicted, g, 0.02, pull);
            double pulled[4];
            MotionMultiply(pull, q, pulled);
            for (int i = 0; i < 4; ++i)
                q[i] = pulled[i];
        }
    }
    // Repeated products drift from unit length through rounding, and the next step's MotionRotate
    // needs a unit quaternion.
    MotionNormalizeQuaternion(q);
    // Stored last, because the time step above needs the previous timestamp.
    m_Motion.timestamp = sample.timestamp;
    m_HasMotion = true;
}
