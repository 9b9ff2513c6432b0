// The per-frame mouse dispatch to scene objects, driven as scenarios: frames of mouse position,
// button and the GUI's use of the mouse over test cameras whose engine calls are doubles
// registered under the camera internal calls' names. A test camera's wrapper points at its
// record; game objects are wrappers with a stand-in engine object; delivered messages are
// recorded as "<object> <message>". Input is the engine's own input manager.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "ScriptingAPI/CoreModule/SendMouseEvents.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Z = ZelkoEngine;

namespace
{
// The engine side of one camera. Its fields are the answers the doubles give for that camera and
// the counters they raise, so a test sets or reads them through the reference AddCamera returns.
struct TestCamera
{
    Z::Rect pixelRect{0.0f, 0.0f, 100.0f, 50.0f};
    // With all bits set, the masks leave each other unchanged when combined. A test that cares
    // about the pick's mask sets its own bits.
    int32_t eventMask = -1;
    int32_t cullingMask = -1;
    // A camera with 3 that hits nothing leaves an earlier camera's hit in place, while 1 empties
    // the slot. TheLastCameraThatHitsOrClearsDecidesTheSlot runs the same frame with both values.
    int32_t clearFlags = 3;
    Z::GameObject* hit3D = nullptr;
    Z::GameObject* hit2D = nullptr;
    Z::GUILayer* layer = nullptr;
    // Counts component lookups that found a layer, not calls of the layer's hit test.
    int guiTests = 0;
    // Raised by both the 3D and the 2D pick, so zero means that neither was tried. lastMask is
    // written by the 3D pick alone.
    int rayPicks = 0;
    int32_t lastMask = 0;
};

// State shared between the fixture and the doubles. The doubles are plain functions registered by
// address and receive nothing of the fixture, so what they need has to be reachable from a global.
struct Scene
{
    std::vector<Z::Camera*> cameras;
    std::vector<std::string> log;
    std::vector<std::pair<Z::GameObject*, std::string>> names;
};
Scene s_Scene;

// Valid only for a wrapper made by AddCamera, whose m_CachedPtr holds a TestCamera. A wrapper from
// Object points at s_EngineObject instead and must not be passed here.
TestCamera& Record(ManagedObject* camera) { return *static_cast<TestCamera*>(static_cast<Z::Camera*>(camera)->m_CachedPtr); }

int32_t CountDouble() { return int32_t(s_Scene.cameras.size()); }
// Fills no more than the array can hold but returns the full camera count, in the order the
// cameras were added. That order decides which camera's hit comes last.
int32_t AllCamerasDouble(ManagedObject* array)
{
    auto* cameras = static_cast<ManagedArrayOf<Z::Camera*>*>(array);
    for (int32_t i = 0; i < cameras->length && i < int32_t(s_Scene.cameras.size()); ++i)
        cameras->At<Z::Camera*>(i) = s_Scene.cameras[size_t(i)];
    return int32_t(s_Scene.cameras.size());
}
ManagedObject* NoTextureDouble(ManagedObject*) { return nullptr; }
int32_t DisplayZeroDouble(ManagedObject*) { return 0; }
void PixelRectDouble(ManagedObject* camera, Z::Rect* rect) { *rect = Record(camera).pixelRect; }
int32_t EventMaskDouble(ManagedObject* camera) { return Record(camera).eventMask; }
int32_t CullingMaskDouble(ManagedObject* camera) { return Record(camera).cullingMask; }
int32_t ClearFlagsDouble(ManagedObject* camera) { return Record(camera).clearFlags; }
float NearDouble(ManagedObject*) { return 0.5f; }
float FarDouble(ManagedObject*) { return 100.5f; }
// The ray starts at the mouse position and runs along z. Neither pick double looks at it or at the
// distance: the outcome comes from hit3D and hit2D, so tests need no geometry.
void ScreenRayDouble(ManagedObject*, const Z::Vector2* position, int32_t, Z::Ray* ray)
{
    ray->m_Origin = Z::Vector3{position->x, position->y, 0.0f};
    ray->m_Direction = Z::Vector3{0.0f, 0.0f, 1.0f};
}
ManagedObject* Raycast3DDouble(ManagedObject* camera, const Z::Ray*, float, int32_t mask)
{
    ++Record(camera).rayPicks;
    Record(camera).lastMask = mask;
    return Record(camera).hit3D;
}
ManagedObject* Raycast2DDouble(ManagedObject* camera, const Z::Ray*, float, int32_t)
{
    ++Record(camera).rayPicks;
    return Record(camera).hit2D;
}
// The component is taken to be a camera and the answer is its layer, whatever class was asked for.
// A null layer is written out too, so the caller's result is set in either case.
void ComponentLookupDouble(ManagedObject* component, ManagedObject*, ManagedObject** result)
{
    *result = Record(component).layer;
    if (Record(component).layer != nullptr)
        ++Record(component).guiTests;
}
ManagedObject* LayerHitTestDouble(ManagedObject*, const Z::Vector2*) { return nullptr; }
// Names the target by comparing pointers with the objects made since the last Reset. An object
// from outside that list shows up as "?", which fails the comparison visibly instead of being
// dropped.
void SendMessageDouble(ManagedObject* target, ManagedObject* name, ManagedObject*, int32_t)
{
    std::string who = "?";
    for (const auto& [object, objectName] : s_Scene.names)
        if (object == target)
            who = objectName;
    s_Scene.log.push_back(who + " " + ScriptingStringToUtf8(static_cast<ManagedString*>(name)).c_str());
}

// Only its address matters: it gives game objects and GUI layers a non-null m_CachedPtr. Its value
// is not read.
int s_EngineObject = 0;

// One frame: the mouse, button 0 held or not, whether the GUI used the mouse, and what each
// camera's 3D pick hits ("" none, "X", "Y").
struct Frame
{
    float x, y;
    bool held;
    bool guiUsedMouse;
    // Matched to cameras by index. A camera without an entry keeps the hit3D of the frame before,
    // so "" is needed to make it miss.
    std::vector<const char*> hits;
};

class MouseDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's own calls go in first and the doubles follow under the same names, so that
        // the dispatch reaches the doubles.
        RegisterAllInternalCalls();
        const std::pair<const char*, const void*> doubles[] = {
            {"ZelkoEngine.Camera::GetAllCamerasCount", reinterpret_cast<const void*>(&CountDouble)},
            {"ZelkoEngine.Camera::GetAllCamerasImpl", reinterpret_cast<const void*>(&AllCamerasDouble)},
            {"ZelkoEngine.Camera::get_targetTexture", reinterpret_cast<const void*>(&NoTextureDouble)},
            {"ZelkoEngine.Camera::get_targetDisplay", reinterpret_cast<const void*>(&DisplayZeroDouble)},
            {"ZelkoEngine.Camera::get_pixelRect_Injected", reinterpret_cast<const void*>(&PixelRectDouble)},
            {"ZelkoEngine.Camera::get_eventMask", reinterpret_cast<const void*>(&EventMaskDouble)},
            {"ZelkoEngine.Camera::get_cullingMask", reinterpret_cast<const void*>(&CullingMaskDouble)},
            {"ZelkoEngine.Camera::get_clearFlags", reinterpret_cast<const void*>(&ClearFlagsDouble)},
            {"ZelkoEngine.Camera::get_nearClipPlane", reinterpret_cast<const void*>(&NearDouble)},
            {"ZelkoEngine.Camera::get_farClipPlane", reinterpret_cast<const void*>(&FarDouble)},
            {"ZelkoEngine.Camera::ScreenPointToRay_Injected", reinterpret_cast<const void*>(&ScreenRayDouble)},
            {"ZelkoEngine.Camera::RaycastTry_Injected", reinterpret_cast<const void*>(&Raycast3DDouble)},
            {"ZelkoEngine.Camera::RaycastTry2D_Injected", reinterpret_cast<const void*>(&Raycast2DDouble)},
            {"ZelkoEngine.Component::GetComponentFastPath", reinterpret_cast<const void*>(&ComponentLookupDouble)},
            {"ZelkoEngine.GUILayer::HitTest_Injected", reinterpret_cast<const void*>(&LayerHitTestDouble)},
            {"ZelkoEngine.GameObject::SendMessage", reinterpret_cast<const void*>(&SendMessageDouble)},
        };
        for (const auto& [name, function] : doubles)
            AddManagedInternalCall(name, function, 0);
        input = CreateObject<InputManager>();
        // The manager found here is put back by TearDown before the test's own is deleted, so the
        // table does not hold a deleted manager in between.
        previous = GetManagerFromTable(kInputManagerSlot);
        SetManagerInTable(kInputManagerSlot, input);

