// The built-in textures: each one's level 0 as the device received it, against its checked-in
// reference and against the pixels its definition gives (constant colours, the ramp, the halo,
// the dither patterns, the attenuation curve, the random rotations following their generator),
// the capability-dependent formats and textures, the default textures and bindings of every
// dimension, the device's defaults of the built-in texture properties, and Reset.
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Index into the capabilities' formatUsage. The tests set or clear bit 0 of that entry to choose
// between 16-bit and 8-bit lookup textures.
constexpr int32_t kGraphicsFormatR16 = 21;

// Runs BuiltinTextures against a device that records uploads, so a test can read back the bytes
// that were sent. Tests that go through several capability sets call TearDown and then SetUp
// themselves between cases; both must therefore work repeatedly on one fixture object.
class BuiltinTexturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Create does nothing while the built-in textures exist, so a test that skipped this reset
        // could be looking at textures made under other capabilities.
        BuiltinTextures::Reset();
        // All the capabilities the tests change are set again here, because an earlier case in the
        // same test may have switched them off.
        Caps().has3DTextures = true;
        Caps().has2DArrayTextures = true;
        Caps().hasCubemapArrayTexture = true;
        Caps().maxTextureSize = 4096;
        Caps().maxTextureArraySlices = 256;
        Caps().npotSupport = 2;
        Caps().attenuationTextureFormat = -1;
        Caps().formatUsage[kGraphicsFormatR16] |= 1u;
        // Comes after the reset and before any Create. Since a reset destroys nothing, textures
        // left by other code are in this list and are neither found by Named nor deleted by
        // TearDown.
        m_Before = TextureIDs();
    }
    void TearDown() override
    {
        // The textures stay with the object system after a reset: the test destroys what it made.
        BuiltinTextures::Reset();
        for (InstanceID id : TextureIDs())
            if (std::find(m_Before.begin(), m_Before.end(), id) == m_Before.end())
                DeleteObject(Object::FindObjectInMemory(id));
    }
    static GraphicsCaps& Caps() { return GraphicsCaps::Instance(); }
    static std::vector<InstanceID> TextureIDs()
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        FindObjectIDsOfType(Texture::GetTypeStatic(), ids, true);
        return std::vector<InstanceID>(ids.begin(), ids.end());
    }
    // The texture of that name made since the test began, null when there is none.
    template<class T = Texture>
    T* Named(const char* name) const
    {
        // The cast to NamedObject relies on the IDs coming from a query for textures. The name
        // decides before the type does: an object with the right name that is not a T ends the
        // search with null.
        for (InstanceID id : TextureIDs())
            if (std::find(m_Before.begin(), m_Before.end(), id) == m_Before.end())
                if (Object* object = Object::FindObjectInMemory(id); object != nullptr && std::strcmp(static_cast<NamedObject*>(object)->GetName(), name) == 0)
                    return dynamic_pptr_cast<T>(object);
        return nullptr;
    }
    // Empty when the texture was not made or the device has no upload for it, so callers check the
    // size before they index. For anything but a plain 2D texture it returns the whole upload,
    // which puts the six faces of a cube or the slices of a volume one after another.
    std::vector<uint8_t> Level0(const char* name) const
    {
        const Texture* texture = Named(name);
        if (texture == nullptr)
            return {};
        const RecordingGfxDevice::Texture* uploaded = m_Device.GetTexture(TextureID(texture->GetMainTextureID()));
        if (uploaded == nullptr)
            return {};
        if (texture->GetDimension() != kTexDim2D)
            return uploaded->bytes;
        return uploaded->LevelBytes(0);
    }

    // The declaration order matters: m_Scope refers to m_Device, so it has to be constructed after
    // it and destroyed before it. m_Caps is built first and so goes last.
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<InstanceID> m_Before;
};

// The bytes of one texel of the format as the eye sees them: grey for single channels (16-bit and
// half values by their top byte), four channels as they are.
void ToRGBA(int32_t format, const uint8_t* texel, uint8_t* out)
{
    uint16_t word = 0;
    switch (format)
    {
        // Returns at once to keep the texel's own alpha; the other formats go on to the opaque
        // alpha below. The copies go through memcpy because a texel pointer into a byte array need
        // not be aligned for a 16-bit read.
        case kTexFormatRGBA32: std::memcpy(out, texel, 4); return;
        case kTexFormatR16: std::memcpy(&word, texel, 2); std::memset(out, word >> 8, 3); break;
        case kTexFormatRHalf:
        // The four-channel half format is shown by its first channel alone. The value is rounded
        // to a byte, so 0.5 becomes 128.
        case kTexFormatRGBAHalf: std::memcpy(&word, texel, 2); std::memset(out, uint8_t(HalfToFloat(word) * 255.0f + 0.5f), 3); break;
        default: std::memset(out, *texel, 3); break;
    }
    out[3] = 255;
}

