/*
 * Runs immediate-mode GUI controls for managed scripts: a control call is made again for each
 * event, and the current event decides whether it reserves an id, reacts to the mouse or draws.
 * GUILayout asks GUILayoutUtility for a rectangle and then hands over to the GUI control that
 * takes one. Simple controls go on to engine internal calls, while boxes, repeat buttons, groups
 * and sliders are worked out here with control ids, the hot control and the clip stack. The
 * current skin and the id hints are static state filled by StaticInitialize, so code that reads
 * them first makes sure the class is initialized. The registration tables at the end describe
 * these types to the managed runtime.
 */
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/GUIControlSupport.h"
#include <cstring>
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUILayoutUtility.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/SliderHandler.h"
#include "ScriptingAPI/IMGUIModule/TextEditor.h"

#define IMGUI_MODULE "ZelkoEngine.IMGUIModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // Untyped managed reference for the call signatures below; wrappers that return a specific
        // class cast it back with an unchecked static_cast.
        typedef ManagedObject* Ptr;
        // Each entry pairs a C++ signature with a managed method name. The compiler can't compare
        // the two, so a change to the parameter list must be made in both the template argument
        // and the string. Structs such as Color and Rect travel by pointer here.
        ManagedInternalCall<void(Color*)> s_GetColor("ZelkoEngine.GUI::get_color_Injected(ZelkoEngine.Color&)");
        ManagedInternalCall<void(bool)> s_SetChanged("ZelkoEngine.GUI::set_changed(System.Boolean)");
        ManagedInternalCall<bool()> s_GetEnabled("ZelkoEngine.GUI::get_enabled()");
        ManagedInternalCall<void(int32_t)> s_SetDepth("ZelkoEngine.GUI::set_depth(System.Int32)");
        ManagedInternalCall<bool()> s_GetUsePageScrollbars("ZelkoEngine.GUI::get_usePageScrollbars()");
        ManagedInternalCall<Ptr()> s_GetBlendMaterial("ZelkoEngine.GUI::get_blendMaterial()");
        ManagedInternalCall<Ptr()> s_GetBlitMaterial("ZelkoEngine.GUI::get_blitMaterial()");
        ManagedInternalCall<Ptr()> s_GetRoundedRectMaterial("ZelkoEngine.GUI::get_roundedRectMaterial()");
        ManagedInternalCall<void(Ptr)> s_SetNextControlName("ZelkoEngine.GUI::SetNextControlName(System.String)");
        ManagedInternalCall<void()> s_RepaintEditorWindow("ZelkoEngine.GUI::InternalRepaintEditorWindow()");
        // The last argument is the native style pointer, not the managed GUIStyle, so callers must
        // dereference the style first; see the NonNull calls in Label and Button.
        ManagedInternalCall<void(Rect*, Ptr, void*)> s_DoLabel(
            "ZelkoEngine.GUI::DoLabel_Injected(ZelkoEngine.Rect&,ZelkoEngine.GUIContent,System.IntPtr)");
        ManagedInternalCall<bool(Rect*, Ptr, void*)> s_DoButton(
            "ZelkoEngine.GUI::DoButton_Injected(ZelkoEngine.Rect&,ZelkoEngine.GUIContent,System.IntPtr)");
        // Unlike the label and button calls, this one takes the style as a managed object. The
        // first Rect is the window's input rectangle and the last one receives the result.
        ManagedInternalCall<void(int32_t, int32_t, Rect*, Ptr, Ptr, Ptr, Ptr, bool, Rect*)> s_DoWindow(
            "ZelkoEngine.GUI::Internal_DoWindow_Injected(System.Int32,System.Int32,ZelkoEngine.Rect&,"
            "ZelkoEngine.GUI/WindowFunction,ZelkoEngine.GUIContent,ZelkoEngine.GUIStyle,System.Object,System.Boolean,"
            "ZelkoEngine.Rect&)");

        // Hashes the control kind's name with the ordinal comparer, giving an integer hint for
        // GetControlID. It allocates a managed string, so it needs a running managed runtime and
        // can't be used in a plain C++ static initializer; StaticInitialize calls it instead.
        int32_t HintOf(const char* kind)
        {
            return System::StringComparer::get_Ordinal()->GetHashCodeOf(NewManagedString(kind, std::strlen(kind)));
        }

        using namespace GUIControlSupport;

        // Raises the managed null reference error when there is no current event, because it goes
        // through CurrentEvent.
        bool IsRepaint() { return CurrentEvent().get_type() == int32_t(EventType::Repaint); }
        // True if at least one component is not zero. DrawTexture uses it to tell whether a border
        // width or corner radius was asked for.
        bool Differs(const Vector4& v) { return v.x != 0 || v.y != 0 || v.z != 0 || v.w != 0; }
    }

    namespace GUIControlSupport
    {
        // Turns a missing current event into a managed exception. The dereference that follows
        // relies on the raise not returning, and callers can then use the reference without a null
        // check.
        Event& CurrentEvent()
        {
            if (Event::s_Current == nullptr)
                RaiseManagedNullReference();
            return *Event::s_Current;
        }

        // The left and top edges are inside, the right and bottom edges are not. With m_XMin 10
        // and m_Width 20, x = 10 hits and x = 30 misses, so two rectangles that share an edge
        // don't both claim a point on it. A zero or negative size contains nothing.
        bool Contains(const Rect& r, const Vector2& p)
        {
            return p.x >= r.m_XMin && p.x < r.m_XMin + r.m_Width && p.y >= r.m_YMin && p.y < r.m_YMin + r.m_Height;
        }

        // Gives a null style the managed null reference error at the point of use, before a member
        // such as m_NativeStyle is read through it.
        GUIStyle& NonNull(GUIStyle* style)
        {
            if (style == nullptr)
                RaiseManagedNullReference();
            return *style;
        }

        // Goes through get_skin, so it also demands a GUI pass and an initialized class. Use it
        // where a skin is required; get_skin itself may return null.
        GUISkin& Skin()
        {
            GUISkin* skin = GUI::get_skin();
            if (skin == nullptr)
                RaiseManagedNullReference();
            return *skin;
        }
    }

    // ---- statics --------------------------------------------------------------------------------

    int32_t GUI::heldScrollerId = 0;
    int32_t GUI::keyboardTextFieldId = -1;
    // The hints hold zero only until StaticInitialize computes them, which is why methods that
    // pass one to GetControlID call EnsureManagedClassInitialized beforehand.
    int32_t GUI::boxHint = 0;
    int32_t GUI::repeatButtonHint = 0;
    int32_t GUI::buttonGridHint = 0;
    int32_t GUI::sliderHint = 0;
    int32_t GUI::groupHint = 0;
    int32_t GUI::scrollViewHint = 0;
    int32_t GUI::troughSide = 0;
    System::DateTime GUI::nextRepeatTime = {};
    GUISkin* GUI::currentSkin = nullptr;
    ZelkoEngineInternal::ObjectStack* GUI::scrollViewStack = nullptr;

    namespace
    {
        // The fixed width and height a window's Layout pass gives its top-level group: made once
        // a runtime and refilled, since the group applies them at once and keeps none of them.
        ManagedArray* s_WindowSizeOptions = nullptr;

        // Returns one shared array with the width at index 0 and the height at index 1. A later
        // call overwrites the numbers an earlier caller received, so the result must be used up
        // before the next call and not stored.
        ManagedArray* WindowSizeOptions(float width, float height)
        {
            if (s_WindowSizeOptions == nullptr)
            {
                // The static is assigned only after both options are in place. If an allocation
                // raises part way, it stays null and the next call starts again instead of
                // refilling a half-built array.
                ManagedArray* options = NewManagedArray(&GUILayoutOption::s_ManagedClass, 2);
                options->At<GUILayoutOption*>(0) = GUILayout::Width(width);
                options->At<GUILayoutOption*>(1) = GUILayout::Height(height);
                s_WindowSizeOptions = options;
                return options;
            }
            const float values[2] = {width, height};
            // Writes straight into the boxed float inside each existing option, so a refill
            // allocates nothing. This depends on Width and Height storing their value as a boxed
            // float, and on the values array keeping the same order as the options.
            for (int32_t i = 0; i < 2; ++i)
                *static_cast<float*>(UnboxManagedObject(s_WindowSizeOptions->At<GUILayoutOption*>(i)->value)) = values[i];
            return s_WindowSizeOptions;
        }
    }

    // Registered below as the static initializer of the GUI class, so
    // EnsureManagedClassInitialized is what brings it about. It needs the managed heap and strings
    // to be ready.
    void GUI::StaticInitialize()
    {
        // The cached array belongs to the managed heap it was allocated from, so it is dropped
        // here and rebuilt on first use in the new runtime.
        s_WindowSizeOptions = nullptr;
        keyboardTextFieldId = -1;
        boxHint = HintOf("GUI.Box");
        repeatButtonHint = HintOf("GUI.RepeatButton");
        buttonGridHint = HintOf("GUI.ButtonGrid");
        sliderHint = HintOf("GUI.Slider");
        groupHint = HintOf("GUI.Group");
        scrollViewHint = HintOf("GUI.ScrollView");
        // Allocation and construction are separate steps for managed objects. The stack is
        // published in the static only after Ctor has finished, so no reader sees it
        // unconstructed.
        auto* stack = static_cast<ZelkoEngineInternal::ObjectStack*>(AllocateManagedObject(&ZelkoEngineInternal::ObjectStack::s_ManagedClass));
        stack->Ctor();
        scrollViewStack = stack;
        nextRepeatTime = System::DateTime::get_Now();
    }

    Color GUI::get_color()
    {
        // The internal call has no return value and writes the color through the pointer; the
        // local starts zeroed.
        Color result{};
        s_GetColor(&result);
        return result;
    }
    void GUI::set_changed(bool value) { s_SetChanged(value); }
    bool GUI::get_enabled() { return s_GetEnabled(); }
    void GUI::set_depth(int32_t value) { s_SetDepth(value); }
    bool GUI::get_usePageScrollbars() { return s_GetUsePageScrollbars(); }
    Material* GUI::get_blendMaterial() { return static_cast<Material*>(s_GetBlendMaterial()); }
    Material* GUI::get_blitMaterial() { return static_cast<Material*>(s_GetBlitMaterial()); }
    Material* GUI::get_roundedRectMaterial() { return static_cast<Material*>(s_GetRoundedRectMaterial()); }
    void GUI::SetNextControlName(ManagedString* name) { s_SetNextControlName(name); }
    void GUI::InternalRepaintEditorWindow() { s_RepaintEditorWindow(); }

    // ---- the skin -------------------------------------------------------------------------------

    GUISkin* GUI::get_skin()
    {
        // The pass check comes first, so a call outside a GUI pass fails before it can trigger
        // class initialization. The result can be null if no skin could be applied.
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        return currentSkin;
    }

    void GUI::set_skin(GUISkin* value)
    {
        // This check is the only difference from ApplySkin, which can therefore set a skin when no
        // GUI pass is running.
        GUIUtility::RequireGuiPass();
        ApplySkin(value);
    }

    // Stores the skin and makes it current in one step; currentSkin should change only through
    // here so that the two stay in agreement.
    void GUI::ApplySkin(GUISkin* skin)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        // The test uses the engine's own conversion to bool rather than a pointer comparison. A
        // skin that fails it is replaced by the default one, so setting a null skin means going
        // back to the default.
        if (!Object::op_Implicit(skin))
            skin = GUIUtility::GetDefaultSkin();
        currentSkin = skin;
        // Without the built-in skin there is nothing to make current (its absence is logged).
        if (skin != nullptr)
            skin->MakeCurrent();
    }

    // ---- label, box and button ------------------------------------------------------------------

    void GUI::Label(Rect position, ManagedString* text) { Label(position, GUIContent::Temp(text), Skin().get_label()); }
    // The text overloads wrap the string in a GUIContent and forward; the one without a style
    // takes the label style from the current skin, which raises if there is no skin.
    void GUI::Label(Rect position, ManagedString* text, GUIStyle* style) { Label(position, GUIContent::Temp(text), style); }
    // Called for whatever event is current: there is no event test or control id here, and the
    // internal call receives the rectangle, content and native style directly.
    void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
    {
        GUIUtility::RequireGuiPass();
        s_DoLabel(&position, content, NonNull(style).m_NativeStyle);
    }

    void GUI::Box(Rect position, ManagedString* text) { Box(position, GUIContent::Temp(text), Skin().get_box()); }
    void GUI::Box(Rect position, ManagedString* text, GUIStyle* style) { Box(position, GUIContent::Temp(text), style); }
    void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
    {
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        // The id is reserved on every event, not just on Repaint. Ids depend on the sequence of
        // requests, so asking for one only while drawing would shift the ids of the controls after
        // this box between events.
        const int32_t id = GUIUtility::GetControlID(boxHint, int32_t(FocusType::Passive));
        if (IsRepaint())
            NonNull(style).Draw(position, content, id);
    }

    bool GUI::Button(Rect position, ManagedString* text) { return Button(position, GUIContent::Temp(text), Skin().get_button()); }
    bool GUI::Button(Rect position, ManagedString* text, GUIStyle* style) { return Button(position, GUIContent::Temp(text), style); }
    bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
    {
        GUIUtility::RequireGuiPass();
        // The internal call does the whole interaction and its bool is passed on unchanged. No
        // hint or hot control is handled here, in contrast to DoRepeatButton.
        return s_DoButton(&position, content, NonNull(style).m_NativeStyle);
    }

    // ---- textures -------------------------------------------------------------------------------

    void GUI::DrawTexture(Rect position, Texture* image) { DrawTexture(position, image, 0); }
    // The shorter overloads form a chain, each supplying one more default: alpha blending on, then
    // an aspect of 0, then the current GUI color with no border or radius.
    void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode) { DrawTexture(position, image, scaleMode, true); }
    void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend)
    {
        DrawTexture(position, image, scaleMode, alphaBlend, 0);
    }
    void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect)
    {
        // The GUI color is read here only. Callers of the overloads that take a color get exactly
        // that color, without the GUI color being mixed in.
        DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, get_color(), 0, 0);
    }
    void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect, Color color,
                          float borderWidth, float borderRadius)
    {
        // Spreads the single width over four sides and the single radius over four corners, so
        // both forms end in the same drawing code.
        DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color,
                    Vector4{borderWidth, borderWidth, borderWidth, borderWidth},
                    Vector4{borderRadius, borderRadius, borderRadius, borderRadius});
    }

    void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect, Color color,
                          Vector4 borderWidths, Vector4 borderRadiuses)
    {
        GUIUtility::RequireGuiPass();
        // Other events leave before the texture is looked at, so the missing-texture warning below
        // is logged only while repainting, not for each layout or mouse event.
        if (!IsRepaint())
            return;
        if (Object::op_Equality(image, nullptr))
        {
            // The length is passed by hand and must match the text: these are 54 characters, so
            // editing the message means counting again.
            Debug::LogWarning(NewManagedString("GUI.DrawTexture was given no texture: nothing is drawn", 54));
            return;
        }
        // An aspect of 0 means "use the texture's own": 256 by 128 gives 2. The casts matter,
        // since integer division would turn 128 by 256 into 0 instead of 0.5.
        if (imageAspect == 0.0f)
            imageAspect = float(image->get_width()) / float(image->get_height());
        // A border or radius takes priority over alphaBlend: with either one set, the rounded
        // material is used and the flag has no effect. Otherwise the flag picks between the blend
        // and the blit material.
        Material* material = Differs(borderWidths) || Differs(borderRadiuses) ? get_roundedRectMaterial()
                             : alphaBlend                                     ? get_blendMaterial()
                                                                              : get_blitMaterial();
        // Value-initialized because several fields, such as the side borders and pass, are not
        // assigned below and would otherwise hold garbage.
        Internal_DrawTextureArguments arguments{};
        arguments.color = color;
        arguments.borderWidths = borderWidths;
        arguments.cornerRadiuses = borderRadiuses;
        arguments.texture = image;
        arguments.mat = material;
        CalculateScaledTextureRects(position, scaleMode, imageAspect, &arguments.screenRect, &arguments.sourceRect);
        Graphics::Internal_DrawTexture(&arguments);
    }

    bool GUI::CalculateScaledTextureRects(Rect position, int32_t scaleMode, float imageAspect, Rect* screenRect, Rect* sourceRect)
    {
        // Aspects are width over height. Comparing this one with the image's shows which axis has
        // room to spare. The screen rectangle is in the units of position, while the source
        // rectangle is a fraction of the texture from 0 to 1.
        const float destinationAspect = position.m_Width / position.m_Height;
        *screenRect = Rect{0, 0, 0, 0};
        *sourceRect = Rect{0, 0, 0, 0};
        switch (scaleMode)
        {
            case int32_t(ScaleMode::StretchToFill):
                *screenRect = position;
                *sourceRect = Rect{0, 0, 1, 1};
                return true;
            case int32_t(ScaleMode::ScaleAndCrop):
                *screenRect = position;
                // The target is wider than the image, so the full texture width is kept and top
                // and bottom are cut. A 200 by 100 target with image aspect 1 gives height 1 / 2 =
                // 0.5 and a source of (0, 0.25, 1, 0.5), the middle half.
                if (destinationAspect > imageAspect)
                {
                    const float height = imageAspect / destinationAspect;
                    *sourceRect = Rect{0, (1 - height) * 0.5f, 1, height};
                }
                else
                {
                    // The target is narrower or equal, so the sides are cut instead. A 100 by 200
                    // target with image aspect 1 gives width 0.5 and a source starting at x 0.25.
                    // Equal aspects give 1, the whole texture.
                    const float width = destinationAspect / imageAspect;
                    *sourceRect = Rect{0.5f - width * 0.5f, 0, width, 1};
                }
                return true;
            case int32_t(ScaleMode::ScaleToFit):
                // Fitting shows the whole texture and shrinks the screen rectangle instead. For a
                // 200 by 100 target and image aspect 1, stretch is 0.5: the image becomes 100 wide
                // and moves right by 200 * 0.5 * 0.5 = 50, leaving equal gaps.
                if (destinationAspect > imageAspect)
                {
                    const float stretch = imageAspect / destinationAspect;
                    *screenRect = Rect{position.m_XMin + position.m_Width * (1 - stretch) * 0.5f, position.m_YMin,
                                       stretch * position.m_Width, position.m_Height};
                }
                else
                {
                    // The same on the other axis: a 100 by 200 target with image aspect 1 gives a
                    // 100 by 100 image moved down by 50.
                    const float stretch = destinationAspect / imageAspect;
                    *screenRect = Rect{position.m_XMin, position.m_YMin + position.m_Height * (1 - stretch) * 0.5f,
                                       position.m_Width, stretch * position.m_Height};
                }
                *sourceRect = Rect{0, 0, 1, 1};
                return true;
            // An unknown mode returns false with both rectangles still at the zeros written before
            // the switch.
            default:
                return false;
        }
    }

    // ---- repeat button and groups ---------------------------------------------------------------

    bool GUI::DoRepeatButton(GUIContent* content, GUIStyle* style, int32_t focusType, Rect position)
    {
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        // Reserved before the event is examined, so the id sequence stays the same whichever case
        // runs below.
        const int32_t id = GUIUtility::GetControlID(repeatButtonHint, focusType, position);
        Event& event = CurrentEvent();
        switch (event.GetTypeForControl(id))
        {
            case int32_t(EventType::MouseDown):
                // A press inside makes this the hot control and consumes the event so that later
                // controls don't react to it too. The answer is still false: holding is reported
                // from the Repaint case.
                if (Contains(position, event.get_mousePosition()))
                {
                    GUIUtility::set_hotControl(id);
                    event.Use();
                }
                return false;
            case int32_t(EventType::MouseUp):
                // Only the button that took the press handles the release; otherwise it would
                // consume a release meant for another control.
                if (GUIUtility::get_hotControl() != id)
                    return false;
                // The hot control is cleared even when the mouse was let go outside, so the button
                // can't stay held. The return value then tells whether the release happened over
                // it.
                GUIUtility::set_hotControl(0);
                event.Use();
                return Contains(position, event.get_mousePosition());
            case int32_t(EventType::Repaint):
                // Drawing also reports the held state: true for each repaint while this button is
                // hot and the mouse is over it. Dragging off gives false without losing the hot
                // control, so dragging back resumes.
                NonNull(style).Draw(position, content, id);
                return id == GUIUtility::get_hotControl() && Contains(position, event.get_mousePosition());
            default:
                return false;
        }
    }

    void GUI::PushGroup(Rect position) { PushGroup(position, GUIContent::get_none(), GUIStyle::get_none()); }
    // Without an offset the group's contents are not scrolled; the shortest overload also passes
    // the shared empty content and style, which skips the background altogether.
    void GUI::PushGroup(Rect position, GUIContent* content, GUIStyle* style) { PushGroup(position, content, style, Vector2{0, 0}); }

    void GUI::PushGroup(Rect position, GUIContent* content, GUIStyle* style, Vector2 scrollOffset)
    {
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        const int32_t id = GUIUtility::GetControlID(groupHint, int32_t(FocusType::Passive));
        // Compared by identity with the shared none objects. Another content or style object
        // counts as a background, even if it looks empty.
        if (content != GUIContent::get_none() || style != GUIStyle::get_none())
        {
            Event& event = CurrentEvent();
            // On Repaint the background is drawn; on other events a mouse over the group marks the
            // mouse as used. A group without a background does neither.
            if (event.get_type() == int32_t(EventType::Repaint))
                NonNull(style).Draw(position, content, id);
            else if (Contains(position, event.get_mousePosition()))
                GUIUtility::set_mouseUsed(true);
        }
        // Pushed last, because the background and mouse test above use position in the enclosing
        // group's coordinates. Each push must be matched by a PopGroup, or later controls stay
        // clipped to this group.
        GUIClip::Push(position, scrollOffset, Vector2{0, 0}, false);
    }

    void GUI::PopGroup()
    {
        GUIUtility::RequireGuiPass();
        GUIClip::Pop();
    }

    // ---- windows --------------------------------------------------------------------------------

    Rect GUI::Window(int32_t id, Rect clientRect, WindowFunction* function, ManagedString* text)
    {
        GUIUtility::RequireGuiPass();
        // The skin is fetched once and serves both as the source of the window style and as the
        // skin handed on with the window.
        GUISkin& skin = Skin();
        return DoWindow(id, clientRect, function, GUIContent::Temp(text), skin.get_window(), &skin, true);
    }

    Rect GUI::DoWindow(int32_t id, Rect clientRect, WindowFunction* function, GUIContent* title, GUIStyle* style,
                       GUISkin* skin, bool forceRectOnLayout)
    {
        Rect result{};
        // The pass owner's id goes along with the window id. The rectangle comes back through the
        // last pointer, so callers must keep the returned value if the window is to stay where it
        // was moved.
        s_DoWindow(id, GUIUtility::s_PassOwnerID, &clientRect, function, title, style, skin, forceRectOnLayout, &result);
        return result;
    }

    // Runs one window's contents for the current event: select its layout cache, open its group,
    // switch skin, invoke the script's function, lay out if needed and restore the skin. The
    // unnamed integer parameter is not used.
    void GUI::CallWindowDelegate(WindowFunction* function, int32_t id, int32_t, GUISkin* skin, int32_t forceRect,
                                 float width, float height, GUIStyle* style)
    {
        // Must come first: BeginWindow and the layout calls made by the window function work on
        // the selected cache, which here is the one for this window id.
        GUILayoutUtility::SelectCache(id, true);
        GUISkin* saved = get_skin();
        if (CurrentEvent().get_type() == int32_t(EventType::Layout))
        {
            EnsureManagedClassInitialized(&s_ManagedClass);
            // Only the Layout pass supplies the style and size limits. With forceRect nonzero the
            // group is fixed to the given width and height; with 0 it gets no options. Other
            // events pass the empty style and no options.
            GUILayoutUtility::BeginWindow(id, style, forceRect != 0 ? WindowSizeOptions(width, height) : nullptr);
        }
        else
            GUILayoutUtility::BeginWindow(id, GUIStyle::get_none(), nullptr);
        set_skin(skin);
        if (function == nullptr)
            RaiseManagedNullReference();
        function->Invoke(id);
        // Layout has to wait until the window function has returned, since that function adds the
        // entries to be measured and placed.
        if (CurrentEvent().get_type() == int32_t(EventType::Layout))
            GUILayoutUtility::Layout();
        // Puts back the skin that was current before the window. If that was null, ApplySkin
        // substitutes the default skin.
        set_skin(saved);
    }

    // ---- sliders --------------------------------------------------------------------------------

    float GUI::Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb,
                      bool horizontal, int32_t id)
    {
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        // An id of 0 asks for a new one; a caller that already reserved an id passes it in, and no
        // second id is taken from the sequence.
        if (id == 0)
            id = GUIUtility::GetControlID(sliderHint, int32_t(FocusType::Passive), position);
        // The handler lives on the stack for this one call and gets its full state through Ctor.
        // The caller owns the value: it must pass the returned number in again on the next event.
        SliderHandler handler;
        handler.Ctor(position, value, size, start, end, slider, thumb, horizontal, id);
        return handler.Handle();
    }

    float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
    {
        GUISkin& skin = Skin();
        // Size 0 is what a plain slider passes, and the final 0 requests a fresh control id. The
        // left value becomes the start and the right value the end; VerticalSlider does the same
        // with top and bottom.
        return Slider(position, value, 0, leftValue, rightValue, skin.get_horizontalSlider(), skin.get_horizontalSliderThumb(),
                      true, 0);
    }

    float GUI::VerticalSlider(Rect position, float value, float topValue, float bottomValue)
    {
        GUISkin& skin = Skin();
        return Slider(position, value, 0, topValue, bottomValue, skin.get_verticalSlider(), skin.get_verticalSliderThumb(),
                      false, 0);
    }

    // ---- GUILayout ------------------------------------------------------------------------------

    void GUILayout::Label(ManagedString* text, ManagedArray* options)
    {
        GUIContent* content = GUIContent::Temp(text);
        GUIStyle* style = Skin().get_label();
        // The same content and style are used to request the rectangle and to draw, so the space
        // set aside matches what is shown. GetRect has to run on every event to keep its place in
        // the layout sequence.
        GUI::Label(GUILayoutUtility::GetRect(content, style, options), content, style);
    }

    bool GUILayout::Button(ManagedString* text, ManagedArray* options)
    {
        GUIContent* content = GUIContent::Temp(text);
        GUIStyle* style = Skin().get_button();
        return GUI::Button(GUILayoutUtility::GetRect(content, style, options), content, style);
    }

    void GUILayout::BeginHorizontal(ManagedArray* options) { BeginHorizontal(GUIContent::get_none(), GUIStyle::get_none(), options); }

    void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, ManagedArray* options)
    {
        // The layout system receives the managed type of the group, so it can create or find one
        // of that class. The returned group stays open until EndHorizontal.
        GUILayoutGroup* group = GUILayoutUtility::BeginLayoutGroup(
            style, options, static_cast<System::Type*>(GetManagedSystemType(&GUILayoutGroup::s_ManagedClass)));
        group->isVertical = false;
        // The box is issued before the group's contents, so they draw on top of it. It also
        // reserves a control id, so the choice of having a background should not change between
        // the events of a frame.
        if (content != GUIContent::get_none() || style != GUIStyle::get_none())
            GUI::Box(group->rect, content, style);
    }

    // Closes the group opened by BeginHorizontal; the two calls must be paired in the same event.
    void GUILayout::EndHorizontal() { GUILayoutUtility::EndLayoutGroup(); }
    // Makes a new option on each call. WindowSizeOptions above later overwrites the number stored
    // in options made here and by Height.
    GUILayoutOption* GUILayout::Width(float width) { return GUILayoutOption::New(GUILayoutOption::fixedWidth, width); }
    GUILayoutOption* GUILayout::Height(float height) { return GUILayoutOption::New(GUILayoutOption::fixedHeight, height); }
}

