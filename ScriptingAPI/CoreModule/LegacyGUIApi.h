#pragma once
// The script side of the legacy screen-space GUI elements: hit tests against a camera's pixel
// rectangle or the whole screen, the layer's front-most element under a point, and the textured
// rectangle's colour, texture and pixel inset. The engine owns all of it. Main thread.
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUIElement : Behaviour
    {
        bool HitTest(Vector3 screenPosition, Camera* camera);
        bool HitTest(Vector2 screenPosition);
        bool HitTest(Vector2 screenPosition, Rect cameraRect);
        // The camera's pixel rectangle; the whole screen for a null or destroyed camera.
        static Rect GetCameraOrWindowRect(Camera* camera);
        ZELKO_MANAGED_CLASS();
    };

    struct GUILayer : Behaviour
    {
        // The front-most element of the layer's camera under the point, or null.
        GUIElement* HitTest(Vector3 screenPosition);
        GUIElement* HitTest(Vector2 screenPosition);
        ZELKO_MANAGED_CLASS();
    };

    struct GUITexture : GUIElement
    {
        Color get_color();
        void set_color(Color value);
        Texture* get_texture();
        void set_texture(Texture* value);
        Rect get_pixelInset();
        void set_pixelInset(Rect value);
        ZELKO_MANAGED_CLASS();
    };
}
