#pragma once
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// The wind state of one wind-animated tree source. Each frame its owner hands it the wind's
// direction and strength and advances it to the frame's time: it blends smoothly towards the new
// direction and strength, adds random gusts, advances ten oscillator phases at strength-dependent
// speeds and fills fifteen four-float vectors for the tree shaders. The owner fills the parameters
// and sets the last time to -1 before the first advance; the object holds no references and
// allocates nothing. Main thread only: every object draws its gusts from one shared generator.
class TreeWind
{
public:
    static constexpr int kCurveSamples = 10;
    static constexpr int kOscillatorCount = 10;
    static constexpr int kOutputVectorCount = 15;
    static constexpr int kOptionCount = 10;
    // Sampled at strengths 0, 1/9, ..., 1.
    typedef float Curve[kCurveSamples];

    // Filled by the owner, only read here. S1 to S14 and C1 to C19 are copied into the output block
    // at their places; the unused floats keep the block's layout.
    struct Parameters
    {
        float strengthResponse;   // T_s: the time scale of strength changes and gusts
        float directionResponse;  // T_d
        float anchorVerticalOffset;
        float anchorDistanceScale;
        Curve oscillatorSpeeds[kOscillatorCount];  // phase advance a second of each oscillator
        float s1, s2;
        Curve c1, c2, c3, c4, c5;
        float s3, s4, s5;
        Curve c6, c7, c8;
        float s6, s7, s8;
        Curve c9, c10, c11, c12, c13;
        float s9, unused9[4], s10;
        Curve c14, c15, c16, c17, c18;
        float s11, unused11[4], s12;
        Curve c19;
        float s13, s14, unused14[4];
        float swayScale, unusedSway[5];
        float gustFrequency;  // the chance of a gust an update, in percent
        float gustStrengthA, gustStrengthB;
        float gustDurationA, gustDurationB;
        float gustRiseScale, gustFallScale;
        Vector3f anchorPosition;
        float sizeScale;
        // The fourth enables the size scaling of output component 6.y, the tenth that of 6.z.
        uint8_t options[kOptionCount];
    };

    TreeWind();

    // Starts blends towards a new unit direction and strength, from the last time.
    void SetDirectionAndStrength(const Vector3f& direction, float strength);
    // Advances to now (seconds); disabled, it only writes the neutral output block.
    void Advance(bool enabled, double now);
    // Records now as the last time without advancing (a frame in which the object is not updated).
    void SetLastTime(double now) { m_LastTime = now; }
    // The anchor point the output block gives the branches, for the current direction.
    Vector3f ComputeBranchAnchor() const;

    Parameters& GetParameters() { return m_Parameters; }
    const Parameters& GetParameters() const { return m_Parameters; }
    const Vector4f* GetOutput() const { return m_Output; }
    const Vector3f& GetCurrentDirection() const { return m_CurrentDirection; }
    float GetCurrentStrength() const { return m_CurrentStrength; }
    float GetCurrentGust() const { return m_GustValue; }
    double GetLastTime() const { return m_LastTime; }
    const float* GetOscillatorPhases() const { return m_Phases; }
    float GetSwayX() const { return m_SwayX; }
    float GetSwayY() const { return m_SwayY; }
    void SetGustingEnabled(bool enabled) { m_GustingEnabled = enabled; }

    // The shared gust generator starts from seed 0 at engine start; tests reseed it.
    static void SeedGustGenerator(uint32_t seed);

private:
    void UpdateGust(double now, double dt);
    void WriteNeutralOutput();
    // A curve's value at strength a, sampled as every curve of one advance is.
    struct StrengthSample
    {
        int low, high;
        float fraction;
        float Of(const Curve& curve) const { return (1.0f - fraction) * curve[low] + fraction * curve[high]; }
    };
    static StrengthSample SampleAt(float strength);

    Parameters m_Parameters;

    float m_CurrentStrength;
    Vector3f m_CurrentDirection;
    double m_LastTime;
    bool m_GustingEnabled;
    float m_GustValue;
    double m_GustTarget, m_GustRiseEnd, m_GustFallEnd, m_GustStartTime, m_GustStartValue, m_GustHoldEnd;
    float m_TargetStrength;
    double m_StrengthChangeStart, m_StrengthChangeEnd;
    float m_StrengthAtChangeStart;
    Vector3f m_TargetDirection, m_MiddleDirection;
    double m_DirectionChangeStart, m_DirectionChangeEnd;
    Vector3f m_DirectionAtChangeStart;
    float m_SwayX, m_SwayY;
    float m_OscillatorDeltas[kOscillatorCount];
    float m_Phases[kOscillatorCount];
    Vector4f m_Output[kOutputVectorCount];
};
