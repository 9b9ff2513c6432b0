#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"

CustomDataModule::CustomDataModule(MemLabelId label)
    : vector{{MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)},
          {MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)}},
      color{MinMaxGradient(label), MinMaxGradient(label)}
{
    Reset();
}

void CustomDataModule::Reset()
{
    enabled = false;
    for (int s = 0; s < kStreamCount; ++s)
    {
        mode[s] = 0;
        vectorComponentCount[s] = kVectorComponents;
        for (MinMaxCurve& component : vector[s])
            component.Reset(kMinMaxCurveConstant, 0.0f);
        color[s].Reset(kMinMaxGradientColor);
    }
}
