// The legacy GUI layer: GUI texture rects and their nine-slice grid, the element registry's
// pending changes, draw order and culling for a camera, hit tests, and the camera's viewport
// conversions it relies on.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Modules/IMGUI/Tests/GUIDrawingScope.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
// A screen of that size for the test; a screen manager made for it is released afterwards.
class ScreenScope
{
public:
    // Reuses a screen manager that is already there and creates one only when there is none;
    // m_Created records which, so that the destructor releases only its own. The old size is read
    // before the new one is set, since it is what the destructor restores.
    explicit ScreenScope(int width, int height)
    {
        if (GetScreenManagerPtr() == nullptr)
        {
            CreateScreenManager();
            m_Created = true;
        }
        m_Width = GetScreenManagerPtr()->GetWidth();
        m_Height = GetScreenManagerPtr()->GetHeight();
        GetScreenManagerPtr()->SetRenderingSize(width, height);
    }
    ~ScreenScope()
    {
        // The size goes back before the manager may be destroyed, because the call needs a live
        // manager.
        GetScreenManagerPtr()->SetRenderingSize(m_Width, m_Height);
        if (m_Created)
            DestroyScreenManager();
    }

private:
    bool m_Created = false;
    int m_Width = 0;
    int m_Height = 0;
};

// Gives each test a recording scope, a 640 x 480 screen and one camera with a GUI layer. Tests
// build elements with MakeElement, render them through the layer and compare the recorded draws.
// Element changes sit in a queue shared across tests until a render, so SetUp and TearDown both
// render once to empty it.
class GUILayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Not tracked in m_GameObjects: TearDown needs this layer for one more render after the
        // tracked objects are gone.
        m_Layer = &MakeCameraWithLayer(nullptr, false);
        // Whatever earlier tests left queued is applied before this test counts anything.
        RenderGUIElementsForCamera(*m_Layer, 0, Rectf(0, 0, 640, 480));
        // Records start empty here, so a test can compare whole draw lists and exact counts.
        m_Drawing.ClearRecords();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        // Applies the changes still queued once the test's objects are destroyed, so that the next
        // test does not inherit them. The mask of 0 selects no layer, so nothing is drawn.
        RenderGUIElementsForCamera(*m_Layer, 0, Rectf(0, 0, 640, 480));
        DestroyObjectImmediately(&m_Layer->GetGameObject());
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        // Follows the deletion at once, because the destructor of m_Drawing asks for the GUI
        // texture material again after TearDown.
        ResetGUITextureDrawing();
    }

    GameObject& MakeObject(const char* name)
    {
        GameObject& gameObject = CreateActiveGameObject(name);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    // A GUI texture at viewport position (x, y) and local z, scale 0 and a pixel inset, with its own texture.
    GUITexture& MakeElement(float x, float y, float z, const Rectf& inset, uint32_t layer = 0)
    {
        GameObject& gameObject = MakeObject("element");
        gameObject.SetLayer(layer);
        Transform& transform = *gameObject.QueryComponent<Transform>();
        transform.SetLocalPosition(Vector3f(x, y, z));
        // With scale 0 the camera's size adds nothing to the rect: its size is the inset's alone,
        // and the inset's offset counts from the position in pixels.
        transform.SetLocalScale(Vector3f(0, 0, 0));
        auto* element = static_cast<GUITexture*>(AddComponentByName(gameObject, "GUITexture", nullptr));
        EXPECT_NE(element, nullptr);
        // A texture of its own lets a test recognise the element in the recorded draws by texture
        // ID. The scope owns it, not the element.
        element->SetTexture(m_Drawing.MakeTexture(32, 32));
        element->SetPixelInset(inset);
        element->SetColor(ColorRGBAf(1, 0, 0, 1));
        return *element;
    }
    // A camera with a GUI layer, on its own game object (destroyed after the test unless it is
    // the fixture's own).
    GUILayer& MakeCameraWithLayer(Camera** camera = nullptr, bool track = true)
    {
        GameObject& gameObject = CreateActiveGameObject("camera");
        if (track)
            m_GameObjects.push_back(&gameObject);
        auto* made = static_cast<Camera*>(AddComponentByName(gameObject, "Camera", nullptr));
        auto* layer = static_cast<GUILayer*>(AddComponentByName(gameObject, "GUILayer", nullptr));
        EXPECT_NE(made, nullptr);
        EXPECT_NE(layer, nullptr);
        if (camera != nullptr)
            *camera = made;
        return *layer;
    }
    GUILayer& Layer() { return *m_Layer; }
    // The textures drawn, in draw order.
    std::vector<int32_t> DrawnTextures()
    {
        std::vector<int32_t> drawn;
        for (const RecordedDraw& draw : m_Drawing.Device().GetDraws())
            drawn.push_back(draw.mainTexTextureID);
        // Holds device texture IDs, not instance IDs, so compare it with TextureOf.
        return drawn;
    }
    static int32_t TextureOf(GUITexture& element) { return element.GetTexture()->GetTextureID(); }

    // Declared before m_Screen, so the screen size is restored while the drawing scope still
    // exists. Both outlive TearDown, which still renders with them.
    GUIDrawingScope m_Drawing;
    ScreenScope m_Screen{640, 480};
    std::vector<GameObject*> m_GameObjects;
    GUILayer* m_Layer = nullptr;
};

