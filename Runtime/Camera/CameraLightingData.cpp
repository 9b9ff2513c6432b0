/*
 * The release function has an empty body and ignores its argument.
 */
#include "Runtime/Camera/CameraLightingData.h"

void ReleaseCameraLightingData(Camera&)
{
}