// A picture of the bytes: images of width x height laid side by side (faces, slices), each
// scaled up by whole pixels until it is at least 64 pixels on each side.
RGBAImage Picture(const std::vector<uint8_t>& bytes, int width, int height, int images, int32_t format)
{
    // Integer division gives the scale: a 4 x 4 texture grows 16 times both ways, while the 256 x
    // 2 ramp keeps its width and has its rows repeated 32 times, giving 256 x 64.
    const int sx = std::max(1, 64 / width), sy = std::max(1, 64 / height);
    const int bpp = GetTextureFormatBytesPerPixel(format);
    RGBAImage picture(width * sx * images, height * sy);
    for (int image = 0; image < images; ++image)
        for (int y = 0; y < height * sy; ++y)
            for (int x = 0; x < width * sx; ++x)
            {
                // Undoes the scaling and steps over whole images. In the 4 x 4 x 16 mask, image 2,
                // row 1, column 3 is texel 2 x 16 + 1 x 4 + 3 = 39.
                const size_t texel = (size_t(image) * size_t(width) * size_t(height) + size_t(y / sy) * size_t(width) + size_t(x / sx)) * size_t(bpp);
                // Bytes shorter than the stated size leave pixels undrawn instead of being read
                // past their end.
                if (texel + size_t(bpp) <= bytes.size())
                    ToRGBA(format, &bytes[texel], picture.At(image * width * sx + x, y));
            }
    return picture;
}

// What one texture should look like after Create. width x height x images counts the texels of
// level 0, with images standing for cube faces or slices, and that count times the format's texel
// size must equal the uploaded bytes.
struct Builtin
{
    const char* name;
    int width, height, images;
    int32_t format;
    int colorSpace;
    // (r, g, b, a) of every texel, or null for the textures with a pattern.
    const uint8_t* constant;
};
const uint8_t kNormal[4] = {127, 127, 255, 255}, kWhite[4] = {255, 255, 255, 255}, kBlack[4] = {0, 0, 0, 0}, kRed[4] = {255, 0, 0, 0},
              kGrey[4] = {127, 127, 127, 127}, kMid[4] = {128, 128, 128, 128};
// Holds under the capabilities SetUp chooses: volumes and both array kinds present, and R16
// usable, which is why the two lookup textures are listed as R16.
const Builtin kBuiltins[] = {
    {"ZelkoNormalMap", 4, 4, 1, kTexFormatRGBA32, 0, kNormal},
    {"ZelkoWhite", 4, 4, 1, kTexFormatRGBA32, 1, kWhite},
    {"ZelkoBlack", 4, 4, 1, kTexFormatRGBA32, 1, kBlack},
    {"ZelkoRandomRotation", 16, 16, 1, kTexFormatRGBA32, 0, nullptr},
    {"ZelkoRed", 4, 4, 1, kTexFormatRGBA32, 1, kRed},
    {"ZelkoGrey", 4, 4, 1, kTexFormatRGBA32, 1, kGrey},
    {"ZelkoGrayscaleRamp", 256, 2, 1, kTexFormatRGBA32, 0, nullptr},
    {"ZelkoHalo", 64, 64, 1, kTexFormatAlpha8, 0, nullptr},
    {"ZelkoAttenuation", 1024, 1, 1, kTexFormatR16, 0, nullptr},
    {"ZelkoBlackCube", 1, 1, 6, kTexFormatRGBA32, 1, kBlack},
    {"ZelkoDefault2D", 16, 16, 1, kTexFormatRGBA32, 1, kMid},
    {"ZelkoDefault3D", 1, 1, 1, kTexFormatRGBA32, 1, kMid},
    {"ZelkoDefault2DArray", 1, 1, 1, kTexFormatRGBA32, 1, kMid},
    {"ZelkoDefaultCubeArray", 1, 1, 6, kTexFormatRGBA32, 1, kMid},
    {"ZelkoDefaultCube", 1, 1, 6, kTexFormatRGBA32, 1, kMid},
    {"ZelkoDitherMask2D", 4, 64, 1, kTexFormatAlpha8, 0, nullptr},
    {"ZelkoDitherMask3D", 4, 4, 16, kTexFormatAlpha8, 0, nullptr},
    {"ZelkoNHxRoughness", 256, 64, 1, kTexFormatR16, 0, nullptr},
};

