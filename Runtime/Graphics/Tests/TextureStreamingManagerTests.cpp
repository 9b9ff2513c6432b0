// The texture streaming manager over real textures and renderers: which textures get a streamed
// record and which only count their bytes, the slots kept when a texture or renderer leaves from
// the middle, the textures a renderer shows (its materials' and its lightmap's, on the mesh of its
// mesh filter or skinned mesh renderer), and the frames of a streamed scene: levels chosen by the
// cameras within the budget, reloads issued a bounded number at a time, and the way back to full
// resolution.
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Camera/Tests/ActiveLightmapSettings.h"
#include "Runtime/Camera/Tests/StoredLightmaps.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureStreamingData.h"
#include "Runtime/Graphics/TextureStreamingManager.h"
#include "Runtime/Graphics/Tests/StreamedTextureForm.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
const char kStreamingManagerPath[] = "/nonexistent/Streamed.resS";

class TextureStreamingManagerTest : public ::testing::Test
{
public:
    // A streamed texture whose source is gone again, so that only it adds to the memory.
    Texture2D* StreamedWithoutSource(int side)
    {
        Texture2D* texture = Streamed(side, true);
        Delete(m_Textures[m_Textures.size() - 2]);
        return texture;
    }

protected:
    void SetUp() override
    {
        m_Caps.Caps().npotSupport = 2;
        m_Caps.Caps().maxTextureSize = 16384;
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
        {
            AsyncUploadManager::Instance().CompleteUnread(texture->GetAsyncUploadHandle());
            DeleteObject(texture);
        }
        // A scene's applied quality level sets the global anisotropy mode from its own: the
        // program's other tests start from the default one.
        SetGlobalAnisotropicFiltering(1, true);
    }
    Texture2D* Plain(int side, bool mips)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        m_Textures.push_back(texture);
        texture->SetName("Tex");
        EXPECT_TRUE(texture->ValidateAndAllocate(side, side, kTexFormatRGBA32, mips ? Texture2D::kFlagMipChain : 0, 1, -1));
        return texture;
    }
    // A texture loaded from a stored form whose bytes lie in a resource file, asking for mip
    // streaming or not.
    Texture2D* Streamed(int side, bool streamingMipmaps, bool mips = true)
    {
        Texture2D* source = Plain(side, mips);
        source->SetStreamingMipmaps(streamingMipmaps);
        const std::vector<uint8_t> bytes = StreamedTextureForm::Of(*source, 0, uint32_t(source->GetImageSize()), kStreamingManagerPath);
        Texture2D* texture = CreateObject<Texture2D>();
        m_Textures.push_back(texture);
        ReadObjectBytes(*texture, bytes);
        // Loaded as a scene loads it: the upload is queued, then waited for (the resource file
        // is not there, so it fails and the texture keeps its layout).
        texture->OnAfterLoadThreaded();
        LogCapture log;
        texture->OnAfterLoad(kDefaultAwakeFromLoad);
        return texture;
    }
    void Delete(Texture2D* texture)
    {
        m_Textures.erase(std::find(m_Textures.begin(), m_Textures.end(), texture));
        AsyncUploadManager::Instance().CompleteUnread(texture->GetAsyncUploadHandle());
        DeleteObject(texture);
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Texture2D*> m_Textures;
};
}

