/*
 * Starts, draws and ends full-screen movies on behalf of the shell. Whether a movie plays is
 * decided by the slots of the two movie classes, while s_Screen separately says which view is
 * shown, so a movie that has just started plays without a view. Each draw takes the picture of the
 * view in s_Screen, clears the system framebuffer to the movie's background and blits the picture
 * over it. The clock functions move media time and run queued work, so that a movie's progress
 * does not hang on the speed of the machine.
 */
#include "Classes/Zelko/FullScreenMovie.h"
#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include "Classes/Zelko/AVKitVideoPlayback.h"
#include "Classes/Zelko/MPVideoPlayback.h"
#include "Classes/Zelko/UICancelGestureRecognizer.h"
#include "Classes/Zelko/VideoPlayerView.h"
#include "Platform/Media/MediaDispatchQueue.h"
#include "Platform/Media/MediaPlayerClock.h"
#include "Platform/Media/NSURL.h"
#include "Platform/Shell/MainThreadQueue.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLESBlitter.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The view and recogniser are bare pointers into a movie's controller, so a movie has to hide its
// view before that controller is freed.
FullScreenMovieScreen s_Screen;
// The engine's id the shown picture's GL texture is drawn under, made on first use.
TextureID s_PictureTextureID;
// The device the id above was created on; compared by address to tell when a new id is needed.
GfxDeviceGLES* s_PictureTextureDevice = nullptr;

void DrawMoviePicture(GfxDeviceGLES& device, GLESBlitter& blitter, GLuint texture, mediasw::CGSize size, int width, int height);
}

void ShowFullScreenMovieView(const FullScreenMovieScreen& screen)
{
    s_Screen = screen;
}

void HideFullScreenMovieView(const VideoPlayerView* view)
{
    // Compared first, so that a movie ending late cannot take down a view that another movie has
    // shown since.
    if (s_Screen.view == view)
        s_Screen = FullScreenMovieScreen();
}

const FullScreenMovieScreen& GetFullScreenMovieScreen()
{
    return s_Screen;
}

bool IsFullScreenMoviePlaying()
{
    return MPVideoPlayback::Current() != nullptr || AVKitVideoPlayback::Current() != nullptr;
}

void TryResumeFullScreenMovie()
{
    if (const std::shared_ptr<AVKitVideoPlayback>& movie = AVKitVideoPlayback::Current())
        movie->onPlayerTryResume();
}

void FinishFullScreenMovies()
{
    // Copied out of the slot, not referenced there: finish empties the slot, and the copy keeps
    // the movie alive until the call returns.
    if (const std::shared_ptr<AVKitVideoPlayback> movie = AVKitVideoPlayback::Current())
        movie->finish();
    if (const std::shared_ptr<MPVideoPlayback> movie = MPVideoPlayback::Current())
        movie->finish();
}

bool ZelkoPlayFullScreenMovie(const char* path, const float background[4], int controlMode, int scalingMode, bool cancelOnTouch)
{
    ZELKO_FAIL_IF(path == nullptr || path[0] == '\0', false, "A full-screen movie needs a path");
    ZELKO_FAIL_IF(IsFullScreenMoviePlaying(), false, "The movie '%s' does not start: another movie shows", path);
    const std::shared_ptr<mediasw::NSURL> url = mediasw::NSURL::fileURLWithPath(path);
    if (AVKitVideoPlayback::IsSupported())
    {
        // Mode 2 fills the screen and crops, 3 stretches, and any other value, 0 included, fits
        // the whole picture.
        const char* gravity = scalingMode == 2 ? AVLayerVideoGravityResizeAspectFill
                              : scalingMode == 3 ? AVLayerVideoGravityResize
                                                 : AVLayerVideoGravityResizeAspect;
        // The scheduled build holds only a weak reference to the movie, so it is this slot that
        // keeps the movie alive until the next turn of the run loop.
        AVKitVideoPlayback::Current() = AVKitVideoPlayback::initAndPlay(url, background, controlMode != 0, gravity, cancelOnTouch);
    }
    else
        MPVideoPlayback::Current() = MPVideoPlayback::initAndPlay(url, background, controlMode, scalingMode, cancelOnTouch);
    // True says only that the start was accepted; the file is first loaded on a later turn.
    return true;
}

// For 1920 by 1080 on a 1024 by 768 screen the scales are 0.533 and 0.711. Fit takes the smaller
// and gives 0, 96, 1024, 576, with bars above and below. Fill takes the larger and gives -170, 0,
// 1365, 768, so the sides fall outside the screen.
void FullScreenMovieRectangle(mediasw::CGSize picture, int screenWidth, int screenHeight, bool fill, int rectangle[4])
{
    rectangle[0] = rectangle[1] = 0;
    rectangle[2] = screenWidth;
    rectangle[3] = screenHeight;
    // The size test is written negated so that a NaN size fails it as well and gets the whole
    // screen.
    if (!(picture.width > 0.0 && picture.height > 0.0) || screenWidth <= 0 || screenHeight <= 0)
        return;
    const double scaleX = double(screenWidth) / picture.width;
    const double scaleY = double(screenHeight) / picture.height;
    // The side the scale comes from spans the screen exactly.
    const bool byWidth = fill ? scaleX >= scaleY : scaleX <= scaleY;
    const int width = byWidth ? screenWidth : int(std::lround(picture.width * scaleY));
    const int height = byWidth ? int(std::lround(picture.height * scaleX)) : screenHeight;
    rectangle[0] = (screenWidth - width) / 2;
    rectangle[1] = (screenHeight - height) / 2;
    rectangle[2] = width;
    rectangle[3] = height;
}