// Each axis works out as position times camera size, less half the scaled size, plus the inset's
// offset; the size is scale times camera size plus the inset's size. In the third case x is 0.25 *
// 200 - 100 / 2 + 10 = 10 and the width is 0.5 * 200 + 4 = 104, while y is 75 - 25 - 5 = 45 and
// the height is 50 + 6 = 56.
TEST_F(GUILayerTest, AGUITextureRectIsItsViewportPositionAndScaleOverTheCameraPlusThePixelInset)
{
    struct Case
    {
        Vector3f position, scale;
        Rectf inset, camera, expected;
    } cases[] = {
        // Centred, no scale, a 64-pixel inset around the centre.
        {{0.5f, 0.5f, 0}, {0, 0, 0}, {-32, -32, 64, 64}, {0, 0, 640, 480}, {288, 208, 64, 64}},
        {{0.5f, 0.5f, 0}, {1, 1, 1}, {0, 0, 0, 0}, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {{0.25f, 0.75f, 0}, {0.5f, 0.5f, 1}, {10, -5, 4, 6}, {0, 0, 200, 100}, {10, 45, 104, 56}},
    };
    for (const Case& c : cases)
    {
        GUITexture& element = MakeElement(0, 0, 0, c.inset);
        Transform& transform = *element.GetGameObject().QueryComponent<Transform>();
        transform.SetLocalPosition(c.position);
        transform.SetLocalScale(c.scale);
        const Rectf rect = element.GetScreenRect(c.camera);
        EXPECT_FLOAT_EQ(rect.x, c.expected.x);
        EXPECT_FLOAT_EQ(rect.y, c.expected.y);
        EXPECT_FLOAT_EQ(rect.width, c.expected.width);
        EXPECT_FLOAT_EQ(rect.height, c.expected.height);
    }
}

TEST_F(GUILayerTest, BordersKeepTheirPixelSizeInASixteenVertexGridDrawnInScreenPixels)
{
    GUITexture& element = MakeElement(0, 0, 0, Rectf(10, 20, 100, 50));
    element.SetBorders(8, 8, 8, 8);
    RenderGUIElementsForCamera(Layer(), ~0u, Rectf(0, 0, 640, 480));

    ASSERT_EQ(m_Drawing.Device().GetDraws().size(), 1u);
    const RecordedDraw& draw = m_Drawing.Device().GetDraws()[0];
    // Four columns by four rows of vertices are shared by nine cells, each of two triangles: 9 * 6
    // = 54 indices.
    EXPECT_EQ(draw.vertexCount, 16u);
    EXPECT_EQ(draw.indexCount, 54u);
    EXPECT_EQ(draw.mainTexTextureID, TextureOf(element));
    EXPECT_EQ(draw.materialName, GetGUITextureMaterial()->GetName());
    std::vector<GUITextureVertex> vertices(draw.vertexCount);
    // The recorded vertices are raw bytes, so they are copied into typed vertices and not read
    // through a cast pointer.
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(GUITextureVertex));
    // The rect runs from x 10 to 110, so 8-pixel borders put the inner lines at 18 and 102. On the
    // 32-pixel texture the same 8 pixels are 8 / 32 = 0.25 and 24 / 32 = 0.75. The rows follow in
    // the same way from y 20 to 70.
    const float xs[4] = {10, 18, 102, 110}, us[4] = {0, 0.25f, 0.75f, 1};
    const float ys[4] = {20, 28, 62, 70}, vs[4] = {0, 0.25f, 0.75f, 1};
    // Every grid line is there with its texture coordinate: the borders stay 8 pixels wide.
    for (int i = 0; i < 4; ++i)
    {
        int xHits = 0, yHits = 0;
        for (const GUITextureVertex& v : vertices)
        {
            // Position and coordinate must match on the same vertex, so a right position with a
            // wrong coordinate does not count. Each grid line crosses four others, hence four
            // hits. The compared values are all exact in binary, so plain equality works.
            xHits += v.x == xs[i] && v.u == us[i];
            yHits += v.y == ys[i] && v.v == vs[i];
        }
        EXPECT_EQ(xHits, 4) << "column " << xs[i];
        EXPECT_EQ(yHits, 4) << "row " << ys[i];
    }
    EXPECT_EQ(vertices[0].color, ColorRGBA32(255, 0, 0, 255));
    // Drawn under a pixel matrix of the camera's size, y up.
    const Vector4f corner = draw.projection.MultiplyVector4(Vector4f(640, 480, 0, 1));
    // The camera's top right pixel corner lands on (1, 1) in clip space, which would fail if y
    // pointed down or another size were used.
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
}

