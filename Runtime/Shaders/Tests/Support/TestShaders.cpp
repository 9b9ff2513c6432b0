/*
 * Builds the stored form of two shaders directly in memory, so tests and benchmarks need no shader
 * file. Small helpers intern names and tags and fill one program variant; MakeBlendedPass lays out
 * four such variants per stage, and FillTestShaderForm puts properties, tags and two passes
 * without programs around it. CreateTestShader writes that form into a new object.
 * FillLargeShaderForm takes the same pass but replaces its variants with generated ones, as many
 * as the caller asks for. Containers take copies, so a local piece must be complete before it is
 * pushed into its parent.
 */
#include "Runtime/Shaders/Tests/Support/TestShaders.h"
#include <string>
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"

const char* const kTestShaderName = "Test/Blended";
// The row is the keyword set and the column the alternative, so [1][0] is TEST_LIGHT_SIMPLE. A
// variant enables one name from each row.
const char* const kTestKeywords[2][2] = {{"TEST_FOG_OFF", "TEST_FOG_ON"}, {"TEST_LIGHT_SIMPLE", "TEST_LIGHT_FULL"}};

namespace
{
FastPropertyName Name(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}

// A null property leaves the name as the constructor set it; otherwise the number is stored beside
// the property's name, as in Value(4, "_ZTest").
SerializedShaderFloatValue Value(float value, const char* property = nullptr)
{
    SerializedShaderFloatValue v(value);
    if (property != nullptr)
        v.name = Name(property);
    return v;
}

// Key and value are both interned, so the map holds tag IDs and no text. Adding a key twice keeps
// the later value.
void AddTag(SerializedTagMap& map, const char* key, const char* value)
{
    map.tags[GetShaderTagID(key)] = GetShaderTagID(value);
}

template<class Parameter>
Parameter Named(const char* name, int index)
{
    Parameter p;
    p.m_Name = core::string(name);
    // Parameter types without an m_Index go through the same helper, and the index argument is
    // then ignored. The test works because p's type depends on the template parameter: a missing
    // member makes it false instead of stopping the build.
    if constexpr (requires { p.m_Index; })
        p.m_Index = index;
    return p;
}

// One variant of a slot: keywords a and b chosen, parameters as a vertex or fragment program has.
SerializedSubProgram MakeVariant(int a, int b, bool fragment, int blobIndex)
{
    SerializedSubProgram sub;
    sub.m_BlobIndex = uint32_t(blobIndex);
    sub.m_KeywordSet.Enable(GetShaderKeywordIndex(kTestKeywords[0][a]));
    sub.m_KeywordSet.Enable(GetShaderKeywordIndex(kTestKeywords[1][b]));
    // Only the variant with both second alternatives (a = 1, b = 1) gets tier 1; the other three
    // get 3, so a slot holds more than one tier.
    sub.m_ShaderHardwareTier = (a == 1 && b == 1) ? 1 : 3;
    sub.m_GpuProgramType = fragment ? 5 : 4;
    sub.m_ShaderRequirements = 0x21;
    VectorParameter color = Named<VectorParameter>("_Color", 0);
    color.m_Dim = 4;
    color.m_ArraySize = 0;
    sub.m_VectorParams.push_back(color);
    // Both stages carry _Color. The rest is split, so a test that wants matrices or constant
    // buffers must look at a vertex variant, and one that wants textures, UAVs or samplers at a
    // fragment variant.
    if (!fragment)
    {
        sub.m_Channels.m_Channels.push_back(ShaderBindChannel{0, 0});
        sub.m_Channels.m_Channels.push_back(ShaderBindChannel{3, 4});
        // A negative member checks the sign: read as an unsigned byte, it would come back as 255.
        sub.m_Channels.m_Channels.push_back(ShaderBindChannel{-1, 5});
        // 0x9 has bits 0 and 3 set, the non-negative first members of the channels above; the -1
        // channel adds no bit.
        sub.m_Channels.m_SourceMap = 0x9;
        MatrixParameter world = Named<MatrixParameter>("zelko_ObjectToWorld", 16);
        world.m_RowCount = 4;
        sub.m_MatrixParams.push_back(world);
        ConstantBuffer perDraw = Named<ConstantBuffer>("ZelkoPerDraw", 0);
        perDraw.m_Size = 140;
        MatrixParameter inWorld = Named<MatrixParameter>("zelko_ObjectToWorld", 0);
        inWorld.m_RowCount = 4;
        perDraw.m_MatrixParams.push_back(inWorld);
        VectorParameter lod = Named<VectorParameter>("zelko_LODFade", 128);
        lod.m_Dim = 4;
        perDraw.m_VectorParams.push_back(lod);
        StructParameter light = Named<StructParameter>("zelko_Lights", 112);
        light.m_ArraySize = 2;
        light.m_StructSize = 32;
        VectorParameter position = Named<VectorParameter>("position", 0);
        position.m_Dim = 4;
        light.m_VectorMembers.push_back(position);
        MatrixParameter basis = Named<MatrixParameter>("basis", 16);
        basis.m_RowCount = 2;
        light.m_MatrixMembers.push_back(basis);
        perDraw.m_StructParams.push_back(light);
        sub.m_ConstantBuffers.push_back(perDraw);
        // The buffer's contents and its bind index are separate records that share only the name,
        // so a rename must change both.
        sub.m_ConstantBufferBindings.push_back(Named<BufferBinding>("ZelkoPerDraw", 1));
    }
    else
    {
        TextureParameter mainTex = Named<TextureParameter>("_MainTex", 0);
        mainTex.m_SamplerIndex = 0;
        mainTex.m_Dim = kShaderTexDim2D;
        sub.m_TextureParams.push_back(mainTex);
        TextureParameter depth = Named<TextureParameter>("_CameraDepthTexture", 1);
        depth.m_SamplerIndex = 1;
        depth.m_MultiSampled = true;
        depth.m_Dim = kShaderTexDim2DArray;
        sub.m_TextureParams.push_back(depth);
        sub.m_BufferParams.push_back(Named<BufferBinding>("_Particles", 2));
        UAVParameter output = Named<UAVParameter>("_Output", 1);
        // Differs from the index (1), so a reader that swaps the two fields is noticed.
        output.m_OriginalIndex = 3;
        sub.m_UAVParams.push_back(output);
        sub.m_Samplers.push_back(SamplerParameter{0x45, 0});
    }
    return sub;
}

SerializedPass MakeBlendedPass()
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    SerializedShaderState& state = pass.m_State;
    state.m_Name = core::string("FORWARD");
    state.rtBlend[0].srcBlend = Value(5);
    state.rtBlend[0].destBlend = Value(10);
    state.rtBlend[0].srcBlendAlpha = Value(1);
    state.rtBlend[0].destBlendAlpha = Value(10);
    // Target 1 sets only a named mask, while target 0 has only plain numbers; targets 2 to 7 keep
    // their defaults.
    state.rtBlend[1].colMask = Value(7, "_TargetMask");
    state.rtSeparateBlend = true;
    state.zWrite = Value(0);
    state.zTest = Value(4, "_ZTest");
    state.culling = Value(2, "_Cull");
    state.offsetFactor = Value(-1.5f);
    state.stencilOpFront.pass = Value(2);
    state.stencilRef = Value(3, "_StencilRef");
    state.stencilReadMask = Value(255);
    // The number goes on one component but the name on the whole vector, so the two levels of
    // naming can be told apart.
    state.fogColor.x = Value(0.5f);
    state.fogColor.name = Name("_FogColor");
    state.fogMode = kFogLinear;
    state.gpuProgramID = 7;
    state.m_LOD = 200;
    state.lighting = true;
    // This pass keeps its tags in its state, whereas the grab pass in FillTestShaderForm uses the
    // pass's own map.
    AddTag(state.m_Tags, "LIGHTMODE", "ForwardBase");
    AddTag(state.m_Tags, "PassFlags", "OnlyDirectional");
    // One bit per stage; it must name the same stages as the slots filled below.
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    // The counter moves twice per step, so vertex variants get blobs 0, 2, 4, 6 and fragment
    // variants 1, 3, 5, 7, with b changing fastest.
    int blob = 0;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
        {
            pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(MakeVariant(a, b, false, blob++));
            pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(MakeVariant(a, b, true, blob++));
        }
    // Must follow the loop: back() is then the a = 1, b = 1 variant, whose index 7 is replaced to
    // give the form one variant without a blob.
    pass.m_Programs[kShaderStageFragment].m_SubPrograms.back().m_BlobIndex = SerializedSubProgram::kNoBlobIndex;
    pass.m_HasInstancingVariant = true;
    return pass;
}
}

