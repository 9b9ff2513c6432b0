#pragma once

class ShellMotionManager;

// The shell half of the motion sensors: one motion manager over the shell's accelerometer,
// polled once per frame, its sample rotated into the content orientation and queued for the
// engine; the gyroscope and device-motion reads store what the manager has, zeros and the identity
// attitude without data (always while the gyroscope feature is off, as in the player). Also the location service's callbacks, which nothing starts here.
// Main thread only.

void ZelkoStartSensors();
void ZelkoStopSensors();
// The gyroscope feature switch, set by the program entry before the sensors start: on, the start
// also starts the gyroscope and device motion.
void ZelkoSetGyroscopeFeature(bool on);
bool ZelkoIsGyroscopeFeatureOn();
void ZelkoReadAccelerometer();
void ZelkoReadGyroAndMotion();
bool ZelkoIsGyroAvailable();
bool ZelkoIsCompassAvailable();
// The motion manager of the legacy feed; null before ZelkoStartSensors and after ZelkoStopSensors.
ShellMotionManager* ZelkoGetMotionManager();

// The orientation of the main view's content (1 portrait, 2 upside down, 3 and 4 landscape).
int ZelkoGetContentOrientation();
// (x, y) of a sensor vector in the content orientation; z never changes.
void RotateToContentOrientation(int orientation, float& x, float& y);
// The attitude (x, y, z, w) turned by the orientation's rotation (q x R); others unchanged.
void RotateAttitudeToContentOrientation(int orientation, float q[4]);
// A heading in degrees corrected for the orientation.
float CorrectHeadingForOrientation(int orientation, float degrees);

// The location service's delegate; its owner starts the updates with the stored accuracy and
// distance filter.
struct ZelkoLocationUpdate
{
    double timestampSince1970;
    double latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
};
struct ZelkoHeadingUpdate
{
    double x, y, z;
    double magneticHeading, trueHeading;
    double timestampSince1970;
};
enum LocationServiceStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3
};
class LocationServiceDelegate
{
public:
    // The last of the updates (none: nothing happens).
    void DidUpdateLocations(const ZelkoLocationUpdate* locations, int count);
    void DidUpdateHeading(const ZelkoHeadingUpdate& heading);
    bool ShouldDisplayHeadingCalibration() const { return false; }
    void DidFailWithError();

    int GetLocationStatus() const { return m_LocationStatus; }
    int GetHeadingStatus() const { return m_HeadingStatus; }
    float GetDesiredAccuracy() const { return m_DesiredAccuracy; }
    float GetDistanceFilter() const { return m_DistanceFilter; }

private:
    int m_LocationStatus = kLocationServiceStopped;
    int m_HeadingStatus = kLocationServiceStopped;
    // The platform's kilometre accuracy, in metres.
    float m_DesiredAccuracy = 1000.0f;
    float m_DistanceFilter = 500.0f;
};
