#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"

ColorBySpeedModule::ColorBySpeedModule(MemLabelId label) : gradient(label)
{
    enabled = false;
    gradient.Reset(kMinMaxGradientColor);
    Reset();
}

void ColorBySpeedModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientGradient);
    range[0] = 0.0f;
    range[1] = 1.0f;
}
