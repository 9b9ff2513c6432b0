/*
 * Turns a key press or a pending request into one offscreen render, saved as a PNG. Update does
 * the whole job in order: render into a temporary target, read the pixels back, encode, write, log
 * and open. The two request flags are cleared at different points, which decides what survives a
 * failed capture.
 */
#include "Game/Gameplay/Camera/ScreenshotTool.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStreams.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/TextureApi.h"
#include "ScriptingAPI/ImageConversionModule/ImageConversionModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;

namespace
{
// The texture format the pixels are read into: four 8-bit channels, alpha first.
constexpr int32_t kARGB32 = 5;
constexpr int32_t kDepthBits = 24;

// The format call takes an array of managed objects, so plain integers have to be wrapped first.
ManagedObject* Boxed(int32_t value)
{
    return BoxManagedValue(ManagedClassOf<int32_t>::Get(), &value);
}
}

System::DateTime (*ScreenshotTool::s_Clock)() = &System::DateTime::get_Now;

void ScreenshotTool::Ctor()
{
    width = 2550;
    height = 3300;
}

ManagedString* ScreenshotTool::ScreenShotName(int32_t w, int32_t h)
{
    // The order of the arguments must match the placeholders in the name format: folder, width,
    // height, date. With the default size the two numbers are 2550 and 3300.
    const System::DateTime now = s_Clock();
    ManagedArray* arguments = NewManagedArray(&ManagedCore::g_Object, 4);
    arguments->At<ManagedObject*>(0) = Text(GameNames::ScreenshotFolder);
    arguments->At<ManagedObject*>(1) = Boxed(w);
    arguments->At<ManagedObject*>(2) = Boxed(h);
    arguments->At<ManagedObject*>(3) = now.ToStringFormatted(Text(GameNames::ScreenshotDateFormat));
    return System::StringOperations::Format(Text(GameNames::ScreenshotNameFormat), arguments);
}

void ScreenshotTool::Update()
{
    // Once set, the latch holds until the last line of a finished capture, so an exception on the
    // way leaves it set for the next frame.
    keyLatched = keyLatched || Input::GetKeyDown(Text(GameNames::ScreenshotKeyName));
    if (!keyLatched && !shotRequested)
        return;
    // Cleared before the work starts, so a request made through TakeShot gets one attempt, unlike
    // a key press.
    shotRequested = false;

    // The camera is looked up before the target is made: a missing camera ends the capture
    // here, every frame it is retried, without leaving a render texture of the full size behind.
    Camera* camera = ManagedNonNull(Gameplay::ComponentOf<Camera>(get_gameObject()));
    auto* target = static_cast<RenderTexture*>(AllocateManagedObject(&RenderTexture::s_ManagedClass));
    target->Ctor(width, height, kDepthBits);
    camera->set_targetTexture(target);
    auto* shot = static_cast<Texture2D*>(AllocateManagedObject(&Texture2D::s_ManagedClass));
    shot->Ctor(width, height, kARGB32, false);
    camera->Render();
    // ReadPixels copies from the active render target, so the target must be made active after
    // rendering and before the read.
    RenderTexture::set_active(target);
    shot->ReadPixels(Rect{0.0f, 0.0f, float(width), float(height)}, 0, 0);
    // The camera and the active slot let go of the target before it is destroyed. Otherwise the
    // camera would go on drawing into it instead of the screen.
    camera->set_targetTexture(nullptr);
    RenderTexture::set_active(nullptr);
    Object::Destroy(target, 0.0f);

    ManagedArrayOf<uint8_t>* bytes = ImageConversion::EncodeToPNG(shot);
    // The pixels are in the bytes now; the texture would otherwise stay until the scene goes.
    Object::Destroy(shot, 0.0f);
    ManagedString* name = ScreenShotName(width, height);
    System::IO::File::WriteAllBytes(name, bytes);
    Debug::Log(System::StringOperations::Concat(Text(GameNames::ScreenshotLogPrefix), name));
    Application::OpenURL(name);
    keyLatched = false;
}

ZELKO_BEGIN_MANAGED_CLASS(ScreenshotTool, GAME_ASSEMBLY, "", "ScreenshotTool", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(shotRequested, kManagedFieldPrivate)
    ZELKO_FIELD(width, kManagedFieldPublic)
    ZELKO_FIELD(height, kManagedFieldPublic)
    ZELKO_FIELD(keyLatched, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(TakeShot, kManagedMethodPublic)
    ZELKO_METHOD(ScreenShotName, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
