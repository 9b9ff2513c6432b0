// The mesh filter hands its mesh to the game object's mesh renderer, and the renderer stores only
// its own additional-streams mesh.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

// Two meshes are used so that each step changes the renderer's ID to a value that the step before
// could not have left there.
TEST(MeshFilter, HandsItsMeshToTheRendererWhenOneIsAddedItIsLoadedOrSetAndTakesItBackWhenDestroyed)
{
    Mesh* first = CreateObject<Mesh>();
    Mesh* second = CreateObject<Mesh>();
    GameObject* shown = CreateGameObject("Shown", true, "Transform", "MeshFilter", nullptr);
    MeshFilter* filter = shown->QueryComponent<MeshFilter>();
    filter->SetSharedMesh(PPtr<Mesh>(first->GetInstanceID()));

    // The filter already has its mesh when the renderer is created, so adding the component must
    // itself bring the mesh across.
    ASSERT_NE(AddComponentByName(*shown, "MeshRenderer", nullptr), nullptr);
    MeshRenderer* renderer = shown->QueryComponent<MeshRenderer>();
    EXPECT_EQ(renderer->GetSharedMeshInstanceID(), first->GetInstanceID()) << "a renderer added after the filter";
    filter->SetSharedMesh(PPtr<Mesh>(second->GetInstanceID()));
    EXPECT_EQ(renderer->GetSharedMeshInstanceID(), second->GetInstanceID()) << "a mesh set on the filter";
    // Clearing the renderer alone leaves the filter's mesh set, so the ID can come back only
    // through the filter's OnAfterLoad.
    renderer->SetSharedMesh(0);
    filter->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(renderer->GetSharedMeshInstanceID(), second->GetInstanceID()) << "a filter loaded beside the renderer";
    EXPECT_EQ(renderer->GetAdditionalVertexStreams(), 0);

    // Only the filter is destroyed here; the game object and its renderer live on, so the cleared
    // ID can still be read.
    DestroyObjectImmediately(filter);
    EXPECT_EQ(renderer->GetSharedMeshInstanceID(), 0) << "the filter's mesh goes with the filter";
    DestroyObjectImmediately(shown);
    DeleteObject(second);
    DeleteObject(first);
}

// The source has both IDs set and they differ, so the renderer read back from its bytes shows
// which of them was stored and that they were not mixed up.
TEST(MeshRendererStoredForm, KeepsTheAdditionalStreamsMeshButNotTheFiltersMesh)
{
    Mesh* streams = CreateObject<Mesh>();
    Mesh* shown = CreateObject<Mesh>();
    MeshRenderer* source = CreateObject<MeshRenderer>();
    source->SetAdditionalVertexStreams(streams->GetInstanceID());
    source->SetSharedMesh(shown->GetInstanceID());
    MeshRenderer* loaded = CreateObject<MeshRenderer>();
    ReadObjectBytes(*loaded, WriteObjectBytes(*source));
    EXPECT_EQ(loaded->GetAdditionalVertexStreams(), streams->GetInstanceID());
    EXPECT_EQ(loaded->GetSharedMeshInstanceID(), 0) << "the filter gives it again after loading";
    DeleteObject(loaded);
    DeleteObject(source);
    DeleteObject(shown);
    DeleteObject(streams);
}
