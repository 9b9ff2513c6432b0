/*
 * Answers hit tests for legacy screen-space GUI elements and layers, and reads and writes a
 * textured element's colour, texture and inset, all through engine calls. The public element tests
 * narrow step by step: a 2D point becomes a 3D one with no camera, the 3D form picks a rectangle,
 * and the private point-and-rectangle form calls the engine. No state is kept here between calls.
 * The tables at the end expose the methods to scripts.
 */
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // Names ending in "_Injected" pass structures by address, in both directions. The texture
        // calls need no such form because they exchange object pointers.
        ManagedInternalCall<bool(Ptr, const Vector2*, const Rect*)> s_ElementHitTest(
            "ZelkoEngine.GUIElement::HitTest_Injected(ZelkoEngine.Vector2&,ZelkoEngine.Rect&)");
        ManagedInternalCall<Ptr(Ptr, const Vector2*)> s_LayerHitTest("ZelkoEngine.GUILayer::HitTest_Injected(ZelkoEngine.Vector2&)");
        ManagedInternalCall<void(Ptr, Color*)> s_GetColor("ZelkoEngine.GUITexture::get_color_Injected(ZelkoEngine.Color&)");
        ManagedInternalCall<void(Ptr, const Color*)> s_SetColor("ZelkoEngine.GUITexture::set_color_Injected(ZelkoEngine.Color&)");
        ManagedInternalCall<Ptr(Ptr)> s_GetTexture("ZelkoEngine.GUITexture::get_texture()");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetTexture("ZelkoEngine.GUITexture::set_texture(ZelkoEngine.Texture)");
        ManagedInternalCall<void(Ptr, Rect*)> s_GetPixelInset("ZelkoEngine.GUITexture::get_pixelInset_Injected(ZelkoEngine.Rect&)");
        ManagedInternalCall<void(Ptr, const Rect*)> s_SetPixelInset(
            "ZelkoEngine.GUITexture::set_pixelInset_Injected(ZelkoEngine.Rect&)");
    }

    bool GUIElement::HitTest(Vector3 screenPosition, Camera* camera)
    {
        // Drops z and selects the rectangle overload by its argument types. That is the one
        // overload that reaches the engine, so the chain ends there.
        return HitTest(Vector2{screenPosition.x, screenPosition.y}, GetCameraOrWindowRect(camera));
    }

    // The point (10, 20) becomes (10, 20, 0), and the null camera makes the whole screen the test
    // rectangle.
    bool GUIElement::HitTest(Vector2 screenPosition) { return HitTest(Vector3{screenPosition.x, screenPosition.y, 0.0f}, nullptr); }

    bool GUIElement::HitTest(Vector2 screenPosition, Rect cameraRect) { return s_ElementHitTest(this, &screenPosition, &cameraRect); }

    Rect GUIElement::GetCameraOrWindowRect(Camera* camera)
    {
        // The engine's equality operator is used instead of a pointer comparison because a
        // destroyed camera still has a non-null pointer; a plain test would go on to call
        // get_pixelRect on it.
        if (!Object::op_Equality(camera, nullptr))
            return camera->get_pixelRect();
        // The size is read at the time of the call, so a resized screen counts at once. For 1920
        // by 1080 the result is {0, 0, 1920, 1080}.
        return Rect{0.0f, 0.0f, float(Screen::get_width()), float(Screen::get_height())};
    }

    GUIElement* GUILayer::HitTest(Vector3 screenPosition) { return HitTest(Vector2{screenPosition.x, screenPosition.y}); }

    GUIElement* GUILayer::HitTest(Vector2 screenPosition)
    {
        // The cast does no type check and relies on the engine returning a GUIElement; null stays
        // null.
        return reinterpret_cast<GUIElement*>(s_LayerHitTest(this, &screenPosition));
    }

    Color GUITexture::get_color()
    {
        // Value-initialised, then filled by the engine through the pointer, as in get_pixelInset.
        Color value{};
        s_GetColor(this, &value);
        return value;
    }
    // Passes the address of the local copy, valid only while the call runs.
    void GUITexture::set_color(Color value) { s_SetColor(this, &value); }
    Texture* GUITexture::get_texture() { return reinterpret_cast<Texture*>(s_GetTexture(this)); }
    void GUITexture::set_texture(Texture* value) { s_SetTexture(this, value); }

    Rect GUITexture::get_pixelInset()
    {
        Rect value{};
        s_GetPixelInset(this, &value);
        return value;
    }
    void GUITexture::set_pixelInset(Rect value) { s_SetPixelInset(this, &value); }
}

using namespace ZelkoEngine;

// Each HitTest overload is registered separately under one name, with a static_cast choosing the
// signature. The helper forms are marked private, so the flags matter as much as the names.
ZELKO_BEGIN_MANAGED_CLASS(GUIElement, CORE_MODULE, "ZelkoEngine", "GUIElement", Behaviour)
    ZELKO_METHOD_NAMED(static_cast<bool (Self::*)(Vector3, Camera*)>(&Self::HitTest), "HitTest", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<bool (Self::*)(Vector2)>(&Self::HitTest), "HitTest", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<bool (Self::*)(Vector2, Rect)>(&Self::HitTest), "HitTest", kManagedMethodPrivate)
    ZELKO_METHOD(GetCameraOrWindowRect, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GUILayer, CORE_MODULE, "ZelkoEngine", "GUILayer", Behaviour)
    ZELKO_METHOD_NAMED(static_cast<GUIElement* (Self::*)(Vector3)>(&Self::HitTest), "HitTest", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<GUIElement* (Self::*)(Vector2)>(&Self::HitTest), "HitTest", kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GUITexture, CORE_MODULE, "ZelkoEngine", "GUITexture", GUIElement)
    ZELKO_METHOD(get_color, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_color, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_texture, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_texture, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_pixelInset, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_pixelInset, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()