        Reset();
    }
    // A scene of two objects and no camera, with no hover or press state left.
    void Reset()
    {
        // Cleared before the objects are made, since Object adds their names to it, and before
        // m_Cameras drops the records that the listed wrappers point at.
        s_Scene = Scene();
        m_Cameras.clear();
        m_X = Object("X");
        m_Y = Object("Y");
        // A case can end with the button held. Releasing it and ending the input frame here keeps
        // that press out of the next case.
        input->SetKeyState(kMouseButtonKeyCode, false);
        input->EndInputFrame();
        // The hit arrays are statics of the managed class, so the class must be initialised before
        // the loop reads their lengths. They outlive a test, and a leftover hit would send
        // OnMouseExit or suppress OnMouseEnter in the next one.
        EnsureManagedClassInitialized(&Z::SendMouseEvents::s_ManagedClass);
        for (ManagedArray* hits : {Z::SendMouseEvents::s_LastHit, Z::SendMouseEvents::s_MouseDownHit, Z::SendMouseEvents::s_CurrentHit})
            for (int32_t i = 0; i < hits->length; ++i)
                hits->At<Z::SendMouseEvents::HitInfo>(i) = Z::SendMouseEvents::HitInfo{};
        Z::SendMouseEvents::s_MouseUsed = false;
    }
    void TearDown() override
    {
        SetManagerInTable(kInputManagerSlot, previous);
        DeleteObject(input);
        s_Scene = Scene();
    }

    Z::GameObject* Object(const char* name)
    {
        auto* object = static_cast<Z::GameObject*>(AllocateManagedObject(&Z::GameObject::s_ManagedClass));
        object->m_CachedPtr = &s_EngineObject;
        s_Scene.names.emplace_back(object, name);
        return object;
    }
    TestCamera& AddCamera()
    {
        // Each record has its own allocation, so the wrapper's pointer and the returned reference
        // stay valid when later cameras make the vector grow. Both end with the next Reset.
        m_Cameras.emplace_back(std::make_unique<TestCamera>());
        auto* camera = static_cast<Z::Camera*>(AllocateManagedObject(&Z::Camera::s_ManagedClass));
        camera->m_CachedPtr = m_Cameras.back().get();
        s_Scene.cameras.push_back(camera);
        return *m_Cameras.back();
    }

    // Runs the frames and returns the messages of each frame joined by ", ".
    std::vector<std::string> Run(const std::vector<Frame>& frames)
    {
        std::vector<std::string> perFrame;
        for (const Frame& frame : frames)
        {
            for (size_t c = 0; c < frame.hits.size() && c < m_Cameras.size(); ++c)
            {
                const std::string hit = frame.hits[c];
                m_Cameras[c]->hit3D = hit == "X" ? m_X : hit == "Y" ? m_Y : nullptr;
            }
            input->m_MousePosition[0] = frame.x;
            input->m_MousePosition[1] = frame.y;
            input->SetKeyState(kMouseButtonKeyCode, frame.held);
            // Set before the dispatch, which then treats this frame as having no hits. The
            // following frame picks again without any reset by the test.
            if (frame.guiUsedMouse)
                Z::SendMouseEvents::SetMouseMoved();
            s_Scene.log.clear();
            Z::SendMouseEvents::DoSendMouseEvents(1);
            std::string joined;
            for (const std::string& line : s_Scene.log)
                joined += (joined.empty() ? "" : ", ") + line;
            perFrame.push_back(joined);
            // Ends the frame after the dispatch has seen it, so a press counts as new once:
            // holding the button for two frames gives OnMouseDown and then OnMouseDrag.
            input->EndInputFrame();
        }
        return perFrame;
    }

    InputManager* input = nullptr;
    GameManager* previous = nullptr;
    std::vector<std::unique_ptr<TestCamera>> m_Cameras;
    Z::GameObject* m_X = nullptr;
    Z::GameObject* m_Y = nullptr;
};