TEST_F(BuiltinTexturesTest, EveryTextureMatchesItsReferenceAndItsTablePixels)
{
    // The rotations of the reference are those of the generator's start state.
    BuiltinTextures::SetRandomState(BuiltinTextures::kRandomStartState);
    BuiltinTextures::Create();
    for (const Builtin& b : kBuiltins)
    {
        SCOPED_TRACE(b.name);
        const Texture* texture = Named(b.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetStoredColorSpace(), b.colorSpace);
        EXPECT_EQ(texture->GetStoredFormatField(), b.format);
        // Compares two truth values, so it fails both when a flag is missing and when it is there
        // unexpectedly. Of the 2D textures here, the 2D dither mask is the one exempted by its
        // name.
        EXPECT_EQ(texture->GetHideFlags() == 125u, texture->GetDimension() == kTexDim2D && std::strncmp(b.name, "ZelkoDither", 11) != 0);
        const std::vector<uint8_t> bytes = Level0(b.name);
        const size_t texels = size_t(b.width) * size_t(b.height) * size_t(b.images);
        // Has to be an ASSERT: the comparisons below index the bytes without further checks. They
        // step by 4 because the rows with a constant colour are all RGBA32.
        ASSERT_EQ(bytes.size(), texels * size_t(GetTextureFormatBytesPerPixel(b.format)));
        if (b.constant != nullptr)
        {
            for (size_t t = 0; t < texels; ++t)
                ASSERT_EQ(std::memcmp(&bytes[t * 4], b.constant, 4), 0) << "texel " << t;
        }
        std::string reference = ZELKO_TEXTURES_REFERENCES_FOLDER "/Builtin";
        // Drops the five letters of the prefix, so ZelkoHalo is compared with BuiltinHalo.png.
        reference.append(b.name + 5).append(".png");
        EXPECT_TRUE(MatchesReference(Picture(bytes, b.width, b.height, b.images, b.format), reference));
    }

    // The patterns, checked against their definitions.
    const std::vector<uint8_t> ramp = Level0("ZelkoGrayscaleRamp");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(std::vector<uint8_t>(ramp.begin() + (y * 256 + x) * 4, ramp.begin() + (y * 256 + x) * 4 + 4), std::vector<uint8_t>(4, uint8_t(x)));
    const std::vector<uint8_t> halo = Level0("ZelkoHalo");
    // With an even width the centre falls between texels 31 and 32, so four texels share the peak.
    // By the falloff quoted below they hold 1 - 2 x (0.5 / 32)^2 = 0.9995, which is 254.9 and
    // reaches 255 by rounding. At the corners the same formula is negative, hence 0.
    for (const int at : {31 * 64 + 31, 31 * 64 + 32, 32 * 64 + 31, 32 * 64 + 32})
        EXPECT_EQ(halo[at], 255) << "centre " << at;
    for (const int at : {0, 63, 63 * 64, 63 * 64 + 63})
        EXPECT_EQ(halo[at], 0) << "corner " << at;
    EXPECT_EQ(halo[32 * 64 + 48], 187) << "half way out: (1 - (16.5 / 32)^2 - (0.5 / 32)^2) x 255";

    const std::vector<uint8_t> dither = Level0("ZelkoDitherMask2D");
    // Pattern k up to 7 lights the pixels whose threshold is below k. From 8 on the rule turns to
    // thresholds of at least 15 - k, so pattern 7 has the seven pixels 0 to 6, while pattern 8 has
    // threshold 7 and the eight nines, nine pixels in all.
    const int thresholds[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int pattern = 0; pattern < 16; ++pattern)
    {
        int on = 0;
        for (int j = 0; j < 16; ++j)
        {
            ASSERT_TRUE(dither[pattern * 16 + j] == 0 || dither[pattern * 16 + j] == 255);
            on += dither[pattern * 16 + j] == 255 ? 1 : 0;
        }
        // Thresholds 0-7 once each and 9 eight times: k below 8, and then those at 15 - k or above.
        EXPECT_EQ(on, pattern <= 7 ? pattern : pattern + 1) << "pattern " << pattern;
    }
    // Patterns 7 and 8 are exact complements, so a pixel switches on between them just when its
    // threshold is 7 or 9.
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(dither[7 * 16 + j] == 0 && dither[8 * 16 + j] == 255, thresholds[j] == 9 || thresholds[j] == 7)
            << "the eight threshold-9 pixels switch on together at 8, with threshold 7";
    EXPECT_EQ(Level0("ZelkoDitherMask3D"), dither) << "the volume holds the same 256 bytes";

    const std::vector<uint8_t> attenuation = Level0("ZelkoAttenuation");
    // The starting values differ from the expected ones, so they cannot pass for texels that were
    // read.
    uint16_t first = 0, last = 1, quarter = 0;
    std::memcpy(&first, &attenuation[0], 2);
    std::memcpy(&last, &attenuation[2 * 1023], 2);
    std::memcpy(&quarter, &attenuation[2 * 256], 2);
    EXPECT_EQ(first, 65535);
    EXPECT_EQ(last, 0);
    // Texel 256 of 1024 is a squared distance of 0.25: 65535 / 7.25 is 9039.3, stored as 9039.
    EXPECT_EQ(quarter, uint16_t(65535.0f / (1.0f + 25.0f * 0.25f) + 0.5f));
    // Every texel but the last is the light manager's falloff of its normalized squared distance.
    ASSERT_EQ(attenuation.size(), 2u * 1024u);
    for (int x = 0; x < 1023; ++x)
    {
        uint16_t texel = 0;
        std::memcpy(&texel, &attenuation[2 * size_t(x)], 2);
        ASSERT_EQ(texel, uint16_t(ComputeLightFalloff(float(x) / 1024.0f) * 65535.0f + 0.5f)) << "texel " << x;
    }

    const Texture2D* red = Named<Texture2D>("ZelkoRed");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->GetMipCount(), 3) << "4 x 4, 2 x 2 and 1 x 1";
    const RecordingGfxDevice::Texture* redUpload = m_Device.GetTexture(TextureID(red->GetMainTextureID()));
    ASSERT_NE(redUpload, nullptr);
    // The 1 x 1 level keeps the exact colour, including the zero alpha.
    EXPECT_EQ(redUpload->LevelBytes(2), (std::vector<uint8_t>{255, 0, 0, 0}));
    for (const char* clamped : {"ZelkoGrayscaleRamp", "ZelkoHalo", "ZelkoAttenuation", "ZelkoBlackCube", "ZelkoDefaultCube", "ZelkoNHxRoughness"})
        EXPECT_EQ(Named(clamped)->GetWrapModeU() + Named(clamped)->GetWrapModeV() + Named(clamped)->GetWrapModeW(), 3) << clamped;
    EXPECT_EQ(Named("ZelkoWhite")->GetWrapModeU(), kTexWrapRepeat);
    EXPECT_EQ(Named("ZelkoDitherMask2D")->GetFilterMode(), kTexFilterNearest);
    EXPECT_EQ(Named("ZelkoDitherMask3D")->GetFilterMode(), kTexFilterNearest);
    EXPECT_EQ(Named("ZelkoWhite")->GetAnisoLevel(), 0);
}

