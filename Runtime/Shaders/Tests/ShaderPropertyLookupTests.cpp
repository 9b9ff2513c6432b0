/*
 * Checks where a shader parameter gets its value when a draw asks by name ID. An ID with a
 * built-in tag is answered from the current device's block and skips the sheets; another ID is
 * looked up in the first sheet, then the second, and ends at a default. Textures add a dimension
 * test and a default built-in texture, and ResolveTextureParameter turns the chosen binding into
 * the device's record. The last test covers the time vectors written into the same built-in block.
 * The default texture IDs are shared by the whole process, so tests that change them put them
 * back.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"

using namespace Tessik;

namespace
{
int NameId(const char* name)
{
    return FastPropertyName::Make(name);
}

// The lookup gives a pointer to raw bytes; copying them out avoids reading through a pointer of
// another type.
float FloatAt(const PropertyValueRef& ref)
{
    float value;
    memcpy(&value, ref.value, sizeof(value));
    return value;
}

uint32_t HandleAt(const PropertyValueRef& ref)
{
    uint32_t value;
    memcpy(&value, ref.value, sizeof(value));
    return value;
}

// A recording device as the current device, its built-in block reachable for the test.
struct BuiltinsFixture : ::testing::Test
{
    // The order of these members matters: the scope and the reference are made from the device,
    // and on the way out the scope ends before the device is destroyed.
    RecordingGfxDevice device;
    GfxDeviceScope scope{device};
    // A reference, so a value written by a test is the one the lookups read.
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
};
}

TEST_F(BuiltinsFixture, ValuesComeFromTheFirstSheetTheSecondTheBuiltinsOrTheDefault)
{
    ShaderPropertySheet material;
    ShaderPropertySheet global;
    material.SetFloat(FastPropertyName(NameId("_Both")), 0, 1.0f);
    global.SetFloat(FastPropertyName(NameId("_Both")), 0, 2.0f);
    // The same name is a vector in the material and a float in the global sheet. A float lookup
    // must pass over the vector and answer 3, not 9.
    material.SetVector(FastPropertyName(NameId("_OnlyVector")), Vector4f(9, 9, 9, 9), 0);
    global.SetFloat(FastPropertyName(NameId("_OnlyVector")), 0, 3.0f);
    global.SetFloat(FastPropertyName(NameId("_GlobalOnly")), 0, 4.0f);
    const int time = NameId("_Time");
    // A built-in ID is a tag that names the table plus the index in that table. The lines that
    // strip the tag to get an index depend on this.
    ASSERT_EQ(time & kBuiltinNameTagMask, kBuiltinVectorNameTag);
    builtins.vectors[time & ~kBuiltinNameTagMask] = Vector4f(5, 6, 7, 8);

    struct Case
    {
        const char* what;
        int nameID;
        float value;
        int source;
    };
    // The third argument order is material first, global second, and the float 5 for the built-in
    // is the x of (5, 6, 7, 8), as the lookup points at the start of the vector.
    const Case cases[] = {
        {"in both sheets: the material wins", NameId("_Both"), 1.0f, kPropertyFromFirstSheet},
        {"types are searched apart", NameId("_OnlyVector"), 3.0f, kPropertyFromSecondSheet},
        {"only in the global sheet", NameId("_GlobalOnly"), 4.0f, kPropertyFromSecondSheet},
        {"a built-in vector asked as a float", time, 5.0f, kPropertyFromBuiltins},
        {"no property", -1, 0.0f, kPropertyNoName},
        {"nowhere", NameId("_Nowhere"), 0.0f, kPropertyNotFound},
    };
    for (const Case& c : cases)
    {
        const PropertyValueRef found = LookupFloatValue(&material, &global, c.nameID);
        EXPECT_EQ(found.source, c.source) << c.what;
        EXPECT_EQ(FloatAt(found), c.value) << c.what;
        // Sources numbered from kPropertyNoName up mean that no stored value was found: the
        // reference then points at the default, with offset -1 and a count of 1.
        if (c.source >= kPropertyNoName)
        {
            EXPECT_EQ(found.offset, -1) << c.what;
            EXPECT_EQ(found.count, 1) << c.what;
        }
    }
    const PropertyValueRef inMaterial = LookupFloatValue(&material, &global, NameId("_Both"));
    // For a sheet the offset is the value's place in that sheet; for a built-in, on the next line,
    // it is the index in the device's table.
    EXPECT_EQ(inMaterial.offset, material.GetValueOffset(material.FindPropertyInRange(FastPropertyName(NameId("_Both")), kShaderPropFloat)));
    EXPECT_EQ(LookupFloatValue(&material, &global, time).offset, time & ~kBuiltinNameTagMask);
}

TEST_F(BuiltinsFixture, TaggedNamesReadTheirTableWhateverTypeIsAskedAndNothingPastIt)
{
    const int time = NameId("_Time");
    const int projection = NameId("glstate_matrix_projection");
    ASSERT_EQ(projection & kBuiltinNameTagMask, kBuiltinMatrixNameTag);
    const int vectorIndex = time & ~kBuiltinNameTagMask;
    const int matrixIndex = projection & ~kBuiltinNameTagMask;
    builtins.vectors[vectorIndex] = Vector4f(1, 2, 3, 4);
    builtins.matrices[matrixIndex].m_Data[0] = 42.0f;
    // A sheet holding a tagged ID is never asked: the built-in answers.
    ShaderPropertySheet material;
    // Values that differ from the built-in's (1, 2, 3, 4), so an answer from the sheet would show.
    material.SetVector(FastPropertyName(time), Vector4f(9, 9, 9, 9), 0);

    const PropertyValueRef asMatrix = LookupMatrixValue(&material, nullptr, time);
    EXPECT_EQ(asMatrix.source, kPropertyFromBuiltins);
    // The pointer is compared, not the content: asking for a matrix under a vector's name still
    // yields the vector's own storage. Only the tag picks the table.
    EXPECT_EQ(asMatrix.value, &builtins.vectors[vectorIndex]);
    const PropertyValueRef vector = LookupVectorValue(&material, nullptr, time);
    EXPECT_EQ(vector.value, &builtins.vectors[vectorIndex]);
    // The count comes from the device's table for this vector, not from the type that was asked
    // for.
    EXPECT_EQ(vector.count, int(GetBuiltinVectorCount(vectorIndex)));
    // Both sheets may be null; a tagged name does not need them.
    const PropertyValueRef matrix = LookupVectorValue(nullptr, nullptr, projection);
    EXPECT_EQ(matrix.value, &builtins.matrices[matrixIndex]);
    EXPECT_EQ(FloatAt(matrix), 42.0f);

    // Raw IDs from scripts: past the 120 vectors, 21 matrices and 23 textures nothing is found.
    const int pastTables[] = {kBuiltinVectorNameTag | kBuiltinVectorCount, kBuiltinVectorNameTag | 0x3FFFFFFF,
                              kBuiltinMatrixNameTag | kBuiltinMatrixCount, kBuiltinTextureNameTag | kBuiltinTextureCount,
                              kBuiltinTextureNameTag | 0x3FFFFFFE};
    // Each ID goes through the value lookup and the texture lookup, so an index past its table
    // must be caught in both.
    for (int id : pastTables)
    {
        const PropertyValueRef found = LookupVectorValue(nullptr, nullptr, id);
        EXPECT_EQ(found.source, kPropertyNotFound) << std::hex << id;
        EXPECT_EQ(found.offset, -1);
        EXPECT_EQ(LookupTextureBinding(nullptr, nullptr, id, kTexBindAny, 0).source, kPropertyNotFound) << std::hex << id;
    }
    // The matrix default is the identity.
    const PropertyValueRef identity = LookupMatrixValue(nullptr, nullptr, NameId("_NoMatrix"));
    // 64 bytes are the 16 floats of the matrix.
    EXPECT_EQ(memcmp(identity.value, &Matrix4x4f::identity, 64), 0);
    EXPECT_EQ(identity.source, kPropertyNotFound);
}

TEST(ShaderPropertyLookup, WithoutADeviceTaggedNamesAreNotFound)
{
    // The rest of the test means something only while no device is current, so it stops here if
    // one is.
    ASSERT_FALSE(IsGfxDevice());
    EXPECT_EQ(LookupVectorValue(nullptr, nullptr, NameId("_Time")).source, kPropertyNotFound);
    // The direct query has no default to fall back on and answers null.
    EXPECT_EQ(GetBuiltinTextureBinding(NameId("white"), kTexBindAny), nullptr);
}

TEST(ShaderPropertyLookup, ABufferHandleOfZeroDoesNotCount)
{
    ShaderPropertySheet material;
    ShaderPropertySheet global;
    // The material does hold the name, but with handle 0, so the search goes on and the global
    // sheet's 7 is used.
    material.SetBuffer(FastPropertyName(NameId("_Data")), 0, 0);
    global.SetBuffer(FastPropertyName(NameId("_Data")), 7, 0);
    const PropertyValueRef found = LookupBufferValue(&material, &global, NameId("_Data"));
    EXPECT_EQ(found.source, kPropertyFromSecondSheet);
    EXPECT_EQ(HandleAt(found), 7u);
    // With a handle other than 0 the material comes first again.
    material.SetBuffer(FastPropertyName(NameId("_Data")), 3, 0);
    EXPECT_EQ(LookupBufferValue(&material, &global, NameId("_Data")).source, kPropertyFromFirstSheet);
    global.SetBuffer(FastPropertyName(NameId("_Empty")), 0, 0);
    // The only entry has handle 0, which gives the same answer as no entry: not found, with a
    // handle of 0.
    const PropertyValueRef empty = LookupBufferValue(&material, &global, NameId("_Empty"));
    EXPECT_EQ(empty.source, kPropertyNotFound);
    EXPECT_EQ(HandleAt(empty), 0u);
    EXPECT_EQ(LookupBufferValue(&material, &global, -1).source, kPropertyNoName);
}

TEST_F(BuiltinsFixture, TextureBindingsFitTheirDimensionOrStandForTheirDefaultBuiltin)
{
    const int white = NameId("white");
    ASSERT_EQ(white & kBuiltinNameTagMask, kBuiltinTextureNameTag);
    const int whiteIndex = white & ~kBuiltinNameTagMask;
    builtins.textures[whiteIndex].textureID = 900;
    builtins.textures[whiteIndex].dimension = kTexBind2D;
    // This default belongs to the process, not to the fixture, so the old value is kept and
    // restored at the end of the test.
    const uint32_t savedDefault = BuiltinTextures::DefaultTextureIDForDimension(kTexBind2D);
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBind2D, 77);
    // The cube default too: the built-in textures may have been made by a test before.
    const uint32_t savedCubeDefault = BuiltinTextures::DefaultTextureIDForDimension(kTexBindCube);
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBindCube, 88);

    ShaderPropertySheet material;
    ShaderPropertySheet global;
    // A property with nothing bound whose shader names "white" as its default.
    SerializedTextureProperty declared;
    declared.m_DefaultName = "white";
    declared.m_TexDim = ShaderTextureDimension(kTexBind2D);
    // The binding made from a declaration has texture 0 but remembers the dimension and the name
    // of its default. The lookup later uses that name to reach the built-in.
    const Tessik::TextureBinding initial = MakeDefaultTextureBinding(declared);
    EXPECT_EQ(initial.textureID, 0u);
    EXPECT_EQ(initial.requiredDimension, kTexBind2D);
    EXPECT_EQ(initial.defaultTextureName, white);
    ShaderTextureDeclaration declaration;
    declaration.requiredDimension = initial.requiredDimension;
    declaration.defaultTextureName = FastPropertyName(initial.defaultTextureName);
    // Added through a declaration, without setting a texture, so that the sheet's entry keeps
    // "white" as its default name.
    material.AddTexture(TexturePropertyName(FastPropertyName(NameId("_Empty"))), &declaration);
    // One name, two dimensions: 50 is a 3D texture in the material and 60 a 2D one in the global
    // sheet, so the dimension asked for decides which is taken.
    material.SetTextureWithID(FastPropertyName(NameId("_Volume")), 50, kTexBind3D, 0);
    global.SetTextureWithID(FastPropertyName(NameId("_Volume")), 60, kTexBind2D, 0);

    struct Case
    {
        const char* what;
        int nameID;
        int required;
        uint32_t texture;
        int source;
        // -2 means the index is not compared; it is used for textures found in a sheet.
        int index;
    };
    // _Empty leads from texture 0 through "white" to the device's 900, and counts as a built-in
    // although the name was found in a sheet. White is 2D, so asked for as a cube it gives the
    // cube default 88. A name ID of -1 is reported as not found here, while the value lookups have
    // kPropertyNoName for it.
    const Case cases[] = {
        {"an empty binding stands for its default built-in", NameId("_Empty"), kTexBind2D, 900, kPropertyFromBuiltins, whiteIndex},
        {"a 3D texture is skipped for 2D", NameId("_Volume"), kTexBind2D, 60, kPropertyFromSecondSheet, -2},
        {"and taken for any", NameId("_Volume"), kTexBindAny, 50, kPropertyFromFirstSheet, -2},
        {"a tagged name reads the device", white, kTexBindAny, 900, kPropertyFromBuiltins, whiteIndex},
        {"a built-in of another dimension: the cube default", white, kTexBindCube, 88, kPropertyNotFound, -1},
        {"nothing: the dimension's default", NameId("_Nothing"), kTexBind2D, 77, kPropertyNotFound, -1},
        {"no property", -1, kTexBind2D, 77, kPropertyNotFound, -1},
    };
    for (const Case& c : cases)
    {
        const TextureBindingRef found = LookupTextureBinding(&material, &global, c.nameID, c.required, 0);
        EXPECT_EQ(found.binding.textureID, c.texture) << c.what;
        EXPECT_EQ(found.source, c.source) << c.what;
        if (c.index != -2)
        {
            EXPECT_EQ(found.index, c.index) << c.what;
        }
    }
    Tessik::TextureBinding out;
    // The lookup in a single sheet still follows an empty binding to its default built-in. It
    // returns false where the full lookup would go on to the other sheet or to the dimension's
    // default.
    EXPECT_TRUE(LookupSheetTextureBinding(material, NameId("_Empty"), kTexBind2D, out));
    EXPECT_EQ(out.textureID, 900u);
    // 50 is a 3D texture, and there is no second sheet here to offer the 2D one.
    EXPECT_FALSE(LookupSheetTextureBinding(material, NameId("_Volume"), kTexBind2D, out));
    EXPECT_FALSE(LookupSheetTextureBinding(material, NameId("_Nothing"), kTexBindAny, out));
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBind2D, savedDefault);
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBindCube, savedCubeDefault);
}

TEST(ShaderPropertyLookup, TextureParametersBindTheDefaultOnAMultisampleMismatch)
{
    const uint32_t savedDefault = BuiltinTextures::DefaultTextureIDForDimension(kTexBind2D);
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBind2D, 77);
    struct Case
    {
        uint32_t texture;
        uint32_t textureMultisampled;
        bool samplerMultisampled;
        // The texture ID expected both as the return value and in the record.
        TextureID written;
        uint32_t flag;
        const char* log;
    };
    // When texture and sampler agree, 5 is bound. Texture 0 becomes the 2D default 77 without a
    // message. When they disagree, in either direction, 77 is bound and a message is logged.
    const Case cases[] = {
        {5, 0, false, 5, 0, ""},
        {5, 1, true, 5, 1, ""},
        {0, 0, false, 77, 0, ""},
        {5, 1, false, 77, 1,
         "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use "
         "Texture2DMS in the shader.\n"},
        {5, 0, true, 77, 0,
         "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. Please enable "
         "the bindMS flag on the texture.\n"},
    };
    for (const Case& c : cases)
    {
        // Two types share the name TextureBinding: the one in Tessik describes a binding in a
        // sheet, the global one is the device's record. With the using directive above, both have
        // to be written with their scope.
        Tessik::TextureBinding binding = Tessik::TextureBinding::MakeEmpty();
        binding.textureID = c.texture;
        binding.dimension = kTexBind2D;
        binding.multisampled = c.textureMultisampled;
        ::TextureBinding record{};
        LogCapture log;
        // 3 and 4 differ so that swapped texture and sampler indices would be noticed.
        EXPECT_EQ(ResolveTextureParameter(binding, 3, 4, c.samplerMultisampled, record), c.written);
        EXPECT_EQ(record.textureIndex, 3);
        EXPECT_EQ(record.samplerIndex, 4);
        // The flag stays the texture's own even when the default was bound: in the fourth case
        // texture 5 is replaced by 77 and the flag is still 1.
        EXPECT_EQ(record.multisampled, c.flag);
        EXPECT_EQ(record.textureID, c.written);
        EXPECT_EQ(log.Text(), c.log);
    }
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBind2D, savedDefault);
}

TEST(ShaderPropertyLookup, TimeValuesAtAHalfSecondFrame)
{
    // Zeroed first, so the dirty mark checked below can only come from the call.
    BuiltinShaderParamValues builtins{};
    const float t = 10.0f;
    WriteShaderTimeValues(builtins, t, 0.5f, 0.001f);
    // Turns a built-in name into its place in the vector table by removing the tag, and returns a
    // copy of the vector.
    auto vector = [&](const char* name) { return builtins.vectors[NameId(name) & ~kBuiltinNameTagMask]; };
    EXPECT_EQ(builtins.dirty, 1);
    const Vector4f time = vector("_Time");
    // The four parts are t / 20, t, 2t and 3t, so 10 gives 0.5, 10, 20 and 30.
    EXPECT_FLOAT_EQ(time.x, 0.5f);
    EXPECT_FLOAT_EQ(time.y, 10.0f);
    EXPECT_FLOAT_EQ(time.z, 20.0f);
    EXPECT_FLOAT_EQ(time.w, 30.0f);
    const Vector4f last = vector("_LastTime");
    // The last time is t less the whole frame, 10 - 0.5 = 9.5; the limit seen in the delta below
    // does not apply here. Its x is again a twentieth, 0.475.
    EXPECT_FLOAT_EQ(last.y, 9.5f);
    EXPECT_FLOAT_EQ(last.x, 9.5f / 20.0f);
    const Vector4f delta = vector("zelko_DeltaTime");
    // The half second comes out as 0.2, with 1 / 0.2 = 5 beside it. The other step goes the
    // opposite way: 0.001 is raised to 0.005, whose inverse is 200.
    EXPECT_FLOAT_EQ(delta.x, 0.2f);
    EXPECT_FLOAT_EQ(delta.y, 5.0f);
    EXPECT_FLOAT_EQ(delta.z, 0.005f);
    EXPECT_FLOAT_EQ(delta.w, 200.0f);
    // The w part takes the full time and x an eighth of it.
    EXPECT_FLOAT_EQ(vector("_SinTime").w, std::sin(10.0f));
    EXPECT_FLOAT_EQ(vector("_SinTime").x, std::sin(10.0f / 8.0f));
    // The z part takes half the time, 10 / 2 = 5.
    EXPECT_FLOAT_EQ(vector("_CosTime").z, std::cos(5.0f));
    // Twice the time, wrapped at pi: 20 less six times pi leaves about 1.15.
    EXPECT_FLOAT_EQ(vector("_PiTime").y, std::fmod(20.0f, 3.1415927f));
}
