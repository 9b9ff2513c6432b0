#pragma once
#include "Runtime/Math/SphericalHarmonicsL2.h"

class ShaderPropertySheet;

// The seven constants at their defaults (six zero vectors and (0, 0, 0, 1)), overridden by the
// sheet's vector properties of those names in sheet order; sheet may be null.
void GetSHConstantsFromPropertySheet(Vector4f out[SphericalHarmonicsL2::kShaderConstantCount], const ShaderPropertySheet* sheet);