TEST_F(GUILayerTest, ChangesWaitForTheNextRenderAndOnlyTheLatestChangeOfAnElementIsKept)
{
    // Counts are taken relative to this value, so the test does not depend on how many elements
    // are registered already.
    const size_t before = GetRegisteredGUIElementCount();
    GUITexture& element = MakeElement(0.5f, 0.5f, 0, Rectf(-8, -8, 16, 16));
    EXPECT_EQ(GetPendingGUIElementChangeCount(), 1u);
    EXPECT_EQ(GetRegisteredGUIElementCount(), before) << "not before a render";
    // A player that renders no camera toggles elements without the queue growing.
    for (int i = 0; i < 100; ++i)
        element.SetEnabled(i % 2 == 1);
    EXPECT_EQ(GetPendingGUIElementChangeCount(), 1u);

    RenderGUIElementsForCamera(Layer(), ~0u, Rectf(0, 0, 640, 480));
    EXPECT_EQ(GetPendingGUIElementChangeCount(), 0u);
    EXPECT_EQ(GetRegisteredGUIElementCount(), before + 1);
    EXPECT_EQ(DrawnTextures(), std::vector<int32_t>{TextureOf(element)});

    element.SetEnabled(false);
    // Until the next render, hit tests still see the element.
    EXPECT_EQ(Layer().HitTest(Vector2f(320, 240)), &element);
    // Drops the first render's draw, so that the emptiness check below sees the second render
    // alone.
    m_Drawing.ClearRecords();
    RenderGUIElementsForCamera(Layer(), ~0u, Rectf(0, 0, 640, 480));
    EXPECT_EQ(GetRegisteredGUIElementCount(), before);
    EXPECT_TRUE(DrawnTextures().empty());
    EXPECT_EQ(Layer().HitTest(Vector2f(320, 240)), nullptr);
}

// The elements are made in the order -1, 2, 1, 0, which is not their z order, so drawing in order
// of creation would fail. The hidden one has z 0, between the back and the middle, and would show
// up second in the list if the mask let it through.
TEST_F(GUILayerTest, ElementsDrawLowestZFirstAndOnlyOnLayersInTheCullingMask)
{
    GUITexture& back = MakeElement(0.5f, 0.5f, -1, Rectf(0, 0, 8, 8));
    GUITexture& front = MakeElement(0.5f, 0.5f, 2, Rectf(0, 0, 8, 8));
    GUITexture& middle = MakeElement(0.5f, 0.5f, 1, Rectf(0, 0, 8, 8));
    GUITexture& hidden = MakeElement(0.5f, 0.5f, 0, Rectf(0, 0, 8, 8), 5);
    // Every layer bit but bit 5 is set, which leaves out just the hidden element; the second
    // render uses the opposite mask.
    RenderGUIElementsForCamera(Layer(), ~(1u << 5), Rectf(0, 0, 640, 480));
    EXPECT_EQ(DrawnTextures(), (std::vector<int32_t>{TextureOf(back), TextureOf(middle), TextureOf(front)}));

    m_Drawing.ClearRecords();
    RenderGUIElementsForCamera(Layer(), 1u << 5, Rectf(0, 0, 640, 480));
    EXPECT_EQ(DrawnTextures(), std::vector<int32_t>{TextureOf(hidden)});
}

