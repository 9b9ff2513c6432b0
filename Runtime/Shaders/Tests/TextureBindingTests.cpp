/*
 * Checks how a ShaderPropertySheet binds textures to property names and keeps the companion
 * vectors (the property's name plus _ST, _TexelSize or _HDR) in step with them. Most tests store
 * into the fixture's empty sheet through one of its set calls, then read back the binding and look
 * up the companions by name. One test uses the global sheet instead, which outlives the test. The
 * last test needs no sheet and compares decode vectors with a table.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/PropertyNames.h"

namespace
{
// Companions are ordinary vectors of the sheet, so this finds them by full name and not through
// the indices in the binding. A wrong index therefore can't hide a right value, or the reverse.
const Vector4f* Companion(const ShaderPropertySheet& sheet, const char* name)
{
    return sheet.FindVector(PropertyNamed(name));
}

class TextureBindingTest : public ::testing::Test
{
protected:
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. A texture whose allocation failed is still listed, and so still
        // deleted.
        EXPECT_TRUE(texture->ValidateAndAllocate(width, height, kTexFormatRGBA32, 0, 1, 1));
        m_Objects.push_back(texture);
        return texture;
    }
    // Runs even when an ASSERT ends a test early. The sheet is a member, so it still exists while
    // the textures it may refer to are deleted. A test that deletes a texture itself must keep it
    // out of m_Objects.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    std::vector<Object*> m_Objects;
    ShaderPropertySheet m_Sheet;
};

TEST_F(TextureBindingTest, BindingANewPropertyCreatesItsThreeCompanions)
{
    // Width and height differ so that a swap would show: the texel size must be (1/64, 1/32, 64,
    // 32).
    Texture2D* texture = MakeTexture(64, 32);
    m_Sheet.SetTexture(TexturePropertyName(PropertyNamed("_MainTex")), texture);
    const Tessik::TextureBinding* binding = m_Sheet.FindTextureBinding(PropertyNamed("_MainTex"));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->textureID, uint32_t(texture->GetTextureID()));
    EXPECT_EQ(binding->dimension, kTexBind2D);
    // With no declaration for the property, any dimension is accepted and there is no default
    // texture name (-1).
    EXPECT_EQ(binding->requiredDimension, kTexBindAny);
    EXPECT_EQ(binding->defaultTextureName, -1);
    EXPECT_EQ(*Companion(m_Sheet, "_MainTex_ST"), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(*Companion(m_Sheet, "_MainTex_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    EXPECT_EQ(*Companion(m_Sheet, "_MainTex_HDR"), Vector4f(1, 1, 0, 0));
    for (const char* companion : {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR"})
        EXPECT_TRUE(m_Sheet.IsCompanionMarked(m_Sheet.FindVectorIndex(PropertyNamed(companion)))) << companion;

    // Moves scale and offset away from (1, 1, 0, 0) first; otherwise a value that survives
    // unbinding would look the same as one that was reset.
    m_Sheet.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_MainTex")), Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    m_Sheet.SetTexture(TexturePropertyName(PropertyNamed("_MainTex")), nullptr);
    binding = m_Sheet.FindTextureBinding(PropertyNamed("_MainTex"));
    EXPECT_EQ(binding->textureID, 0u);
    EXPECT_EQ(binding->dimension, kTexBindNone);
    EXPECT_EQ(*Companion(m_Sheet, "_MainTex_ST"), Vector4f(2, 3, 0.5f, 0.25f)) << "scale and offset belong to the property";
    EXPECT_EQ(*Companion(m_Sheet, "_MainTex_TexelSize"), Vector4f(1, 1, 1, 1));
}

TEST_F(TextureBindingTest, CompanionIndicesStayValidWhileFloatsAndVectorsAreAdded)
{
    // Takes a place among the vectors before any companion exists, so the companions of _A and _B
    // don't start the range.
    m_Sheet.SetVector(PropertyNamed("_Early"), Vector4f(9, 9, 9, 9), 0);
    // No texture is bound here: setting scale and offset on an unknown property creates its
    // binding, and the checks below expect all three companions of _B to exist.
    m_Sheet.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_A")), Vector2f(2, 2), Vector2f(0, 0));
    m_Sheet.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_B")), Vector2f(4, 4), Vector2f(1, 1));
    for (int i = 0; i < 5; ++i)
    {
        m_Sheet.SetFloat(PropertyNamed(("_F" + std::to_string(i)).c_str()), 0, float(i));
        m_Sheet.SetVector(PropertyNamed(("_V" + std::to_string(i)).c_str()), Vector4f(float(i), 0, 0, 0), 0);
    }
    const Tessik::TextureBinding& b = *m_Sheet.FindTextureBinding(PropertyNamed("_B"));
    // The binding's indices count from the sheet's first vector, while GetName takes an index over
    // the whole sheet, so GetVectorsBegin has to be added.
    EXPECT_EQ(m_Sheet.GetName(m_Sheet.GetVectorsBegin() + b.scaleOffsetIndex), PropertyNamed("_B_ST"));
    EXPECT_EQ(m_Sheet.GetName(m_Sheet.GetVectorsBegin() + b.texelSizeIndex), PropertyNamed("_B_TexelSize"));
    EXPECT_EQ(m_Sheet.GetName(m_Sheet.GetVectorsBegin() + b.hdrDecodeIndex), PropertyNamed("_B_HDR"));
    EXPECT_EQ(*m_Sheet.GetTextureCompanion(m_Sheet.FindTextureBinding(PropertyNamed("_A"))->scaleOffsetIndex), Vector4f(2, 2, 0, 0));
}

TEST_F(TextureBindingTest, ScaleAndOffsetSnapOnlyWhenBothComponentsAreNear)
{
    struct Case { Vector2f scale, offset; Vector4f stored; };
    // Scale and offset are judged separately, each as a pair. A difference of about 5e-7 snaps and
    // one of 1e-5 doesn't. In the third row the offset's x is near 0 but y is 0.5, so both stay as
    // given; in the fourth the offset snaps to 0 although the scale (2, 1) is left alone.
    const Case cases[] = {
        {Vector2f(1.0000005f, 1), Vector2f(0, 0), Vector4f(1, 1, 0, 0)},
        {Vector2f(1.00001f, 1), Vector2f(0, 0), Vector4f(1.00001f, 1, 0, 0)},
        {Vector2f(1, 1), Vector2f(0.0000004f, 0.5f), Vector4f(1, 1, 0.0000004f, 0.5f)},
        {Vector2f(2, 1), Vector2f(0.0000004f, -0.0000004f), Vector4f(2, 1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        m_Sheet.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_Snap")), c.scale, c.offset);
        EXPECT_EQ(*Companion(m_Sheet, "_Snap_ST"), c.stored) << c.scale.x << " " << c.offset.x;
    }
}

TEST_F(TextureBindingTest, ADimensionMismatchLogsAndStillBinds)
{
    ShaderTextureDeclaration declaration;
    declaration.requiredDimension = kTexBind2D;
    m_Sheet.AddTexture(TexturePropertyName(PropertyNamed("_MainTex")), &declaration);
    // Taken once, before the stores: assigning to an existing property must leave its value at the
    // same place.
    const int offset = m_Sheet.FindTextureValueOffset(PropertyNamed("_MainTex"));
    LogCapture log;
    // The mismatch is only reported. The checks below expect the new ID and the cube dimension to
    // be stored all the same.
    m_Sheet.SetTextureWithID(PropertyNamed("_MainTex"), 77, kTexBindCube, 0);
    EXPECT_EQ(log.Text(), "Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match\n");
    EXPECT_EQ(m_Sheet.GetTextureBindingAt(offset).textureID, 77u);
    EXPECT_EQ(m_Sheet.GetTextureBindingAt(offset).dimension, kTexBindCube);

    log.Clear();
    m_Sheet.SetTextureWithID(PropertyNamed("_MainTex"), 79, 9, 0);
    m_Sheet.SetTextureWithID(PropertyNamed("_MainTex"), 79, -3, 0);
    EXPECT_EQ(log.Text(), "Error assigning 9 texture to 2D texture property '_MainTex': Dimensions must match\n"
                          "Error assigning -3 texture to 2D texture property '_MainTex': Dimensions must match\n")
        << "a dimension outside the table is named by its number";

    log.Clear();
    // _Any is created by this call without a declaration, so it has no required dimension. The
    // next call unbinds a property that requires 2D, which is not a mismatch.
    m_Sheet.SetTextureWithID(PropertyNamed("_Any"), 78, kTexBindCube, 0);
    m_Sheet.SetTextureWithID(PropertyNamed("_MainTex"), 0, kTexBindNone, 0);
    EXPECT_EQ(log.Text(), "") << "any dimension, and nothing bound, never log";
}

TEST_F(TextureBindingTest, TheFastPathCreatesNoCompanionsUntilFirstUse)
{
    m_Sheet.SetTextureWithID(PropertyNamed("_Fast"), 5, kTexBind2D, 3);
    const Tessik::TextureBinding* binding = m_Sheet.FindTextureBinding(PropertyNamed("_Fast"));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->extraValue, 3u);
    // -1 means the binding has no index for that companion yet.
    EXPECT_EQ(binding->scaleOffsetIndex, -1);
    EXPECT_EQ(m_Sheet.GetVectorsEnd() - m_Sheet.GetVectorsBegin(), 0);
    m_Sheet.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_Fast")), Vector2f(2, 2), Vector2f(0, 0));
    EXPECT_EQ(*Companion(m_Sheet, "_Fast_ST"), Vector4f(2, 2, 0, 0));
    // Only the companion that was needed is added, so the count goes from 0 to 1. This differs
    // from a property first created by SetTextureScaleOffset, which gets all three at once.
    EXPECT_EQ(m_Sheet.GetVectorsEnd() - m_Sheet.GetVectorsBegin(), 1);

    // An unknown property starts from (1, 1, 0, 0) before the one component is written; component
    // 2 is the x offset, giving (1, 1, 0.5, 0).
    m_Sheet.SetTextureScaleOffsetComponent(TexturePropertyName(PropertyNamed("_Other")), 2, 0.5f);
    EXPECT_EQ(*Companion(m_Sheet, "_Other_ST"), Vector4f(1, 1, 0.5f, 0));
}

TEST_F(TextureBindingTest, AScaleOffsetComponentOutsideZeroToThreeWritesNothing)
{
    m_Sheet.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_T")), Vector2f(2, 2), Vector2f(0, 0));
    // An unchanged size shows that a refused write adds no property either.
    const size_t bytes = m_Sheet.GetValueBytes();
    // -1 and 4 are the nearest values outside the valid range 0 to 3.
    for (int component : {-1, 4, 1000})
    {
        LogCapture log;
        m_Sheet.SetTextureScaleOffsetComponent(TexturePropertyName(PropertyNamed("_T")), component, 9.0f);
        EXPECT_NE(log.Text().find("no scale and offset component"), std::string::npos) << component;
    }
    EXPECT_EQ(m_Sheet.GetValueBytes(), bytes);
    EXPECT_EQ(*Companion(m_Sheet, "_T_ST"), Vector4f(2, 2, 0, 0));
}

TEST_F(TextureBindingTest, RawIDsAndDescriptionsBindWithTheirOwnCompanionValues)
{
    // The sizes come before the texel sizes in the call but after them in the companion: 100, 50,
    // 0.01, 0.02 is stored as (0.01, 0.02, 100, 50). The call takes no dimension, and a non-zero
    // ID is bound as 2D.
    m_Sheet.SetTextureIDWithSize(TexturePropertyName(PropertyNamed("_Raw")), 12, 100, 50, 0.01f, 0.02f);
    EXPECT_EQ(m_Sheet.FindTextureBinding(PropertyNamed("_Raw"))->dimension, kTexBind2D);
    EXPECT_EQ(*Companion(m_Sheet, "_Raw_TexelSize"), Vector4f(0.01f, 0.02f, 100, 50));
    // With ID 0 the sizes passed in are ignored and the texel size goes back to ones, as when a
    // null texture is set.
    m_Sheet.SetTextureIDWithSize(TexturePropertyName(PropertyNamed("_Raw")), 0, 100, 50, 0.01f, 0.02f);
    EXPECT_EQ(m_Sheet.FindTextureBinding(PropertyNamed("_Raw"))->dimension, kTexBindNone);
    EXPECT_EQ(*Companion(m_Sheet, "_Raw_TexelSize"), Vector4f(1, 1, 1, 1));

    const TextureBindingDescription description{33, kTexBind3D, 4, 1, Vector4f(0.5f, 0.25f, 2, 4), Vector4f(5, 1, 0, 1)};
    m_Sheet.SetTextureFromDescription(TexturePropertyName(PropertyNamed("_Desc")), &description);
    const Tessik::TextureBinding* binding = m_Sheet.FindTextureBinding(PropertyNamed("_Desc"));
    EXPECT_EQ(binding->textureID, 33u);
    EXPECT_EQ(binding->dimension, kTexBind3D);
    EXPECT_EQ(binding->extraValue, 4u);
    EXPECT_EQ(binding->multisampled, 1u);
    EXPECT_EQ(*Companion(m_Sheet, "_Desc_TexelSize"), Vector4f(0.5f, 0.25f, 2, 4));
    EXPECT_EQ(*Companion(m_Sheet, "_Desc_HDR"), Vector4f(5, 1, 0, 1));
    // A null description unbinds the property instead of leaving the old texture in place.
    m_Sheet.SetTextureFromDescription(TexturePropertyName(PropertyNamed("_Desc")), nullptr);
    EXPECT_EQ(m_Sheet.FindTextureBinding(PropertyNamed("_Desc"))->textureID, 0u);
}

TEST_F(TextureBindingTest, ClearingByIDEmptiesEveryBindingOfThatTextureOnly)
{
    m_Sheet.SetTextureWithID(PropertyNamed("_A"), 7, kTexBind2D, 0);
    m_Sheet.SetTextureWithID(PropertyNamed("_B"), 7, kTexBind2D, 0);
    m_Sheet.SetTextureWithID(PropertyNamed("_C"), 8, kTexBind2D, 0);
    // A copy of the raw values, since the sheet is changed in place. Clearing an ID that nothing
    // uses must leave each byte as it was.
    const std::vector<uint8_t> before(m_Sheet.GetValueData(), m_Sheet.GetValueData() + m_Sheet.GetValueBytes());
    m_Sheet.ClearTextureReferences(99);
    EXPECT_EQ(std::vector<uint8_t>(m_Sheet.GetValueData(), m_Sheet.GetValueData() + m_Sheet.GetValueBytes()), before);
    m_Sheet.ClearTextureReferences(7);
    EXPECT_EQ(m_Sheet.FindTextureBinding(PropertyNamed("_A"))->textureID, 0u);
    EXPECT_EQ(m_Sheet.FindTextureBinding(PropertyNamed("_B"))->textureID, 0u);
    // Setting a null texture also resets the dimension to kTexBindNone; clearing by ID does not.
    EXPECT_EQ(m_Sheet.FindTextureBinding(PropertyNamed("_A"))->dimension, kTexBind2D) << "only the ID changes";
    EXPECT_EQ(m_Sheet.FindTextureBinding(PropertyNamed("_C"))->textureID, 8u);
}

TEST_F(TextureBindingTest, ADestroyedTextureLeavesNoBindingInTheGlobalSheet)
{
    // Created directly and not with MakeTexture, because the test deletes the texture itself and
    // TearDown would delete it a second time.
    Texture2D* texture = CreateObject<Texture2D>();
    ASSERT_TRUE(texture->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1));
    // The global sheet keeps this property after the test, so the name is one that no other test
    // here uses.
    const FastPropertyName name = PropertyNamed("_DestroyedGlobal");
    GetGlobalShaderProperties().SetTexture(TexturePropertyName(name), texture);
    // Shows the texture was bound, so the 0 after DeleteObject can only come from its destruction.
    ASSERT_EQ(GetGlobalShaderProperties().FindTextureBinding(name)->textureID, uint32_t(texture->GetTextureID()));
    DeleteObject(texture);
    EXPECT_EQ(GetGlobalShaderProperties().FindTextureBinding(name)->textureID, 0u);
}

TEST_F(TextureBindingTest, CopyingResolvesTheCompanionsAgainByName)
{
    ShaderPropertySheet source;
    source.SetFloat(PropertyNamed("_Shift"), 0, 1.0f);
    source.SetTextureIDWithSize(TexturePropertyName(PropertyNamed("_Copied")), 21, 8, 8, 0.125f, 0.125f);
    source.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_Copied")), Vector2f(3, 3), Vector2f(0.5f, 0));
    // Gives the target a vector the source lacks, so companion positions in the two sheets need
    // not agree and an index copied from the source could point at the wrong vector.
    m_Sheet.SetVector(PropertyNamed("_First"), Vector4f(1, 2, 3, 4), 0);
    m_Sheet.CopyTextureFrom(source, TexturePropertyName(PropertyNamed("_Copied")));
    const Tessik::TextureBinding* binding = m_Sheet.FindTextureBinding(PropertyNamed("_Copied"));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->textureID, 21u);
    // The copy carries the companion values but not the index: the vectors are found by name below
    // while the binding still says -1.
    EXPECT_EQ(binding->scaleOffsetIndex, -1);
    EXPECT_EQ(*Companion(m_Sheet, "_Copied_ST"), Vector4f(3, 3, 0.5f, 0));
    EXPECT_EQ(*Companion(m_Sheet, "_Copied_TexelSize"), Vector4f(0.125f, 0.125f, 8, 8));
    // This store has to reuse the existing _Copied_ST and record its index, which the last check
    // reads back.
    m_Sheet.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_Copied")), Vector2f(5, 5), Vector2f(0, 0));
    EXPECT_EQ(*Companion(m_Sheet, "_Copied_ST"), Vector4f(5, 5, 0, 0)) << "the next store finds the companion by name";
    EXPECT_EQ(m_Sheet.GetName(m_Sheet.GetVectorsBegin() + m_Sheet.FindTextureBinding(PropertyNamed("_Copied"))->scaleOffsetIndex), PropertyNamed("_Copied_ST"));
}

TEST(TextureDecodeVector, GivesTheEncodingsVectors)
{
    struct Case { int mode, colorSpace; Vector4f expected; };
    // Each row is mode, colour space, expected vector. Several values are powers: 34.493244 is 5
    // to the 2.2 and 4.5947938 is 2 to the 2.2. Modes 0, 3 and 12 give the neutral (1, 1, 0, 0),
    // and mode 4 gives the same vector for both colour spaces.
    const Case cases[] = {
        {2, 1, Vector4f(34.493244f, 2.2f, 0, 1)}, {3, 1, Vector4f(1, 1, 0, 0)},  {12, 0, Vector4f(1, 1, 0, 0)},
        {5, 0, Vector4f(5, 1, 0, 1)},             {9, 1, Vector4f(34.493244f, 2.2f, 0, 1)},
        {1, 0, Vector4f(2, 1, 0, 0)},             {7, 1, Vector4f(4.5947938f, 1, 0, 0)},
        {4, 0, Vector4f(2, 1, -1, 0)},            {4, 1, Vector4f(2, 1, -1, 0)}, {0, 0, Vector4f(1, 1, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureDecodeVector(c.mode, c.colorSpace), c.expected) << c.mode << " " << c.colorSpace;
    // 0.21404114 is 0.5 taken through the sRGB to linear curve, ((0.5 + 0.055) / 1.055) ^ 2.4.
    EXPECT_FLOAT_EQ(TextureDecodeVectorWithIntensity(0, 0, 1, 0.5f).x, 0.21404114f);
    // With a third argument of 0 the intensity multiplies x as it is: 5 * 0.5 = 2.5 here, and 2 *
    // 0.25 = 0.5 in the next check.
    EXPECT_EQ(TextureDecodeVectorWithIntensity(2, 0, 0, 0.5f), Vector4f(2.5f, 1, 0, 1));
    EXPECT_EQ(TextureDecodeVectorWithIntensity(1, 0, 0, 0.25f), Vector4f(0.5f, 1, 0, 0));
    // Mode 4 ignores the intensity: 3.0 leaves the vector from the table unchanged.
    EXPECT_EQ(TextureDecodeVectorWithIntensity(4, 1, 1, 3.0f), Vector4f(2, 1, -1, 0));
}
}
