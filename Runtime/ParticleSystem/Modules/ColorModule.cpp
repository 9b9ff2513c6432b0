#include "Runtime/ParticleSystem/Modules/ColorModule.h"

ColorModule::ColorModule(MemLabelId label) : gradient(label)
{
    Reset();
}

void ColorModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientGradient);
}
