#pragma once
#include <vector>

// The shell's accelerometer: one source per process that holds the latest sample in units of
// standard gravity, and motion managers that read it. The sample is the last tilt of the event
// file (plus a shake's offset), stamped each frame with that frame's time; windowed, the shell
// also gives every frame the window's own sample (a game controller's accelerometer or the arrow
// keys), whose lean from the device lying flat (0, 0, -1) adds to the file's tilt, so an event
// file drives a windowed run as it drives a headless one. The source is available only when
// something can feed it (an event file or a window). The gyroscope is a game controller's, given
// by the window: available while a controller with one is connected, its sample the latest
// rotation rate stamped with the frame's time. Device motion is worked out from the two by each
// manager that runs its updates (see ShellDeviceMotion). Main thread only.
struct ShellAccelerometerData
{
    double x = 0.0, y = 0.0, z = 0.0;
    double timestamp = 0.0;
};

// A rotation rate in radians per second about the device's own axes.
struct ShellGyroData
{
    double x = 0.0, y = 0.0, z = 0.0;
    double timestamp = 0.0;
};

// Device motion as the shell works it out from the accelerometer and the gyroscope, one step for
// each new accelerometer sample: gravity starts at the first sample and follows the samples by a
// tenth of the difference a step, kept of unit length (while not zero); the user acceleration is
// the sample minus gravity; the rotation rate is the gyroscope's (zero without one) minus a bias
// that follows the rate by a hundredth a step while the device is at rest (|user acceleration|
// under 0.02 g and |rate| under 0.1 rad/s). The attitude (x, y, z, w) turns (0, 0, -1) to gravity:
// without a gyroscope the shortest such turn; with one the last attitude turned by the rate over
// the time between the samples, then its tilt pulled 2% of the way to gravity's (its heading kept).
struct ShellDeviceMotion
{
    double attitude[4] = {0.0, 0.0, 0.0, 1.0};
    double rotationRate[3] = {0.0, 0.0, 0.0};
    double gravity[3] = {0.0, 0.0, 0.0};
    double userAcceleration[3] = {0.0, 0.0, 0.0};
    double timestamp = 0.0;
};

class ShellMotionManager;

// The time stamp of the shell's input events in seconds: the headless clock, or the monotonic
// real-time clock once a window runs the frames in real time.
double GetShellInputTime();
void SetShellInputRealTime(bool realTime);

// The accelerometer's range in g: each component of a sample lies in [-range, range].
constexpr double kAccelerometerRange = 8.0;
// The value clamped to that range; not a number gives 0.
double ClampToAccelerometerRange(double value);

class ShellMotionSource
{
public:
    static ShellMotionSource& Get();

    void SetAvailable(bool available) { m_Available = available; }
    bool IsAvailable() const { return m_Available; }
    // The held tilt; a sample exists from the first one on.
    void SetTilt(double x, double y, double z);
    // The window's own sample, held until the next: its lean adds to the held tilt (to the
    // device lying flat when the event file gave none).
    void SetWindowTilt(double x, double y, double z);
    // For that many coming frames x alternates +amplitude and -amplitude around the tilt.
    void Shake(int frames, double amplitude);
    // Whether a gyroscope is connected; without one the held rotation rate is dropped.
    void SetGyroAvailable(bool available);
    bool IsGyroAvailable() const { return m_GyroAvailable; }
    // The window's rotation rate, held until the next; ignored while no gyroscope is connected.
    void SetWindowRotationRate(double x, double y, double z);
    // The frame's samples: the held tilt (with the shake's offset) at that time, each component
    // clamped to the accelerometer's range, and the held rotation rate; each delivered to the
    // managers whose updates of that sensor are pushed.
    void Tick(double timestamp);
    bool GetLatest(ShellAccelerometerData& out) const;
    bool GetLatestGyro(ShellGyroData& out) const;
    void Reset();

private:
    friend class ShellMotionManager;
    enum Sensor
    {
        kAccelerometer,
        kGyroscope
    };
    // The managers whose updates of the sensor are pushed, in the order they started.
    std::vector<ShellMotionManager*>& Pushed(Sensor sensor) { return sensor == kGyroscope ? m_PushedGyro : m_Pushed; }
    void AddPushed(Sensor sensor, ShellMotionManager* manager);
    void RemovePushed(Sensor sensor, ShellMotionManager* manager);
    void TickGyro(double timestamp);
    template<class Updates, class Data>
    static void Deliver(const std::vector<ShellMotionManager*>& list, Updates ShellMotionManager::*updates, const Data& sample);

