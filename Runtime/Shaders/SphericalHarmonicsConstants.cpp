/*
 * Collects the spherical harmonics constants from a sheet by comparing each vector property's name
 * with the built-in names. The position of a name in the table is the index of its output.
 */
#include "Runtime/Shaders/SphericalHarmonicsConstants.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
const int kSHBuiltinVectors[SphericalHarmonicsL2::kShaderConstantCount] = {
    kShaderVecSHAr, kShaderVecSHAg, kShaderVecSHAb, kShaderVecSHBr, kShaderVecSHBg, kShaderVecSHBb, kShaderVecSHC};
}

void GetSHConstantsFromPropertySheet(Vector4f out[SphericalHarmonicsL2::kShaderConstantCount], const ShaderPropertySheet* sheet)
{
    for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount; ++i)
        out[i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // Set before the null check, so a missing sheet still yields complete defaults.
    out[6].w = 1.0f;
    if (sheet == nullptr)
        return;
    for (int p = sheet->GetVectorsBegin(); p < sheet->GetVectorsEnd(); ++p)
    {
        const FastPropertyName name = sheet->GetName(p);
        for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount; ++i)
        {
            if (name == MakeBuiltinVectorName(kSHBuiltinVectors[i]))
            {
                // There is no early exit, so a later property with the same name overwrites an
                // earlier one.
                const float* v = sheet->GetValuePtr(p);
                out[i] = Vector4f(v[0], v[1], v[2], v[3]);
            }
        }
    }
}