// A texture streams when it asks for it, has mips and streamed bytes: it gets a record with its
// chain sizes; any other texture adds its image size to the non-streamed memory, its slot its place
// in that list, and leaving from the middle gives its slot to the last one.
TEST_F(TextureStreamingManagerTest, TexturesGetAStreamedRecordOrCountTheirBytes)
{
    TextureStreamingManager& manager = GetTextureStreamingManager();
    const size_t countBefore = manager.GetTextureCount();
    const size_t streamedBefore = manager.GetStreamedTextureCount();
    const uint64_t memoryBefore = manager.GetNonStreamedMemory();

    Texture2D* first = Plain(64, true);
    Texture2D* middle = Plain(32, false);
    Texture2D* notAsking = Streamed(16, false);
    Texture2D* noMips = Streamed(16, true, false);
    Texture2D* streamed = Streamed(1024, true);
    for (const Texture2D* texture : {first, middle, notAsking, noMips})
    {
        EXPECT_TRUE(manager.IsRegistered(texture));
        EXPECT_NE(manager.GetStreamedTexture(texture->GetStreamingIndex()), texture) << texture->GetDataWidth();
    }
    // Every texture made but the streamed one counts its bytes (the sources of the stored forms too).
    uint64_t plainBytes = 0;
    for (const Texture2D* texture : m_Textures)
        plainBytes += texture != streamed ? texture->GetImageSize() : 0;
    EXPECT_EQ(manager.GetNonStreamedMemory() - memoryBefore, plainBytes);
    EXPECT_EQ(manager.GetTextureCount() - countBefore, m_Textures.size());

    ASSERT_TRUE(streamed->IsMipStreamed());
    EXPECT_EQ(manager.GetStreamedTextureCount() - streamedBefore, 1u);
    ASSERT_EQ(manager.GetStreamedTexture(streamed->GetStreamingIndex()), streamed);
    const StreamingTextureRecord& record = manager.GetData().textures[size_t(streamed->GetStreamingIndex())];
    EXPECT_EQ(record.chainSizes[0], 5592384);
    EXPECT_EQ(record.chainSizes[8], 64);
    EXPECT_EQ(manager.GetLoadedLevel(streamed), 0) << "not running: the start level is the master texture limit";

    // The last non-streamed texture takes the slot of the one that leaves.
    Texture2D* last = m_Textures[m_Textures.size() - 2]; // the 1024 source, the last plain one made
    const int middleSlot = middle->GetStreamingIndex();
    const uint64_t middleBytes = middle->GetImageSize();
    const uint64_t memory = manager.GetNonStreamedMemory();
    Delete(middle);
    EXPECT_EQ(last->GetStreamingIndex(), middleSlot);
    EXPECT_TRUE(manager.IsRegistered(last));
    EXPECT_EQ(manager.GetNonStreamedMemory(), memory - middleBytes);

    const int streamedIndex = streamed->GetStreamingIndex();
    Delete(streamed);
    EXPECT_TRUE(manager.GetData().textures[size_t(streamedIndex)].IsFree());
    EXPECT_EQ(manager.GetStreamedTextureCount(), streamedBefore);
    EXPECT_EQ(manager.GetTextureCount() - countBefore, m_Textures.size());
}