// The generator of the random rotations, written out again from its definition.
struct Xorshift
{
    // Oldest word first, in the layout GetRandomState fills, so a test can take over the live
    // state directly.
    uint32_t s[4];
    uint32_t Next()
    {
        // t has to be taken from the oldest word before the shift below overwrites it. The shift
        // leaves s[3] alone, so the last step still mixes in the previous newest word.
        const uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1], s[1] = s[2], s[2] = s[3];
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        return s[3];
    }
};
// Takes the generator by reference and leaves it 256 steps further on. The callers depend on that
// to compare end states and to predict the next set of rotations.
std::vector<uint8_t> ExpectedRotations(Xorshift& generator)
{
    std::vector<uint8_t> pixels;
    auto toByte = [](float v) { return uint8_t(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f); };
    for (int i = 0; i < 256; ++i)
    {
        // The low 23 bits are scaled to the range 0 to 1 and then to a full turn in radians.
        const float angle = float(generator.Next() & 0x7FFFFF) * 1.192093e-7f * 6.2831855f;
        const float s = std::sin(angle), c = std::cos(angle);
        // A 2 x 2 rotation matrix in row order, cosine, minus sine, sine, cosine, with -1..1 moved
        // to 0..1 to fit unsigned bytes.
        for (const float v : {c * 0.5f + 0.5f, 0.5f - s * 0.5f, s * 0.5f + 0.5f, c * 0.5f + 0.5f})
            pixels.push_back(toByte(v));
    }
    return pixels;
}