// The rect covers x from 10 up to but not including 40, and y from 20 up to but not including 60.
// Half-open edges mean that two elements side by side never both claim the point on their shared
// edge. The cases probe each edge from one side or from both.
TEST_F(GUILayerTest, AnElementContainsItsLeftAndBottomEdgesButNotItsRightAndTopEdges)
{
    GUITexture& element = MakeElement(0, 0, 0, Rectf(10, 20, 30, 40));
    const struct
    {
        Vector2f point;
        bool inside;
    } cases[] = {{{10, 20}, true}, {{39.9f, 59.9f}, true}, {{40, 30}, false}, {{20, 60}, false}, {{9.9f, 30}, false}, {{20, 19.9f}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(element.HitTest(c.point, Rectf(0, 0, 640, 480)), c.inside) << c.point.x << ", " << c.point.y;
}

TEST_F(GUILayerTest, AHitTestFindsTheFrontMostElementNeverOneOnLayerTwoAndNothingOutsideTheViewport)
{
    Camera* camera = nullptr;
    GUILayer& layer = MakeCameraWithLayer(&camera);
    GUITexture& back = MakeElement(0.5f, 0.5f, 1, Rectf(-50, -50, 100, 100));
    GUITexture& tieA = MakeElement(0.5f, 0.5f, 3, Rectf(-20, -20, 40, 40));
    GUITexture& tieB = MakeElement(0.5f, 0.5f, 3, Rectf(-20, -20, 40, 40));
    // The two elements tie on z, and the test does not assume that instance IDs grow with
    // creation, so it looks up which of them has the lower one.
    GUITexture& tieFirst = tieA.GetInstanceID() < tieB.GetInstanceID() ? tieA : tieB;
    // On layer 2 and with the largest z of all: it covers the point tested first and would win
    // there if the layer were not skipped.
    MakeElement(0.5f, 0.5f, 9, Rectf(-50, -50, 100, 100), 2);
    RenderGUIElementsForCamera(layer, ~0u, Rectf(0, 0, 640, 480));

    EXPECT_EQ(layer.HitTest(Vector2f(320, 240)), &tieFirst) << "largest z, then the lowest instance ID";
    // The back element spans x 270 to 370 and the tied ones 300 to 340, so at 280 the back is the
    // only one in reach besides the element on layer 2.
    EXPECT_EQ(layer.HitTest(Vector2f(280, 240)), &back);
    EXPECT_EQ(layer.HitTest(Vector2f(100, 100)), nullptr);

    // Only the screen's right half is the camera's viewport: points left of it hit nothing.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    EXPECT_EQ(layer.HitTest(Vector2f(300, 240)), nullptr);
    // (400, 240) is (0.25, 0.5) of the viewport, which the hit test takes over the whole screen:
    // (160, 240), where the elements' rects over the half-width viewport are centred.
    EXPECT_EQ(layer.HitTest(Vector2f(400, 240)), &tieFirst);
    EXPECT_EQ(layer.HitTest(Vector2f(640, 240)), nullptr) << "the right edge is outside";
}

// Conversion subtracts the viewport's corner and divides by its size. On the 640 x 480 screen the
// viewport becomes (160, 240, 320, 240), so the point (320, 300) gives 160 / 320 = 0.5 and 60 /
// 240 = 0.25. Points outside are not clamped: (0, 0) gives (-0.5, -1). The z value passes through
// unchanged.
TEST_F(GUILayerTest, TheCameraConvertsScreenPointsOverItsPixelViewport)
{
    Camera* camera = nullptr;
    MakeCameraWithLayer(&camera);
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.5f));
    const Rectf rect = camera->GetScreenViewportRect();
    EXPECT_EQ(rect, Rectf(160, 240, 320, 240));
    const struct
    {
        Vector3f screen, viewport;
    } cases[] = {{{160, 240, 7}, {0, 0, 7}}, {{480, 480, 0}, {1, 1, 0}}, {{320, 300, 1}, {0.5f, 0.25f, 1}}, {{0, 0, 0}, {-0.5f, -1, 0}}};
    for (const auto& c : cases)
    {
        const Vector3f v = camera->ScreenToViewportPoint(c.screen);
        EXPECT_FLOAT_EQ(v.x, c.viewport.x);
        EXPECT_FLOAT_EQ(v.y, c.viewport.y);
        EXPECT_FLOAT_EQ(v.z, c.viewport.z);
    }
    // A width of 0 would make the division meaningless; the expected result is x and y of 0, with
    // z kept.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    EXPECT_EQ(camera->ScreenToViewportPoint(Vector3f(10, 20, 3)), Vector3f(0, 0, 3)) << "an empty viewport";
}

TEST_F(GUILayerTest, ACameraDrawsItsElementsOnlyWithAnEnabledLayerAndOverTheDeviceViewportWhenItsFlagsSaySo)
{
    Camera* camera = nullptr;
    GUILayer& layer = MakeCameraWithLayer(&camera);
    GUITexture& element = MakeElement(0.5f, 0.5f, 0, Rectf(0, 0, 10, 10));
    Transform& transform = *element.GetGameObject().QueryComponent<Transform>();
    // A scale of 1 makes the rect follow the camera's size, so the check further down can tell
    // which size was used: over 200 x 100 the 10-pixel inset gives 210 x 110.
    transform.SetLocalScale(Vector3f(1, 1, 1));

    // Without the flag the projection covers the 640 x 480 screen and the device's viewport plays
    // no part.
    camera->RenderGUILayer(GetGlobalShaderContext(), 0);
    ASSERT_EQ(m_Drawing.Device().GetDraws().size(), 1u);
    EXPECT_FLOAT_EQ(m_Drawing.Device().GetDraws()[0].projection.MultiplyVector4(Vector4f(640, 480, 0, 1)).x, 1.0f);

    m_Drawing.ClearRecords();
    // Deliberately unlike the screen size, so the projection shows whether the device's viewport
    // or the camera's own was taken.
    m_Drawing.Device().SetViewport(GfxDisplayRect{0, 0, 200, 100});
    camera->SetRenderFlags(Camera::kRenderFlagsUseDeviceViewport);
    camera->RenderGUILayer(GetGlobalShaderContext(), 0);
    ASSERT_EQ(m_Drawing.Device().GetDraws().size(), 1u);
    EXPECT_FLOAT_EQ(m_Drawing.Device().GetDraws()[0].projection.MultiplyVector4(Vector4f(200, 100, 0, 1)).x, 1.0f);
    EXPECT_EQ(element.GetScreenRect(Rectf(0, 0, 200, 100)), Rectf(0, 0, 210, 110));

    m_Drawing.ClearRecords();
    // The camera and its flags stay as they were, so the disabled layer is the one reason left for
    // the empty result.
    layer.SetEnabled(false);
    camera->RenderGUILayer(GetGlobalShaderContext(), 0);
    EXPECT_TRUE(m_Drawing.Device().GetDraws().empty());
}