// Renderers get slots in joining order; one leaving from the middle gives its slot to the last,
// and its record with it.
TEST_F(TextureStreamingManagerTest, RemovingARendererFromTheMiddleMovesTheLastIntoItsSlot)
{
    TextureStreamingManager& manager = GetTextureStreamingManager();
    const size_t before = manager.GetRendererCount();
    GameObject* objects[3];
    Renderer* renderers[3];
    for (int i = 0; i < 3; ++i)
    {
        objects[i] = CreateGameObject("quad", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        renderers[i] = objects[i]->QueryComponent<MeshRenderer>();
        ASSERT_EQ(renderers[i]->GetTextureStreamingSlot(), int32_t(before) + i);
    }
    ASSERT_EQ(manager.GetData().renderers.size(), before + 3);
    // Enabled and active: a new record is marked to gather its textures.
    EXPECT_EQ(manager.GetData().renderers[before].countAndFlags, StreamingRendererRecord::kActiveBit | StreamingRendererRecord::kRebuildBit);
    const uint32_t lastFlags = manager.GetData().renderers[before + 2].countAndFlags;
    DestroyObjectImmediately(objects[1]);
    EXPECT_EQ(manager.GetRendererCount(), before + 2);
    EXPECT_EQ(manager.GetData().renderers.size(), before + 2);
    EXPECT_EQ(renderers[0]->GetTextureStreamingSlot(), int32_t(before));
    EXPECT_EQ(renderers[2]->GetTextureStreamingSlot(), int32_t(before) + 1);
    EXPECT_EQ(manager.GetData().renderers[before + 1].countAndFlags, lastFlags);
    DestroyObjectImmediately(objects[0]);
    DestroyObjectImmediately(objects[2]);
    EXPECT_EQ(manager.GetRendererCount(), before);
}

namespace
{
// Unit quads facing the camera at the origin, each showing its own streamed texture through a
// material's saved texture property; the quality level streams with the given budget.
struct StreamingQuadScene
{
    explicit StreamingQuadScene(TextureStreamingManagerTest& test, float budget) : m_Test(test)
    {
        QualitySetting& level = m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())];
        level.textureQuality = 0;
        level.streamingMipmapsActive = true;
        level.streamingMipmapsMemoryBudget = budget;
        level.streamingMipmapsMaxLevelReduction = 2;
        level.streamingMipmapsAddAllCameras = false;
        m_Quality->ApplySettings();
        const Vector3f corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
        const ColorRGBA32 colors[4] = {};
        const Vector2f uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        const uint32_t triangles[6] = {0, 2, 1, 1, 2, 3};
        m_Mesh = Mesh::CreateFromScript(nullptr);
        SetMeshVertexData(*m_Mesh, corners, colors, uvs, 4);
        SetMeshTriangles(*m_Mesh, 0, triangles, 6);
    }
    ~StreamingQuadScene()
    {
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        for (Material* material : m_Materials)
            DestroyObjectImmediately(material);
        DestroyObjectImmediately(m_Mesh);
        QualitySetting& level = m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())];
        level.streamingMipmapsActive = false;
        m_Quality->ApplySettings();
        GetTextureStreamingManager().SetMemoryBudget(512.0f);
    }
    // Quads at distances 1 to count, their textures in that order.
    std::vector<Texture2D*> Quads(int count)
    {
        std::vector<Texture2D*> textures;
        for (int d = 1; d <= count; ++d)
            textures.push_back(Quad(float(d)));
        return textures;
    }
    Texture2D* Quad(float distance)
    {
        Texture2D* texture = m_Test.StreamedWithoutSource(1024);
        Material* material = Material::CreateFromShader(nullptr, 0);
        material->GetSavedProperties().m_TexEnvs[FastPropertyName(FastPropertyName::Make("_MainTex"))].m_Texture = PPtr<Texture>(texture->GetInstanceID());
        m_Materials.push_back(material);
        GameObject* object = CreateGameObject("quad", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(object);
        object->GetTransformPtr()->SetLocalPosition(Vector3f(0, 0, distance));
        object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(m_Mesh->GetInstanceID()));
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return texture;
    }

    TextureStreamingManagerTest& m_Test;
    ManagerScope<QualitySettings> m_Quality{kQualitySettingsSlot};
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Material*> m_Materials;
};

// Completes every pending request (their reads fail: the scene's resource file does not exist).
void StreamingManagerFinishUploads(const std::vector<Texture2D*>& textures)
{
    for (Texture2D* texture : textures)
        AsyncUploadManager::Instance().CompleteUnread(texture->GetAsyncUploadHandle());
}

// Streaming has stopped: the frames ask the textures back to full resolution, the total asked
// after each frame as listed (the allowance a frame), each frame's uploads done before the next;
// the frame after the last has them all at full resolution and no reset left.
void ExpectBackToFullResolution(TextureStreamingManager& manager, const std::vector<Texture2D*>& textures,
                                std::initializer_list<uint64_t> askedByFrame)
{
    ASSERT_FALSE(manager.IsRunning());
    const uint64_t before = manager.GetLevelChangeCount();
    for (uint64_t asked : askedByFrame)
    {
        manager.Update();
        EXPECT_EQ(manager.GetLevelChangeCount() - before, asked);
        EXPECT_TRUE(manager.IsResetPending());
        StreamingManagerFinishUploads(textures);
    }
    manager.Update();
    for (Texture2D* texture : textures)
        EXPECT_EQ(manager.GetLoadedLevel(texture), 0);
    EXPECT_FALSE(manager.IsResetPending());
}
}

