// A material's stored form: the field list and byte layout every transfer kind shares, entries
// listed by name whatever order the names were interned in, the first of two equal names, damaged
// counts that leave the map as it was, and the live sheet made from the saved values on load.
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Shaders/Tests/Support/PropertyNames.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>

namespace
{
// The material's tag overrides, tag ID to value ID.
std::map<int32_t, int32_t> TagOverrides(const Material& material)
{
    // A material without shared data gives an empty map. The map sorts by tag ID, so two materials
    // compare equal whatever order their overrides were added in.
    std::map<int32_t, int32_t> overrides;
    if (material.GetSharedData() != nullptr)
        for (const SharedMaterialData::TagOverride& entry : material.GetSharedData()->tagOverrides)
            overrides[entry.tag.id] = entry.value.id;
    return overrides;
}

// Owns the objects a test makes.
class MaterialStoredFormTest : public ::testing::Test
{
protected:
    // Runs even when a failed ASSERT ends a test early. Objects go in the order they were made, so
    // a shader or texture is deleted before a material made after it.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }

    template<class T>
    T* Make()
    {
        // The object is listed for TearDown before the caller gets it, so a test must not delete
        // it itself: TearDown would then delete it a second time.
        T* object = CreateObject<T>();
        m_Objects.push_back(object);
        return object;
    }

    Shader* MakeShader(const char* name, std::initializer_list<const char*> textures)
    {
        // One pass and just the given textures. The shader declares no floats or colours here,
        // which is enough for tests that look at the stored form and not at the live sheet.
        Shader* shader = CreateShaderWithPasses(name, 1, textures);
        m_Objects.push_back(shader);
        return shader;
    }
    // A shader declaring the full material's floats and colour beside the textures.
    Shader* MakeDeclaringShader(const char* name, std::initializer_list<const char*> textures)
    {
        // The names match the keys MakeFullMaterial saves. Without these declarations the live
        // sheet would have no slots for them to fill.
        Shader* shader = CreateShaderWithProperties(name, 1, textures, {"_MatStoredZed", "_MatStoredAlpha"}, {"_Color"});
        m_Objects.push_back(shader);
        return shader;
    }

    // A material with every stored field set away from its default.
    Material* MakeFullMaterial(Shader* shader, Texture* texture)
    {
        Material* material = Make<Material>();
        material->SetName("M");
        // The shader is set before the queue and the tags: changing it later would reset the queue
        // to -1 and drop the RenderType override, as the last test of the file checks.
        material->SetShader(shader);
        material->SetShaderKeywords("A B");
        material->SetEnableInstancingVariants(true);
        material->SetCustomRenderQueue(3000);
        material->SetOverrideTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
        dynamic_array<ShaderTagID> disabled(kMemTempAlloc);
        disabled.push_back(GetShaderTagID("Always"));
        material->SetDisabledPasses(disabled);
        // The values go straight into the saved maps, so the shader need not declare their names.
        // All of them are exact in binary floating point (2.5, 0.5, 0.25, 0.75), which lets the
        // tests compare with plain equality and byte for byte.
        ZelkoPropertySheet& saved = material->GetSavedProperties();
        // The larger name is interned first: the file still lists the smaller first.
        saved.m_Floats[PropertyNamed("_MatStoredZed")] = 2.5f;
        saved.m_Floats[PropertyNamed("_MatStoredAlpha")] = 0.5f;
        saved.m_Colors[PropertyNamed("_Color")] = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        ZelkoTexEnv env;
        // A null texture is saved as instance ID 0, the empty reference. The scale and offset
        // below are set all the same, so a caller can test them without making a texture.
        env.m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
        env.m_Scale = Vector2f(2.0f, 3.0f);
        env.m_Offset = Vector2f(0.5f, -1.0f);
        saved.m_TexEnvs[PropertyNamed("_MainTex")] = env;
        return material;
    }

