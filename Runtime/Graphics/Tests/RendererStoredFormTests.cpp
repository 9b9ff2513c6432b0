// The renderer's stored form through every transfer kind (fields, type names and meta flags,
// bit fields masked to their widths, fields missing from older data, the other byte order, a
// material count the stream cannot hold, the reference walk's order, the probe anchor moved after
// a load) and its animation bindings (material slots, material properties with the emission
// notice, the two generic fields) and the trail's animated width.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/Tests/Support/NullEnlighten.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// After "m_GameObject" (file ID and path ID): m_Enabled, then the six bit-field bytes.
constexpr size_t kEnabledAt = 12;
// Offset 13: m_Enabled takes one byte at 12, and the bit-field bytes start right after it with no
// padding.
constexpr size_t kCastShadowsAt = kEnabledAt + 1;
// Works out to 60. The 8 covers m_Enabled, the six bit-field bytes and one byte of padding (12 to
// 20), then come the 4-byte layer mask, two 2-byte lightmap indices and two 16-byte tiling
// vectors. A field added, removed or resized before m_Materials moves this offset.
constexpr size_t kMaterialCountAt = kEnabledAt + 8 + 4 + 2 + 2 + 16 + 16;

// Referenced objects the stored renderer names, kept for the test.
struct References
{
    // The material is made with no shader, so tests using it can't assume it holds a given
    // property.
    Material* material = Material::CreateFromShader(nullptr, 0);
    // The argument list of component names ends with nullptr. The tests use this object only for
    // its Transform, which serves as a valid target for the Transform references.
    GameObject* holder = CreateGameObject("references", true, "Transform", nullptr);
    // Each test declares its References first and destroys its renderers by hand before the end of
    // the scope, so at normal completion the renderers are gone before the objects they name.
    ~References()
    {
        DestroyObjectImmediately(holder);
        DestroyObjectImmediately(material);
    }
};

// A mesh renderer with every stored field away from its default.
MeshRenderer* MakeStoredRenderer(const References& references)
{
    // The caller owns the returned renderer and destroys it with DestroyObjectImmediately. It
    // belongs to no GameObject, which is why the reference walk sees 0 for m_GameObject.
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    renderer->SetEnabled(false);
    renderer->SetCastShadows(2);
    renderer->SetReceiveShadows(false);
    renderer->SetDynamicOccludee(false);
    // The arguments are shift, width in bits, then value: motion vectors get 2 in 2 bits, light
    // probe usage 4 in 3 bits, reflection probe usage 3 in 2 bits. These widths give the largest
    // values 3, 7 and 3 expected by the masking test.
    renderer->SetFlagBits(BaseRenderer::kMotionVectorsShift, 2, 2);
    renderer->SetFlagBits(BaseRenderer::kLightProbeUsageShift, 3, 4);
    renderer->SetFlagBits(BaseRenderer::kReflectionProbeUsageShift, 2, 3);
    renderer->SetRenderingLayerMask(0x00F0F00Fu);
    renderer->SetLightmapIndex(3);
    renderer->SetLightmapIndexDynamic(9);
    // The slots must exist before they are filled. Slot 1 stays empty on purpose of the data: it
    // shows that a null reference between two set ones keeps its place when stored, loaded and
    // walked.
    renderer->SetMaterialCount(3);
    renderer->SetMaterial(references.material, 0);
    renderer->SetMaterial(references.material, 2);
    renderer->SetStaticBatchInfo(1, 2);
    // The same Transform serves as batch root and probe anchor, so the reference walk reports its
    // ID twice in a row.
    const InstanceID transform = references.holder->GetTransformPtr()->GetInstanceID();
    renderer->SetStaticBatchRoot(transform);
    renderer->SetProbeAnchor(transform);
    renderer->SetSortingLayerID(77);
    // A negative layer checks that the 16-bit field keeps its sign through the round trip.
    renderer->SetSortingLayer(-4);
    renderer->SetSortingOrder(1234);
    return renderer;
}