// Sixteen 1024 x 1024 textures on quads at distances 1 to 16 under an 8 MB budget: the camera
// asks level 0 at distance 1, 1 at 2 and 3 and the cap 2 beyond; the budget drops the farthest
// first, level by level, until the levels fit; the frame after the job the textures off their
// budgeted level are asked to reload it, and once their uploads are done their loaded level
// follows. Streaming off then asks every texture back to full resolution, as many as the
// allowance lets each frame.
TEST_F(TextureStreamingManagerTest, AStreamedSceneLoadsTheLevelsOfItsCamerasWithinTheBudget)
{
    m_Caps.Caps().hasTextureStreaming = true;
    LogCapture log; // the reloads' reads fail: the resource file is not there
    TextureStreamingManager& manager = GetTextureStreamingManager();
    StreamingQuadScene scene(*this, 8.0f);
    ASSERT_TRUE(manager.IsRunning());
    const std::vector<Texture2D*> textures = scene.Quads(16);
    for (Texture2D* texture : textures)
    {
        ASSERT_EQ(manager.GetStreamedTexture(texture->GetStreamingIndex()), texture);
        EXPECT_EQ(manager.GetLoadedLevel(texture), 2) << "registered while running: the largest reduction first";
    }

    // The levels the formula and the budget walk give.
    const StreamingTextureRecord& sizes = manager.GetData().textures[size_t(textures[0]->GetStreamingIndex())];
    const float k = std::pow(1080.0f * 0.5f / std::tan(60.0f / 360.0f * 2.0f * 3.1415927f * 0.5f), 2.0f);
    std::vector<int> expected;
    for (int d = 1; d <= 16; ++d)
        expected.push_back(std::min(2, int(std::floor(0.5f * std::log2(float(d * d) * 1048576.0f / k)))));
    EXPECT_EQ(expected[0], 0);
    EXPECT_EQ(expected[1], 1);
    EXPECT_EQ(expected[3], 2);
    const std::vector<int> desired = expected;
    const int64_t budget = int64_t(8) << 20;
    const auto memory = [&] {
        int64_t sum = int64_t(manager.GetNonStreamedMemory());
        for (int level : expected)
            sum += sizes.GetChainSize(level);
        return sum;
    };
    for (bool changed = true; memory() > budget && changed;)
    {
        changed = false;
        for (int i = 15; i >= 0 && memory() > budget; --i)
            if (expected[size_t(i)] < 2)
                ++expected[size_t(i)], changed = true;
    }

    const uint64_t changesBefore = manager.GetLevelChangeCount();
    manager.AddExtraCamera(StreamingCameraRecord{false, {0, 0, 0}, 60.0f, 5.0f, 1080, 0.0f});
    manager.Update(); // gathers the slice and runs the job
    EXPECT_EQ(manager.GetLevelChangeCount(), changesBefore);
    manager.AddExtraCamera(StreamingCameraRecord{false, {0, 0, 0}, 60.0f, 5.0f, 1080, 0.0f});
    manager.Update(); // applies its results
    manager.SyncJob();
    const TextureStreamingResults& results = manager.GetResults();
    int changes = 0;
    for (size_t i = 0; i < textures.size(); ++i)
    {
        SCOPED_TRACE(i + 1);
        const size_t index = size_t(textures[i]->GetStreamingIndex());
        EXPECT_EQ(results.combined[index].desiredLevel, desired[i]);
        EXPECT_EQ(results.combined[index].budgetedLevel, expected[i]);
        const StreamingTextureRecord& record = manager.GetData().textures[index];
        EXPECT_EQ(record.GetTargetLevel(), expected[i]);
        changes += expected[i] != 2 ? 1 : 0;
    }
    EXPECT_EQ(manager.GetPendingLoads(), changes);
    EXPECT_EQ(manager.GetLevelChangeCount() - changesBefore, uint64_t(changes));
    EXPECT_LE(manager.GetStatistics().budgetedMemory, budget);

    StreamingManagerFinishUploads(textures);
    manager.Update();
    manager.SyncJob();
    EXPECT_EQ(manager.GetPendingLoads(), 0);
    for (size_t i = 0; i < textures.size(); ++i)
        EXPECT_EQ(manager.GetLoadedLevel(textures[i]), expected[i]) << i + 1;

    // Off: back to the master texture limit, at most the allowance a frame.
    QualitySetting& level = scene.m_Quality->GetLevels()[size_t(scene.m_Quality->GetCurrentIndex())];
    level.streamingMipmapsActive = false;
    level.streamingMipmapsMaxFileIORequests = 10;
    scene.m_Quality->ApplySettings();
    ExpectBackToFullResolution(manager, textures, {10, 16});
}