// ---- GUI text ----------------------------------------------------------------------------------

using TextRenderingPrivate::GUIText;

// Adds to the layer fixture a font material and the scope's font as the default font of GUI texts,
// so a text made without a font or material of its own still draws. The shader and materials are
// kept in m_Objects, apart from the game objects that the base class destroys.
class GUITextTest : public GUILayerTest
{
protected:
    void SetUp() override
    {
        // Comes first because the probe below is tracked in m_GameObjects and the last render here
        // needs the layer that the base class makes.
        GUILayerTest::SetUp();
        m_PreviousDefaultFont = TextRenderingPrivate::GetGUITextDefaultFontInstanceID();
        Shader* shader = CreateShaderWithPasses("Test/Text", 1);
        m_Objects.push_back(shader);
        m_FontMaterial = MakeMaterial(shader, "Font Material");
        m_Drawing.Font().m_DefaultMaterial = PPtr<Material>(m_FontMaterial->GetInstanceID());
        TextRenderingPrivate::SetGUITextDefaultFontInstanceID(m_Drawing.Font().GetInstanceID());
        // The first lookup after a load checks the default font's material.
        GUIText& probe = MakeText("probe", 0, 0, 0);
        // Called for its side effect: it uses up the check that the first lookup makes, so lookups
        // in the tests start from the settled state.
        probe.GetFontAndMaterial();
        DestroyObjectImmediately(&probe.GetGameObject());
        // The probe was the last object tracked and is already destroyed, so its pointer must
        // leave the list before TearDown walks it.
        m_GameObjects.pop_back();
        RenderGUIElementsForCamera(*m_Layer, 0, Rectf(0, 0, 640, 480));
    }
    void TearDown() override
    {
        // The default goes back while the scope's font still exists, so the global ID does not
        // outlast the font it names.
        TextRenderingPrivate::SetGUITextDefaultFontInstanceID(m_PreviousDefaultFont);
        GUILayerTest::TearDown();
        for (Object* object : m_Objects)
            if (Object::FindObjectInMemory(object->GetInstanceID()) == object)
                DeleteObject(object);
    }
    Material* MakeMaterial(Shader* shader, const char* name)
    {
        Material* material = Material::CreateFromShader(shader, 0);
        material->SetName(name);
        m_Objects.push_back(material);
        return material;
    }
    // A GUI text at viewport position (x, y) with that anchor and alignment.
    GUIText& MakeText(const char* text, float x, float y, int anchor, int alignment = 0)
    {
        GameObject& gameObject = MakeObject("text");
        gameObject.QueryComponent<Transform>()->SetLocalPosition(Vector3f(x, y, 0));
        auto* element = static_cast<GUIText*>(AddComponentByName(gameObject, "GUIText", nullptr));
        EXPECT_NE(element, nullptr);
        element->SetText(text);
        // The fields are set directly, after the text, and hold 16-bit values, hence the casts.
        element->m_Anchor = int16_t(anchor);
        element->m_Alignment = int16_t(alignment);
        return *element;
    }
    // The text draws recorded, read back in pixels (y up under the text's pixel matrix).
    std::vector<GUIDrawRecord> TextDraws()
    {
        std::vector<GUIDrawRecord> texts;
        // Skips the records of other GUI draws, so a test may count texts alone.
        for (const GUIDrawRecord& record : m_Drawing.Records())
            if (record.isText)
                texts.push_back(record);
        return texts;
    }

    Material* m_FontMaterial = nullptr;
    std::vector<Object*> m_Objects;
    int32_t m_PreviousDefaultFont = 0;
};

