#pragma once
// Once per frame, finds what the mouse (button 0) is over and sends the mouse messages to the
// game objects concerned. Three targets are tracked apart, one slot each: a GUI element of a
// camera's GUI layer (0), the object a 3D physics ray hits (1) and the object a 2D ray hits (2).
// Per slot the last camera in the camera list that hits (or clears) decides the target. After
// the immediate-mode GUI used the mouse in the frame no hit testing is done and every slot is
// empty. No allocation per frame but a new camera buffer when the camera count changes. Main
// thread.
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct SendMouseEvents : ManagedObject
    {
        // A hit: the game object and the camera that produced it; both null means none.
        struct HitInfo
        {
            GameObject* target;
            Camera* camera;

            void SendMessage(ManagedString* name);
            static bool op_Implicit(HitInfo hit);
            static bool Compare(HitInfo a, HitInfo b);
            ZELKO_MANAGED_CLASS();
        };

        static constexpr int32_t kSlotCount = 3;
        static bool s_MouseUsed;
        static ManagedArray* s_LastHit;    // the previous dispatch's hit per slot
        static ManagedArray* s_MouseDownHit; // the hit when button 0 went down, per slot
        static ManagedArray* s_CurrentHit; // this dispatch's hit per slot
        static ManagedArrayOf<Camera*>* s_Cameras;
        // The message names, made once.
        static ManagedArrayOf<ManagedString*>* s_MessageNames;

        static void StaticInitialize();
        static void SetMouseMoved();
        static void DoSendMouseEvents(int32_t skipRTCameras);
        static void HitTestLegacyGUI(Camera* camera, Vector3 mousePosition, HitInfo* hitInfo);
        static void SendEvents(int32_t i, HitInfo hit);
        ZELKO_MANAGED_CLASS();
    };
}