    std::vector<Object*> m_Objects;
};

// The expected bytes are put together by hand, not taken from a second write, so a moved field, a
// changed width or a lost alignment step shows as a difference.
TEST_F(MaterialStoredFormTest, BinaryLayoutListsEveryFieldInOrderWithEntriesByName)
{
    Shader* shader = MakeShader("Test/Stored", {});
    Texture2D* texture = Make<Texture2D>();
    Material* material = MakeFullMaterial(shader, texture);

    ByteImage expected;
    expected.AddString("M").Align();
    // An object reference takes 12 bytes: the instance ID in an int32, then an int64 that is zero
    // here. The texture reference further down has the same form.
    expected.Add(int32_t(shader->GetInstanceID())).Add(int64_t(0));
    expected.AddString("A B").Align();
    // The lightmap flags, which MakeFullMaterial leaves alone, then two one-byte switches:
    // instancing, turned on there, and double-sided GI, left off. One Align after both pads them
    // together, so the bytes sit side by side.
    expected.Add(uint32_t(4)).Add(uint8_t(1)).Add(uint8_t(0)).Align();
    expected.Add(int32_t(3000));
    // Tags and pass light modes are stored by the names the tag registry gives them.
    expected.Add(int32_t(1)).AddString(GetShaderTagName(GetShaderTagID("RenderType")).c_str()).Align();
    expected.AddString(GetShaderTagName(GetShaderTagID("Opaque")).c_str()).Align();
    expected.Add(int32_t(1)).AddString(GetShaderTagName(GetShaderTagID("Always")).c_str()).Align();
    // Each map is an int32 count followed by its entries, key first. The damaged-count test relies
    // on this form to find a count from the position of the first key.
    expected.Add(int32_t(1)).AddString("_MainTex").Align().Add(int32_t(texture->GetInstanceID())).Add(int64_t(0));
    // Scale x and y, then offset x and y. The four values differ, so swapping the pairs or the
    // axes would change the bytes.
    expected.Add(2.0f).Add(3.0f).Add(0.5f).Add(-1.0f);
    expected.Add(int32_t(2)).AddString("_MatStoredAlpha").Align().Add(0.5f).AddString("_MatStoredZed").Align().Add(2.5f);
    expected.Add(int32_t(1)).AddString("_Color").Align().Add(0.25f).Add(0.5f).Add(0.75f).Add(1.0f);
    EXPECT_EQ(WriteBinary(*material), expected.bytes);
}

// Written once, the material reads back equal through the binary and the tolerant reader.
TEST_F(MaterialStoredFormTest, EveryReaderGivesBackWhatWasWritten)
{
    Shader* shader = MakeShader("Test/RoundTrip", {});
    Texture2D* texture = Make<Texture2D>();
    Material* source = MakeFullMaterial(shader, texture);
    // MakeFullMaterial sets neither of these two fields. Left at their defaults, they would look
    // right even if a reader skipped them.
    source->SetDoubleSidedGI(true);
    source->SetLightmapFlags(2);
    const std::vector<uint8_t> bytes = WriteBinary(*source);
    // The tree describes the fields of the written bytes. Only the tolerant reader takes it; the
    // binary reader relies on the layout being the current one.
    TypeTree tree;
    GenerateTestTypeTree(*source, tree);

    for (const bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant reader" : "binary reader");
        Material* read = Make<Material>();
        // An override the stored data does not have. If reading merged tags instead of replacing
        // them, it would survive and the comparison with the source's tags would fail.
        read->SetOverrideTag(GetShaderTagID("Stale"), GetShaderTagID("Value"));
        if (tolerant)
            SafeReadBytes(*read, bytes, tree);
        else
            BinaryReadBytes(*read, bytes);
        EXPECT_STREQ(read->GetName(), "M");
        EXPECT_EQ(read->GetShader(), shader);
        EXPECT_EQ(read->GetShaderKeywords(), "A B");
        EXPECT_EQ(read->GetLightmapFlags(), 2u);
        EXPECT_TRUE(read->GetEnableInstancingVariants());
        EXPECT_TRUE(read->GetDoubleSidedGI());
        EXPECT_EQ(read->GetCustomRenderQueue(), 3000);
        EXPECT_EQ(TagOverrides(*read), TagOverrides(*source)) << "the stored tags replace the old";
        EXPECT_EQ(read->GetOverrideTag(GetShaderTagID("RenderType")), GetShaderTagID("Opaque"));
        ASSERT_EQ(read->GetSharedData()->disabledPasses.size(), 1u);
        EXPECT_EQ(read->GetSharedData()->disabledPasses[0], GetShaderTagID("Always"));
        const ZelkoPropertySheet& saved = read->GetSavedProperties();
        EXPECT_EQ(saved.m_Floats, source->GetSavedProperties().m_Floats);
        EXPECT_EQ(saved.m_Colors.at(PropertyNamed("_Color")).b, 0.75f);
        const ZelkoTexEnv& env = saved.m_TexEnvs.at(PropertyNamed("_MainTex"));
        EXPECT_EQ(env.m_Texture.GetInstanceID(), texture->GetInstanceID());
        EXPECT_EQ(env.m_Scale.y, 3.0f);
        EXPECT_EQ(env.m_Offset.y, -1.0f);
        // Writing the read material again covers what the getters above do not look at, such as
        // the remaining colour channels and the x parts of scale and offset.
        EXPECT_EQ(WriteBinary(*read), bytes);
    }
}

TEST_F(MaterialStoredFormTest, OfTwoStoredEntriesOfOneNameTheFirstCounts)
{
    Material* material = Make<Material>();
    // Present before the read and absent from the data, so a final size of 1 shows both that this
    // entry went and that the repeated name made one entry, not two.
    material->GetSavedProperties().m_Floats[PropertyNamed("_Kept")] = 9.0f;
    ByteImage image;
    image.AddString("D").Align().Add(int32_t(0)).Add(int64_t(0)).AddString("").Add(uint32_t(4)).Add(uint8_t(0)).Add(uint8_t(0)).Align();
    // The render queue at -1, then zero counts for the tags, the disabled passes and the textures.
    // These must all be there, or the float count below would be read as an earlier field.
    image.Add(int32_t(-1)).Add(int32_t(0)).Add(int32_t(0)).Add(int32_t(0));
    // Both entries are well formed, and only the name repeats. The first puts 1.0 under the name;
    // the second, with 2.0, finds it taken and changes nothing.
    image.Add(int32_t(2)).AddString("_Twice").Align().Add(1.0f).AddString("_Twice").Align().Add(2.0f);
    image.Add(int32_t(0));
    BinaryReadBytes(*material, image.bytes);
    const auto& floats = material->GetSavedProperties().m_Floats;
    ASSERT_EQ(floats.size(), 1u) << "a stored map replaces the map";
    EXPECT_EQ(floats.at(PropertyNamed("_Twice")), 1.0f);
}

// A count that can't fit in the data marks the stream damaged: that map, and every one after it,
// keeps what it held; the maps before it are read.
TEST_F(MaterialStoredFormTest, DamagedCountsLeaveTheMapsAsTheyWere)
{
    Shader* shader = MakeShader("Test/Damaged", {});
    Material* source = MakeFullMaterial(shader, nullptr);
    const std::vector<uint8_t> bytes = WriteBinary(*source);
    TypeTree tree;
    GenerateTestTypeTree(*source, tree);

    struct Case
    {
        // The key listed first in the map to damage, as only that one directly follows the map's
        // count. For the floats this is _MatStoredAlpha, although _MatStoredZed was interned
        // earlier.
        const char* firstKey;
        bool texEnvsRead, floatsRead;
    } cases[] = {
        {"_MainTex", false, false},
        {"_MatStoredAlpha", true, false},
        {"_Color", true, true},
    };
    for (const Case& c : cases)
        for (const bool tolerant : {false, true})
        {
            SCOPED_TRACE(std::string(c.firstKey) + (tolerant ? " tolerant" : " binary"));
            std::vector<uint8_t> damaged = bytes;
            const auto key = std::search(damaged.begin(), damaged.end(), c.firstKey, c.firstKey + strlen(c.firstKey));
            ASSERT_NE(key, damaged.end());
            const int32_t huge = 0x7FFFFFF0;
            // Ahead of the key's characters lie its own int32 length and, before that, the map's
            // int32 count, hence 8 bytes back. For _MainTex the bytes run count 1, length 8, then
            // the name; the 1 becomes 0x7FFFFFF0, still positive but far beyond what the data can
            // hold.
            memcpy(&*(key - 8), &huge, sizeof(huge));

            Material* read = Make<Material>();
            ZelkoPropertySheet& saved = read->GetSavedProperties();
            // One old entry in each map, under names the data does not use. Afterwards the old
            // name means the map was kept, and the stored name means it was replaced.
            saved.m_TexEnvs[PropertyNamed("_OldTex")] = ZelkoTexEnv();
            saved.m_Floats[PropertyNamed("_OldFloat")] = 1.0f;
            saved.m_Colors[PropertyNamed("_OldColor")] = ColorRGBAf(1, 1, 1, 1);
            LogCapture log;
            if (tolerant)
                SafeReadBytes(*read, damaged, tree);
            else
                BinaryReadBytes(*read, damaged);
            EXPECT_FALSE(log.Entries().empty()) << "the damage is reported";
            EXPECT_EQ(saved.m_TexEnvs.count(PropertyNamed("_MainTex")) == 1, c.texEnvsRead);
            EXPECT_EQ(saved.m_TexEnvs.count(PropertyNamed("_OldTex")) == 1, !c.texEnvsRead);
            EXPECT_EQ(saved.m_Floats.count(PropertyNamed("_MatStoredAlpha")) == 1, c.floatsRead);
            EXPECT_EQ(saved.m_Floats.count(PropertyNamed("_OldFloat")) == 1, !c.floatsRead);
            // Colours are the last of the three maps, so no case replaces them: either their own
            // count is damaged or the stream was already marked damaged at an earlier map.
            EXPECT_EQ(saved.m_Colors.count(PropertyNamed("_OldColor")), 1u);
        }
}

// Loading makes the live sheet from the saved values: the shader's texture slots take their saved
// texture and scale and offset, floats and colours their values; a saved texture the shader does
// not declare stays in the saved form only, where the getter finds it.
TEST_F(MaterialStoredFormTest, LoadingBuildsTheLiveSheetFromTheSavedValues)
{
    Shader* shader = MakeDeclaringShader("Test/Live", {"_MainTex"});
    Texture2D* mainTexture = Make<Texture2D>();
    Texture2D* detailTexture = Make<Texture2D>();
    Material* source = MakeFullMaterial(shader, mainTexture);
    ZelkoTexEnv detail;
    detail.m_Texture = PPtr<Texture>(detailTexture->GetInstanceID());
    // The shader declares only _MainTex, so this entry has no slot in the live sheet. It is added
    // before the write so that it goes through the stored form too.
    source->GetSavedProperties().m_TexEnvs[PropertyNamed("_Detail")] = detail;
    const std::vector<uint8_t> bytes = WriteBinary(*source);

    Material* loaded = Make<Material>();
    BinaryReadBytes(*loaded, bytes);
    // Reading the bytes fills the saved values; this step makes the live sheet from them, so the
    // sheet is fetched only afterwards.
    loaded->OnAfterLoad(kDefaultAwakeFromLoad);
    const ShaderPropertySheet* sheet = loaded->GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(loaded->GetFloat(PropertyNamed("_MatStoredZed")), 2.5f);
    EXPECT_EQ(loaded->GetColor(PropertyNamed("_Color")).g, 0.5f);
    const Tessik::TextureBinding* binding = sheet->FindTextureBinding(PropertyNamed("_MainTex"));
    ASSERT_NE(binding, nullptr);
    // The live binding holds the texture's device-side ID, while the saved entry holds its
    // instance ID. Loading has to turn the one into the other.
    EXPECT_EQ(binding->textureID, uint32_t(mainTexture->GetTextureID()));
    // The sheet keeps scale and offset in one vector named after the texture with _ST added: scale
    // in x and y, offset in z and w. Scale (2, 3) and offset (0.5, -1) give (2, 3, 0.5, -1).
    const Vector4f* st = sheet->FindVector(PropertyNamed("_MainTex_ST"));
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(*st, Vector4f(2.0f, 3.0f, 0.5f, -1.0f));
    EXPECT_EQ(loaded->GetTextureOffset(PropertyNamed("_MainTex")), Vector2f(0.5f, -1.0f));
    EXPECT_EQ(sheet->FindTextureBinding(PropertyNamed("_Detail")), nullptr);
    EXPECT_EQ(loaded->GetTexture(PropertyNamed("_Detail")), detailTexture);

    loaded->SetTextureOffset(PropertyNamed("_Detail"), Vector2f(0.25f, 0.0f));
    EXPECT_EQ(loaded->GetSavedProperties().m_TexEnvs.at(PropertyNamed("_Detail")).m_Offset.x, 0.25f) << "a setter writes the saved entry";
}

// The saved properties as sheets of version 2 and older stored them: each key a record holding
// the name.
struct OldStoredName
{
    core::string name;
    // Needed for use as a std::map key. It orders by the text of the name, so the entries are
    // written in name order.
    bool operator<(const OldStoredName& other) const { return name < other.name; }
    // Gives the older key type's name instead of the struct's own, so that the type tree made from
    // it describes the data as it was stored.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        // Pads after the characters of the name, so the value that follows the key starts on an
        // aligned position.
        transfer.Align();
    }
};