// Compares through the getters, so a mismatch names the field. It leaves out the lightmap tilings
// and the probe volume; the byte comparison in the round-trip test covers those.
void ExpectSameStoredFields(const MeshRenderer& loaded, const MeshRenderer& source)
{
    EXPECT_EQ(loaded.GetEnabled(), source.GetEnabled());
    EXPECT_EQ(loaded.GetRendererFlags(), source.GetRendererFlags());
    EXPECT_EQ(loaded.GetRenderingLayerMask(), source.GetRenderingLayerMask());
    EXPECT_EQ(loaded.GetLightmapIndex(), source.GetLightmapIndex());
    EXPECT_EQ(loaded.GetLightmapIndexDynamic(), source.GetLightmapIndexDynamic());
    // This one is an ASSERT because the loop below indexes the loaded slots by the source's count.
    // It returns from this helper only, so the calling test carries on.
    ASSERT_EQ(loaded.GetMaterialCount(), source.GetMaterialCount());
    for (int i = 0; i < source.GetMaterialCount(); ++i)
    {
        EXPECT_EQ(loaded.GetMaterialID(i), source.GetMaterialID(i)) << "slot " << i;
    }
    EXPECT_EQ(loaded.GetFirstSubMesh(), source.GetFirstSubMesh());
    EXPECT_EQ(loaded.GetSubMeshCount(), source.GetSubMeshCount());
    EXPECT_EQ(loaded.GetStaticBatchRoot(), source.GetStaticBatchRoot());
    EXPECT_EQ(loaded.GetProbeAnchor(), source.GetProbeAnchor());
    EXPECT_EQ(loaded.GetSortingLayerID(), source.GetSortingLayerID());
    EXPECT_EQ(loaded.GetSortingLayer(), source.GetSortingLayer());
    EXPECT_EQ(loaded.GetSortingOrder(), source.GetSortingOrder());
}

// A renderer as older data stored it: some fields only.
struct OlderRenderer
{
    // Stored layout: enabled at 0, cast shadows at 1, receive shadows at 2, padding at 3, the mask
    // at 4 to 7, the sorting order at 8 and 9, then padding to 12. The byte-order test swaps bytes
    // at these offsets, so changing a field here means changing them too.
    bool enabled = true;
    uint8_t castShadows = 3;
    uint8_t receiveShadows = 0;
    // Four different bytes, so a swap that is missed or done twice shows up as 0x04030201.
    uint32_t renderingLayerMask = 0x01020304u;
    // -300 is 0xFED4. Read in the wrong byte order it would be 0xD4FE, or -11010, so both the sign
    // and the order of the bytes are put to the test.
    int16_t sortingOrder = -300;
    // The stored root goes by the real component's type name although this struct is unrelated to
    // it; the fields are then matched by the names given in Transfer.
    static const char* GetTypeString() { return "MeshRenderer"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(castShadows, "m_CastShadows");
        transfer.Transfer(receiveShadows, "m_ReceiveShadows");
        // Pads the three single bytes to a 4-byte boundary, which puts the mask at offset 4.
        transfer.Align();
        transfer.Transfer(renderingLayerMask, "m_RenderingLayerMask");
        transfer.Transfer(sortingOrder, "m_SortingOrder");
        transfer.Align();
    }
};

// Records the references a walk visits, in order.
struct RecordingRemap : GenerateIDFunctor
{
    // seen and flags grow together, one entry per visit, so the same index in both describes the
    // same reference.
    std::vector<int32_t> seen;
    std::vector<uint32_t> flags;
    int32_t RemapID(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.push_back(instanceID);
        flags.push_back(metaFlags);
        // Handing the ID back unchanged means the walk only observes and the renderer keeps its
        // references.
        return instanceID;
    }
};
}

// Stores one renderer, loads it into a new one with each reader and writes that one out again.
// Comparing the bytes as well as the getters catches a field that has no comparison in the helper.
TEST(RendererStoredForm, EveryFieldComesBackThroughBothReadersAndWritesTheSameBytes)
{
    References references;
    MeshRenderer* source = MakeStoredRenderer(references);
    const StoredData stored = StoreObject(*source);
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "version-tolerant reader" : "binary reader");
        MeshRenderer* loaded = CreateObject<MeshRenderer>();
        // Captures messages from the load; a correct load of undamaged data must log nothing,
        // which is checked before the fields are compared.
        LogCapture log;
        if (tolerant)
        {
            ASSERT_TRUE(ReadObjectTolerantly(*loaded, stored));
        }
        else
            ReadObjectBytes(*loaded, stored.bytes);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        ExpectSameStoredFields(*loaded, *source);
        // Compares the whole stream, padding included, so bytes left unset by the writer would
        // also show here.
        EXPECT_EQ(WriteObjectBytes(*loaded), stored.bytes);
        DestroyObjectImmediately(loaded);
    }
    DestroyObjectImmediately(source);
}

