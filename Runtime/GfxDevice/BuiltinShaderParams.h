#pragma once
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

// The shader properties the device owns rather than materials: per-draw matrices, light, shadow
// and camera vectors, camera matrices and default textures, each at a fixed index. Name IDs of
// these properties carry their kind in the two top bits (01 vector, 10 matrix, 11 texture) and
// their index below, so that a lookup goes straight to the device's value block.

constexpr int kBuiltinPerDrawMatrixCount = 6;
constexpr int kBuiltinVectorCount = 120;
constexpr int kBuiltinMatrixCount = 21;
constexpr int kBuiltinTextureCount = 23;

enum BuiltinMatrixIndex
{
    kShaderMatProj = 0,
    kShaderMatView = 1,
    kShaderMatInvView = 2,
    kShaderMatViewProj = 3,
    kShaderMatProjector = 11,
    kShaderMatProjectorDistance = 12,
    kShaderMatProjectorClip = 13,
    kShaderMatGUIClip = 14
};

enum BuiltinPerDrawMatrixIndex
{
    kShaderPerDrawObjectToWorld = 0,
    kShaderPerDrawWorldToObject = 1
};

// The name tables. Create builds them once (later calls do nothing) and Destroy frees them; the
// lookups create them on first use, so they answer before the shader system starts. Lookups are
// safe from any thread once created.
namespace BuiltinShaderParamNames
{
void Create();
void Destroy();
}

bool FindBuiltinPerDrawMatrix(const char* name, int& index);
bool FindBuiltinVector(const char* name, int& index);
bool FindBuiltinMatrix(const char* name, int& index);
bool FindBuiltinTexture(const char* name, int& index);
// Element counts (1 unless the index starts an array name's range).
uint16_t GetBuiltinVectorCount(int index);
uint16_t GetBuiltinMatrixCount(int index);
// "<noninit>" past the end of the table.
const char* GetBuiltinPerDrawMatrixName(int index);
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinTextureName(int index);

// A device-owned texture slot: texture id (0 none), dimension and four words.
struct BuiltinTextureSlot
{
    uint32_t textureID;
    int32_t dimension;
    int32_t words[4];
};

// A device's values of the built-in properties. The flag is the dirty mark the transform setters
// raise and the devices clear once they uploaded the values. The view and projection matrices
// (the first four) change only through the device's setters, which also raise viewDirty: a device
// that keeps its own copy of them compares it only after that mark (set at construction, since the
// first values were never compared), and clears the mark when it has.
struct BuiltinShaderParamValues
{
    uint8_t dirty;
    uint8_t viewDirty;
    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    BuiltinTextureSlot textures[kBuiltinTextureCount];

    BuiltinShaderParamValues();
};
