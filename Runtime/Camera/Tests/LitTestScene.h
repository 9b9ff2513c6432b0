#pragma once
// The lit scene of the checks that trust no reference image, as the tests that build it share
// it: a camera 10 units up looking straight down (60-degree view, near 0.3, far 100, clearing to
// kBackground), a plate facing up of colour kAlbedo (alpha 0.5, no albedo texture) under a sun
// 50 degrees high, so N.L on the plate is sin 50 = 0.766, and a flat ambient colour; "Standard"
// lights it in gamma space. The colours a test expects are computed here from those values, and
// the pixel a world point lands on from the camera the test renders with.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"

namespace LitTestScene
{
constexpr float kAlbedo[3] = {0.8f, 0.6f, 0.4f};
constexpr float kAlbedoAlpha = 0.5f;
constexpr float kAmbient[3] = {0.2f, 0.25f, 0.3f};
constexpr float kSun[3] = {1.0f, 0.9f, 0.8f};
constexpr float kSunElevationDegrees = 50.0f;
// The camera's clear colour, and the bytes it stores as.
constexpr float kBackground[3] = {0.2f, 0.4f, 0.6f};
constexpr unsigned char kBackgroundBytes[3] = {51, 102, 153};

constexpr float kDegrees = 3.14159265f / 180.0f;
const Vector3f kEyePosition(0.0f, 10.0f, 0.0f);
const Vector3f kEyeAngles(90.0f, 0.0f, 0.0f);
constexpr float kEyeNear = 0.3f, kEyeFar = 100.0f, kEyeFieldOfView = 60.0f;

inline float SunNDotL()
{
    return std::sin(kSunElevationDegrees * kDegrees);
}
inline Quaternionf SunRotation()
{
    return EulerToQuaternion(Vector3f(kSunElevationDegrees, 0.0f, 0.0f) * kDegrees);
}

// colour x (ambient + N.L x sun), one channel, before the target clamps it.
inline float SunLit(int channel)
{
    return kAlbedo[channel] * (kAmbient[channel] + SunNDotL() * kSun[channel]);
}

// The camera as the scene places it (its object's transform and its projection).
inline void PlaceEye(Camera& camera)
{
    camera.GetGameObject().QueryComponent<Transform>()->SetPositionAndRotation(kEyePosition, EulerToQuaternion(kEyeAngles * kDegrees));
    camera.SetNear(kEyeNear);
    camera.SetFar(kEyeFar);
    camera.SetFieldOfView(kEyeFieldOfView);
}

// A pixel of an image whose rows run top-down.
struct Pixel
{
    int x, row;
};
// Where the camera puts the world point in an image of that height.
inline Pixel PixelOf(const Camera& camera, const Vector3f& world, int imageHeight)
{
    const Vector3f point = camera.WorldToScreen(world);
    return Pixel{int(point.x), imageHeight - 1 - int(point.y)};
}

// The byte a colour channel is expected at, clamped as the target stores it.
inline float ExpectedByte(float value)
{
    return std::min(value, 1.0f) * 255.0f;
}
}