struct OldSavedProperties
{
    std::map<OldStoredName, ZelkoTexEnv> m_TexEnvs;
    std::map<OldStoredName, float> m_Floats;
    std::map<OldStoredName, ColorRGBAf> m_Colors;
    static const char* GetTypeString() { return "ZelkoPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes with the layout into the type tree, which is how the reader can tell
        // these record keys from the plain string keys of current sheets.
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};

TEST_F(MaterialStoredFormTest, TheTolerantReaderTakesTheKeysOfOlderSheetsFromTheirNameRecords)
{
    OldSavedProperties old;
    old.m_Floats[OldStoredName{core::string("_OldGloss")}] = 0.125f;
    old.m_Colors[OldStoredName{core::string("_OldTint")}] = ColorRGBAf(0, 1, 0, 1);
    ZelkoTexEnv env;
    env.m_Offset = Vector2f(0.75f, 0);
    old.m_TexEnvs[OldStoredName{core::string("_OldTex")}] = env;
    TypeTree tree;
    GenerateTestTypeTree(old, tree);
    ZelkoPropertySheet read;
    // Not in the old data; the size check of 1 below shows that keys read from name records
    // replace the map as well and are not added to it.
    read.m_Floats[PropertyNamed("_Gone")] = 1.0f;
    SafeReadBytes(read, WriteBinary(old), tree);
    ASSERT_EQ(read.m_Floats.size(), 1u);
    EXPECT_EQ(read.m_Floats.at(PropertyNamed("_OldGloss")), 0.125f);
    EXPECT_EQ(read.m_Colors.at(PropertyNamed("_OldTint")).g, 1.0f);
    EXPECT_EQ(read.m_TexEnvs.at(PropertyNamed("_OldTex")).m_Offset.x, 0.75f);
}

TEST_F(MaterialStoredFormTest, AssigningSkipsNamesTheSheetDeclaresWithAnotherType)
{
    ZelkoPropertySheet saved;
    // The types are crossed on purpose: _Tint is saved as a float but is a vector in the sheet,
    // and _Level is saved as a colour but is a float there. Neither value may be converted or
    // written over the sheet's own.
    saved.m_Floats[PropertyNamed("_Tint")] = 7.0f;
    saved.m_Colors[PropertyNamed("_Level")] = ColorRGBAf(1, 2, 3, 4);
    saved.m_TexEnvs[PropertyNamed("_Unused")] = ZelkoTexEnv();
    ShaderPropertySheet sheet;
    sheet.SetVector(PropertyNamed("_Tint"), Vector4f(0, 0, 0, 0), 0);
    sheet.SetFloat(PropertyNamed("_Level"), 0, 5.0f);
    saved.AssignDefinedPropertiesTo(sheet);
    EXPECT_EQ(*sheet.FindVector(PropertyNamed("_Tint")), Vector4f(0, 0, 0, 0));
    float level = 0;
    ASSERT_TRUE(sheet.GetFloat(PropertyNamed("_Level"), level));
    EXPECT_EQ(level, 5.0f);
    // -1 means not found: the saved colour did not add a second, vector entry under the name the
    // sheet already uses for a float.
    EXPECT_EQ(sheet.FindPropertyInRange(PropertyNamed("_Level"), kShaderPropVector), -1);
    EXPECT_EQ(sheet.FindTextureBinding(PropertyNamed("_Unused")), nullptr);
}

TEST_F(MaterialStoredFormTest, AddingMissingTakesTheSheetsValuesOnceAndSkipsCompanions)
{
    ShaderPropertySheet sheet;
    sheet.AddTexture(TexturePropertyName(PropertyNamed("_Bump")), nullptr);
    // Scale and offset live in the sheet as the vector _Bump_ST, one of the texture's companions.
    // Copied like any other vector, it would end up among the saved colours; it belongs in the
    // scale and offset of the _Bump entry.
    sheet.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_Bump")), Vector2f(2, 2), Vector2f(0.5f, 0));
    sheet.SetFloat(PropertyNamed("_Gloss"), 0, 0.25f);
    sheet.SetVector(PropertyNamed("_Tint"), Vector4f(1, 0, 0, 1), 0);

    ZelkoPropertySheet saved;
    saved.m_Floats[PropertyNamed("_Gloss")] = 0.75f;
    EXPECT_TRUE(saved.AddMissingFromSheet(sheet));
    EXPECT_EQ(saved.m_Floats.at(PropertyNamed("_Gloss")), 0.75f) << "a saved value stays";
    EXPECT_EQ(saved.m_Colors.count(PropertyNamed("_Bump_ST")), 0u);
    // The saved form has no map for vectors, so a plain sheet vector is saved as a colour, x to r
    // and so on.
    EXPECT_EQ(saved.m_Colors.at(PropertyNamed("_Tint")).r, 1.0f);
    EXPECT_EQ(saved.m_Colors.count(PropertyNamed("_Bump_TexelSize")), 0u);
    EXPECT_EQ(saved.m_Colors.count(PropertyNamed("_Bump_HDR")), 0u);
    const ZelkoTexEnv& bump = saved.m_TexEnvs.at(PropertyNamed("_Bump"));
    EXPECT_EQ(bump.m_Scale, Vector2f(2, 2));
    EXPECT_EQ(bump.m_Offset, Vector2f(0.5f, 0));
    EXPECT_EQ(bump.m_Texture.GetInstanceID(), 0);
    const ZelkoPropertySheet before = saved;
    // The result tells whether anything was added. The first call filled in _Tint and _Bump, so
    // the second finds every name present, returns false and leaves the maps alone.
    EXPECT_FALSE(saved.AddMissingFromSheet(sheet));
    EXPECT_EQ(saved.m_Floats, before.m_Floats);
    EXPECT_EQ(saved.m_Colors.size(), before.m_Colors.size());
}

TEST_F(MaterialStoredFormTest, WritingANeverBuiltMaterialStoresTheShadersTextures)
{
    Shader* shader = MakeShader("Test/Defaults", {"_MainTex", "_Mask"});
    Material* material = Make<Material>();
    material->SetShader(shader);
    // Not built, and without the entries a build adds.
    material->ClearPropertySheet();
    // Both steps are needed: with a live sheet, or with the entries still in place, the final
    // count of 2 would not show that the write added them.
    material->GetSavedProperties().m_TexEnvs.clear();
    ASSERT_FALSE(material->GetSharedData()->IsBuilt());
    // The bytes are not used. What counts is the side effect: writing first adds an entry for each
    // texture the shader declares, so it can change the saved properties of the material.
    WriteBinary(*material);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.size(), 2u);
}

