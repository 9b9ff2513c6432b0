/*
 * Generates the engine's built-in textures on the CPU and hands them out as fallbacks. Create runs
 * a pixel function over each 2D texture, fills cube maps, volumes and arrays directly, and keeps
 * instance IDs rather than pointers, so readers look the object up again on each use. It then
 * fills the per-dimension default tables and lastly the device's property defaults, which need the
 * IDs to be in place. The random generator is shared state that outlives Reset, so the order and
 * number of its draws decide the rotation texture's content.
 */
#include "Runtime/Graphics/BuiltinTextures.h"
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightFalloff.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Used for the cube maps, volumes, arrays and the 2D dither mask; the other 2D textures take the
// default flags declared with CreateBuiltinTexture2D.
constexpr uint32_t kHideAndDontSave = 61;
constexpr int kDimensionCount = 7;
static_assert(kDimensionCount == BuiltinTextures::kDefaultTexEnvDimensions, "one default binding per dimension");
// GraphicsFormat 21 is the 16-bit unsigned normalised single channel of TextureFormat 9.
constexpr int32_t kGraphicsFormatR16 = 21;

// The built-in textures by instance ID (a destroyed one reads as null).
struct BuiltinTextureIDs
{
    // An ID of 0 means the texture was not made, because creation failed or the device lacks the
    // dimension.
    int32_t normalMap = 0, white = 0, black = 0, randomRotation = 0, red = 0, grey = 0, grayscaleRamp = 0, halo = 0;
    int32_t attenuation = 0, blackCube = 0, default2D = 0, default3D = 0, default2DArray = 0, defaultCubeArray = 0, defaultCube = 0;
    int32_t ditherMask2D = 0, ditherMask3D = 0, nhxRoughness = 0;
};
BuiltinTextureIDs s_IDs;
bool s_Created = false;
// Instance IDs, indexed by texture dimension. SetDefault writes them together with the matching
// graphics texture ID, so the two tables must change through it or through Reset.
int32_t s_DefaultTexturesByDimension[kDimensionCount] = {};