// The anchors form a grid of three by three: the remainder of anchor / 3 is the column and the
// quotient the row. Left is minus half a width per column and top is half a height per row, so
// anchor 4 gives (-0.5, 0.5) and anchor 6 gives (0, 1). The cases pair the same anchor with
// different alignments to show that alignment does not move the block.
TEST_F(GUITextTest, TheAnchorPointOfThePixelCorrectTextSitsOnItsPositionWhateverTheAlignment)
{
    // Where the text's left and top edges go relative to the position, as parts of its width and
    // height; y is up on the screen, so a text hanging below the point has its top at 0.
    const struct
    {
        int anchor, alignment;
        float left, top;
    } cases[] = {
        {4, 0, -0.5f, 0.5f}, {4, 1, -0.5f, 0.5f}, {8, 0, -1, 1}, {8, 2, -1, 1}, {0, 0, 0, 0}, {0, 2, 0, 0}, {2, 1, -1, 0}, {6, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        m_Drawing.ClearRecords();
        GUIText& text = MakeText("ABCD", 0.5f, 0.5f, c.anchor, c.alignment);
        // Draws the element directly, without the registry, so no pending change has to be applied
        // first and no other element takes part.
        text.RenderGUIElement(Rectf(0, 0, 640, 480));
        TextRendering::TextMeshGenerator* generator = text.GetTextMeshGenerator();
        ASSERT_NE(generator, nullptr);
        const Rectf& bounds = generator->GetBounds();
        const std::vector<GUIDrawRecord> draws = TextDraws();
        ASSERT_EQ(draws.size(), 1u) << "anchor " << c.anchor;
        EXPECT_EQ(draws[0].text, "ABCD");
        // The layout's (0, 0) is its top left; its x grows right and its y grows down.
        EXPECT_FLOAT_EQ(draws[0].textOrigin.x + bounds.x, 320 + c.left * bounds.width) << "anchor " << c.anchor << " alignment " << c.alignment;
        // The layout's y grows down and the screen's grows up, so the top edge is the origin minus
        // bounds.y. The position 0.5 of a 480-pixel camera is 240.
        EXPECT_FLOAT_EQ(draws[0].textOrigin.y - bounds.y, 240 + c.top * bounds.height) << "anchor " << c.anchor << " alignment " << c.alignment;
        EXPECT_EQ(draws[0].materialName, "Font Material");
        DestroyObjectImmediately(&text.GetGameObject());
        // Keeps m_GameObjects free of the text destroyed just above, which was the last one added.
        m_GameObjects.pop_back();
    }
}

TEST_F(GUITextTest, APixelCorrectTextIsCentredOnItsPixelAndItsScreenRectIsWhereItDraws)
{
    GUIText& text = MakeText("ABCD", 0.5f, 0.5f, 4);
    // Goes through the registry, since the layer's hit tests below find only elements that a
    // render has registered.
    RenderGUIElementsForCamera(Layer(), ~0u, Rectf(0, 0, 640, 480));
    const Rectf& bounds = text.GetTextMeshGenerator()->GetBounds();
    const Rectf rect = text.GetScreenRect(Rectf(0, 0, 640, 480));
    EXPECT_EQ(rect, Rectf(320 - bounds.width / 2, 240 - bounds.height / 2, bounds.width, bounds.height));
    ASSERT_EQ(TextDraws().size(), 1u);
    const RecordedDraw& draw = m_Drawing.Device().GetDraws().back();
    EXPECT_FLOAT_EQ(draw.projection.MultiplyVector4(Vector4f(640, 480, 0, 1)).x, 1.0f) << "a pixel matrix of the camera";
    EXPECT_EQ(Layer().HitTest(Vector2f(320, 240)), &text);
    EXPECT_EQ(Layer().HitTest(Vector2f(320 + bounds.width / 2, 240)), nullptr) << "the right edge is outside";

    // A pixel offset moves both.
    text.m_PixelOffset = Vector2f(10, -20);
    // The offset is in pixels with y up: 320 + 10 = 330 and 240 - 20 = 220. The size does not
    // change.
    EXPECT_EQ(text.GetScreenRect(Rectf(0, 0, 640, 480)), Rectf(330 - bounds.width / 2, 220 - bounds.height / 2, bounds.width, bounds.height));
}

TEST_F(GUITextTest, ATextThatIsNotPixelCorrectIsScaledByTheFontsPixelScaleInViewportUnits)
{
    GUIText& text = MakeText("ABCD", 0.25f, 0.5f, 0);
    text.m_PixelCorrect = false;
    text.GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 1, 1));
    const float f = m_Drawing.Font().GetCore().m_PixelScale;
    // The transform's x scale of 2 enters sx alone. The sign of sy is negative because layout rows
    // grow down while viewport y grows up.
    const float sx = 2 * f * 0.05f, sy = -f * 0.05f;
    const Rectf& bounds = text.GetTextMeshGenerator()->GetBounds();
    // Hanging below its position: the negative height turns into a rect reaching down.
    const Rectf rect = text.GetScreenRect(Rectf(0, 0, 640, 480));
    // Anchor 0 puts the top left corner on the position, so the left edge is 0.25 * 640 = 160 and
    // the top edge is 240. The rect's y is its bottom edge, which is why the height is taken off.
    EXPECT_FLOAT_EQ(rect.x, 0.25f * 640);
    EXPECT_FLOAT_EQ(rect.width, bounds.width * sx * 640);
    EXPECT_FLOAT_EQ(rect.height, -bounds.height * sy * 480);
    EXPECT_FLOAT_EQ(rect.y, 0.5f * 480 - rect.height);

    text.RenderGUIElement(Rectf(0, 0, 640, 480));
    ASSERT_EQ(m_Drawing.Device().GetDraws().size(), 1u);
    const RecordedDraw& draw = m_Drawing.Device().GetDraws()[0];
    EXPECT_FLOAT_EQ(draw.projection.MultiplyVector4(Vector4f(1, 1, 0, 1)).x, 1.0f) << "the viewport's unit square";
    EXPECT_FLOAT_EQ(draw.world.Get(0, 0), sx);
    EXPECT_FLOAT_EQ(draw.world.Get(1, 1), sy);
    // The fourth column holds the translation, which is the text's position in viewport units, not
    // in pixels.
    EXPECT_FLOAT_EQ(draw.world.Get(0, 3), 0.25f);
    EXPECT_FLOAT_EQ(draw.world.Get(1, 3), 0.5f);
}