// A zero budget is no budget: streaming stops, and the textures it had reduced are asked back to
// full resolution as the allowance lets each frame, as when streaming is switched off.
TEST_F(TextureStreamingManagerTest, AZeroBudgetBringsEveryTextureBackToFullResolutionWithinTheAllowance)
{
    m_Caps.Caps().hasTextureStreaming = true;
    LogCapture log; // the reloads' reads fail: the resource file is not there
    TextureStreamingManager& manager = GetTextureStreamingManager();
    StreamingQuadScene scene(*this, 8.0f);
    ASSERT_TRUE(manager.IsRunning());
    const std::vector<Texture2D*> textures = scene.Quads(3);
    for (Texture2D* texture : textures)
        ASSERT_EQ(manager.GetLoadedLevel(texture), 2) << "registered while running: the largest reduction first";

    QualitySetting& level = scene.m_Quality->GetLevels()[size_t(scene.m_Quality->GetCurrentIndex())];
    level.streamingMipmapsMemoryBudget = 0.0f;
    level.streamingMipmapsMaxFileIORequests = 2;
    scene.m_Quality->ApplySettings();
    EXPECT_EQ(manager.GetMemoryBudgetBytes(), 0u);
    ExpectBackToFullResolution(manager, textures, {2, 3});
}

