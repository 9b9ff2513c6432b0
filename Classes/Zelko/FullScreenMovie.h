#pragma once
#include <cstdint>
#include <memory>
#include "Platform/Media/AVAssetTrack.h"
#include "Platform/Shell/MainThreadQueue.h"

namespace mediasw
{
class NSURL;
}

class UICancelGestureRecognizer;
class VideoPlayerView;

// What the shell shows of a full-screen movie and how a movie is started. A movie object (either
// kind) lives in the process-wide slot of its class from its start until its finish; while one is
// in a slot the engine is paused and the shell draws, each display-link tick, the picture of the
// view the movie put on the screen over the main display (aspect fit or fill, the movie's
// background in the bars) through the OpenGL ES present path, so captures hold it; under Metal the
// screen keeps the paused frame. The first touch that begins while a movie that ends on a touch
// shows goes to its recogniser instead of the engine. Main thread.

// The movie's view on the screen, or none (shown by the movie objects).
struct FullScreenMovieScreen
{
    VideoPlayerView* view = nullptr;
    float background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool aspectFill = false;
    // The recogniser on the movie's view, when a touch ends the movie.
    UICancelGestureRecognizer* recognizer = nullptr;
};
void ShowFullScreenMovieView(const FullScreenMovieScreen& screen);
void HideFullScreenMovieView(const VideoPlayerView* view);
const FullScreenMovieScreen& GetFullScreenMovieScreen();

// A movie object's start builds the movie on the next turn of the main run loop, once the current
// event is over (actuallyStartTheMovie); a movie gone by then builds nothing.
template<class Movie>
void ScheduleFullScreenMovieBuild(const std::shared_ptr<Movie>& movie, const std::shared_ptr<mediasw::NSURL>& url)
{
    std::weak_ptr<Movie> weak = movie;
    PostToMainThread([weak, url] {
        if (std::shared_ptr<Movie> self = weak.lock())
            self->actuallyStartTheMovie(url);
    });
}

bool IsFullScreenMoviePlaying();
void TryResumeFullScreenMovie();
// Finishes the movies in the slots (the shell's end).
void FinishFullScreenMovies();

// The movie at the path (a file) starts: an AVKit movie when that class is supported, a
// MediaPlayer one otherwise. background is RGBA; controlMode a MediaPlayer control style (0 none
// shows no controls); scalingMode 1 aspect fit, 2 aspect fill, anything else as the class takes
// it. False, with the reason logged, for an empty path or while a movie shows.
bool ZelkoPlayFullScreenMovie(const char* path, const float background[4], int controlMode, int scalingMode, bool cancelOnTouch);

// Draws the shown movie's picture over the main display's system framebuffer; false when no
// movie shows or there is no OpenGL ES device.
bool DrawFullScreenMovieGLES();
// Where the shell keeps virtual time a movie must not depend on how fast the machine runs it: once
// the frame clock moved, the layer's clock shows the movie the time and the notifications that
// causes (its end) are delivered, so the movie hears of them at the next turn of the run loop.
void SyncFullScreenMovieClock();
// And not on how fast the machine loads it:
// runs the main thread's queue until the shown movie has a picture (or none plays, or the
// seconds passed in real time); answers whether it has one.
bool WaitForFullScreenMoviePicture(double seconds);
// A touch began on the screen: true when the shown movie's recogniser took it.
bool FullScreenMovieTouchBegan();
// The rectangle (x, y, width, height) a picture of that size takes on a screen of that size.
void FullScreenMovieRectangle(mediasw::CGSize picture, int screenWidth, int screenHeight, bool fill, int rectangle[4]);
