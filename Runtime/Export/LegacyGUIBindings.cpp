// Internal calls of the legacy GUI layer's managed classes: the element and layer hit tests, the
// GUI texture's texture, colour and pixel inset, and the GUI text's text and material. Instance
// calls check their component first (an empty NullReferenceException for a null or destroyed
// one); values passed by reference are checked before use. Main thread.
#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace
{
using TextRenderingPrivate::GUIText;
using ZelkoEngine::Color;
using ZelkoEngine::Rect;
using ZelkoEngine::Vector2;

// The component is resolved before either pointer is read, so a destroyed element raises its
// NullReferenceException even when the arguments are bad too. Of the two arguments, screenPosition
// is checked first.
bool GUIElement_HitTest_Injected(ScriptingObjectPtr self, const Vector2* screenPosition, const Rect* cameraRect)
{
    GUIElement& element = GetScriptingObjectSelf<GUIElement>(self);
    const Vector2& p = ReadBindingValue(screenPosition, "screenPosition");
    const Rect& r = ReadBindingValue(cameraRect, "cameraRect");
    // The rectangle travels as its minimum corner plus its size, not as two corners: one reaching
    // from (10, 20) to (110, 70) is passed as 10, 20, 100, 50.
    return element.HitTest(Vector2f(p.x, p.y), Rectf(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height));
}

// Asks a whole layer rather than one element, so the answer is an object: the native result is
// exchanged for its managed wrapper before it goes back to the script.
ScriptingObjectPtr GUILayer_HitTest_Injected(ScriptingObjectPtr self, const Vector2* screenPosition)
{
    GUILayer& layer = GetScriptingObjectSelf<GUILayer>(self);
    const Vector2& p = ReadBindingValue(screenPosition, "screenPosition");
    return GetOrCreateScriptingWrapper(layer.HitTest(Vector2f(p.x, p.y)));
}

void GUITexture_get_color_Injected(ScriptingObjectPtr self, Color* ret)
{
    // The const reference serves whether GetColor returns a reference or a value; a returned value
    // lives on until the function ends.
    const ColorRGBAf& c = GetScriptingObjectSelf<GUITexture>(self).GetColor();
    WriteBindingResult(ret, Color{c.r, c.g, c.b, c.a});
}

void GUITexture_set_color_Injected(ScriptingObjectPtr self, const Color* value)
{
    // Resolved in a statement of its own, ahead of the read below, so a call with both a dead
    // component and a null value reports the component.
    GUITexture& texture = GetScriptingObjectSelf<GUITexture>(self);
    const Color& c = ReadBindingValue(value, "value");
    texture.SetColor(ColorRGBAf(c.r, c.g, c.b, c.a));
}

ScriptingObjectPtr GUITexture_get_texture(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(GetScriptingObjectSelf<GUITexture>(self).GetTexture());
}

void GUITexture_set_texture(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    GUITexture& texture = GetScriptingObjectSelf<GUITexture>(self);
    // Unlike self, the value may be null: GetScriptingObjectArgument hands back a null pointer
    // instead of raising, and that null goes on to SetTexture.
    texture.SetTexture(GetScriptingObjectArgument<Texture>(value));
}

void GUITexture_get_pixelInset_Injected(ScriptingObjectPtr self, Rect* ret)
{
    const Rectf& r = GetScriptingObjectSelf<GUITexture>(self).GetPixelInset();
    WriteBindingResult(ret, Rect{r.x, r.y, r.width, r.height});
}

void GUITexture_set_pixelInset_Injected(ScriptingObjectPtr self, const Rect* value)
{
    GUITexture& texture = GetScriptingObjectSelf<GUITexture>(self);
    const Rect& r = ReadBindingValue(value, "value");
    texture.SetPixelInset(Rectf(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height));
}

ScriptingStringPtr GUIText_get_text(ScriptingObjectPtr self)
{
    // No length is passed, so the managed string takes the text up to its first zero byte.
    return CreateScriptingString(GetScriptingObjectSelf<GUIText>(self).GetText().c_str());
}

void GUIText_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    GUIText& text = GetScriptingObjectSelf<GUIText>(self);
    // A null managed string is stored as an empty text and is not an error; the conversion runs
    // only for a real string.
    text.SetText(value != nullptr ? ScriptingStringToUtf8(value) : core::string());
}

ScriptingObjectPtr GUIText_get_material(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(TextRenderingPrivate::GetGUITextMaterialWithFallback(GetScriptingObjectSelf<GUIText>(self)));
}
}

// Class and method, joined by an underscore, give the name of the function above: GUIElement and
// HitTest_Injected stand for GUIElement_HitTest_Injected. Renaming one side means renaming the
// other.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIElement, HitTest_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUILayer, HitTest_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUITexture, get_color_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUITexture, set_color_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUITexture, get_texture)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUITexture, set_texture)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUITexture, get_pixelInset_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUITexture, set_pixelInset_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIText, get_text)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIText, set_text)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", GUIText, get_material)
