#pragma once
// Materials the engine makes for its own drawing from a built-in shader and keeps for the
// program's life, one cache slot (an instance ID) each: hidden with flags 61, so they stay out of
// scenes and saves and are never unloaded with unused assets. Kept by instance ID, a material
// destroyed behind the slot's back is made again. Main thread.
#include <cstdint>

class Material;
class Shader;

// The slot's material: the kept one, switched to the shader when another is given (a scene change
// may have brought another shader of the name); without one kept, a new one of the shader, or
// null without a shader.
Material* GetCachedEngineMaterial(int32_t& slot, Shader* shader);