void FillTestShaderForm(SerializedShader& form)
{
    // The code below appends to lists, so a form used before would otherwise keep its old
    // properties and subshaders.
    form = SerializedShader();
    form.m_Name = core::string(kTestShaderName);
    form.m_CustomEditorName = core::string("TestShaderEditor");
    form.m_FallbackName = core::string("Test/Fallback");
    form.m_Dependencies.push_back(SerializedShaderDependency{core::string("BaseMapShader"), core::string("Test/BaseMap")});

    SerializedProperty color;
    color.m_Name = core::string("_Color");
    color.m_Description = core::string("Tint");
    color.m_Type = kSerializedPropertyColor;
    color.m_Flags = kSerializedPropertyFlagLinear | 0x4;
    color.m_DefValue[0] = 1.0f;
    color.m_DefValue[1] = 0.5f;
    color.m_DefValue[2] = 0.25f;
    color.m_DefValue[3] = 1.0f;
    form.m_PropInfo.m_Props.push_back(color);
    SerializedProperty mainTex;
    mainTex.m_Name = core::string("_MainTex");
    mainTex.m_Description = core::string("Albedo (RGB)");
    mainTex.m_Attributes.push_back(core::string("NoScaleOffset"));
    mainTex.m_Attributes.push_back(core::string("MainTexture"));
    mainTex.m_Type = kSerializedPropertyTexture;
    mainTex.m_DefTexture.m_DefaultName = core::string("white");
    mainTex.m_DefTexture.m_TexDim = kShaderTexDim2D;
    form.m_PropInfo.m_Props.push_back(mainTex);

    SerializedSubShader sub;
    sub.m_LOD = 300;
    AddTag(sub.m_Tags, "RenderType", "Transparent");
    AddTag(sub.m_Tags, "Queue", "Transparent");
    AddTag(sub.m_Tags, "IgnoreProjector", "True");
    sub.m_Passes.push_back(MakeBlendedPass());
    // Passes are stored in the order blended, use, grab, at indices 0, 1 and 2. The last two fill
    // only the fields of their kind and hold no programs.
    SerializedPass use;
    use.m_Type = kSerializedPassUse;
    use.m_UseName = core::string("Test/BaseMap/SHADOWCASTER");
    sub.m_Passes.push_back(use);
    SerializedPass grab;
    grab.m_Type = kSerializedPassGrab;
    grab.m_Name = core::string("GRABBED");
    grab.m_TextureName = core::string("_GrabTexture");
    AddTag(grab.m_Tags, "LIGHTMODE", "Always");
    sub.m_Passes.push_back(grab);
    form.m_SubShaders.push_back(sub);
}