// The names, types and flags here are part of the stored format. Renaming a field in the
// renderer's transfer breaks the lookup by name in data already written, so a failure here means
// that the format has changed, even when the round trip still passes.
TEST(RendererStoredForm, TheTypeTreeNamesEachFieldWithItsTypeAndMetaFlags)
{
    References references;
    MeshRenderer* renderer = MakeStoredRenderer(references);
    const StoredData stored = StoreObject(*renderer);
    struct Field
    {
        const char* path;
        const char* type;
        uint32_t meta;
    };
    // One row per field, with a dotted path for struct members. The single-bit switches are stored
    // as UInt8 rather than bool, and only m_Enabled is a bool.
    const Field fields[] = {
        {"m_Enabled", "bool", 0x1}, {"m_CastShadows", "UInt8", 0}, {"m_ReceiveShadows", "UInt8", 0x100},
        {"m_DynamicOccludee", "UInt8", 0x100}, {"m_MotionVectors", "UInt8", 0}, {"m_LightProbeUsage", "UInt8", 0},
        {"m_ReflectionProbeUsage", "UInt8", 0}, {"m_RenderingLayerMask", "unsigned int", 0},
        {"m_LightmapIndex", "UInt16", 0x800001}, {"m_LightmapIndexDynamic", "UInt16", 0x800001},
        {"m_LightmapTilingOffset", "Vector4f", 0x800001}, {"m_LightmapTilingOffsetDynamic", "Vector4f", 0x800001},
        {"m_Materials", "vector", 0}, {"m_StaticBatchInfo", "StaticBatchInfo", 0x1},
        // The members are given no flags of their own; the tree records the struct's on them.
        {"m_StaticBatchInfo.firstSubMesh", "UInt16", 0x1}, {"m_StaticBatchInfo.subMeshCount", "UInt16", 0x1},
        {"m_StaticBatchRoot", "PPtr<Transform>", 0x1}, {"m_ProbeAnchor", "PPtr<Transform>", 0},
        {"m_LightProbeVolumeOverride", "PPtr<GameObject>", 0}, {"m_SortingLayerID", "int", 0x800001},
        {"m_SortingLayer", "SInt16", 0x1}, {"m_SortingOrder", "SInt16", 0x1},
    };
    for (const Field& field : fields)
    {
        TypeTreeCursor node = stored.tree.Root().FindChildByPath(field.path);
        // Stops at a path the tree lacks, because the next checks read through the node.
        ASSERT_TRUE(node) << field.path;
        EXPECT_EQ(std::string(node.Type()), field.type) << field.path;
        // Alignment marks are the tree's own; the field's meta flags are the rest.
        EXPECT_EQ(node.GetNode().m_MetaFlag & ~uint32_t(kMetaAlignBytes | kMetaAnyChildAligns), field.meta) << field.path;
    }
    DestroyObjectImmediately(renderer);
}

// Damages the six bytes at offsets 13 to 18 and reads them back. Each must be cut to its width
// before it is merged into the shared flag word, or its extra ones would spill into neighbouring
// fields.
TEST(RendererStoredForm, BitFieldBytesAreMaskedToTheirWidthsAndKeepTheOtherFlags)
{
    References references;
    MeshRenderer* source = MakeStoredRenderer(references);
    StoredData stored = StoreObject(*source);
    // Every bit-field byte damaged to all ones reads as its field's largest value.
    for (size_t at = kCastShadowsAt; at < kCastShadowsAt + 6; ++at)
        stored.bytes[at] = 0xFF;
    // With 0xFF in each byte, a 2-bit field reads 0xFF & 3 = 3, the 3-bit light probe usage reads
    // 0xFF & 7 = 7, and the one-bit switches read true, although the source had stored false for
    // them.
    MeshRenderer* loaded = CreateObject<MeshRenderer>();
    ReadObjectBytes(*loaded, stored.bytes);
    EXPECT_EQ(loaded->GetCastShadows(), 3u);
    EXPECT_TRUE(loaded->GetReceiveShadows());
    EXPECT_TRUE(loaded->GetDynamicOccludee());
    EXPECT_EQ(loaded->GetMotionVectors(), 3u);
    EXPECT_EQ(loaded->GetLightProbeUsage(), 7u);
    EXPECT_EQ(loaded->GetReflectionProbeUsage(), 3u);
    // The renderer type and the visibility bit share the flag word but have no stored byte, so
    // they must still hold what the new renderer was created with.
    EXPECT_EQ(loaded->GetRendererType(), kRendererMesh) << "the type bits are not stored";
    EXPECT_FALSE(loaded->IsVisibleInScene());
    DestroyObjectImmediately(loaded);
    DestroyObjectImmediately(source);
}

