/*
 * Checks which objects a collection of unused assets deletes and which it keeps: build a small
 * graph of objects, run GarbageCollectSharedAssets, then look the objects up again by ID. The test
 * classes carry reference fields of their own and are registered through namespace-scope objects,
 * which are constructed before a test can create an instance. The fixture remembers the IDs of
 * what Make creates and deletes the survivors, while game objects are destroyed by the tests
 * themselves. Tracked records have to be taken before the collection, since they read the ID from
 * the living object. Later tests run the same graph with the third argument true and false, so the
 * fast paths and the general walk must give the same result.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <iterator>
#include <string>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/LoadedObjects.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// An asset that references another object, walked through its reference transfer.
class CollectedMaterial : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(CollectedMaterial, NamedObject)
public:
    CollectedMaterial(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override
    {
        transfer.Transfer(texture, "m_Texture");
        // The callback runs in the middle of the marking, right after the reference has been
        // handed to the transfer. The loading test uses this to create an object while a
        // collection is under way; with the default null pointer the walk has no side effect.
        if (onWalk != nullptr)
            onWalk(*this);
    }
    PPtr<Object> texture;
    void (*onWalk)(CollectedMaterial& self) = nullptr;
};
RTTI CollectedMaterial::s_TypeRecord;
void CollectedMaterial::RegisterClass()
{
    RegisterObjectClassOf<CollectedMaterial>("CollectedMaterial", "", "Tests", 910301, kClassFlagNone);
}
const TestClassRegistration s_RegisterMaterial(&CollectedMaterial::RegisterClass);

// A large leaf asset: exempt from the walk, so its own reference is never followed.
class CollectedTexture : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(CollectedTexture, NamedObject)
public:
    CollectedTexture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // The transfer does offer its reference, so a walk that failed to exempt this class would keep
    // the object behind it. That is what makes the exemption visible to a test.
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override { transfer.Transfer(extra, "m_Extra"); }
    PPtr<Object> extra;
};
RTTI CollectedTexture::s_TypeRecord;
void CollectedTexture::RegisterClass()
{
    // Apart from name and number, the attribute arguments are what this registration has and that
    // of CollectedMaterial lacks. Without them the two classes would look alike to the walk, and
    // the assets behind a texture would be expected to stay.
    RegisterObjectClassOf<CollectedTexture>("CollectedTexture", "", "Tests", 910302, kClassFlagNone, ObjectClassCallbacks(),
                                            GetTrackedAssetAttribute(), 1);
}
const TestClassRegistration s_RegisterTexture(&CollectedTexture::RegisterClass);

// A class of its own derived from Base that stores one reference more than Base does.
template<class Base>
class WithExtraReference : public Base
{
    ZELKO_DECLARE_OBJECT_CLASS(WithExtraReference, Base)
public:
    WithExtraReference(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override
    {
        // The base transfer has to run as well, or the derived class would hide the references of
        // its base. An ExtendedMeshFilter, for example, would then report its extra reference but
        // not its mesh.
        Base::VirtualTransferRemapPPtrs(transfer);
        transfer.Transfer(extra, "m_Extra");
    }
    PPtr<Object> extra;
};
// Each instantiation gets a type record of its own, so the derived mesh filter and the derived
// text asset are separate classes to the object system.
template<class Base>
RTTI WithExtraReference<Base>::s_TypeRecord;

using ExtendedMeshFilter = WithExtraReference<MeshFilter>;
// RegisterClass is specialised for each alias because the name and number differ. The
// specialisation must stand before the registration object that takes its address, since a member
// may not be specialised after a use that would instantiate it.
template<>
void ExtendedMeshFilter::RegisterClass()
{
    RegisterObjectClassOf<ExtendedMeshFilter>("ExtendedMeshFilter", "", "Tests", 910303, kClassFlagNone);
}
const TestClassRegistration s_RegisterExtendedFilter(&ExtendedMeshFilter::RegisterClass);

using ReferencingTextAsset = WithExtraReference<TextAsset>;
template<>
void ReferencingTextAsset::RegisterClass()
{
    RegisterObjectClassOf<ReferencingTextAsset>("ReferencingTextAsset", "", "Tests", 910304, kClassFlagNone);
}
const TestClassRegistration s_RegisterReferencingTextAsset(&ReferencingTextAsset::RegisterClass);

// Hands every reference of a walk that is still empty an asset of its own, and lists them.
class FillEmptyReferences : public GenerateIDFunctor
{
public:
    explicit FillEmptyReferences(std::vector<InstanceID>& made) : m_Made(made) {}
    // In a write-back walk the returned ID replaces the stored one. Returning a nonzero ID
    // unchanged therefore leaves fields that a setter has already filled, and the owner reference,
    // as they are; an ID of 0 is answered with the ID of a new asset.
    int32_t RemapID(int32_t instanceID, uint32_t) override
    {
        if (instanceID != 0)
            return instanceID;
        TestAsset* asset = CreateObject<TestAsset>();
        asset->SetName("named by a field the test does not set by name");
        asset->SetIsPersistent(true);
        // The ID goes to the fixture's list for deletion at the end, while the pointer goes to
        // this walk's own list, whose size tells how many references were empty.
        m_Made.push_back(asset->GetInstanceID());
        filled.push_back(asset);
        return asset->GetInstanceID();
    }
    std::vector<Object*> filled;

private:
    // Refers to the list of the fixture, so the functor must not outlive the test that made it.
    std::vector<InstanceID>& m_Made;
};

// Objects made by a test; whatever the collection left is deleted at the end.
class GarbageCollectTest : public ::testing::Test
{
public: // the row functions of a table test make objects through it too
    // Works from IDs and not from pointers, because the collection may have deleted any of these
    // objects. An ID that no longer resolves is skipped, which also covers an object that went
    // away together with an earlier one in this loop.
    ~GarbageCollectTest() override
    {
        for (InstanceID id : m_Made)
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
    }
    // The defaults give an asset that is an ordinary candidate for deletion: persistent, with no
    // hide flag, so that it stays only if something reaches it. Pass 32 as hideFlags to make it a
    // root, or false as persistent to make a run-time object. Objects created directly with
    // CreateObject must be added to m_Made by hand.
    template<class T>
    T* Make(const char* name, bool persistent = true, uint32_t hideFlags = 0)
    {
        T* object = CreateObject<T>();
        object->SetName(name);
        object->SetIsPersistent(persistent);
        if (hideFlags != 0)
            object->SetHideFlags(hideFlags);
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // A persistent hierarchy kept by its root's hide flag; the child's component references an asset.
    struct Prefab
    {
        GameObject* root;
        GameObject* child;
        ReferencingTestComponent* component;
        CollectedMaterial* asset;
    };
    Prefab MakePrefab()
    {
        GameObject& root = MakeGameObject("prefab root");
        GameObject& child = MakeGameObject("prefab child", &root);
        ReferencingTestComponent& component = AddTestComponent<ReferencingTestComponent>(child, "referencing");
        // Runs after the component has been added, so that the referencing component is made
        // persistent too. If part of the hierarchy stayed a scene object, it could be kept for
        // that reason and the test would no longer depend on the references.
        for (GameObject* gameObject : {&root, &child})
        {
            gameObject->SetIsPersistent(true);
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                gameObject->GetComponentAtIndex(i)->SetIsPersistent(true);
        }
        // Only the root gets the flag. The child, its component and the asset have none, so losing
        // any link of the chain below the root shows up as a deleted object.
        root.SetHideFlags(32);
        CollectedMaterial* asset = Make<CollectedMaterial>("used by the prefab");
        component.second = PPtr<Object>(asset->GetInstanceID());
        return Prefab{&root, &child, &component, asset};
    }
    // A persistent inactive game object with its transform, outside any hierarchy.
    GameObject& MakeAssetGameObject(const char* name)
    {
        // The object gets no hide flag and no parent, so a reference has to keep it. The renderer
        // row stores the transform of such an object, and the game object itself is then reached
        // through the transform's owner reference.
        GameObject& gameObject = MakeGameObject(name, nullptr, false);
        gameObject.SetIsPersistent(true);
        gameObject.GetTransformPtr()->SetIsPersistent(true);
        return gameObject;
    }
    std::vector<InstanceID> m_Made;
};

// Remembers an object in a form that can be asked about after its deletion. Alive only compares
// the stored pointer with what the ID resolves to now and does not read the object, so it gives
// false both when the ID resolves to nothing and when it resolves to a different object.
struct Tracked
{
    Object* object;
    InstanceID id;
    bool Alive() const { return Object::IDToPointer(id) == object; }
};
Tracked Track(Object* object)
{
    return Tracked{object, object->GetInstanceID()};
}
}

TEST_F(GarbageCollectTest, ATextureOnlyAnUnusedMaterialReferencesGoesWithItAndTheConsoleReportsThem)
{
    CollectedTexture* texture = Make<CollectedTexture>("texture");
    CollectedMaterial* material = Make<CollectedMaterial>("material");
    material->texture = PPtr<Object>(texture->GetInstanceID());
    Tracked t = Track(texture), m = Track(material);

    LogCapture console;
    // Counted after all objects of the test exist, so the difference between the two counts is
    // what the collection removed.
    const size_t before = GetLoadedObjectCount();
    GarbageCollectSharedAssets(false, true);
    EXPECT_FALSE(t.Alive());
    EXPECT_FALSE(m.Alive());
    const size_t after = GetLoadedObjectCount();
    // At least two objects must go, and more may, because other unused objects can be loaded as
    // well. Stopping here on failure also protects the unsigned subtraction below. With 100
    // objects before and 98 after, the expected text names 2 unloaded and 98 loaded.
    ASSERT_GE(before, after + 2);
    ASSERT_EQ(console.Lines().size(), 2u);
    EXPECT_EQ(console.Lines()[0].text, "\nUnloading " + std::to_string(before - after) +
                                           " unused Assets to reduce memory usage. Loaded Objects now: " + std::to_string(after) + ".\n");
    // Five durations; two blanks stand before "DeleteObjects".
    const std::string& timing = console.Lines()[1].text;
    // The start value of -1 marks a duration that was not read, so the checks for values of at
    // least 0 fail if the scan stops early.
    double total = -1, find = -1, mapping = -1, mark = -1, deletion = -1;
    // The result of 5 proves that all five numbers were read, but not the exact layout: a blank in
    // the format matches any amount of white space, and text after the last number does not affect
    // the count. The two checks that follow cover the double blank and the ending.
    EXPECT_EQ(5, sscanf(timing.c_str(), "Total: %lf ms (FindLiveObjects: %lf ms CreateObjectMapping: %lf ms MarkObjects: %lf ms  DeleteObjects: %lf ms)",
                        &total, &find, &mapping, &mark, &deletion)) << timing;
    EXPECT_NE(timing.find(" ms  DeleteObjects: "), std::string::npos);
    EXPECT_EQ(timing.substr(timing.size() - 3), ")\n\n");
    // The durations are read back from printed text, so the parts may add up to slightly more than
    // the total; the small tolerance absorbs that.
    EXPECT_GE(total, find + mapping + mark + deletion - 0.001);
    EXPECT_GE(find, 0.0);
    EXPECT_GE(deletion, 0.0);
    EXPECT_TRUE(console.Entries().empty());
}

TEST_F(GarbageCollectTest, HideFlag32KeepsAnAssetAndWhatItReferencesButANotTraversedClassIsNotWalked)
{
    CollectedTexture* texture = Make<CollectedTexture>("texture");
    CollectedMaterial* kept = Make<CollectedMaterial>("kept", true, 32);
    kept->texture = PPtr<Object>(texture->GetInstanceID());
    // The texture is kept through the material, yet what the texture references is not followed.
    TestAsset* behindTexture = Make<TestAsset>("behind texture");
    texture->extra = PPtr<Object>(behindTexture->GetInstanceID());
    // A kept texture (exempt from the walk) does not keep its reference either.
    CollectedTexture* keptTexture = Make<CollectedTexture>("kept texture", true, 32 | 1);
    TestAsset* behindKeptTexture = Make<TestAsset>("behind kept texture");
    keptTexture->extra = PPtr<Object>(behindKeptTexture->GetInstanceID());
    // The sum of these flags is 84, in which bit 32 is clear, so the asset is deleted like one
    // without flags. The kept texture above has 33, where the extra bit does not stop bit 32 from
    // working.
    TestAsset* otherFlags = Make<TestAsset>("other hide flags", true, 4 | 16 | 64);
    Tracked t = Track(texture), k = Track(kept), b = Track(behindTexture), kt = Track(keptTexture),
            bk = Track(behindKeptTexture), o = Track(otherFlags);

    LogCapture console;
    GarbageCollectSharedAssets(true, false);
    EXPECT_TRUE(k.Alive());
    EXPECT_TRUE(t.Alive());
    EXPECT_TRUE(kt.Alive());
    EXPECT_FALSE(b.Alive());
    EXPECT_FALSE(bk.Alive());
    EXPECT_FALSE(o.Alive());
}

TEST_F(GarbageCollectTest, RunTimeObjectsAreRootsOnlyWhenAsked)
{
    CollectedTexture* fileTexture = Make<CollectedTexture>("file texture");
    CollectedMaterial* runtimeMaterial = Make<CollectedMaterial>("run-time material", false);
    runtimeMaterial->texture = PPtr<Object>(fileTexture->GetInstanceID());
    Tracked t = Track(fileTexture), m = Track(runtimeMaterial);

    LogCapture console;
    // The order of the two collections matters. The first treats the run-time material as a root
    // and so keeps the file texture behind it; the second, with the argument false, finds the same
    // pair without a root and deletes both.
    GarbageCollectSharedAssets(false, true);
    EXPECT_TRUE(m.Alive());
    EXPECT_TRUE(t.Alive());
    GarbageCollectSharedAssets(false, false);
    EXPECT_FALSE(m.Alive());
    EXPECT_FALSE(t.Alive());
}

TEST_F(GarbageCollectTest, SceneObjectsStayAndTheirComponentsKeepWhatTheyReference)
{
    GameObject& go = MakeGameObject("holder");
    ReferencingTestComponent& component = AddTestComponent<ReferencingTestComponent>(go, "referencing");
    CollectedMaterial* used = Make<CollectedMaterial>("used");
    // This texture is a run-time object, but the collection below is asked not to treat those as
    // roots. It therefore survives only through the chain from component to material to texture.
    CollectedTexture* usedTexture = Make<CollectedTexture>("used texture", false);
    used->texture = PPtr<Object>(usedTexture->GetInstanceID());
    component.first = PPtr<Object>(used->GetInstanceID());
    // A component's own game object is kept by being scene structure, not by the reference.
    GameObject& bare = MakeGameObject("bare");
    Tracked u = Track(used), ut = Track(usedTexture), g = Track(&go), c = Track(&component), bg = Track(&bare),
            transform = Track(go.GetTransformPtr());

    LogCapture console;
    GarbageCollectSharedAssets(true, false);
    EXPECT_TRUE(u.Alive());
    EXPECT_TRUE(ut.Alive());
    EXPECT_TRUE(g.Alive());
    EXPECT_TRUE(c.Alive());
    EXPECT_TRUE(bg.Alive());
    EXPECT_TRUE(transform.Alive());
    // Game objects made by MakeGameObject are not in m_Made, so the destructor of the fixture
    // would leave them loaded.
    DestroyGameObject(go);
    DestroyGameObject(bare);
}

TEST_F(GarbageCollectTest, TheGlobalManagersAndTheExtraRootsKeepTheirObjects)
{
    // A manager object in the table's last global slot is kept; the same class elsewhere is not.
    ASSERT_EQ(kGlobalManagerSlotCount, 23);
    const int slot = kGlobalManagerSlotCount - 1;
    // The slot may already hold a manager or be empty. Either way the old content is put back
    // after the collection, so the table does not go on pointing at an object that the fixture
    // deletes.
    GameManager* previous = GetManagerFromTable(slot);
    BuildSettings* inTable = CreateObject<BuildSettings>();
    BuildSettings* outside = CreateObject<BuildSettings>();
    m_Made.push_back(inTable->GetInstanceID());
    m_Made.push_back(outside->GetInstanceID());
    SetManagerInTable(slot, inTable);
    Tracked table = Track(inTable), loose = Track(outside);
    // Every manager the table holds survives.
    std::vector<Tracked> managers;
    // Runs after the slot has been replaced, so the list includes the new manager. Empty slots are
    // skipped, because Track reads the object it is given.
    for (int i = 0; i < kGlobalManagerSlotCount; ++i)
        if (GameManager* manager = GetManagerFromTable(i))
            managers.push_back(Track(manager));

    // Static, because the callback below must convert to a plain function pointer and so cannot
    // capture a local variable. It is assigned anew before the callback is registered.
    static InstanceID s_ExtraRoot = 0;
    TestAsset* extra = Make<TestAsset>("extra root");
    TestAsset* notExtra = Make<TestAsset>("not an extra root");
    s_ExtraRoot = extra->GetInstanceID();
    Tracked e = Track(extra), n = Track(notExtra);
    void (*addRoots)(GenericSlowGarbageCollector&) = [](GenericSlowGarbageCollector& collector) {
        // The callback first passes 0 and an ID that this test has made no object for. The
        // collection has to cope with both and still honour the real root that comes third.
        MarkUnusedAssetRoot(collector, 0);
        MarkUnusedAssetRoot(collector, 0x7FFFFF00);
        MarkUnusedAssetRoot(collector, s_ExtraRoot);
    };
    GetGlobalCallbacks().addUnusedAssetRoots.Register(addRoots);

    LogCapture console;
    GarbageCollectSharedAssets(false, false);
    // The callback list is global, so the entry is removed before the results are checked. Left in
    // place, it would add roots to the collections of later tests. The same function pointer
    // identifies the entry in both calls.
    GetGlobalCallbacks().addUnusedAssetRoots.Unregister(addRoots);
    SetManagerInTable(slot, previous);
    EXPECT_TRUE(table.Alive());
    EXPECT_FALSE(loose.Alive());
    for (const Tracked& manager : managers)
        EXPECT_TRUE(manager.Alive()) << manager.object->GetClassName();
    EXPECT_TRUE(e.Alive());
    EXPECT_FALSE(n.Alive());
}

TEST_F(GarbageCollectTest, TheScriptManagerKeepsTheScriptsItListsThoughNoBehaviourUsesThem)
{
    MonoManager* manager = GetMonoManager();
    // An existing manager is used as it is and is not put on the list for deletion; only one
    // created here belongs to the test.
    if (manager == nullptr)
    {
        manager = CreateObject<MonoManager>();
        m_Made.push_back(manager->GetInstanceID());
    }
    // Made at run time and used by no behaviour: only the manager's list reaches them.
    MonoScript* listed = Make<MonoScript>("listed script", false);
    MonoScript* unlisted = Make<MonoScript>("unlisted script", false);
    manager->GetScripts().push_back(PPtr<MonoScript>(listed->GetInstanceID()));
    Tracked l = Track(listed), u = Track(unlisted);

    LogCapture console;
    GarbageCollectSharedAssets(false, false);
    // Undoes the push above before the fixture deletes the listed script, so a manager that
    // outlives the test keeps no reference to it. The pair relies on nothing else being appended
    // to the list in between.
    manager->GetScripts().pop_back();
    EXPECT_TRUE(l.Alive());
    EXPECT_FALSE(u.Alive());
}

TEST_F(GarbageCollectTest, LoadingDuringTheCollectionIsReportedAndTheCollectionFinishes)
{
    // The hide flag makes the loader a root, so it is certain to be walked. An unused asset would
    // be deleted without its callback having run, and nothing would be loaded.
    CollectedMaterial* loader = Make<CollectedMaterial>("loader", true, 32);
    static InstanceID s_Loaded = 0;
    s_Loaded = 0;
    // The check for 0 limits the callback to one new object, however often the loader is walked.
    // The static variable carries the ID out, as a function pointer can hold no captures.
    loader->onWalk = [](CollectedMaterial&) {
        if (s_Loaded == 0)
            s_Loaded = CreateObject<TestAsset>()->GetInstanceID();
    };
    TestAsset* unused = Make<TestAsset>("unused");
    Tracked u = Track(unused);

    LogCapture console;
    GarbageCollectSharedAssets(false, true);
    ASSERT_NE(s_Loaded, 0);
    // The object was not created by Make, so its ID is recorded here for deletion at the end of
    // the test.
    m_Made.push_back(s_Loaded);
    ASSERT_EQ(console.Entries().size(), 1u);
    EXPECT_EQ(console.Entries()[0].message,
              "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
    EXPECT_FALSE(u.Alive());
    EXPECT_NE(Object::IDToPointer(s_Loaded), nullptr); // not a candidate of this collection
}

TEST_F(GarbageCollectTest, TheGeneralWalkKeepsTheSameObjectsAsTheFastPaths)
{
    GameObject& parent = MakeGameObject("parent");
    GameObject& child = MakeGameObject("child", &parent);
    ReferencingTestComponent& component = AddTestComponent<ReferencingTestComponent>(child, "referencing");
    CollectedMaterial* used = Make<CollectedMaterial>("used");
    component.second = PPtr<Object>(used->GetInstanceID());
    TestAsset* unused = Make<TestAsset>("unused");
    Tracked u = Track(used), n = Track(unused);

    LogCapture console;
    GarbageCollectSharedAssets(false, false, false);
    EXPECT_TRUE(u.Alive());
    EXPECT_FALSE(n.Alive());
    DestroyGameObject(parent);
}

// A prefab-like asset hierarchy is reached only through its objects' references: the root kept by
// its hide flag, the child through the root transform's children, the child's component through
// its game object, the asset through the component. Both walks must keep all of it.
TEST_F(GarbageCollectTest, BothWalksFollowAPersistentHierarchyToTheAssetItsComponentUses)
{
    for (const bool fastPaths : {true, false})
    {
        SCOPED_TRACE(fastPaths ? "fast paths" : "general walk");
        const Prefab prefab = MakePrefab();
        GameObject& root = *prefab.root;
        GameObject& child = *prefab.child;
        TestAsset* unused = Make<TestAsset>("unused");
        Tracked kept[] = {Track(&root), Track(&child), Track(child.GetTransformPtr()), Track(prefab.component), Track(prefab.asset)};
        Tracked gone = Track(unused);

        LogCapture console;
        GarbageCollectSharedAssets(false, false, fastPaths);
        for (const Tracked& t : kept)
            EXPECT_TRUE(t.Alive());
        EXPECT_FALSE(gone.Alive());
        // Ends the hierarchy of this pass before the next one builds its own. The asset is not
        // part of the hierarchy, but its ID is in m_Made, so it is deleted at the latest with the
        // fixture.
        DestroyGameObject(root);
    }
}

// A kept material keeps its shader and its saved textures through both walks (its direct walk and
// its reference transfer); a texture it does not name goes.
TEST_F(GarbageCollectTest, BothWalksKeepAMaterialsShaderAndTextures)
{
    for (const bool fastPaths : {true, false})
    {
        SCOPED_TRACE(fastPaths ? "fast paths" : "general walk");
        Shader* shader = Make<Shader>("shader");
        Texture2D* named = Make<Texture2D>("named");
        Texture2D* other = Make<Texture2D>("other");
        Texture2D* unnamed = Make<Texture2D>("unnamed");
        Material* material = Make<Material>("material", true, 32);
        material->SetShader(shader);
        // The entries are written straight into the saved properties. Two of them are filled so
        // that a walk that stopped after the first texture would be noticed.
        material->GetSavedProperties().m_TexEnvs[FastPropertyName(FastPropertyName::Make("_MainTex"))].m_Texture =
            PPtr<Texture>(named->GetInstanceID());
        material->GetSavedProperties().m_TexEnvs[FastPropertyName(FastPropertyName::Make("_Detail"))].m_Texture =
            PPtr<Texture>(other->GetInstanceID());
        Tracked kept[] = {Track(material), Track(shader), Track(named), Track(other)};
        Tracked gone = Track(unnamed);

        LogCapture console;
        GarbageCollectSharedAssets(false, false, fastPaths);
        for (const Tracked& t : kept)
            EXPECT_TRUE(t.Alive());
        EXPECT_FALSE(gone.Alive());
    }
}

// Prefab-like hierarchies of many shapes: more roots than the walk takes at once, chains deeper
// than that, a transform with many children. Every game object's component names an asset walked
// through its reference transfer, which names a second asset; nothing else reaches them. Beside
// them lie assets that nothing reaches, one of them naming another. Both walks keep every object
// of the hierarchies and their assets, and delete the rest.
TEST_F(GarbageCollectTest, BothWalksKeepWholeHierarchiesOfEveryShapeAndDeleteWhatNothingReaches)
{
    // Depth counts the levels including the root, and width is the number of children given to one
    // parent on each level. A shape thus has roots * (1 + (depth - 1) * width) game objects: 90
    // for the deep chain, 142 for the shallow roots, 302 for the wide transforms and 9 * (1 + 4 *
    // 7) = 261 for the last.
    struct Shape
    {
        const char* name;
        int roots;
        int depth;
        int width;
    };
    const Shape shapes[] = {
        {"one deep chain", 1, 90, 1},
        {"many shallow roots", 71, 2, 1},
        {"wide transforms", 2, 2, 150},
        {"roots, depth and width", 9, 5, 7},
    };
    for (const Shape& shape : shapes)
        for (const bool fastPaths : {true, false})
        {
            SCOPED_TRACE(std::string(shape.name) + (fastPaths ? ", fast paths" : ", general walk"));
            std::vector<Tracked> kept;
            std::vector<GameObject*> roots;
            // Builds one game object with its chain of component, material and second asset, and
            // tracks five objects for it: the game object, its transform, the component and the
            // two assets. The return type is spelled out because a deduced one would drop the
            // reference and ask for a copy.
            auto addGameObject = [&](GameObject* parent) -> GameObject& {
                GameObject& gameObject = MakeGameObject("prefab part", parent);
                ReferencingTestComponent& component = AddTestComponent<ReferencingTestComponent>(gameObject, "referencing");
                gameObject.SetIsPersistent(true);
                for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                    gameObject.GetComponentAtIndex(i)->SetIsPersistent(true);
                CollectedMaterial* material = Make<CollectedMaterial>("used material");
                TestAsset* texture = Make<TestAsset>("used by the material");
                material->texture = PPtr<Object>(texture->GetInstanceID());
                component.first = PPtr<Object>(material->GetInstanceID());
                // The casts give the list a single element type, without which the loop could not
                // deduce it.
                for (Object* object : {static_cast<Object*>(&gameObject), static_cast<Object*>(gameObject.GetTransformPtr()),
                                       static_cast<Object*>(&component), static_cast<Object*>(material), static_cast<Object*>(texture)})
                    kept.push_back(Track(object));
                return gameObject;
            };
            for (int r = 0; r < shape.roots; ++r)
            {
                GameObject& root = addGameObject(nullptr);
                root.SetHideFlags(32);
                roots.push_back(&root);
                std::vector<GameObject*> level{&root};
                // Starts at 1 because the root is the first level. With a depth of 90 and a width
                // of 1 the body runs 89 times and yields a chain of 90 game objects.
                for (int d = 1; d < shape.depth; ++d)
                {
                    std::vector<GameObject*> next;
                    for (GameObject* parent : level)
                        for (int w = 0; w < shape.width; ++w)
                            next.push_back(&addGameObject(parent));
                    // Only the first of each level has children, so width does not multiply.
                    level.assign(next.begin(), next.begin() + 1);
                }
            }
            std::vector<Tracked> gone;
            // Gives 80 objects to delete, in pairs. Within a pair the second asset is referenced,
            // but only by a material that nothing reaches, so a reference from an unreached object
            // must not count.
            for (int i = 0; i < 40; ++i)
            {
                CollectedMaterial* material = Make<CollectedMaterial>("unused material");
                TestAsset* texture = Make<TestAsset>("used only by an unused material");
                material->texture = PPtr<Object>(texture->GetInstanceID());
                gone.push_back(Track(material));
                gone.push_back(Track(texture));
            }

            LogCapture console;
            GarbageCollectSharedAssets(false, false, fastPaths);
            // Survivors are counted, so a failure reports two totals for the shape and not one
            // message per object. For the wide transforms 302 * 5 = 1510 objects must be kept.
            size_t keptAlive = 0, goneAlive = 0;
            for (const Tracked& t : kept)
                keptAlive += t.Alive() ? 1 : 0;
            for (const Tracked& t : gone)
                goneAlive += t.Alive() ? 1 : 0;
            EXPECT_EQ(keptAlive, kept.size());
            EXPECT_EQ(goneAlive, 0u);
            for (GameObject* root : roots)
                DestroyGameObject(*root);
        }
}

// Objects whose flag word carries no type index are walked by their class record: a kept game
// object still reaches its components and children, and a kept asset what it references.
TEST_F(GarbageCollectTest, BothWalksFollowObjectsWithoutATypeIndexByTheirClass)
{
    for (const bool fastPaths : {true, false})
    {
        SCOPED_TRACE(fastPaths ? "fast paths" : "general walk");
        const Prefab prefab = MakePrefab();
        GameObject& root = *prefab.root;
        GameObject& child = *prefab.child;
        ReferencingTestComponent& component = *prefab.component;
        CollectedMaterial* used = prefab.asset;
        CollectedMaterial* keeper = Make<CollectedMaterial>("kept", true, 32);
        TestAsset* byKeeper = Make<TestAsset>("kept by the asset");
        keeper->texture = PPtr<Object>(byKeeper->GetInstanceID());
        TestAsset* unused = Make<TestAsset>("unused");
        Tracked kept[] = {Track(&root), Track(&child), Track(child.GetTransformPtr()), Track(&component),
                          Track(used), Track(keeper), Track(byKeeper)};
        Tracked gone = Track(unused);

        // These are the objects whose references the walk has to follow. The assets at the ends of
        // the chains keep their index, so the test concerns how an object is walked, not how it is
        // reached.
        Object* unindexed[] = {&root, root.GetTransformPtr(), &child, child.GetTransformPtr(), &component, keeper};
        uint32_t indices[std::size(unindexed)];
        for (size_t i = 0; i < std::size(unindexed); ++i)
        {
            // Each index is saved at the same position as its object before it is cleared, and the
            // loop after the collection puts it back by that position.
            indices[i] = unindexed[i]->GetRuntimeTypeIndex();
            unindexed[i]->SetRuntimeTypeIndex(Object::kTypeIndexUnset);
        }
        LogCapture console;
        GarbageCollectSharedAssets(false, false, fastPaths);
        // The per-class sets are keyed by the index, so it is back before anything is deleted.
        for (size_t i = 0; i < std::size(unindexed); ++i)
            unindexed[i]->SetRuntimeTypeIndex(indices[i]);
        for (const Tracked& t : kept)
            EXPECT_TRUE(t.Alive());
        EXPECT_FALSE(gone.Alive());
        DestroyGameObject(root);
    }
}

// Each component class with a walk of its own, on a game object of the scene or of a persistent
// hierarchy (the component then kept by its hide flag alone, its game object only through its
// owner reference): every field it stores names an object that nothing else reaches, the fields a
// row sets by name and, through a write-back walk of its transfer, any other reference the
// transfer reaches. Both walks must keep all of them, and delete an asset nothing names.
TEST_F(GarbageCollectTest, BothWalksKeepEveryObjectTheTransferOfAColliderFilterOrRendererReaches)
{
    using Named = std::vector<std::pair<const char*, Object*>>;
    struct Row
    {
        const char* name;
        const RTTI* type;
        // Fills the fields that have setters and returns each object with the name of its field
        // for the failure message. As a plain function pointer it cannot capture the fixture and
        // so gets it as an argument. It may cast the component without a check, because the type
        // in the same row decided what was created.
        Named (*set)(GarbageCollectTest& test, Zelko::Component& component);
        size_t filled; // references the write-back walk finds empty
    };
    const auto setFilterMesh = [](GarbageCollectTest& test, Zelko::Component& component) -> Named {
        Mesh* mesh = test.Make<Mesh>("shown mesh");
        static_cast<MeshFilter&>(component).SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        return {{"m_Mesh", mesh}};
    };
    const Row rows[] = {
        {"mesh collider", MeshCollider::GetTypeStatic(),
         [](GarbageCollectTest& test, Zelko::Component& component) -> Named {
             MeshCollider& collider = static_cast<MeshCollider&>(component);
             PhysicMaterial* material = test.Make<PhysicMaterial>("physic material");
             Mesh* mesh = test.Make<Mesh>("collision mesh");
             collider.SetMaterial(PPtr<PhysicMaterial>(material->GetInstanceID()));
             collider.SetSharedMesh(mesh->GetInstanceID());
             return {{"m_Material", material}, {"m_Mesh", mesh}};
         },
         0},
        {"box collider", BoxCollider::GetTypeStatic(),
         [](GarbageCollectTest& test, Zelko::Component& component) -> Named {
             PhysicMaterial* material = test.Make<PhysicMaterial>("physic material");
             static_cast<BoxCollider&>(component).SetMaterial(PPtr<PhysicMaterial>(material->GetInstanceID()));
             return {{"m_Material", material}};
         },
         0},
        {"mesh filter", MeshFilter::GetTypeStatic(), setFilterMesh, 0},
        // Its extra reference is filled by the write-back walk.
        {"class derived from the mesh filter", ExtendedMeshFilter::GetTypeStatic(), setFilterMesh, 1},
        // The light probe volume override has no setter: the write-back walk fills it.
        {"mesh renderer", MeshRenderer::GetTypeStatic(),
         [](GarbageCollectTest& test, Zelko::Component& component) -> Named {
             MeshRenderer& renderer = static_cast<MeshRenderer&>(component);
             Material* first = test.Make<Material>("first material");
             Material* second = test.Make<Material>("second material");
             Material* third = test.Make<Material>("third material");
             Mesh* streams = test.Make<Mesh>("vertex streams");
             GameObject& anchor = test.MakeAssetGameObject("probe anchor");
             GameObject& batchRoot = test.MakeAssetGameObject("static batch root");
             // The count comes first, so that the slots 0 to 2 exist when the materials are
             // assigned to them.
             renderer.SetMaterialCount(3);
             renderer.SetMaterialID(first->GetInstanceID(), 0);
             renderer.SetMaterialID(second->GetInstanceID(), 1);
             renderer.SetMaterialID(third->GetInstanceID(), 2);
             // The stored reference names the transform, not the game object. That is why the row
             // lists both: the game object must survive through one further step from its
             // transform.
             renderer.SetProbeAnchor(anchor.GetTransformPtr()->GetInstanceID());
             renderer.SetAdditionalVertexStreams(streams->GetInstanceID());
             renderer.SetStaticBatchRoot(batchRoot.GetTransformPtr()->GetInstanceID());
             return {{"m_Materials[0]", first},
                     {"m_Materials[1]", second},
                     {"m_Materials[2]", third},
                     {"m_ProbeAnchor", anchor.GetTransformPtr()},
                     {"game object of m_ProbeAnchor", &anchor},
                     {"m_AdditionalVertexStreams", streams},
                     {"m_StaticBatchRoot", batchRoot.GetTransformPtr()},
                     {"game object of m_StaticBatchRoot", &batchRoot}};
         },
         1},
    };
    // Five rows, each persistent and in the scene and each with both walks, make 20 collections.
    // Each builds its own objects and destroys its game objects at the end.
    for (const Row& row : rows)
        for (const bool persistent : {true, false})
            for (const bool fastPaths : {true, false})
            {
                SCOPED_TRACE(std::string(row.name) + (persistent ? ", persistent" : ", in the scene") +
                             (fastPaths ? ", fast paths" : ", general walk"));
                GameObject& holder = MakeGameObject("holder", nullptr, false);
                Zelko::Component* component = AddComponentUnchecked(holder, row.type, nullptr, nullptr, nullptr);
                ASSERT_NE(component, nullptr);
                // The setters must run before the write-back walk. The other way round, the walk
                // would find their fields empty as well, fill them with plain test assets and
                // raise the count that is checked below.
                Named named = row.set(*this, *component);
                FillEmptyReferences filler(m_Made);
                PPtrRemapTransfer fill(kTransferInternalPass | kTransferReferenceScan, true);
                fill.SetFunctor(&filler);
                component->VirtualTransferRemapPPtrs(fill);
                for (Object* object : filler.filled)
                    named.emplace_back("a field filled by the write-back walk", object);
                // Ties the row to the references the class really transfers. If a class gains a
                // reference that its row does not set, the walk finds one more empty field and
                // this check fails until the row is brought up to date.
                EXPECT_EQ(filler.filled.size(), row.filled);
                // In the persistent case only the component gets the hide flag. The holder and its
                // transform must then be reached from it, so they join the objects that are
                // checked. In the scene case the component is kept as part of the scene.
                if (persistent)
                {
                    holder.SetIsPersistent(true);
                    holder.GetTransformPtr()->SetIsPersistent(true);
                    component->SetIsPersistent(true);
                    component->SetHideFlags(32);
                    named.emplace_back("m_GameObject", &holder);
                    named.emplace_back("the game object's transform", holder.GetTransformPtr());
                }
                std::vector<std::pair<const char*, Tracked>> kept;
                for (const auto& [field, object] : named)
                    kept.emplace_back(field, Track(object));
                const Tracked self = Track(component), scene = Track(&holder);
                const Tracked gone = Track(Make<TestAsset>("unused"));

                LogCapture console;
                GarbageCollectSharedAssets(false, false, fastPaths);
                EXPECT_TRUE(self.Alive());
                for (const auto& [field, tracked] : kept)
                    EXPECT_TRUE(tracked.Alive()) << field;
                EXPECT_FALSE(gone.Alive());
                // Added only after the survival checks, so that the loop below also destroys the
                // holder of a scene component. A persistent holder is already in the list under
                // its field name.
                if (!persistent)
                    kept.emplace_back("holder", scene);
                // Picks the game objects out of the list: the holder and, for the renderer, the
                // anchor and the batch root. Alive is asked before the cast, so an entry whose
                // object is already gone is never read. Other assets are left to the fixture.
                for (const auto& [field, tracked] : kept)
                    if (tracked.Alive())
                        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(tracked.object))
                            DestroyGameObject(*gameObject);
            }
}

// Text assets among the roots, more of them than the walk takes at once on either side of the
// other roots: the kept ones and one only an asset names stay, an unused one goes; the roots
// between them are still walked, and so is a text asset of a derived class, whose own reference
// keeps its asset.
TEST_F(GarbageCollectTest, BothWalksKeepTextAssetsAndStillWalkTheRootsAmongThemAndADerivedClass)
{
    for (const bool fastPaths : {true, false})
    {
        SCOPED_TRACE(fastPaths ? "fast paths" : "general walk");
        std::vector<Tracked> kept, gone;
        const auto keptTextAssets = [&](int count) {
            for (int i = 0; i < count; ++i)
                kept.push_back(Track(Make<TextAsset>("kept text", true, 32)));
        };
        // Together with the second batch this makes 300 plain text assets, created before and
        // after the other roots. A walk that skips over text assets must not skip the material and
        // the derived text asset between them.
        keptTextAssets(150);
        CollectedMaterial* material = Make<CollectedMaterial>("kept material", true, 32);
        TextAsset* named = Make<TextAsset>("named by the material");
        material->texture = PPtr<Object>(named->GetInstanceID());
        // Has the hide flag like the plain text assets but also holds a reference. A walk that
        // treated it as a plain TextAsset would keep it and still lose the asset it names.
        ReferencingTextAsset* derived = Make<ReferencingTextAsset>("kept derived text", true, 32);
        TestAsset* byDerived = Make<TestAsset>("named by the derived text");
        derived->extra = PPtr<Object>(byDerived->GetInstanceID());
        keptTextAssets(150);
        ReferencingTextAsset* unusedDerived = Make<ReferencingTextAsset>("unused derived text");
        TestAsset* byUnused = Make<TestAsset>("named only by the unused derived text");
        unusedDerived->extra = PPtr<Object>(byUnused->GetInstanceID());
        for (Object* object : {static_cast<Object*>(material), static_cast<Object*>(named), static_cast<Object*>(derived),
                               static_cast<Object*>(byDerived)})
            kept.push_back(Track(object));
        for (Object* object : {static_cast<Object*>(Make<TextAsset>("unused text")), static_cast<Object*>(unusedDerived),
                               static_cast<Object*>(byUnused)})
            gone.push_back(Track(object));

        LogCapture console;
        GarbageCollectSharedAssets(false, false, fastPaths);
        // The index in the message identifies the object: 0 to 299 are the plain text assets, 300
        // is the material, 301 the text asset it names, 302 the derived one and 303 the asset that
        // one names.
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_TRUE(kept[i].Alive()) << "kept object " << i;
        for (const Tracked& t : gone)
            EXPECT_FALSE(t.Alive());
    }
}