Shader* CreateTestShader(const char* objectName, int dependencyID, int textureID)
{
    Shader* shader = CreateObject<Shader>();
    shader->SetName(objectName);
    // Fills the form the new object already owns, so a fresh Shader must have one by this point.
    FillTestShaderForm(*shader->GetParsedForm());
    shader->GetDependencies().push_back(PPtr<Shader>(dependencyID));
    // The second dependency is two above the first: a dependencyID of 10 refers to 10 and 12.
    shader->GetDependencies().push_back(PPtr<Shader>(dependencyID + 2));
    shader->GetNonModifiableTextures()[core::string("_Noise")] = PPtr<Texture>(textureID);
    return shader;
}

// The total is passes * 2 * subPrograms variants: 5 passes of 8 with 10 parameters give 80
// variants and 800 parameters. With 0 passes the form still has one, empty, subshader.
void FillLargeShaderForm(SerializedShader& form, int passes, int subPrograms, int parameters)
{
    form = SerializedShader();
    form.m_Name = core::string("Test/Large");
    SerializedSubShader sub;
    for (int p = 0; p < passes; ++p)
    {
        SerializedPass pass = MakeBlendedPass();
        for (int stage : {int(kShaderStageVertex), int(kShaderStageFragment)})
        {
            std::vector<SerializedSubProgram>& variants = pass.m_Programs[stage].m_SubPrograms;
            // Drops the four variants of the small shader; the pass keeps its state, tags and
            // program mask.
            variants.clear();
            for (int v = 0; v < subPrograms; ++v)
            {
                SerializedSubProgram variant;
                // Numbering restarts for each stage of each pass, so blob indices repeat across
                // the form.
                variant.m_BlobIndex = uint32_t(v);
                variant.m_KeywordSet.Enable(GetShaderKeywordIndex(kTestKeywords[0][v & 1]));
                // Bit 0 of v picks from the first set and bit 1 from the second, so v = 2 gives
                // TEST_FOG_OFF with TEST_LIGHT_FULL. The choice repeats every four variants, so v
                // = 6 has the same keywords.
                variant.m_KeywordSet.Enable(GetShaderKeywordIndex(kTestKeywords[1][(v >> 1) & 1]));
                for (int k = 0; k < parameters; ++k)
                {
                    // Names shared across variants, as a program's variants share their parameters.
                    const std::string name = "_Param" + std::to_string(k);
                    // Of every five parameters three are vectors, one is a matrix (k = 3, 8, ...)
                    // and one a texture (k = 4, 9, ...); 10 parameters give 6, 2 and 2.
                    if (k % 5 == 3)
                    {
                        MatrixParameter m = Named<MatrixParameter>(name.c_str(), k * 16);
                        m.m_RowCount = 4;
                        variant.m_MatrixParams.push_back(m);
                    }
                    else if (k % 5 == 4)
                        variant.m_TextureParams.push_back(Named<TextureParameter>(name.c_str(), k));
                    else
                    {
                        VectorParameter vp = Named<VectorParameter>(name.c_str(), k * 16);
                        vp.m_Dim = 4;
                        variant.m_VectorParams.push_back(vp);
                    }
                }
                variants.push_back(variant);
            }
        }
        sub.m_Passes.push_back(pass);
    }
    form.m_SubShaders.push_back(sub);
}
