#include "Runtime/Camera/IntermediateRendererManager.h"

void IntermediateRendererManager::ClearIntermediateRenderers(int32_t, int)
{
}

void IntermediateRendererManager::ClearAllIntermediateRenderers()
{
}

void IntermediateRendererManager::RemoveCameraEntry(int32_t)
{
}
