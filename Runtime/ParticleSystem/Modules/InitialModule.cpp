#include "Runtime/ParticleSystem/Modules/InitialModule.h"

InitialModule::InitialModule(MemLabelId label)
    : startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label), startSizeZ(label), startRotationX(label),
      startRotationY(label), startRotation(label), gravityModifier(label)
{
    SeedFourLanesFromZero(random);
    Reset();
}

void InitialModule::Reset()
{
    enabled = true;
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    gravityModifier.Reset(kMinMaxCurveConstant, 0.0f);
    startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
    startSpeed.Reset(kMinMaxCurveConstant, 5.0f);
    startColor.Reset(kMinMaxGradientColor);
    startSize.Reset(kMinMaxCurveConstant, 1.0f);
    startSizeY.Reset(kMinMaxCurveConstant, 1.0f);
    startSizeZ.Reset(kMinMaxCurveConstant, 1.0f);
    startRotationX.Reset(kMinMaxCurveConstant, 0.0f);
    startRotationY.Reset(kMinMaxCurveConstant, 0.0f);
    startRotation.Reset(kMinMaxCurveConstant, 0.0f);
    inheritedProperties = InheritedProperties();
    inheritVelocity = 0.0f;
}