// The random-rotation generator: a xorshift over four words, from this state at program start,
// never reset, so textures made again after a reset continue the sequence.
uint32_t s_Random[4] = {0, 1, 1812433254u, 1900727103u};
}
// Must hold the same words as the initialiser of s_Random above; setting it through SetRandomState
// replays the sequence from program start.
const uint32_t BuiltinTextures::kRandomStartState[4] = {0, 1, 1812433254u, 1900727103u};
namespace
{

// Advances the generator by one step: the words shift down by one and the new word is both stored
// last and returned. The first call after program start has t = 0 and returns 1900725526. A state
// of four zero words would yield only zeros, so SetRandomState must never be given one.
uint32_t NextRandom()
{
    const uint32_t t = s_Random[0] ^ (s_Random[0] << 11);
    s_Random[0] = s_Random[1];
    s_Random[1] = s_Random[2];
    s_Random[2] = s_Random[3];
    s_Random[3] = s_Random[3] ^ (s_Random[3] >> 19) ^ t ^ (t >> 8);
    return s_Random[3];
}

template<class T>
T* Find(int32_t id)
{
    // ID 0 skips the lookup.
    return id != 0 ? dynamic_pptr_cast<T>(Object::FindObjectInMemory(id)) : nullptr;
}

int32_t IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

float Clamp01(float v)
{
    // NaN fails both comparisons and comes back unchanged, so callers must not pass one on to an
    // integer conversion.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

uint8_t ToByte(float v)
{
    // Adding 0.5 rounds to nearest: 0.5 becomes 128, and 1 becomes 255.5, which truncates to 255.
    return uint8_t(Clamp01(v) * 255.0f + 0.5f);
}

// The colour is a template argument because a PixelFunction is a plain function pointer with no
// room for extra data; each colour becomes its own function.
template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void ConstantColor(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = R, pixel[1] = G, pixel[2] = B, pixel[3] = A;
}

// Stores a random 2 x 2 rotation matrix (cos, -sin, sin, cos) in the four channels, each moved
// from -1..1 to 0..1. Angle 0 gives the bytes 255, 128, 128, 255. One number is drawn per pixel,
// so the content depends on FillTexturePixels' visiting order.
void RandomRotation(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    // The low 23 bits times 2^-23 give a fraction from 0 to just below 1, which is then scaled to
    // a full turn.
    const float angle = float(NextRandom() & 0x7FFFFF) * 1.192093e-7f * 6.2831855f;
    const float s = std::sin(angle), c = std::cos(angle);
    pixel[0] = ToByte(c * 0.5f + 0.5f);
    pixel[1] = ToByte(0.5f - s * 0.5f);
    pixel[2] = ToByte(s * 0.5f + 0.5f);
    pixel[3] = ToByte(c * 0.5f + 0.5f);
}

void GrayscaleRamp(Texture2D*, uint8_t* pixel, int x, int, int, int)
{
    // memset keeps only the low byte of x, so the ramp needs a width of at most 256 to avoid
    // starting again at 0. Alpha carries the ramp as well.
    std::memset(pixel, x, 4);
}

void HaloFalloff(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    // The half sizes are divisors, so width and height must be at least 2.
    const int hw = width / 2, hh = height / 2;
    // The half-texel offset makes the halo symmetric: at width 64, columns 0 and 63 give -0.984
    // and 0.984.
    const float dx = (float(x - hw) + 0.5f) / float(hw);
    const float dy = (float(y - hh) + 0.5f) / float(hh);
    // This is the squared distance, so no root is taken. At size 64 a centre texel gives 255, the
    // middle of an edge about 8, and the corners, where d is about 1.94, are cut to 0.
    const float d = dx * dx + dy * dy;
    *pixel = uint8_t((1.0f - (d < 1.0f ? d : 1.0f)) * 255.0f + 0.5f);
}

// The light falloff over the normalised distance d.
// The light manager's falloff of the texel's normalized squared distance; the last texel is 0 so
// that a clamped lookup past the range gives no light.
float AttenuationAt(int x, int width)
{
    if (x >= width - 1)
        return 0.0f;
    // Dividing by width rather than width - 1 keeps the argument below 1: texel 512 of 1024 gives
    // 0.5.
    return ComputeLightFalloff(float(x) / float(width));
}

void AttenuationR16(Texture2D*, uint8_t* pixel, int x, int, int width, int)
{
    // Nothing clamps here, so the conversion relies on the falloff lying between 0 and 1. The same
    // holds for the byte variant.
    const uint16_t v = uint16_t(AttenuationAt(x, width) * 65535.0f + 0.5f);
    // Copied as bytes because the pixel pointer carries no alignment promise for a 16-bit store.
    std::memcpy(pixel, &v, 2);
}

void AttenuationHalf(Texture2D*, uint8_t* pixel, int x, int, int width, int)
{
    const uint16_t v = FloatToHalf(AttenuationAt(x, width));
    std::memcpy(pixel, &v, 2);
}

void AttenuationHalf4(Texture2D*, uint8_t* pixel, int x, int, int width, int)
{
    // One value serves all four channels, so a shader reads the same falloff from whichever it
    // samples.
    const uint16_t v = FloatToHalf(AttenuationAt(x, width));
    for (int channel = 0; channel < 4; ++channel)
        std::memcpy(pixel + 2 * channel, &v, 2);
}

void AttenuationByte(Texture2D*, uint8_t* pixel, int x, int, int width, int)
{
    *pixel = uint8_t(AttenuationAt(x, width) * 255.0f + 0.5f);
}

// The normalised specular highlight of N.H (x) and roughness (y), stored in sRGB.
float NHxRoughnessAt(int x, int y, int width, int height)
{
    // Columns are spaced by the fourth power of N.H, which gives the narrow highlight more texels:
    // column 128 of 256 already stands for N.H 0.84. A lookup has to raise N.H to the fourth power
    // to match. Width must exceed 1.
    const float nh = std::pow(float(x) / float(width - 1), 0.25f);
    // Subtracting half a texel keeps the last row below 1: row 63 of 64 gives 0.992.
    const float r = float(y) / (float(height) - 0.5f);
    // The scale and offset hold the argument between about 0.038 and 0.998 at height 64, so the
    // logarithm is never 0 and the division stays finite. e is negative, but only its square is
    // used.
    const float e = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float n = e * e * 0.25f;
    // The specular power n runs from about 1.1 in the roughest row to about three million in row
    // 0. The division brings the normalised highlight into table range, and what still exceeds 1
    // is cut.
    float v = Clamp01(std::pow(nh, n) * ((n + 2.0f) / 6.2831855f) / 445.72195f);
    if (v <= 0.0031308f)
        v = 12.92f * v;
    else if (v < 1.0f)
        v = 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    else
        v = 1.0f;
    // Fades the last column out for the smoothest rows, where the value would otherwise be cut at
    // full brightness. At height 64 this touches rows 0 to 3: row 0 becomes 0 and row 1 keeps
    // about 0.31 of its value.
    if (x >= width - 1 && r <= 0.05f)
        v *= r / 0.05f;
    return v;
}

void NHxRoughnessR16(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    const uint16_t v = uint16_t(NHxRoughnessAt(x, y, width, height) * 65535.0f + 0.5f);
    std::memcpy(pixel, &v, 2);
}

void NHxRoughnessByte(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    *pixel = uint8_t(NHxRoughnessAt(x, y, width, height) * 255.0f + 0.5f);
}

// Sixteen 4 x 4 patterns one after the other: pattern k switches on the pixels whose threshold
// lies below k, and from pattern 8 on those at or above 15 - k (the eight of threshold 9 at once).
uint8_t DitherMaskByte(int index)
{
    // Thresholds 0 to 7 occur once each and 9 fills the other eight cells. Pattern 7 therefore
    // lights 7 pixels and pattern 8 lights 9; pattern 0 is empty and pattern 15 full.
    static const int kThresholds[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    const int pattern = index / 16;
    const int threshold = kThresholds[index % 16];
    // From 8 on, a pattern is the exact inverse of pattern 15 - k: pattern 8 lights the thresholds
    // from 7 up, which pattern 7 leaves dark.
    const bool on = pattern <= 7 ? threshold < pattern : threshold >= 15 - pattern;
    return on ? 255 : 0;
}

// Works only for a 4-pixel-wide texture, where each group of four rows is one pattern. Pixel (2,
// 33) has index 134, so pattern 8 and cell 6, whose threshold 9 gives 255.
void DitherMask(Texture2D*, uint8_t* pixel, int x, int y, int width, int)
{
    *pixel = DitherMaskByte(y * width + x);
}

// The colour of the table for every texel of a layered default.
void FillGrey(uint8_t* data, uint64_t size)
{
    std::memset(data, 128, size_t(size));
}

int32_t CreateAttenuation(const GraphicsCaps& caps)
{
    // A caps value of -1 leaves the choice to this function: 16-bit when the device supports it,
    // otherwise 8-bit.
    int32_t format = caps.attenuationTextureFormat;
    if (format == -1)
        format = caps.IsFormatSupported(kGraphicsFormatR16, 0) ? kTexFormatR16 : kTexFormatR8;
    BuiltinTextures::PixelFunction pixels = nullptr;
    // The writer must store exactly as many bytes as the format has per pixel, since
    // FillTexturePixels steps by the format's size.
    switch (format)
    {
        case kTexFormatR16: pixels = &AttenuationR16; break;
        case kTexFormatRHalf: pixels = &AttenuationHalf; break;
        case kTexFormatRGBAHalf: pixels = &AttenuationHalf4; break;
        case kTexFormatAlpha8:
        case kTexFormatR8: pixels = &AttenuationByte; break;
        default:
            ErrorString(Format("TextureFormat %d is not supported as attenuation texture, falling back to Alpha8", int(format)).c_str());
            format = kTexFormatAlpha8;
            pixels = &AttenuationByte;
            break;
    }
    // Clamping, set just below, is what lets the zero in the last texel cover every lookup beyond
    // the range.
    Texture2D* texture = CreateBuiltinTexture2D("ZelkoAttenuation", 1024, 1, format, pixels, 0, false);
    if (texture != nullptr)
        texture->SetWrapMode(kTexWrapClamp);
    return IDOf(texture);
}

// Makes a volume and returns its instance ID, or 0 on failure, after deleting the half-made
// object. It does not upload: the caller sets any filter mode and then calls Apply. When bytes is
// given it must hold the whole data size, as the copy length comes from the texture; null means
// grey.
int32_t CreateDefault3D(const char* name, int width, int height, int depth, int32_t format, int colorSpace, const uint8_t* bytes)
{
    Texture3D* texture = CreateObject<Texture3D>(kMemTexture);
    if (texture == nullptr)
        return 0;
    texture->Reset();
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName(name);
    if (!texture->InitializeData(width, height, depth, format, false))
    {
        DeleteObject(texture);
        return 0;
    }
    texture->SetStoredColorSpace(colorSpace);
    if (bytes != nullptr)
        std::memcpy(texture->GetData(), bytes, size_t(texture->GetDataSize()));
    else
        FillGrey(texture->GetData(), texture->GetDataSize());
    return IDOf(texture);
}

void SetDefault(int dimension, int32_t id)
{
    s_DefaultTexturesByDimension[dimension] = id;
    const Texture* texture = Find<Texture>(id);
    // With no live texture the graphics ID is set to 0, so an old one does not linger.
    BuiltinTextures::SetDefaultTextureIDForDimension(dimension, texture != nullptr ? uint32_t(texture->GetTextureID()) : 0);
}
}

// Writes the first image only; lower mip levels come from a later Apply. Rows and columns are
// visited in a fixed order, which RandomRotation depends on.
void FillTexturePixels(Texture2D* texture, BuiltinTextures::PixelFunction pixels)
{
    if (texture == nullptr || pixels == nullptr)
        return;
    // The first image's bytes, this texture's alone once unshared (image views do not address
    // every format the lookups use, 16-bit and half floats among them).
    texture->UnshareTextureData();
    uint8_t* pixel = const_cast<uint8_t*>(texture->GetImageData());
    if (pixel == nullptr)
        return;
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    // The pointer runs on from row to row without a gap, so the data is taken as tightly packed.
    const int step = GetTextureFormatBytesPerPixel(texture->GetTextureFormat());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += step)
            pixels(texture, pixel, x, y, width, height);
}

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, int32_t format, BuiltinTextures::PixelFunction pixels,
                                  int colorSpace, bool mipmaps, uint32_t hideFlags)
{
    Texture2D* texture = CreateObject<Texture2D>(kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(hideFlags);
    // A refused size or format deletes the object at once, so a failed call leaves nothing behind.
    if (width < 1 || height < 1 || !texture->ValidateAndAllocate(width, height, format, mipmaps ? Texture2D::kFlagMipChain : 0, 1, -1))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetStoredColorSpace(colorSpace);
    texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    FillTexturePixels(texture, pixels);
    // Has to follow the fill, because this is the step that uploads the pixels and rebuilds the
    // mip chain from them.
    texture->Apply(mipmaps, false);
    return texture;
}

Cubemap* CreateBuiltinCubemap(const char* name, const ColorRGBA32& color)
{
    Cubemap* cube = CreateObject<Cubemap>(kMemTexture);
    if (cube == nullptr)
        return nullptr;
    cube->SetHideFlags(kHideAndDontSave);
    if (!cube->ValidateAndAllocate(1, 1, kTexFormatRGBA32, 0, 6, 1))
    {
        DeleteObject(cube);
        return nullptr;
    }
    cube->SetStoredColorSpace(1);
    cube->SetName(name);
    cube->UnshareTextureData();
    uint8_t* faces = const_cast<uint8_t*>(cube->GetImageData());
    // Each face is a single 4-byte texel, so the six faces lie 4 bytes apart.
    for (int face = 0; face < 6; ++face)
        std::memcpy(faces + 4 * face, &color, 4);
    cube->SetWrapMode(kTexWrapClamp);
    cube->Apply(false, false);
    return cube;
}

void BuiltinTextures::Create()
{
    if (s_Created)
        return;
    // Set before any work, so a repeated or nested call returns at once, whatever has been made so
    // far.
    s_Created = true;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    BuiltinTextureIDs& ids = s_IDs;
    // Colour space 0 marks data whose numbers must reach the shader unconverted, such as this
    // normal; plain colours pass 1 for sRGB.
    ids.normalMap = IDOf(CreateBuiltinTexture2D("ZelkoNormalMap", 4, 4, kTexFormatRGBA32, &ConstantColor<127, 127, 255, 255>, 0, false));
    ids.white = IDOf(CreateBuiltinTexture2D("ZelkoWhite", 4, 4, kTexFormatRGBA32, &ConstantColor<255, 255, 255, 255>, 1, false));
    ids.black = IDOf(CreateBuiltinTexture2D("ZelkoBlack", 4, 4, kTexFormatRGBA32, &ConstantColor<0, 0, 0, 0>, 1, false));
    // The one texture that draws from the generator, 256 numbers in all. Creating it again after
    // Reset gives different rotations.
    ids.randomRotation = IDOf(CreateBuiltinTexture2D("ZelkoRandomRotation", 16, 16, kTexFormatRGBA32, &RandomRotation, 0, false));
    ids.red = IDOf(CreateBuiltinTexture2D("ZelkoRed", 4, 4, kTexFormatRGBA32, &ConstantColor<255, 0, 0, 0>, 1, true));
    ids.grey = IDOf(CreateBuiltinTexture2D("ZelkoGrey", 4, 4, kTexFormatRGBA32, &ConstantColor<127, 127, 127, 127>, 1, false));
    Texture2D* ramp = CreateBuiltinTexture2D("ZelkoGrayscaleRamp", 256, 2, kTexFormatRGBA32, &GrayscaleRamp, 0, false);
    if (ramp != nullptr)
        ramp->SetWrapMode(kTexWrapClamp);
    ids.grayscaleRamp = IDOf(ramp);
    Texture2D* halo = CreateBuiltinTexture2D("ZelkoHalo", 64, 64, kTexFormatAlpha8, &HaloFalloff, 0, false);
    if (halo != nullptr)
        halo->SetWrapMode(kTexWrapClamp);
    ids.halo = IDOf(halo);
    ids.attenuation = CreateAttenuation(caps);

    ids.blackCube = IDOf(CreateBuiltinCubemap("ZelkoBlackCube", ColorRGBA32(0, 0, 0, 0)));
    ids.default2D = IDOf(CreateBuiltinTexture2D("ZelkoDefault2D", 16, 16, kTexFormatRGBA32, &ConstantColor<128, 128, 128, 128>, 1, false));
    SetDefault(kTexDim2D, ids.default2D);
    // Without support the dimension's default stays 0, and the table loop below assigns it no
    // texture.
    if (caps.has3DTextures)
    {
        ids.default3D = CreateDefault3D("ZelkoDefault3D", 1, 1, 1, kTexFormatRGBA32, 1, nullptr);
        if (Texture3D* volume = Find<Texture3D>(ids.default3D))
            volume->Apply(false);
        SetDefault(kTexDim3D, ids.default3D);
    }
    if (caps.has2DArrayTextures)
    {
        Texture2DArray* layers = CreateObject<Texture2DArray>(kMemTexture);
        if (layers == nullptr)
            return;
        layers->Reset();
        layers->SetHideFlags(kHideAndDontSave);
        layers->SetName("ZelkoDefault2DArray");
        if (layers->InitializeData(1, 1, 1, kTexFormatRGBA32, false))
        {
            layers->SetStoredColorSpace(1);
            FillGrey(layers->GetData(), layers->GetDataSize());
            layers->Apply(false);
            ids.default2DArray = IDOf(layers);
        }
        else
            DeleteObject(layers);
        // Runs after a failed initialisation too; the ID is then still 0 and the default is
        // recorded as none.
        SetDefault(kTexDim2DArray, ids.default2DArray);
    }
    if (caps.hasCubemapArrayTexture)
    {
        CubemapArray* cubes = CreateObject<CubemapArray>(kMemTexture);
        if (cubes == nullptr)
            return;
        cubes->Reset();
        cubes->SetHideFlags(kHideAndDontSave);
        cubes->SetName("ZelkoDefaultCubeArray");
        if (cubes->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            cubes->SetStoredColorSpace(1);
            FillGrey(cubes->GetData(), cubes->GetDataSize());
            cubes->Apply(false);
            ids.defaultCubeArray = IDOf(cubes);
        }
        else
            DeleteObject(cubes);
        SetDefault(kTexDimCubeArray, ids.defaultCubeArray);
    }
    ids.defaultCube = IDOf(CreateBuiltinCubemap("ZelkoDefaultCube", ColorRGBA32(128, 128, 128, 128)));
    SetDefault(kTexDimCUBE, ids.defaultCube);

    FastPropertyName texEnvsName;
    FastPropertyName::InitByName(texEnvsName, "default TexEnvs");
    // Must follow the SetDefault calls above, whose table it reads.
    for (int dimension = 0; dimension < kDimensionCount; ++dimension)
    {
        const Texture* texture = Find<Texture>(s_DefaultTexturesByDimension[dimension]);
        AssignDefaultTexEnv(dimension, texture != nullptr ? uint32_t(texture->GetTextureID()) : 0, dimension, 0, texEnvsName);
    }
    const Texture* default2D = Find<Texture>(ids.default2D);
    // The multisampled binding gets the ordinary 2D default as its texture.
    AssignDefaultTexEnv(kMultisampledDefaultTexEnv, default2D != nullptr ? uint32_t(default2D->GetTextureID()) : 0, kTexDim2D, 1, texEnvsName);

    Texture2D* dither = CreateBuiltinTexture2D("ZelkoDitherMask2D", 4, 64, kTexFormatAlpha8, &DitherMask, 0, false, kHideAndDontSave);
    // Linear filtering would blend neighbouring cells and patterns into values between 0 and 255.
    if (dither != nullptr)
        dither->SetFilterMode(kTexFilterNearest);
    ids.ditherMask2D = IDOf(dither);
    if (caps.has3DTextures)
    {
        uint8_t mask[256];
        // The same 256 bytes as the 2D mask: 4 x 4 x 16 puts pattern k in depth slice k.
        for (int i = 0; i < 256; ++i)
            mask[i] = DitherMaskByte(i);
        ids.ditherMask3D = CreateDefault3D("ZelkoDitherMask3D", 4, 4, 16, kTexFormatAlpha8, 0, mask);
        if (Texture3D* volume = Find<Texture3D>(ids.ditherMask3D))
        {
            volume->SetFilterMode(kTexFilterNearest);
            volume->Apply(false);
        }
    }
    // One flag picks both format and writer, so the bytes written always match the pixel size.
    const bool r16 = caps.IsFormatSupported(kGraphicsFormatR16, 0);
    Texture2D* nhx =
        CreateBuiltinTexture2D("ZelkoNHxRoughness", 256, 64, r16 ? kTexFormatR16 : kTexFormatR8, r16 ? &NHxRoughnessR16 : &NHxRoughnessByte, 0, false);
    if (nhx != nullptr)
        nhx->SetWrapMode(kTexWrapClamp);
    ids.nhxRoughness = IDOf(nhx);

    // Binding 1 was made above with no texture; the dimension "any" answers the 2D default only here.
    SetDefault(kTexBindAny, ids.default2D);
    // Last, because it reads the finished set of IDs, the dither masks and specular lookup
    // included.
    BindDeviceDefaults();
}

// Forgets the IDs and clears both default tables, after which Create builds a fresh set. The
// random state is deliberately not touched here.
void BuiltinTextures::Reset()
{
    s_IDs = BuiltinTextureIDs();
    s_Created = false;
    for (int dimension = 0; dimension < kDimensionCount; ++dimension)
    {
        s_DefaultTexturesByDimension[dimension] = 0;
        SetDefaultTextureIDForDimension(dimension, 0);
    }
    ResetDefaultTexEnvs();
}

void BuiltinTextures::GetRandomState(uint32_t state[4])
{
    // The size is taken from s_Random because state is really a pointer here, and its sizeof would
    // be that of a pointer.
    std::memcpy(state, s_Random, sizeof(s_Random));
}

void BuiltinTextures::SetRandomState(const uint32_t state[4])
{
    std::memcpy(s_Random, state, sizeof(s_Random));
}

bool BuiltinTextures::IsCreated()
{
    return s_Created;
}

void BuiltinTextures::BindDeviceDefaults()
{
    // Without a device there is nothing to bind, though the textures and default tables remain
    // usable.
    if (!IsGfxDevice())
        return;
    const BuiltinTextureIDs& ids = s_IDs;
    // The position in this list is the device's property index, so entries must not be reordered:
    // 7 is the normal map, 16 and 17 are the 3D and 2D dither masks.
    const int32_t kTextureByIndex[21] = {
        ids.white, ids.black, ids.red, ids.grey, ids.grey, ids.grayscaleRamp, ids.grayscaleRamp, ids.normalMap, ids.blackCube,
        ids.black, ids.black, ids.black, ids.white, ids.black, ids.black, ids.black, ids.ditherMask3D, ids.ditherMask2D,
        ids.randomRotation, ids.nhxRoughness, ids.blackCube,
    };
    static_assert(sizeof(kTextureByIndex) / sizeof(kTextureByIndex[0]) <= kBuiltinTextureCount, "indices of the device's table");
    GfxDevice& device = GetGfxDevice();
    for (int index = 0; index < 21; ++index)
    {
        const Texture* texture = Find<Texture>(kTextureByIndex[index]);
        // A missing texture, such as the 3D dither mask on a device without volumes, is bound as
        // texture 0 with dimension 0.
        device.SetBuiltinTextureDefault(index, texture != nullptr ? TextureID(texture->GetTextureID()) : TextureID(0),
                                        texture != nullptr ? int(texture->GetDimension()) : 0);
    }
}

Texture2D* BuiltinTextures::White()
{
    return Find<Texture2D>(s_IDs.white);
}

Texture2D* BuiltinTextures::Black()
{
    return Find<Texture2D>(s_IDs.black);
}

Texture2D* BuiltinTextures::Attenuation()
{
    return Find<Texture2D>(s_IDs.attenuation);
}

Texture2D* BuiltinTextures::Halo()
{
    return Find<Texture2D>(s_IDs.halo);
}

Cubemap* BuiltinTextures::BlackCube()
{
    return Find<Cubemap>(s_IDs.blackCube);
}

uint32_t BuiltinTextures::BlackTextureID()
{
    // Looked up on each call, so the answer falls to 0 once the texture is destroyed.
    const Texture2D* black = Black();
    return black != nullptr ? uint32_t(black->GetTextureID()) : 0;
}

uint32_t BuiltinTextures::BlackCubeID()
{
    const Cubemap* cube = BlackCube();
    return cube != nullptr ? uint32_t(cube->GetTextureID()) : 0;
}

int32_t BuiltinTextures::DefaultTextureForDimension(int dimension)
{
    // Out-of-range dimensions answer 0. The stored ID is returned without checking that its object
    // still exists.
    return dimension >= 0 && dimension < kDimensionCount ? s_DefaultTexturesByDimension[dimension] : 0;
}