TEST_F(BuiltinTexturesTest, RandomRotationsFollowTheGeneratorAndContinueAfterAReset)
{
    Xorshift generator;
    // Read before Create, so the prediction holds whatever state earlier tests left behind.
    BuiltinTextures::GetRandomState(generator.s);
    BuiltinTextures::Create();
    const std::vector<uint8_t> first = Level0("ZelkoRandomRotation");
    EXPECT_EQ(first, ExpectedRotations(generator)) << "one generator step per pixel, in row order";
    uint32_t after[4];
    BuiltinTextures::GetRandomState(after);
    EXPECT_EQ(std::vector<uint32_t>(after, after + 4), std::vector<uint32_t>(generator.s, generator.s + 4)) << "only the rotations draw from it";

    Texture* made = Named("ZelkoRandomRotation");
    BuiltinTextures::Reset();
    EXPECT_EQ(Object::FindObjectInMemory(made->GetInstanceID()), made) << "a reset destroys nothing";
    EXPECT_EQ(BuiltinTextures::White(), nullptr);
    // The old texture has to go before the next Create. It is not in m_Before, so Named could
    // otherwise return it in place of the new one with the same name.
    DeleteObject(made);
    BuiltinTextures::Create();
    const std::vector<uint8_t> second = Level0("ZelkoRandomRotation");
    EXPECT_EQ(second, ExpectedRotations(generator)) << "made again, the rotations continue the sequence";
    EXPECT_NE(second, first);

    // From the start state the first texel is the generator's first step: w = 0x714AC516, an
    // angle of 3.6703 (cosine -0.866, sine -0.504).
    TearDown();
    // Together with the TearDown before it, this removes the second set and takes a new snapshot,
    // so the lookup below finds the third set.
    SetUp();
    BuiltinTextures::SetRandomState(BuiltinTextures::kRandomStartState);
    BuiltinTextures::Create();
    // The first word is 0, which makes t 0 in the first step, so the result is s[3] ^ (s[3] >>
    // 19): 0x714ACB3F ^ 0xE29 = 0x714AC516.
    Xorshift start{{0, 1, 1812433254u, 1900727103u}};
    const std::vector<uint8_t> fromStart = ExpectedRotations(start);
    // Ties the test's own generator to fixed bytes first, so that the next comparison does not
    // rest on two copies of the same mistake. The sine of -0.504 gives 0.5 + 0.252 = 0.752, or
    // 192, and its mirror 0.248, or 63.
    EXPECT_EQ(std::vector<uint8_t>(fromStart.begin(), fromStart.begin() + 4), (std::vector<uint8_t>{17, 192, 63, 17}));
    EXPECT_EQ(Level0("ZelkoRandomRotation"), fromStart);
}