TEST_F(MouseDispatch, PressDragReleaseClickAndHoverFollowTheHitsInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        std::vector<std::string> expected;
    };
    // Button messages go out before hover messages within a frame. Press, drag and release go to
    // the object that was pressed, even when the mouse is over another; the click is added only if
    // the release finds that same object. In the edge case x = 100 and y = 50 miss the 100 by 50
    // rectangle, while (99.5, 49.5) and (0, 0) hit.
    const Case cases[] = {
        {"press on X, move to Y, release there: no click",
         {{10, 10, true, false, {"X"}}, {10, 10, true, false, {"Y"}}, {10, 10, false, false, {"Y"}}},
         {"X OnMouseDown, X OnMouseEnter, X OnMouseOver", "X OnMouseDrag, X OnMouseExit, Y OnMouseEnter, Y OnMouseOver",
          "X OnMouseUp, Y OnMouseOver"}},
        {"press and release over X in later frames: click, then release",
         {{10, 10, true, false, {"X"}}, {10, 10, true, false, {"X"}}, {10, 10, false, false, {"X"}}},
         {"X OnMouseDown, X OnMouseEnter, X OnMouseOver", "X OnMouseDrag, X OnMouseOver", "X OnMouseUpAsButton, X OnMouseUp, X OnMouseOver"}},
        {"the GUI used the mouse: every slot empty, release without click",
         {{10, 10, true, false, {"X"}}, {10, 10, false, true, {"X"}}, {10, 10, false, false, {"X"}}},
         {"X OnMouseDown, X OnMouseEnter, X OnMouseOver", "X OnMouseUp, X OnMouseExit", "X OnMouseEnter, X OnMouseOver"}},
        {"the right and top edges are outside the camera",
         {{100, 10, false, false, {"X"}}, {10, 50, false, false, {"X"}}, {99.5f, 49.5f, false, false, {"X"}}, {0, 0, false, false, {"X"}}},
         {"", "", "X OnMouseEnter, X OnMouseOver", "X OnMouseOver"}},
    };
    for (const Case& c : cases)
    {
        // Hover carries over between frames, so a case starting with X still hovered would lose
        // its OnMouseEnter. Reset also removes the camera, hence a new one for each case.
        Reset();
        AddCamera();
        EXPECT_EQ(Run(c.frames), c.expected) << c.name;
    }
}

