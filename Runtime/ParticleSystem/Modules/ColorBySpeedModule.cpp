#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"

ColorBySpeedModule::ColorBySpeedModule(MemLabelId label) : gradient(label)
{
    Reset();
}

void ColorBySpeedModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientGradient);
    range[0] = 0.0f;
    range[1] = 1.0f;
}