    bool m_Available = false;
    bool m_HasTilt = false;
    bool m_HasSample = false;
    double m_Tilt[3] = {0.0, 0.0, 0.0};
    bool m_HasWindowTilt = false;
    double m_WindowLean[3] = {0.0, 0.0, 0.0};
    int m_ShakeFrames = 0;
    int m_ShakeStep = 0;
    double m_ShakeAmplitude = 0.0;
    ShellAccelerometerData m_Latest;
    std::vector<ShellMotionManager*> m_Pushed;
    bool m_GyroAvailable = false;
    bool m_HasRotationRate = false;
    double m_RotationRate[3] = {0.0, 0.0, 0.0};
    bool m_HasGyroSample = false;
    ShellGyroData m_LatestGyro;
    std::vector<ShellMotionManager*> m_PushedGyro;
};

// A motion manager over the shell's accelerometer and gyroscope: each polled (the latest data
// while started) or pushed (the handler gets each frame's sample). Device motion is never
// available. Stops its updates when destroyed.
class ShellMotionManager
{
public:
    typedef void (*AccelerometerHandler)(void* userData, const ShellAccelerometerData& data);
    typedef void (*GyroHandler)(void* userData, const ShellGyroData& data);

    ~ShellMotionManager();

    bool IsAccelerometerAvailable() const { return ShellMotionSource::Get().IsAvailable(); }
    bool IsGyroAvailable() const { return ShellMotionSource::Get().IsGyroAvailable(); }
    bool IsDeviceMotionAvailable() const { return IsAccelerometerAvailable(); }

    void SetAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double GetAccelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    void StartAccelerometerUpdates();
    void StartAccelerometerUpdates(AccelerometerHandler handler, void* userData);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const { return m_Accelerometer.active; }
    // False (no data) while stopped or before the first sample.
    bool GetAccelerometerData(ShellAccelerometerData& out) const;

    // Started without a gyroscope, the updates wait for one to be connected.
    void StartGyroUpdates();
    void StartGyroUpdates(GyroHandler handler, void* userData);
    void StopGyroUpdates();
    bool IsGyroActive() const { return m_Gyro.active; }
    // False (no data) while stopped or before the first sample.
    bool GetGyroData(ShellGyroData& out) const;

    // Started, device motion begins again from the next sample.
    void StartDeviceMotionUpdates();
    void StopDeviceMotionUpdates();
    bool IsDeviceMotionActive() const { return m_MotionActive; }
    // The motion of the latest accelerometer sample (a new one moves it a step); false (no data)
    // while stopped or before the first sample.
    bool GetDeviceMotion(ShellDeviceMotion& out);
    void SetGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double GetGyroUpdateInterval() const { return m_GyroInterval; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_MotionInterval = seconds; }
    double GetDeviceMotionUpdateInterval() const { return m_MotionInterval; }

private:
    friend class ShellMotionSource;
    // One sensor's updates: started or not, and the handler they are pushed to (none when polled).
    template<class Handler>
    struct Updates
    {
        bool active = false;
        Handler handler = nullptr;
        void* userData = nullptr;
    };
    template<class Handler>
    void Start(Updates<Handler>& updates, ShellMotionSource::Sensor sensor, Handler handler, void* userData);
    template<class Handler>
    void Stop(Updates<Handler>& updates, ShellMotionSource::Sensor sensor);

    double m_AccelerometerInterval = 0.01;
    double m_GyroInterval = 0.01;
    double m_MotionInterval = 0.01;
    Updates<AccelerometerHandler> m_Accelerometer;
    Updates<GyroHandler> m_Gyro;
    void StepDeviceMotion(const ShellAccelerometerData& sample);
    bool m_MotionActive = false;
    bool m_HasMotion = false;
    double m_Bias[3] = {0.0, 0.0, 0.0};
    ShellDeviceMotion m_Motion;
};
