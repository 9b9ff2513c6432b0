#include "Runtime/ParticleSystem/Modules/ColorModule.h"

ColorModule::ColorModule(MemLabelId label) : gradient(label)
{
    enabled = false;
    gradient.Reset(kMinMaxGradientColor);
    Reset();
}

void ColorModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientGradient);
}
