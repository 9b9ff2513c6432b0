#include "Runtime/Camera/ReflectionProbes.h"

void ReflectionProbes::Update()
{
}
