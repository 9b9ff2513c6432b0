/*
 * Finds what lies under the mouse and sends it the OnMouse messages. DoSendMouseEvents goes
 * through the cameras and fills s_CurrentHit, where slot 0 is the legacy GUI, 1 the 3D and 2 the
 * 2D physics hit, and a later camera can replace an earlier one's hit. SendEvents then compares
 * each slot with s_MouseDownHit and s_LastHit, which carry the press and the hover from one call
 * to the next. Slots are handled independently, so an object hit in two of them gets messages for
 * both.
 */
#include "ScriptingAPI/CoreModule/SendMouseEvents.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/DisplayAndPipelineApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

#include <cmath>
#include <cstring>

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // The values index both name tables, so a new message needs the same position here and in
        // kMouseMessageNames, before kMouseMessageCount. For example, kMouseDrag is 3 and entry 3
        // is "OnMouseDrag".
        enum MouseMessage
        {
            kMouseDown,
            kMouseUp,
            kMouseUpAsButton,
            kMouseDrag,
            kMouseEnter,
            kMouseExit,
            kMouseOver,
            kMouseMessageCount
        };
        const char* const kMouseMessageNames[kMouseMessageCount] = {"OnMouseDown",  "OnMouseUp",   "OnMouseUpAsButton", "OnMouseDrag",
                                                                    "OnMouseEnter", "OnMouseExit", "OnMouseOver"};

        typedef SendMouseEvents::HitInfo HitInfo;
        // Returns a reference into the array, so assigning to the result changes the stored hit.
        HitInfo& Slot(ManagedArray* hits, int32_t i) { return hits->At<HitInfo>(i); }
        // Reuses the strings built by StaticInitialize, so sending a message allocates no new
        // name.
        ManagedString* Message(MouseMessage message) { return SendMouseEvents::s_MessageNames->At<ManagedString*>(message); }
    }

    void SendMouseEvents::HitInfo::SendMessage(ManagedString* name)
    {
        // Callers in SendEvents test the hit first; this covers a call on an empty one.
        if (target == nullptr)
            RaiseManagedNullReference();
        target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
    }
    // Target and camera must both pass the object test, so a cleared slot counts as no hit.
    bool SendMouseEvents::HitInfo::op_Implicit(HitInfo hit) { return Object::op_Implicit(hit.target) && Object::op_Implicit(hit.camera); }
    // The same object seen through another camera is a different hit, which SendEvents treats as
    // leaving and entering again. Two empty hits compare equal.
    bool SendMouseEvents::HitInfo::Compare(HitInfo a, HitInfo b)
    {
        return Object::op_Equality(a.target, b.target) && Object::op_Equality(a.camera, b.camera);
    }

    bool SendMouseEvents::s_MouseUsed = false;
    ManagedArray* SendMouseEvents::s_LastHit = nullptr;
    ManagedArray* SendMouseEvents::s_MouseDownHit = nullptr;
    ManagedArray* SendMouseEvents::s_CurrentHit = nullptr;
    ManagedArrayOf<Camera*>* SendMouseEvents::s_Cameras = nullptr;
    ManagedArrayOf<ManagedString*>* SendMouseEvents::s_MessageNames = nullptr;

    void SendMouseEvents::StaticInitialize()
    {
        s_MouseUsed = false;
        // Three separate arrays, because the current, pressed and last hits of a slot can all
        // differ at once.
        s_LastHit = NewManagedArray(&HitInfo::s_ManagedClass, kSlotCount);
        s_MouseDownHit = NewManagedArray(&HitInfo::s_ManagedClass, kSlotCount);
        s_CurrentHit = NewManagedArray(&HitInfo::s_ManagedClass, kSlotCount);
        s_MessageNames = static_cast<ManagedArrayOf<ManagedString*>*>(NewManagedArray(&ManagedCore::g_String, kMouseMessageCount));
        for (int32_t i = 0; i < kMouseMessageCount; ++i)
            s_MessageNames->At<ManagedString*>(i) = NewManagedString(kMouseMessageNames[i], std::strlen(kMouseMessageNames[i]));
    }

    void SendMouseEvents::SetMouseMoved()
    {
        // Initialization must come before the write: StaticInitialize sets the flag to false and
        // would wipe it if it ran afterwards.
        EnsureManagedClassInitialized(&s_ManagedClass);
        s_MouseUsed = true;
    }

    // Has three outcomes. Without a GUI layer the slot keeps what an earlier camera put there; a
    // layer with nothing under the mouse clears it; a hit element replaces it.
    void SendMouseEvents::HitTestLegacyGUI(Camera* camera, Vector3 mousePosition, HitInfo* hitInfo)
    {
        GUILayer* layer = camera->GetComponent<GUILayer>();
        if (!Object::op_Implicit(layer))
            return;
        GUIElement* element = layer->HitTest(mousePosition);
        if (!Object::op_Implicit(element))
            *hitInfo = HitInfo{};
        else
            *hitInfo = HitInfo{element->get_gameObject(), camera};
    }

    void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        const Vector3 mousePosition = Input::get_mousePosition();
        const int32_t cameraCount = Camera::get_allCamerasCount();
        // The array is kept between calls and replaced only when the camera count changes, so its
        // length matches the count exactly.
        if (s_Cameras == nullptr || s_Cameras->length != cameraCount)
            s_Cameras = static_cast<ManagedArrayOf<Camera*>*>(NewManagedArray(&Camera::s_ManagedClass, cameraCount));
        Camera::GetAllCameras(s_Cameras);

        // Removes the previous call's hits, which would otherwise survive when the search is
        // skipped or finds nothing.
        for (int32_t i = 0; i < kSlotCount; ++i)
            Slot(s_CurrentHit, i) = HitInfo{};

        // After SetMouseMoved the search is skipped once. All slots stay empty, so hovered objects
        // get OnMouseExit below.
        if (!s_MouseUsed)
        {
            for (int32_t c = 0; c < s_Cameras->length; ++c)
            {
                Camera* camera = s_Cameras->At<Camera*>(c);
                if (Object::op_Equality(camera, nullptr))
                    continue;
                if (skipRTCameras != 0 && camera->get_targetTexture() != nullptr)
                    continue;
                const int32_t display = camera->get_targetDisplay();
                const Vector3 relative = Display::RelativeMouseAt(mousePosition);
                Vector3 position;
                // A zero vector means there is no display-relative position, and the plain mouse
                // position is tested against the camera's pixel rectangle instead.
                if (Vector3::op_Inequality(relative, Vector3::get_zero()))
                {
                    // z holds the display number, so with z at 1 only cameras targeting display 1
                    // go on.
                    if (int32_t(relative.z) != display)
                        continue;
                    float width = float(Screen::get_width());
                    float height = float(Screen::get_height());
                    ManagedArrayOf<Display*>* displays = Display::get_displays();
                    // Display 0 and numbers outside the list keep the screen's size.
                    if (display > 0 && display < displays->length)
                    {
                        width = float(displays->At<Display*>(display)->get_systemWidth());
                        height = float(displays->At<Display*>(display)->get_systemHeight());
                    }
                    // Both edges count as inside: on a width of 1920, x = 1920 gives 1.0 and
                    // passes.
                    if (relative.y / height > 1.0f || relative.y / height < 0.0f || relative.x / width < 0.0f || relative.x / width > 1.0f)
                        continue;
                    position = relative;
                }
                else
                {
                    position = mousePosition;
                    const Rect rect = camera->get_pixelRect();
                    // The low edges are inside and the high ones outside, so cameras side by side
                    // don't both claim the shared border. With XMin 0 and width 100, x = 0 passes
                    // and x = 100 does not.
                    if (!(position.y < rect.m_YMin + rect.m_Height && position.y >= rect.m_YMin && position.x >= rect.m_XMin &&
                          position.x < rect.m_XMin + rect.m_Width))
                        continue;
                }

                // Runs before the event mask test, so a camera with mask 0 still takes part in GUI
                // hits.
                HitTestLegacyGUI(camera, position, &Slot(s_CurrentHit, 0));
                if (camera->get_eventMask() == 0)
                    continue;

                const Ray ray = camera->ScreenPointToRay(Vector2{position.x, position.y}, Camera::kMonoEye);
                const float z = ray.m_Direction.z;
                // Lengthens the ray to cover the clip range along z. With near 1, far 101 and z at
                // -0.5, the distance is |100 / -0.5| = 200. A z near 0 gives infinity instead of a
                // division by almost nothing.
                const float distance = Mathf::Approximately(0.0f, z) ? INFINITY
                                                                     : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
                // A layer must be in both masks: 6 & 3 leaves 2, a single layer.
                const int32_t mask = camera->get_cullingMask() & camera->get_eventMask();
                const int32_t clearFlags = camera->get_clearFlags();

                GameObject* hit3D = camera->RaycastTry(ray, distance, mask);
                // On a miss, clear flags 1 and 2 erase an earlier camera's hit; other values let
                // it show through. The 2D slot follows the same rule.
                if (Object::op_Implicit(hit3D))
                    Slot(s_CurrentHit, 1) = HitInfo{hit3D, camera};
                else if (clearFlags == 1 || clearFlags == 2)
                    Slot(s_CurrentHit, 1) = HitInfo{};

                GameObject* hit2D = camera->RaycastTry2D(ray, distance, mask);
                if (Object::op_Implicit(hit2D))
                    Slot(s_CurrentHit, 2) = HitInfo{hit2D, camera};
                else if (clearFlags == 1 || clearFlags == 2)
                    Slot(s_CurrentHit, 2) = HitInfo{};
            }
        }

        // Sent only after the last camera, when no slot can be overwritten any more.
        for (int32_t i = 0; i < kSlotCount; ++i)
            SendEvents(i, Slot(s_CurrentHit, i));
        s_MouseUsed = false;
    }

    void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        const bool down = Input::GetMouseButtonDown(0);
        const bool held = Input::GetMouseButton(0);
        HitInfo& pressed = Slot(s_MouseDownHit, i);
        // A press stores the hit, a release ends it, and while the button is held the stored
        // object gets OnMouseDrag on each call, even if the pointer has left it.
        if (down)
        {
            if (HitInfo::op_Implicit(hit))
            {
                pressed = hit;
                pressed.SendMessage(Message(kMouseDown));
            }
        }
        else if (!held)
        {
            if (HitInfo::op_Implicit(pressed))
            {
                // The button message requires a release over the pressed object, through the same
                // camera, and precedes OnMouseUp. Pressing on A and releasing on B sends A only
                // OnMouseUp.
                if (HitInfo::Compare(hit, pressed))
                    pressed.SendMessage(Message(kMouseUpAsButton));
                pressed.SendMessage(Message(kMouseUp));
                // Without this reset, OnMouseUp would repeat on each later call with the button
                // up.
                pressed = HitInfo{};
            }
        }
        else if (HitInfo::op_Implicit(pressed))
            pressed.SendMessage(Message(kMouseDrag));

        HitInfo& last = Slot(s_LastHit, i);
        if (HitInfo::Compare(hit, last))
        {
            if (HitInfo::op_Implicit(hit))
                hit.SendMessage(Message(kMouseOver));
        }
        else
        {
            // The old object hears first: moving from A to B sends OnMouseExit to A, then
            // OnMouseEnter and OnMouseOver to B.
            if (HitInfo::op_Implicit(last))
                last.SendMessage(Message(kMouseExit));
            if (HitInfo::op_Implicit(hit))
            {
                hit.SendMessage(Message(kMouseEnter));
                hit.SendMessage(Message(kMouseOver));
            }
        }
        // Stored even when empty, so coming back to an object counts as entering it again.
        last = hit;
    }
}