// ---- registration -----------------------------------------------------------------------------

using namespace ZelkoEngine;

// Short names for the tables below only; they are undefined again at the end so that such common
// words don't leak further.
#define PUBLIC kManagedMethodPublic
// Property getters and setters carry the special-name flag as well, which is how .NET metadata
// marks accessor methods.
#define ACCESSOR (kManagedMethodPublic | kManagedMethodSpecialName)

// The tables from here on list the fields, enum values and methods the managed runtime can find by
// name. Overloaded methods need a static_cast to the exact signature, because the bare name would
// be ambiguous; a changed C++ parameter list must be changed in its cast too.
ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::Internal_DrawTextureArguments, "ZelkoEngine.CoreModule.dll", "ZelkoEngine",
                               "Internal_DrawTextureArguments")
    ZELKO_FIELD(screenRect, kManagedFieldPublic) ZELKO_FIELD(sourceRect, kManagedFieldPublic)
    ZELKO_FIELD(leftBorder, kManagedFieldPublic) ZELKO_FIELD(rightBorder, kManagedFieldPublic)
    ZELKO_FIELD(topBorder, kManagedFieldPublic) ZELKO_FIELD(bottomBorder, kManagedFieldPublic)
    ZELKO_FIELD(color, kManagedFieldPublic) ZELKO_FIELD(borderWidths, kManagedFieldPublic)
    ZELKO_FIELD(cornerRadiuses, kManagedFieldPublic) ZELKO_FIELD(pass, kManagedFieldPublic)
    ZELKO_FIELD(texture, kManagedFieldPublic) ZELKO_FIELD(mat, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::ScaleMode, "ZelkoEngine.CoreModule.dll", "ZelkoEngine", "ScaleMode")
    ZELKO_ENUM_VALUE("StretchToFill", ScaleMode::StretchToFill) ZELKO_ENUM_VALUE("ScaleAndCrop", ScaleMode::ScaleAndCrop)
    ZELKO_ENUM_VALUE("ScaleToFit", ScaleMode::ScaleToFit)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(ZelkoEngine::GUI::WindowFunction, ZelkoEngine::GUI, "WindowFunction", System::MulticastDelegate)
    ZELKO_VIRTUAL_METHOD(Invoke, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUI, IMGUI_MODULE, "ZelkoEngine", "GUI", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_STATIC_FIELD(Self::heldScrollerId, "heldScrollerId", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::keyboardTextFieldId, "keyboardTextFieldId", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::boxHint, "boxHint", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::repeatButtonHint, "repeatButtonHint", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::buttonGridHint, "buttonGridHint", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::sliderHint, "sliderHint", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::groupHint, "groupHint", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::scrollViewHint, "scrollViewHint", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::troughSide, "troughSide", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::nextRepeatTime, "nextRepeatTime", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::currentSkin, "currentSkin", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::scrollViewStack, "scrollViewStack", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
    ZELKO_METHOD(get_color, ACCESSOR) ZELKO_METHOD(set_changed, ACCESSOR) ZELKO_METHOD(get_enabled, ACCESSOR)
    ZELKO_METHOD(set_depth, ACCESSOR) ZELKO_METHOD(get_usePageScrollbars, ACCESSOR)
    ZELKO_METHOD(get_blendMaterial, ACCESSOR) ZELKO_METHOD(get_blitMaterial, ACCESSOR)
    ZELKO_METHOD(get_roundedRectMaterial, ACCESSOR)
    ZELKO_METHOD(SetNextControlName, PUBLIC) ZELKO_METHOD(InternalRepaintEditorWindow, kManagedMethodPrivate)
    ZELKO_METHOD(get_skin, ACCESSOR) ZELKO_METHOD(set_skin, ACCESSOR) ZELKO_METHOD(ApplySkin, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, ManagedString*)>(&Self::Label), "Label", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, ManagedString*, GUIStyle*)>(&Self::Label), "Label", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&Self::Label), "Label", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, ManagedString*)>(&Self::Box), "Box", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, ManagedString*, GUIStyle*)>(&Self::Box), "Box", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&Self::Box), "Box", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<bool (*)(Rect, ManagedString*)>(&Self::Button), "Button", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<bool (*)(Rect, ManagedString*, GUIStyle*)>(&Self::Button), "Button", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<bool (*)(Rect, GUIContent*, GUIStyle*)>(&Self::Button), "Button", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, Texture*)>(&Self::DrawTexture), "DrawTexture", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, Texture*, int32_t)>(&Self::DrawTexture), "DrawTexture", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, Texture*, int32_t, bool)>(&Self::DrawTexture), "DrawTexture", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, Texture*, int32_t, bool, float)>(&Self::DrawTexture), "DrawTexture", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, Texture*, int32_t, bool, float, Color, float, float)>(&Self::DrawTexture),
                       "DrawTexture", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, Texture*, int32_t, bool, float, Color, Vector4, Vector4)>(&Self::DrawTexture),
                       "DrawTexture", PUBLIC)
    ZELKO_METHOD(CalculateScaledTextureRects, kManagedMethodPrivate)
    ZELKO_METHOD(DoRepeatButton, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect)>(&Self::PushGroup), "PushGroup", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&Self::PushGroup), "PushGroup", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, GUIContent*, GUIStyle*, Vector2)>(&Self::PushGroup), "PushGroup", PUBLIC)
    ZELKO_METHOD_NAMED(&Self::PopGroup, "PopGroup", PUBLIC)
    ZELKO_METHOD(Window, PUBLIC) ZELKO_METHOD(DoWindow, kManagedMethodPrivate)
    ZELKO_METHOD(CallWindowDelegate, kManagedMethodPrivate)
    ZELKO_METHOD(Slider, PUBLIC) ZELKO_METHOD(HorizontalSlider, PUBLIC) ZELKO_METHOD(VerticalSlider, PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<Vector2 (*)(Rect, Vector2, Rect, bool, bool)>(&Self::BeginScrollView), "BeginScrollView", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<Vector2 (*)(Rect, Vector2, Rect, bool, bool, GUIStyle*, GUIStyle*, GUIStyle*)>(
                           &Self::BeginScrollView), "BeginScrollView", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)()>(&Self::EndScrollView), "EndScrollView", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(bool)>(&Self::EndScrollView), "EndScrollView", PUBLIC)
    ZELKO_METHOD(HorizontalScrollbar, PUBLIC) ZELKO_METHOD(VerticalScrollbar, PUBLIC)
    ZELKO_METHOD(Scroller, kManagedMethodPrivate) ZELKO_METHOD(ScrollerRepeatButton, kManagedMethodPrivate)
    ZELKO_METHOD(SelectionGrid, PUBLIC) ZELKO_METHOD(DoButtonGrid, kManagedMethodPrivate)
    ZELKO_METHOD(CalcTotalHorizSpacing, kManagedMethodPrivate) ZELKO_METHOD(CalcGridRects, kManagedMethodPrivate)
    // the text field
    ZELKO_METHOD(TextField, PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, int32_t, GUIContent*, bool, int32_t, GUIStyle*)>(&Self::DoTextField),
                       "DoTextField", kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, int32_t, GUIContent*, bool, int32_t, GUIStyle*, ManagedString*)>(
                           &Self::DoTextField), "DoTextField", kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, int32_t, GUIContent*, bool, int32_t, GUIStyle*, ManagedString*, char16_t)>(
                           &Self::DoTextField), "DoTextField", kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (*)(Rect, int32_t, GUIContent*, bool, int32_t, GUIStyle*, ManagedString*, char16_t, bool)>(
                           &Self::DoTextField), "DoTextField", kManagedMethodPrivate)
    ZELKO_METHOD(HandleTextFieldEventForTouchscreen, kManagedMethodPrivate)
    ZELKO_METHOD(HandleTextFieldEventForDesktop, kManagedMethodPrivate)
    ZELKO_METHOD(PasswordFieldGetStrToShow, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUILayout, IMGUI_MODULE, "ZelkoEngine", "GUILayout", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_METHOD(Label, PUBLIC) ZELKO_METHOD(Button, PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(ManagedArray*)>(&Self::BeginHorizontal), "BeginHorizontal", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (*)(GUIContent*, GUIStyle*, ManagedArray*)>(&Self::BeginHorizontal), "BeginHorizontal", PUBLIC)
    ZELKO_METHOD(EndHorizontal, PUBLIC) ZELKO_METHOD(Width, PUBLIC) ZELKO_METHOD(Height, PUBLIC)
    ZELKO_METHOD(SelectionGrid, PUBLIC)
ZELKO_END_MANAGED_CLASS()

#undef PUBLIC
#undef ACCESSOR
