#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// The shell's views and touches, as the engine's touch intake sees them. A view is a rectangle of
// the main window in points; the main view covers the window. A touch is an object with identity:
// whoever holds its shared reference keeps it alive, and its address names it. Locations are in
// the main window's points, origin top-left. Main thread only.
struct ShellView
{
    float originX = 0.0f;
    float originY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Pixels per point of the view's surface.
    float contentScaleFactor = 1.0f;
    bool multipleTouchEnabled = true;
};

// The main view, sized by the shell from the screen's size and scale.
ShellView& GetShellMainView();

enum ShellTouchPhase
{
    kShellTouchBegan = 0,
    kShellTouchMoved = 1,
    kShellTouchStationary = 2,
    kShellTouchEnded = 3,
    kShellTouchCancelled = 4
};

struct ShellTouch
{
    ShellView* view = nullptr;
    int32_t phase = kShellTouchBegan;
    float location[2] = {0.0f, 0.0f};
    float previousLocation[2] = {0.0f, 0.0f};
    double timestamp = 0.0;
    int32_t tapCount = 0;
    int32_t type = 0;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    // No force sensing here: the full force.
    float force = 1.0f;
    float maximumPossibleForce = 1.0f;

    void LocationInView(const ShellView* in, float out[2]) const;
    void PreviousLocationInView(const ShellView* in, float out[2]) const;
};
typedef std::shared_ptr<ShellTouch> ShellTouchRef;
typedef std::vector<ShellTouchRef> ShellTouchSet;

// The touches currently down, by the identity their source gives them (an event-file touch id,
// the mouse, an SDL touch and finger pair). One change makes one batch: the changed touch and
// the event's full set (the touches down, with the changed one even when it ended).
class ShellTouchSource
{
public:
    struct Batch
    {
        ShellTouchSet changed;
        ShellTouchSet all;
    };
    // Moves the touch of that identity to the phase at (x, y) in the main window's points; a
    // touch not down yet is made, in whatever phase the event names. A tap count of 0 keeps the
    // touch's count (1 for a new touch). Returns the batch to deliver, valid until the next call.
    const Batch& Apply(int64_t identity, int32_t phase, float x, float y, int32_t tapCount, double timestamp);
    size_t GetDownCount() const { return m_Down.size(); }
    // Lets go of every touch and of the memory holding them.
    void Clear();

private:
    std::unordered_map<int64_t, ShellTouchRef> m_Down;
    Batch m_Batch;
};

// The touches of the event file and of the window: engine memory, so they go with the runtime's
// clean-up.
ShellTouchSource& GetScriptedTouchSource();
ShellTouchSource& GetWindowTouchSource();