using namespace ZelkoEngine;

// A value type nested in the dispatcher.
ManagedClass SendMouseEvents::HitInfo::s_ManagedClass;
// The boxed size is the value size plus 16: with two 8-byte pointers, 32 and 16.
ZELKO_MANAGED_REGISTRATION_(SendMouseEvents::HitInfo, &SendMouseEvents::HitInfo::s_ManagedClass, nullptr, "", "HitInfo",
                            &ManagedCore::g_ValueType, &SendMouseEvents::s_ManagedClass, kManagedTypeValueType,
                            static_cast<int32_t>(16 + sizeof(SendMouseEvents::HitInfo)), static_cast<int32_t>(sizeof(SendMouseEvents::HitInfo)))
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(camera, kManagedFieldPublic)
    ZELKO_METHOD(SendMessage, kManagedMethodPublic)
    ZELKO_METHOD(op_Implicit, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Compare, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SendMouseEvents, CORE_MODULE, "ZelkoEngine", "SendMouseEvents", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_STATIC_FIELD(SendMouseEvents::s_MouseUsed, "s_MouseUsed", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(SendMouseEvents::s_LastHit, "m_LastHit", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(SendMouseEvents::s_MouseDownHit, "m_MouseDownHit", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(SendMouseEvents::s_CurrentHit, "m_CurrentHit", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(SendMouseEvents::s_Cameras, "m_Cameras", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(SendMouseEvents::s_MessageNames, "m_MessageNames", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&SendMouseEvents::StaticInitialize)
    ZELKO_METHOD(SetMouseMoved, kManagedMethodPrivate)
    ZELKO_METHOD(DoSendMouseEvents, kManagedMethodPrivate)
    ZELKO_METHOD(HitTestLegacyGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SendEvents, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