TEST_F(MaterialStoredFormTest, TheReferenceWalkVisitsTheShaderAndEveryTexture)
{
    Shader* shader = MakeShader("Test/Walk", {});
    Texture2D* texture = Make<Texture2D>();
    Material* material = MakeFullMaterial(shader, texture);
    struct Collect : GenerateIDFunctor
    {
        std::vector<int32_t> ids;
        int32_t RemapID(int32_t id, uint32_t) override
        {
            ids.push_back(id);
            // A different ID is returned so that the write-back can be seen: had the same one come
            // back, a walk that only reads would pass as well.
            return id + 1;
        }
    } collect;
    PPtrRemapTransfer walk(0, true);
    walk.SetFunctor(&collect);
    material->VirtualTransferRemapPPtrs(walk);
    // The exact list fixes the order, shader before texture as in the stored layout, and shows
    // that each reference is visited once.
    EXPECT_EQ(collect.ids, (std::vector<int32_t>{shader->GetInstanceID(), texture->GetInstanceID()}));
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(PropertyNamed("_MainTex")).m_Texture.GetInstanceID(), texture->GetInstanceID() + 1);
}
}

namespace
{
TEST_F(MaterialStoredFormTest, ChangingTheShaderDropsTheQueueAndRenderTypeButKeepsTheSavedValues)
{
    Material* material = MakeFullMaterial(MakeShader("Test/First", {}), nullptr);
    // This is the tag named Queue, not the numeric render queue set to 3000. Changing the shader
    // resets the number but keeps this tag; of the two overrides only RenderType goes.
    material->SetOverrideTag(GetShaderTagID("Queue"), GetShaderTagID("Geometry"));
    material->SetShader(MakeDeclaringShader("Test/Second", {"_MainTex"}));
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_EQ(TagOverrides(*material), (std::map<int32_t, int32_t>{{GetShaderTagID("Queue").id, GetShaderTagID("Geometry").id}}));
    EXPECT_EQ(material->GetFloat(PropertyNamed("_MatStoredZed")), 2.5f) << "the saved values feed the new shader's sheet";
    // The second shader declares _MainTex, which the first did not, so its sheet picks up the
    // saved scale and offset even though the saved texture is null.
    const Vector4f* st = material->EnsurePropertySheet().FindVector(PropertyNamed("_MainTex_ST"));
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(*st, Vector4f(2.0f, 3.0f, 0.5f, -1.0f));
}
}