TEST_F(GUITextTest, NothingIsDrawnForACameraWithoutAreaNorForEmptyText)
{
    GUIText& text = MakeText("ABCD", 0.5f, 0.5f, 4);
    for (const Rectf& camera : {Rectf(0, 0, 0, 480), Rectf(0, 0, 640, 0)})
    {
        text.RenderGUIElement(camera);
        RenderGUIElementsForCamera(Layer(), ~0u, camera);
        // Switching inside the loop draws each camera rect in both modes, and after two passes the
        // text is pixel correct again for the empty-text check.
        text.m_PixelCorrect = !text.m_PixelCorrect;
        text.RenderGUIElement(camera);
    }
    EXPECT_TRUE(m_Drawing.Device().GetDraws().empty());

    text.SetText("");
    text.RenderGUIElement(Rectf(0, 0, 640, 480));
    EXPECT_TRUE(m_Drawing.Device().GetDraws().empty());
    // Empty text has an empty rect at the origin, not a rect of no size at its position.
    EXPECT_EQ(text.GetScreenRect(Rectf(0, 0, 640, 480)), Rectf(0, 0, 0, 0));
}

// Font and material are chosen separately. A text with a material but no font takes the default
// font and keeps its own material; one with a font but no material takes that font's default
// material, not the default font's.
TEST_F(GUITextTest, TheFontAndMaterialComeFromTheTextThenItsFontThenTheDefaultFont)
{
    TextRendering::Font* own = TextRenderingTests::MakeStaticFont();
    ASSERT_NE(own, nullptr);
    Shader* shader = m_FontMaterial->GetShader();
    Material* ownFontMaterial = MakeMaterial(shader, "own font's");
    Material* ownMaterial = MakeMaterial(shader, "own");
    own->m_DefaultMaterial = PPtr<Material>(ownFontMaterial->GetInstanceID());
    TextRendering::Font* fallback = &m_Drawing.Font();
    const struct
    {
        bool font, material;
        TextRendering::Font* expectedFont;
        Material* expectedMaterial;
    } cases[] = {
        {true, true, own, ownMaterial},
        {true, false, own, ownFontMaterial},
        {false, true, fallback, ownMaterial},
        {false, false, fallback, m_FontMaterial},
    };
    GUIText& text = MakeText("A", 0, 0, 0);
    LogCapture log;
    for (const auto& c : cases)
    {
        text.m_Font = PPtr<TextRendering::Font>(c.font ? own->GetInstanceID() : 0);
        text.m_Material = PPtr<Material>(c.material ? ownMaterial->GetInstanceID() : 0);
        const auto found = text.GetFontAndMaterial();
        EXPECT_EQ(found.first, c.expectedFont) << c.font << c.material;
        EXPECT_EQ(found.second, c.expectedMaterial) << c.font << c.material;
    }
    // Falling back is normal, so none of the four lookups may log anything.
    EXPECT_TRUE(log.Entries().empty());
    // The text lets go of the font before the font is destroyed, since the text itself lives on
    // until TearDown.
    text.m_Font = PPtr<TextRendering::Font>();
    TextRenderingTests::DestroyFont(own);
}

