#pragma once

class Material;
class Shader;
class ShaderPropertySheet;

// What a material hands the device when it sets a pass: the draws that follow use this material's
// pass with these property values. The pointers stay valid until the next pass is bound.
struct GfxBoundPass
{
    const Material* material;
    const Shader* shader;
    int passIndex;
    const ShaderPropertySheet* properties;
};