// Reads the shorter OlderRenderer layout into a real renderer by field name, once as written and
// once with its multi-byte values reversed and the swap flag set.
TEST(RendererStoredForm, OlderDataKeepsMissingFieldsAndTheOtherByteOrderIsSwapped)
{
    OlderRenderer older;
    const StoredData stored = Store(older);
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "other byte order" : "this byte order");
        // Works on a copy, so the reversed bytes of one pass don't reach the stored original.
        StoredData input{stored.tree, stored.bytes};
        if (swap)
        {
            // m_RenderingLayerMask at 4 and m_SortingOrder at 8, as the other machine writes them.
            std::swap(input.bytes[4], input.bytes[7]);
            // Together with the swap of bytes 4 and 7 this reverses the mask. The bytes at 0 to 2
            // are single-byte fields and have no order to change.
            std::swap(input.bytes[5], input.bytes[6]);
            std::swap(input.bytes[8], input.bytes[9]);
        }
        MeshRenderer* loaded = CreateObject<MeshRenderer>();
        // The older data has neither of these two fields. They are set to values other than a new
        // renderer's before the read, so that a reader which reset missing fields would be
        // noticed.
        loaded->SetDynamicOccludee(false);
        loaded->SetLightmapIndex(42);
        ReadTolerantly(*loaded, input, swap ? uint32_t(kTransferSwapBytes) : 0u);
        EXPECT_EQ(loaded->GetCastShadows(), 3u);
        EXPECT_FALSE(loaded->GetReceiveShadows());
        EXPECT_FALSE(loaded->GetDynamicOccludee()) << "a field the data lacks keeps its bits";
        EXPECT_EQ(loaded->GetLightmapIndex(), 42);
        EXPECT_EQ(loaded->GetRenderingLayerMask(), 0x01020304u);
        EXPECT_EQ(loaded->GetSortingOrder(), -300);
        DestroyObjectImmediately(loaded);
    }
}

// Overwrites the stored material count with values that don't fit the data left in the stream. The
// reader has to reject or limit the count before it sizes the slots; otherwise a damaged file
// could ask for an enormous allocation.
TEST(RendererStoredForm, AMaterialCountTheStreamCannotHoldSizesNoSlots)
{
    References references;
    MeshRenderer* source = MakeStoredRenderer(references);
    StoredData stored = StoreObject(*source);
    // Confirms that the computed offset really lands on the count, so the writes below can't
    // silently damage some other field after a layout change.
    ASSERT_EQ(PeekInt32(stored.bytes, kMaterialCountAt), 3);
    // The largest int, a moderate count and a negative one. At 12 bytes per reference, 1 << 20
    // slots would need 12582912 bytes, far more than this stream holds, yet the number is small
    // enough to pass a plain overflow check.
    for (int32_t count : {0x7FFFFFFF, 1 << 20, -1})
    {
        SCOPED_TRACE(count);
        std::vector<uint8_t> damaged = stored.bytes;
        PokeInt32(damaged, kMaterialCountAt, count);
        MeshRenderer* loaded = CreateObject<MeshRenderer>();
        // Keeps messages about the damaged data out of the test output; their text is not checked.
        LogCapture log;
        ReadObjectBytes(*loaded, damaged);
        // Only an upper bound is required: anything up to the three slots really stored is
        // accepted, zero included.
        EXPECT_LE(loaded->GetMaterialCount(), 3);
        DestroyObjectImmediately(loaded);
    }
    DestroyObjectImmediately(source);
}

// Order matters here because code that uses the walk sees only a sequence of IDs. Null references
// are visited too, as 0.
TEST(RendererStoredForm, TheReferenceWalkVisitsMaterialsThenBatchRootAnchorAndVolume)
{
    References references;
    MeshRenderer* renderer = MakeStoredRenderer(references);
    RecordingRemap remap;
    PPtrRemapTransfer walk(0, false);
    walk.SetFunctor(&remap);
    renderer->VirtualTransferRemapPPtrs(walk);
    const InstanceID material = references.material->GetInstanceID();
    const InstanceID transform = references.holder->GetTransformPtr()->GetInstanceID();
    // m_GameObject first (the component's own), then the renderer's references in order, then
    // the mesh renderer's extra vertex streams.
    const std::vector<int32_t> expected = {0, material, 0, material, transform, transform, 0, 0};
    // Index by index: the GameObject, slots 0 to 2 with the empty one in the middle, the batch
    // root, the anchor, the probe volume and the vertex streams.
    EXPECT_EQ(remap.seen, expected);
    // Guards the access to flags[4] below, which is the batch root's entry.
    ASSERT_EQ(remap.flags.size(), expected.size());
    EXPECT_NE(remap.flags[4] & kMetaBit0, 0u) << "the batch root carries its meta flag";
    DestroyObjectImmediately(renderer);
}