// A renderer's textures come from its materials through the first texture-coordinate set and from
// its lightmap (colour and directional maps) through the second, on the mesh of its mesh filter or
// of its skinned mesh renderer; a lightmap index past the settings' lightmaps offers none, and a
// mesh without a first set offers only the lightmap. Each pair's metric is the mesh's figure for
// its set times the transform's scale (2 on each axis).
TEST_F(TextureStreamingManagerTest, LightmapsAndSkinnedMeshesGiveTheirRenderersTextures)
{
    m_Caps.Caps().hasTextureStreaming = true;
    LogCapture log;
    TextureStreamingManager& manager = GetTextureStreamingManager();
    StreamingQuadScene scene(*this, 512.0f);
    ASSERT_TRUE(manager.IsRunning());
    Texture2D* albedo = StreamedWithoutSource(64);
    Texture2D* colour = StreamedWithoutSource(64);
    Texture2D* directional = StreamedWithoutSource(64);
    ActiveLightmapSettings lightmaps;
    StoredLightmaps stored;
    stored.list.resize_initialized(1);
    stored.list[0].m_Lightmap.SetInstanceID(colour->GetInstanceID());
    stored.list[0].m_DirLightmap.SetInstanceID(directional->GetInstanceID());
    ReadTolerantly(*lightmaps.settings, Store(stored));
    ASSERT_EQ(lightmaps.settings->GetLightmapCount(), 1);

    const Vector3f corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const uint32_t triangles[6] = {0, 2, 1, 1, 2, 3};
    Mesh* bothSets = Mesh::CreateFromScript(nullptr);
    Mesh* secondSetOnly = Mesh::CreateFromScript(nullptr);
    for (Mesh* mesh : {bothSets, secondSetOnly})
    {
        SetMeshVertices(*mesh, corners, 4);
        if (mesh == bothSets)
        {
            ASSERT_TRUE(SetMeshUV0(*mesh, uvs, 4));
        }
        ASSERT_TRUE(SetMeshChannel(*mesh, kShaderChannelTexCoord1, kVertexFormatFloat, 2, uvs, 4));
        SetMeshTriangles(*mesh, 0, triangles, 6);
    }
    Material* material = Material::CreateFromShader(nullptr, 0);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName(FastPropertyName::Make("_MainTex"))].m_Texture = PPtr<Texture>(albedo->GetInstanceID());

    struct Case
    {
        const char* what;
        bool skinned;
        const Mesh* mesh;
        uint16_t lightmapIndex;
        std::vector<const Texture2D*> textures;
    } cases[] = {
        {"mesh filter, both sets, lightmap 0", false, bothSets, 0, {albedo, colour, directional}},
        {"skinned mesh, both sets, lightmap 0", true, bothSets, 0, {albedo, colour, directional}},
        {"mesh filter, second set only", false, secondSetOnly, 0, {colour, directional}},
        {"skinned mesh, lightmap past the list", true, bothSets, 1, {albedo}},
        {"skinned mesh without a mesh", true, nullptr, 0, {}},
    };
    std::vector<GameObject*> objects;
    std::vector<Renderer*> renderers;
    for (const Case& c : cases)
    {
        GameObject* object = c.skinned ? CreateGameObject("skinned", true, "Transform", "SkinnedMeshRenderer", nullptr)
                                       : CreateGameObject("quad", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        objects.push_back(object);
        object->GetTransformPtr()->SetLocalScale(Vector3f(2, 2, 2));
        const InstanceID meshID = c.mesh != nullptr ? c.mesh->GetInstanceID() : 0;
        Renderer* renderer = nullptr;
        if (c.skinned)
        {
            SkinnedMeshRenderer* skinned = object->QueryComponent<SkinnedMeshRenderer>();
            skinned->SetSharedMesh(meshID);
            renderer = skinned;
        }
        else
        {
            object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(meshID));
            renderer = object->QueryComponent<MeshRenderer>();
        }
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->SetLightmapIndex(c.lightmapIndex);
        renderers.push_back(renderer);
    }
    manager.Update(); // gathers the slice
    manager.SyncJob();
    const TextureStreamingData& data = manager.GetData();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        const int32_t slot = renderers[i]->GetTextureStreamingSlot();
        ASSERT_GE(slot, 0);
        const StreamingRendererRecord& record = data.renderers[size_t(slot)];
        std::vector<int32_t> indices, expected;
        for (uint32_t p = 0; p < record.GetPairCount(); ++p)
        {
            const RendererTexturePair& pair = data.pairs[size_t(record.firstPair) + p];
            indices.push_back(pair.textureIndex);
            EXPECT_FLOAT_EQ(pair.metric, 8.0f);
        }
        for (const Texture2D* texture : cases[i].textures)
            expected.push_back(texture->GetStreamingIndex());
        EXPECT_EQ(indices, expected);
    }
    for (const Texture2D* texture : {albedo, colour, directional})
        EXPECT_NE(data.textures[size_t(texture->GetStreamingIndex())].targetLevel & StreamingTextureRecord::kRendererFoundBit, 0);
    for (GameObject* object : objects)
        DestroyObjectImmediately(object);
    DestroyObjectImmediately(material);
    DestroyObjectImmediately(secondSetOnly);
    DestroyObjectImmediately(bothSets);
}