TEST_F(BuiltinTexturesTest, CapabilitiesChooseTheLookupFormatsAndTheLayeredDefaults)
{
    struct Case
    {
        int attenuationFormat;
        bool r16;
        int32_t expectedAttenuation, expectedRoughness;
        bool message;
    };
    // With -1 the attenuation texture takes R16 if usable and R8 otherwise. A supported explicit
    // format wins even where R16 is usable, and 20 falls back to Alpha8 with a message. The
    // roughness texture ignores the attenuation setting and follows R16 alone.
    const Case cases[] = {
        {-1, true, kTexFormatR16, kTexFormatR16, false},
        {-1, false, kTexFormatR8, kTexFormatR8, false},
        {kTexFormatRHalf, true, kTexFormatRHalf, kTexFormatR16, false},
        {kTexFormatRGBAHalf, true, kTexFormatRGBAHalf, kTexFormatR16, false},
        {kTexFormatAlpha8, false, kTexFormatAlpha8, kTexFormatR8, false},
        {20, true, kTexFormatAlpha8, kTexFormatR16, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "attenuation " << c.attenuationFormat << (c.r16 ? " with R16" : " without R16"));
        TearDown();
        SetUp();
        Caps().attenuationTextureFormat = c.attenuationFormat;
        // Assigned, not or-ed, because SetUp has just set the bit and half of this test's point is
        // to see it cleared.
        Caps().formatUsage[kGraphicsFormatR16] = c.r16 ? 1u : 0u;
        for (int32_t half : {kTexFormatRHalf, kTexFormatRGBAHalf})
            Caps().formatUsage[GetGraphicsFormat(half, false)] |= 1u;
        // Must exist before Create runs, or the fallback message would go by unrecorded. The count
        // below also catches a message logged twice.
        LogCapture log;
        BuiltinTextures::Create();
        EXPECT_EQ(Named("ZelkoAttenuation")->GetStoredFormatField(), c.expectedAttenuation);
        EXPECT_EQ(Named("ZelkoNHxRoughness")->GetStoredFormatField(), c.expectedRoughness);
        int messages = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            messages += entry.message == "TextureFormat 20 is not supported as attenuation texture, falling back to Alpha8" ? 1 : 0;
        EXPECT_EQ(messages, c.message ? 1 : 0);
        const std::vector<uint8_t> bytes = Level0("ZelkoAttenuation");
        ASSERT_EQ(bytes.size(), size_t(1024 * GetTextureFormatBytesPerPixel(c.expectedAttenuation)));
        if (c.expectedAttenuation == kTexFormatRHalf || c.expectedAttenuation == kTexFormatRGBAHalf)
        {
            uint16_t word = 0;
            std::memcpy(&word, &bytes[0], 2);
            EXPECT_EQ(HalfToFloat(word), 1.0f);
            // The last two bytes are the final texel in the one-channel format and its fourth
            // channel in the four-channel one, so the fade to zero is checked there for both.
            std::memcpy(&word, &bytes[bytes.size() - 2], 2);
            EXPECT_EQ(HalfToFloat(word), 0.0f);
        }
        else if (c.expectedAttenuation != kTexFormatR16)
        {
            EXPECT_EQ(bytes[0], 255);
            EXPECT_EQ(bytes[1023], 0);
        }
    }
}