// The anchor manager counts renderers per anchor, so a load that replaces the anchor must take the
// renderer off the old count and add it to the new one. Otherwise the old anchor would keep a
// count for a renderer that no longer uses it.
TEST(RendererStoredForm, ALoadMovesARendererInTheSceneFromItsOldProbeAnchorToTheNewOne)
{
    GameObject* object = CreateGameObject("renderer", true, "Transform", "MeshRenderer", nullptr);
    GameObject* first = CreateGameObject("first anchor", true, "Transform", nullptr);
    GameObject* second = CreateGameObject("second anchor", true, "Transform", nullptr);
    // The IDs are taken as values now, because the last count is asked for after the second anchor
    // has been destroyed.
    const InstanceID firstID = first->GetTransformPtr()->GetInstanceID();
    const InstanceID secondID = second->GetTransformPtr()->GetInstanceID();
    MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
    ReflectionProbeAnchorManager& anchors = GetReflectionProbeAnchorManager();
    // Saves the state with the second anchor, then goes back to the first, so that loading the
    // saved bytes really changes the anchor of a registered renderer.
    renderer->SetProbeAnchor(secondID);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*renderer);
    renderer->SetProbeAnchor(firstID);
    ASSERT_EQ(anchors.GetRendererCount(firstID), 1);
    ReadObjectBytes(*renderer, bytes);
    // Reading the bytes and finishing the load are two steps, and the counts are checked only
    // after both.
    renderer->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(anchors.GetRendererCount(firstID), 0);
    EXPECT_EQ(anchors.GetRendererCount(secondID), 1);
    // A renderer loaded fresh into the scene counts its anchor once.
    MeshRenderer* fresh = CreateObject<MeshRenderer>();
    ReadObjectBytes(*fresh, bytes);
    // The new renderer joins its GameObject before OnAfterLoad, so that the step can already find
    // it in the scene. From here on the second anchor's object owns it, and destroying that object
    // destroys it too.
    second->AddComponent(*fresh);
    fresh->OnAfterLoad(kDefaultAwakeFromLoad);
    // The first renderer already counts as one. The new one adds exactly one if it is in the
    // scene, and nothing if it is not; 3 would mean that it was registered twice.
    EXPECT_EQ(anchors.GetRendererCount(secondID), fresh->IsInScene() ? 2 : 1);
    DestroyObjectImmediately(object);
    DestroyObjectImmediately(second);
    // Both renderers are gone by now, one with each destroyed object, so the count must have
    // dropped to zero.
    EXPECT_EQ(anchors.GetRendererCount(secondID), 0);
    DestroyObjectImmediately(first);
}

// ---- Animation bindings ----

namespace
{
// Stands in for the realtime lighting module and keeps each emission it is told about, so a test
// can count the notices.
struct RecordingEnlighten : NullEnlighten
{
    std::vector<ColorRGBAf> emissions;
    bool UpdateRendererEmissiveColor(Renderer*, const ColorRGBAf& emission) override
    {
        emissions.push_back(emission);
        return false;
    }
};

// Does as little as the interface allows: it ignores registrations and creates no evaluators. It
// only has to be present while the renderer bindings are being registered.
struct NoAnimation : IAnimation
{
    bool BindSkinnedMeshBones(Object&, const uint32_t*, int32_t, int16_t*) override { return false; }
    void RegisterAnimationBinding(const RTTI&, int32_t, IAnimationBinding*) override {}
    // Returns a member rather than a local, so the reference stays valid for as long as the stub
    // does.
    JobFence& GetAnimatorJobFence(Object&) override { return fence; }
    IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const dynamic_array<FloatCurve>*, ScriptingObjectPtr) override
    {
        return nullptr;
    }
    void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator*& evaluator) override { evaluator = nullptr; }
    JobFence fence;
};

// The bindings exist only with an animation module: the test gives them one when none is built in.
const IAnimationBinding& Binding(int32_t kind)
{
    // Static, so the stub outlives every call, including any use of its address during
    // registration.
    static NoAnimation animation;
    // Registration happens on the first request only; later calls find the binding and leave the
    // module alone. A module that was already set stays in place, and the stub is taken out again
    // straight after use.
    if (GetRendererBinding(kind) == nullptr)
    {
        IAnimation* previous = GetIAnimation();
        if (previous == nullptr)
            SetIAnimation(&animation);
        RegisterRendererAnimationBindings();
        if (previous == nullptr)
            SetIAnimation(nullptr);
    }
    return *GetRendererBinding(kind);
}
}