TEST_F(MouseDispatch, WithoutCamerasEverySlotIsEmpty)
{
    AddCamera();
    EXPECT_EQ(Run({{10, 10, false, false, {"X"}}}), (std::vector<std::string>{"X OnMouseEnter, X OnMouseOver"}));
    // Empties only the list given to the dispatch. The record still has X as its hit, so the
    // expected OnMouseExit shows that the camera was not asked.
    s_Scene.cameras.clear();
    EXPECT_EQ(Run({{10, 10, true, false, {}}, {10, 10, false, false, {}}}), (std::vector<std::string>{"X OnMouseExit", ""}))
        << "a press over nothing sends nothing; the hovered object is left";
    EXPECT_EQ(Z::SendMouseEvents::s_Cameras->length, 0);
}

TEST_F(MouseDispatch, TheLastCameraThatHitsOrClearsDecidesTheSlot)
{
    TestCamera& first = AddCamera();
    TestCamera& second = AddCamera();
    // 0x0F and 0x3C share only bits 2 and 3, which gives the 0x0C expected of the pick.
    first.cullingMask = 0x0F;
    first.eventMask = 0x3C;
    second.clearFlags = 1;
    EXPECT_EQ(Run({{10, 10, false, false, {"X", ""}}}), (std::vector<std::string>{""})) << "the clearing second camera empties slot 1";
    EXPECT_EQ(first.lastMask, 0x0C) << "the pick's mask is the culling mask and the event mask";
    second.clearFlags = 3;
    EXPECT_EQ(Run({{10, 10, false, false, {"X", ""}}}), (std::vector<std::string>{"X OnMouseEnter, X OnMouseOver"}))
        << "a camera that does not clear keeps the earlier hit";
    // Both cameras hit in this frame and the second one wins. X was hovered in the frame before,
    // so it is left before Y is entered.
    EXPECT_EQ(Run({{10, 10, false, false, {"X", "Y"}}}), (std::vector<std::string>{"X OnMouseExit, Y OnMouseEnter, Y OnMouseOver"}));
}

TEST_F(MouseDispatch, ACameraWithEventMaskZeroIsOnlyTestedForItsGUILayer)
{
    TestCamera& camera = AddCamera();
    camera.eventMask = 0;
    camera.layer = static_cast<Z::GUILayer*>(AllocateManagedObject(&Z::GUILayer::s_ManagedClass));
    camera.layer->m_CachedPtr = &s_EngineObject;
    EXPECT_EQ(Run({{10, 10, true, false, {"X"}}}), (std::vector<std::string>{""}));
    // Checked before the second Run, which looks the layer up again and would raise the count.
    EXPECT_EQ(camera.guiTests, 1);
    EXPECT_EQ(camera.rayPicks, 0);
    // Taken after a dispatch, when the buffer already fits one camera.
    ManagedArray* buffer = Z::SendMouseEvents::s_Cameras;
    Run({{10, 10, false, false, {"X"}}});
    EXPECT_EQ(Z::SendMouseEvents::s_Cameras, buffer) << "the camera buffer is reused while the count stays";
}
}