TEST_F(GUITextTest, AMissingDefaultFontIsReportedEveryTimeAndAMissingDefaultMaterialAtItsLoad)
{
    GUIText& text = MakeText("ABCD", 0.5f, 0.5f, 4);
    m_Drawing.Font().m_DefaultMaterial = PPtr<Material>();
    {
        // The default font was loaded before this lookup; its material is checked now.
        TextRenderingPrivate::SetGUITextDefaultFontInstanceID(m_Drawing.Font().GetInstanceID());
        LogCapture log;
        EXPECT_EQ(text.GetFontAndMaterial(), (std::pair<TextRendering::Font*, Material*>(nullptr, nullptr)));
        const auto later = text.GetFontAndMaterial();
        EXPECT_EQ(later.first, &m_Drawing.Font()) << "later lookups give the font";
        EXPECT_EQ(later.second, nullptr);
        text.RenderGUIElement(Rectf(0, 0, 640, 480));
        // Three lookups or draws follow the change, yet the message comes once: after the first
        // lookup the font is returned with no material, and the render then draws nothing.
        EXPECT_EQ(CountOccurrences(log.Text(), "Couldn't load default font material!\n"), 1);
        EXPECT_TRUE(m_Drawing.Device().GetDraws().empty());
    }
    {
        // No loaded default font and none in the built-in resources here.
        TextRenderingPrivate::SetGUITextDefaultFontInstanceID(0);
        LogCapture log;
        EXPECT_EQ(text.GetFontAndMaterial().first, nullptr);
        EXPECT_EQ(text.GetScreenRect(Rectf(0, 0, 640, 480)), Rectf(0, 0, 0, 0));
        // The font lookup and the screen rect each search for the default font and each report the
        // failure, which makes two.
        EXPECT_EQ(CountOccurrences(log.Text(), "Couldn't load default font!\n"), 2) << "not cached";
    }
}

// The first call copies the material the text would draw with, names the copy after it and stores
// it in m_Material. From then on the text has a material of its own, so the second call returns
// the same copy and the font's shared material stays untouched.
TEST_F(GUITextTest, ScriptsGetTheTextsOwnInstanceOfItsMaterial)
{
    GUIText& text = MakeText("A", 0, 0, 0);
    Material* instance = TextRenderingPrivate::GetGUITextMaterialWithFallback(text);
    ASSERT_NE(instance, nullptr);
    // The test takes over deleting the new instance, as it was not made by MakeMaterial.
    m_Objects.push_back(instance);
    EXPECT_NE(instance, m_FontMaterial);
    EXPECT_STREQ(instance->GetName(), "Font Material (Instance)");
    EXPECT_EQ(instance->GetShader(), m_FontMaterial->GetShader());
    EXPECT_EQ(text.m_Material.GetInstanceID(), instance->GetInstanceID());
    EXPECT_EQ(TextRenderingPrivate::GetGUITextMaterialWithFallback(text), instance) << "already the text's own";
    EXPECT_EQ(text.GetFontAndMaterial().second, instance) << "and drawn with";
}

TEST_F(GUITextTest, TheStoredFormListsTheFieldsInOrderWithTheirTypesAndFlags)
{
    GUIText& text = MakeText("Hi", 0, 0, 4, 1);
    text.m_Color = ColorRGBA32(1, 2, 3, 4);
    const StoredData stored = Store(text);
    const TypeTreeCursor root = stored.tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 3);
    const struct
    {
        const char* name;
        const char* type;
        uint32_t meta;
    } fields[] = {
        {"m_Text", "string", 0}, {"m_Anchor", "SInt16", 0}, {"m_Alignment", "SInt16", 0}, {"m_PixelOffset", "Vector2f", 0x200000},
        {"m_LineSpacing", "float", 0}, {"m_TabSize", "float", 0}, {"m_Font", "PPtr<Font>", 0}, {"m_Material", "PPtr<Material>", 0},
        {"m_FontSize", "int", 0}, {"m_FontStyle", "int", 0x800000}, {"m_Color", "ColorRGBA", 0}, {"m_PixelCorrect", "bool", 0},
        {"m_RichText", "bool", 0},
    };
    // The walk starts at m_Text and goes on by sibling, so a field that is missing, added or out
    // of order fails by name.
    TypeTreeCursor field = root.FindChildByPath("m_Text");
    ASSERT_TRUE(field);
    for (const auto& f : fields)
    {
        ASSERT_TRUE(field) << f.name;
        EXPECT_STREQ(field.Name(), f.name);
        EXPECT_STREQ(field.Type(), f.type) << f.name;
        // Checks only that the listed bits are set; a listed value of 0 therefore accepts any
        // flags.
        EXPECT_EQ(field.GetNode().m_MetaFlag & f.meta, f.meta) << f.name;
        field = field.NextSibling();
    }
    EXPECT_FALSE(field) << "nothing after m_RichText";

    // Starts with empty text and zero anchor and alignment, so the values compared below can only
    // come from the stored data.
    GUIText& copy = MakeText("", 0, 0, 0);
    ReadTolerantly(copy, stored);
    EXPECT_EQ(copy.GetText(), "Hi");
    EXPECT_EQ(copy.m_Anchor, 4);
    EXPECT_EQ(copy.m_Alignment, 1);
    EXPECT_EQ(copy.m_Color, ColorRGBA32(1, 2, 3, 4));
}
}