// Runs each path through GenerateBinding and, where it binds, takes the packed attribute apart.
// Slot paths bind only as object curves and material properties only as float curves, so the same
// path with the other curve kind must fail.
TEST(RendererAnimationBindings, ThePathTable)
{
    struct Case
    {
        int32_t kind;
        const char* path;
        bool objectCurve;
        bool binds;
        uint32_t component;
        uint32_t bindingKind;
    };
    // The last letter picks the kind: r, g, b, a give a colour and x, y, z, w a vector, with its
    // position as the component. A path with no suffix is a float with component 0, while a bad
    // suffix such as ".q" or ".rg" is refused instead of being taken as a float.
    const uint32_t kColor = RendererMaterialAnimationBinding::kKindColor;
    const uint32_t kVector = RendererMaterialAnimationBinding::kKindVector;
    const uint32_t kFloat = RendererMaterialAnimationBinding::kKindFloat;
    const Case cases[] = {
        {kRendererMaterialSlotBindingKind, "m_Materials.Array.data[2]", true, true, 2, 0},
        {kRendererMaterialSlotBindingKind, "m_Materials.Array.data[2]", false, false, 0, 0},
        {kRendererMaterialSlotBindingKind, "m_Materials.Array.data[-1]", true, false, 0, 0},
        {kRendererMaterialSlotBindingKind, "m_Materials.Array.data[-5]", true, false, 0, 0},
        {kRendererMaterialSlotBindingKind, "m_Materials.Array.data[x]", true, false, 0, 0},
        {kRendererMaterialSlotBindingKind, "m_Materials.Array.data[3", true, false, 0, 0},
        {kRendererMaterialSlotBindingKind, "m_Material.Array.data[3]", true, false, 0, 0},
        {kRendererMaterialPropertyBindingKind, "material._Color.r", false, true, 0, kColor},
        {kRendererMaterialPropertyBindingKind, "material._Color.b", false, true, 2, kColor},
        {kRendererMaterialPropertyBindingKind, "material._Color.a", false, true, 3, kColor},
        {kRendererMaterialPropertyBindingKind, "material._Offset.x", false, true, 0, kVector},
        {kRendererMaterialPropertyBindingKind, "material._Offset.w", false, true, 3, kVector},
        {kRendererMaterialPropertyBindingKind, "material._Glossiness", false, true, 0, kFloat},
        {kRendererMaterialPropertyBindingKind, "material._Color.rg", false, false, 0, 0},
        {kRendererMaterialPropertyBindingKind, "material._Color.q", false, false, 0, 0},
        {kRendererMaterialPropertyBindingKind, "material._Color.", false, false, 0, 0},
        {kRendererMaterialPropertyBindingKind, "material._Color.r", true, false, 0, 0},
        {kRendererMaterialPropertyBindingKind, "materials._Color.r", false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding;
        const bool bound = Binding(c.kind).GenerateBinding(core::string(c.path), c.objectCurve, binding);
        EXPECT_EQ(bound, c.binds) << c.path << (c.objectCurve ? " (object curve)" : " (float curve)");
        // An attribute is only meaningful after a successful bind, and the expected values of a
        // refused row are just fillers.
        if (!bound || !c.binds)
            continue;
        if (c.kind == kRendererMaterialSlotBindingKind)
        {
            // For slots the whole attribute is the slot index, so "data[2]" gives 2.
            EXPECT_EQ(binding.attribute, c.component) << c.path;
        }
        else
        {
            // Bits 28 and 29 hold the component and bits 30 and 31 the kind. "material._Color.b"
            // must therefore give 2 here; the lower 28 bits are not checked.
            EXPECT_EQ((binding.attribute >> 28) & 3, c.component) << c.path;
            EXPECT_EQ(binding.attribute >> 30, c.bindingKind) << c.path;
        }
    }
}

// A curve may outlive the slot it was made for. Writing to index 2 of two slots, or to a negative
// index, must change nothing, and reading there must give 0.
TEST(RendererAnimationBindings, SlotCurvesDriveOnlySlotsThatExist)
{
    References references;
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    renderer->SetMaterialCount(2);
    const IAnimationBinding& slots = Binding(kRendererMaterialSlotBindingKind);
    for (int32_t index : {1, 2, -1, -7})
    {
        BoundCurve bound;
        bound.targetObject = renderer;
        bound.index = index;
        slots.SetObjectValue(bound, references.material->GetInstanceID());
        const bool exists = index >= 0 && index < 2;
        EXPECT_EQ(slots.GetObjectValue(bound), exists ? references.material->GetInstanceID() : 0) << index;
    }
    // Neither the out-of-range writes nor the valid one may add slots or spill into slot 0.
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(renderer->GetMaterialID(0), 0);
    DestroyObjectImmediately(renderer);
}

// Animates the emission colour one component at a time. The lighting module must hear of it once
// per colour, on the blue write, and only while the renderer has a realtime lightmap.
TEST(RendererAnimationBindings, MaterialPropertiesGoToTheRendererSheetAndEmissionBlueNotifiesTheRealtimeLightmap)
{
    References references;
    FastPropertyName color;
    FastPropertyName::InitByName(color, "_EmissionColor");
    references.material->SetColor(color, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(references.material, 0);
    // Gives the renderer a realtime lightmap index, without which no notice is expected.
    renderer->SetLightmapIndexDynamic(0);
    RecordingEnlighten enlighten;
    // The recorder is a local object, so the previous module has to be put back before this test
    // returns.
    IEnlighten* previous = GetIEnlighten();
    SetIEnlighten(&enlighten);
    const IAnimationBinding& properties = Binding(kRendererMaterialPropertyBindingKind);
    const char components[] = {'r', 'g', 'b', 'a'};
    for (int component = 0; component < 4; ++component)
    {
        GenericBinding binding;
        const std::string path = std::string("material._EmissionColor.") + components[component];
        ASSERT_TRUE(properties.GenerateBinding(core::string(path.c_str()), false, binding));
        BoundCurve bound;
        bound.targetObject = renderer;
        // BindValue comes before any get or set, since it supplies the index that the binding
        // later uses to find the property.
        ASSERT_NE(properties.BindValue(*renderer, binding, bound.index), nullptr);
        // Before any write the material answers (what it holds depends on whether a shader
        // model built it).
        if (component == 0)
        {
            // Reads what the material really holds, with 0 for a missing property, so the check
            // works with or without a shader behind the material.
            const float held = references.material->HasProperty(color) ? references.material->GetColor(color).r : 0.0f;
            EXPECT_NEAR(properties.GetFloatValue(bound), held, 1e-6f);
        }
        properties.SetFloatValue(bound, 0.5f + 0.1f * float(component));
        // Red and green leave the list empty, blue adds one entry and alpha adds none: sizes 0, 0,
        // 1, 1.
        EXPECT_EQ(enlighten.emissions.size(), component >= 2 ? 1u : 0u) << path;
    }
    ASSERT_EQ(enlighten.emissions.size(), 1u);
    // The curve's writes land in the renderer's own property sheet, so the material it shares with
    // other renderers stays as it was.
    EXPECT_NE(renderer->GetCustomProperties(), nullptr);
    // Without a realtime lightmap nobody hears it.
    renderer->SetLightmapIndexDynamic(0xFFFE);
    GenericBinding blue;
    ASSERT_TRUE(properties.GenerateBinding(core::string("material._EmissionColor.b"), false, blue));
    BoundCurve bound;
    bound.targetObject = renderer;
    properties.BindValue(*renderer, blue, bound.index);
    properties.SetFloatValue(bound, 1.0f);
    // Still the one notice from the loop, although this was again a blue write.
    EXPECT_EQ(enlighten.emissions.size(), 1u);
    SetIEnlighten(previous);
    DestroyObjectImmediately(renderer);
}

// Checks the float-to-order conversion alone first, then through the generic binding, where the
// sort key must follow, and last the switch field that shares this binding.
TEST(RendererAnimationBindings, SortingOrderCurvesRoundAndSaturate)
{
    struct Case
    {
        float value;
        bool applies;
        int16_t order;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round up, as floor(value + 0.5) does: 1.5 gives 2, but -1.5 gives -1 and not -2.
    // Values outside the 16-bit range stop at its ends, so 40000 gives 32767 rather than wrapping
    // to a negative order.
    const Case cases[] = {{1.5f, true, 2},         {-1.5f, true, -1},       {0.4f, true, 0},
                          {-0.6f, true, -1},       {1e9f, true, 32767},     {-1e9f, true, -32768},
                          {40000.0f, true, 32767}, {nan, false, 0},         {32767.4f, true, 32767}};
    for (const Case& c : cases)
    {
        int16_t order = 99;
        EXPECT_EQ(SortingOrderFromCurveValue(c.value, order), c.applies) << c.value;
        if (c.applies)
        {
            EXPECT_EQ(order, c.order) << c.value;
        }
    }
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    // A start value other than 0 tells "left alone" from "set to zero" when NaN arrives.
    renderer->SetSortingOrder(5);
    const IAnimationBinding& generic = Binding(kRendererGenericBindingKind);
    GenericBinding binding;
    ASSERT_TRUE(generic.GenerateBinding(core::string("m_SortingOrder"), false, binding));
    BoundCurve bound;
    bound.targetObject = renderer;
    ASSERT_NE(generic.BindValue(*renderer, binding, bound.index), nullptr);
    generic.SetFloatValue(bound, nan);
    EXPECT_EQ(renderer->GetSortingOrder(), 5) << "NaN leaves the order";
    generic.SetFloatValue(bound, -1.5f);
    EXPECT_EQ(renderer->GetSortingOrder(), -1);
    // The low half is the order plus 0x8000: -1 + 0x8000 = 0x7FFF. The offset makes negative
    // orders sort before positive ones in an unsigned comparison.
    EXPECT_EQ(renderer->GetSortKey(), 0x80007FFFu) << "the key follows the order";
    // Reading returns the stored order, not the curve's -1.5.
    EXPECT_EQ(generic.GetFloatValue(bound), -1.0f);

    // Reuses the same binding and curve for another field; BindValue must run again, or the curve
    // would still drive the sorting order.
    ASSERT_TRUE(generic.GenerateBinding(core::string("m_ReceiveShadows"), false, binding));
    ASSERT_NE(generic.BindValue(*renderer, binding, bound.index), nullptr);
    // The switch turns on when the absolute value exceeds 0.001: 0.0005 still counts as off, while
    // -0.002 counts as on.
    for (float value : {0.0f, 0.0005f, 0.002f, -0.002f})
    {
        generic.SetFloatValue(bound, value);
        EXPECT_EQ(renderer->GetReceiveShadows(), std::fabs(value) > 0.001f) << value;
        EXPECT_EQ(generic.GetFloatValue(bound), std::fabs(value) > 0.001f ? 1.0f : 0.0f);
    }
    DestroyObjectImmediately(renderer);
}

// The width sits in a reference-counted shape that a job may be reading. A write must copy the
// shape first if anyone else holds it, and may reuse it otherwise.
TEST(RendererAnimationBindings, TheTrailsWidthCurveWritesItsOwnCopyOfASharedShape)
{
    const IAnimationBinding& width = Binding(kTrailWidthBindingKind);
    GenericBinding generic;
    ASSERT_TRUE(width.GenerateBinding(core::string("m_Parameters.widthMultiplier"), false, generic));
    EXPECT_FALSE(width.GenerateBinding(core::string("m_Parameters.widthMultiplier"), true, generic)) << "not an object curve";
    EXPECT_FALSE(width.GenerateBinding(core::string("widthMultiplier"), false, generic));
    // Generates the binding again, because the two refused calls were given the same object and
    // its content can't be relied on after them.
    ASSERT_TRUE(width.GenerateBinding(core::string("m_Parameters.widthMultiplier"), false, generic));
    TrailRenderer* trail = CreateObject<TrailRenderer>();
    trail->Reset();
    BoundCurve bound;
    bound.targetObject = trail;
    // Compares addresses: the binding must return the shared record for float itself, which tells
    // the caller what type of value it drives.
    ASSERT_EQ(width.BindValue(*trail, generic, bound.index), &GetSimpleTypeRecord(kSimpleTypeFloat));
    EXPECT_EQ(width.GetFloatValue(bound), 1.0f);

    // A geometry job holds the shape: the curve's value goes to the trail, the job keeps its own.
    const LineParameters* held = &trail->GetParameters();
    // Takes a second reference, as a job would. The cast is needed because the trail hands out its
    // shape as const.
    const_cast<LineParameters*>(held)->AddRef();
    width.SetFloatValue(bound, 2.5f);
    EXPECT_NE(&trail->GetParameters(), held);
    EXPECT_EQ(trail->GetParameters().widthMultiplier, 2.5f);
    EXPECT_EQ(held->widthMultiplier, 1.0f);
    EXPECT_EQ(width.GetFloatValue(bound), 2.5f);
    // Gives back the extra reference. The trail has already moved to its own copy, so held must
    // not be read after this.
    const_cast<LineParameters*>(held)->Release();
    // Unshared, the value is written in place.
    const LineParameters* own = &trail->GetParameters();
    width.SetFloatValue(bound, 0.25f);
    EXPECT_EQ(&trail->GetParameters(), own);
    EXPECT_EQ(trail->GetParameters().widthMultiplier, 0.25f);
    DestroyObjectImmediately(trail);
}