TEST_F(BuiltinTexturesTest, DefaultsOfEveryDimensionAndTheDeviceBindingsFollowTheCapabilities)
{
    struct Case
    {
        bool volumes, arrays, cubeArrays;
    };
    // The last two cases separate the 2D arrays from volumes and cube arrays, so a default that
    // followed the wrong one of these capabilities would show.
    for (const Case c : {Case{true, true, true}, Case{false, false, false}, Case{true, false, true}, Case{false, true, false}})
    {
        SCOPED_TRACE(testing::Message() << "3D " << c.volumes << " arrays " << c.arrays << " cube arrays " << c.cubeArrays);
        TearDown();
        SetUp();
        Caps().has3DTextures = c.volumes;
        Caps().has2DArrayTextures = c.arrays;
        Caps().hasCubemapArrayTexture = c.cubeArrays;
        // Cleared first, so that the flag seen after Create was raised by this Create.
        m_Device.ClearBuiltinTexturesChanged();
        BuiltinTextures::Create();
        EXPECT_TRUE(m_Device.AreBuiltinTexturesChanged());

        // Indexed by texture dimension. Dimensions 1 and 2 share the 2D default, dimension 0 has
        // none, and a null entry means that the lookups must answer 0.
        const char* const byDimension[7] = {nullptr, "ZelkoDefault2D", "ZelkoDefault2D", c.volumes ? "ZelkoDefault3D" : nullptr, "ZelkoDefaultCube",
                                            c.arrays ? "ZelkoDefault2DArray" : nullptr, c.cubeArrays ? "ZelkoDefaultCubeArray" : nullptr};
        for (int dimension = 0; dimension < 7; ++dimension)
        {
            SCOPED_TRACE(dimension);
            const Texture* texture = byDimension[dimension] != nullptr ? Named(byDimension[dimension]) : nullptr;
            EXPECT_EQ(texture != nullptr, byDimension[dimension] != nullptr);
            EXPECT_EQ(BuiltinTextures::DefaultTextureForDimension(dimension), texture != nullptr ? texture->GetInstanceID() : 0);
            const uint32_t deviceID = texture != nullptr ? uint32_t(texture->GetTextureID()) : 0u;
            EXPECT_EQ(BuiltinTextures::DefaultTextureIDForDimension(dimension), deviceID);
            const Tessik::TextureBinding binding = BuiltinTextures::DefaultTexEnvForDimension(dimension, false);
            // Dimension 1's binding was made before "any" answered the 2D default.
            EXPECT_EQ(binding.textureID, dimension == 1 ? 0u : deviceID);
            EXPECT_EQ(binding.dimension, dimension);
            EXPECT_EQ(binding.requiredDimension, kTexBindAny);
            EXPECT_EQ(binding.multisampled, 0u);
        }
        // Asking for the alternate gives the 2D default marked as multisampled, even though the
        // dimension passed is the cube's.
        const Tessik::TextureBinding alternate = BuiltinTextures::DefaultTexEnvForDimension(4, true);
        EXPECT_EQ(alternate.textureID, uint32_t(Named("ZelkoDefault2D")->GetTextureID()));
        EXPECT_EQ(alternate.dimension, kTexBind2D);
        EXPECT_EQ(alternate.multisampled, 1u);

        // Indexed like the device's built-in texture properties, so the order here has to follow
        // theirs. An entry is null when volumes are missing, and properties past the 21st are
        // expected to be unset, with texture and dimension 0.
        const char* const byProperty[21] = {"ZelkoWhite", "ZelkoBlack", "ZelkoRed", "ZelkoGrey", "ZelkoGrey", "ZelkoGrayscaleRamp",
                                            "ZelkoGrayscaleRamp", "ZelkoNormalMap", "ZelkoBlackCube", "ZelkoBlack", "ZelkoBlack", "ZelkoBlack",
                                            "ZelkoWhite", "ZelkoBlack", "ZelkoBlack", "ZelkoBlack", c.volumes ? "ZelkoDitherMask3D" : nullptr,
                                            "ZelkoDitherMask2D", "ZelkoRandomRotation", "ZelkoNHxRoughness", "ZelkoBlackCube"};
        const BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
        for (int index = 0; index < kBuiltinTextureCount; ++index)
        {
            SCOPED_TRACE(GetBuiltinTextureName(index));
            const Texture* texture = index < 21 && byProperty[index] != nullptr ? Named(byProperty[index]) : nullptr;
            EXPECT_EQ(values.textures[index].textureID, texture != nullptr ? uint32_t(texture->GetTextureID()) : 0u);
            EXPECT_EQ(values.textures[index].dimension, texture != nullptr ? int(texture->GetDimension()) : 0);
        }
        EXPECT_EQ(BuiltinTextures::BlackTextureID(), uint32_t(Named("ZelkoBlack")->GetTextureID()));
        EXPECT_EQ(BuiltinTextures::BlackCubeID(), uint32_t(Named("ZelkoBlackCube")->GetTextureID()));
        EXPECT_EQ(BuiltinTextures::White(), Named("ZelkoWhite"));
        EXPECT_EQ(BuiltinTextures::Halo(), Named("ZelkoHalo"));
        EXPECT_EQ(BuiltinTextures::Attenuation(), Named("ZelkoAttenuation"));
        EXPECT_EQ(BuiltinTextures::BlackCube(), Named("ZelkoBlackCube"));
        EXPECT_EQ(Named("ZelkoDitherMask3D") != nullptr, c.volumes);
    }

    // A second Create changes nothing; a reset forgets every default without destroying one.
    const std::vector<InstanceID> made = TextureIDs();
    BuiltinTextures::Create();
    EXPECT_EQ(TextureIDs(), made);
    BuiltinTextures::Reset();
    EXPECT_EQ(TextureIDs(), made);
    for (int dimension = 0; dimension < 7; ++dimension)
    {
        EXPECT_EQ(BuiltinTextures::DefaultTextureForDimension(dimension), 0);
        EXPECT_EQ(BuiltinTextures::DefaultTextureIDForDimension(dimension), 0u);
        EXPECT_EQ(BuiltinTextures::DefaultTexEnvForDimension(dimension, false).textureID, 0u);
    }
    // After the reset even the alternate binding loses its multisampled mark, which was 1 while
    // the textures were registered.
    EXPECT_EQ(BuiltinTextures::DefaultTexEnvForDimension(2, true).multisampled, 0u);
    EXPECT_EQ(BuiltinTextures::Black(), nullptr);
}
}