bool DrawFullScreenMovieGLES()
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (s_Screen.view == nullptr || device == nullptr || ZelkoSelectedRenderingAPI() == kZelkoApiMetal)
        return false;
    GLESBlitter* blitter = device->GetBlitter();
    if (blitter == nullptr)
        return false;
    mediasw::CGSize size;
    const uintptr_t texture = s_Screen.view->CurrentPictureTexture(&size);
    // The screen is the main display's system framebuffer, which the present copied the frame into.
    DisplayManager* displays = DisplayManager::Existing();
    const ZelkoDisplaySurfaceGLES* surface = displays != nullptr ? displays->GetMainDisplay().GetSurface() : nullptr;
    if (surface == nullptr || !surface->systemBuilt)
        return false;
    const int width = int(surface->systemW);
    const int height = int(surface->systemH);
    // The blit changes the device's viewport and scissor, so the engine's values are saved here
    // and put back after it.
    const GfxDisplayRect viewport = device->GetViewport();
    const bool scissor = device->IsScissorEnabled();
    const GfxDisplayRect scissorRect = device->GetScissorRect();
    ZelkoBindFramebufferGLES(0, surface->systemFB);
    device->SetViewport(GfxDisplayRect{0, 0, width, height});
    // GL clears only inside an enabled scissor, which would leave parts of the engine's frame
    // showing in the bars.
    device->DisableScissor();
    ClearGLES(device->GetApi(), true, false, false, s_Screen.background, 0, 1.0f);
    // Before the first picture arrives only the background is drawn, and the function still
    // answers true.
    if (texture != 0)
        DrawMoviePicture(*device, *blitter, GLuint(texture), size, width, height);
    device->SetViewport(viewport);
    if (scissor)
        device->SetScissorRect(scissorRect);
    return true;
}

namespace
{
// The picture over the rectangle it takes on the bound screen.
void DrawMoviePicture(GfxDeviceGLES& device, GLESBlitter& blitter, GLuint texture, mediasw::CGSize size, int width, int height)
{
    // The id is reused from frame to frame and made again only when the device is another one.
    if (s_PictureTextureDevice != &device)
    {
        s_PictureTextureID = device.CreateTextureID();
        s_PictureTextureDevice = &device;
    }
    // The id stands for this GL name during one draw only, since the next picture may come in a
    // different texture.
    device.RegisterNativeTexture(s_PictureTextureID, texture, kTexDim2D);
    int rectangle[4];
    FullScreenMovieRectangle(size, width, height, s_Screen.aspectFill, rectangle);
    // Under aspect fill this viewport can start at a negative offset and reach past the screen;
    // the framebuffer's edges crop the rest.
    device.SetViewport(GfxDisplayRect{rectangle[0], rectangle[1], rectangle[2], rectangle[3]});
    // The picture's rows are stored top first and the framebuffer's bottom first: drawn flipped.
    const float uvOffsetAndScale[4] = {0.0f, 1.0f, 1.0f, -1.0f};
    blitter.Draw(device, s_PictureTextureID, uvOffsetAndScale);
    device.UnregisterNativeTexture(s_PictureTextureID);
}
}

void SyncFullScreenMovieClock()
{
    if (!IsFullScreenMoviePlaying())
        return;
    mediasw::MediaPlayerClock::Get().Sync();
    mediasw::MediaDispatchQueue::NotificationQueue().Sync();
}

bool WaitForFullScreenMoviePicture(double seconds)
{
    // The steady clock keeps the wait unaffected by changes to the system time. Half a second
    // becomes 500000 microseconds.
    const std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6));
    while (IsFullScreenMoviePlaying())
    {
        mediasw::MediaPlayerClock::Get().Sync();
        // A movie that has just started builds itself from a task in this queue, so without the
        // drain no view would appear before the deadline. A drained task may also finish the
        // movie, and the loop then ends with false.
        DrainMainThreadQueue();
        if (s_Screen.view != nullptr && s_Screen.view->CurrentPictureTexture(nullptr) != 0)
            return true;
        // Tested after the picture check, so even a wait of 0 seconds gets one full pass while a
        // movie plays.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool FullScreenMovieTouchBegan()
{
    // A movie that has started but shows no view yet already takes the touches, so none of them
    // reach the paused engine.
    if (s_Screen.view == nullptr && !IsFullScreenMoviePlaying())
        return false;
    // The touch may lead to the movie finishing and s_Screen being cleared, so nothing after this
    // call relies on the recogniser.
    if (UICancelGestureRecognizer* recognizer = s_Screen.recognizer)
        recognizer->touchesBegan();
    // The movie's view is over the engine's: the touch is the movie's.
    return true;
}
