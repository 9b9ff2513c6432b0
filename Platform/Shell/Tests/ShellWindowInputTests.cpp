// The window's input as a user's devices send it: a window under SDL's offscreen video driver (no
// display server, no OpenGL ES context) gets mouse, finger, key and game-controller events put into
// SDL's own event queue, or made by an SDL virtual controller, and the tests read what the engine
// reads from the shell: the touch batches, the controller list and the accelerometer sample.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/Shell/ShellGameControllers.h"
#include "Platform/Shell/ShellMotion.h"
#include "Platform/Shell/ShellScreens.h"
#include "Platform/Shell/ShellTextInput.h"
#include "Platform/Shell/ShellTilt.h"
#include "Platform/Shell/ShellTouches.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
struct DeliveredTouch
{
    int phase;
    float x, y;
    size_t downCount;
};
std::vector<DeliveredTouch> s_Delivered;

void RecordTouchBatch(int phase, const ShellTouchSet& changed, const ShellTouchSet& all)
{
    for (const ShellTouchRef& touch : changed)
        s_Delivered.push_back({phase, touch->location[0], touch->location[1], all.size()});
}

std::vector<int> s_TextKeys;
void RecordTextKey(const char*, int key)
{
    s_TextKeys.push_back(key);
}

std::vector<std::string> s_Keys;
void RecordKey(const char* name, bool pressed)
{
    s_Keys.push_back(std::string(pressed ? "down " : "up ") + name);
}

void PushMouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.button.button = button;
    event.button.which = which;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushMouseMotion(int x, int y)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.tfinger.touchId = 7;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushKey(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0, Uint16 modifiers = KMOD_NONE)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.key.repeat = repeat;
    event.key.keysym.mod = modifiers;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class ShellWindowInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* driver = getenv("SDL_VIDEODRIVER"))
            m_SavedDriver = driver;
        m_HadDriver = getenv("SDL_VIDEODRIVER") != nullptr;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        m_SavedView = GetShellMainView();
        // The player's default headless screen: 1334 x 750 pixels at scale 2.
        GetShellMainView().width = 667.0f;
        GetShellMainView().height = 375.0f;
        ShellMotionSource::Get().Reset();
        s_Delivered.clear();
        s_TextKeys.clear();
        s_Keys.clear();
        ASSERT_TRUE(m_Window.Create(1334, 750, 0));
        m_Window.SetInputHandler(&RecordTouchBatch, 2.0f);
        // Whatever SDL queued for the new window (shown, exposed, focus) goes first.
        m_Window.PollRequests();
    }

    void TearDown() override
    {
        m_Window.Destroy();
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        ShellGameControllers::Get().Reset();
        ShellMotionSource::Get().Reset();
        GetShellMainView() = m_SavedView;
        if (m_HadDriver)
            setenv("SDL_VIDEODRIVER", m_SavedDriver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    static SDL_VirtualJoystickDesc ControllerDescription(const char* name)
    {
        SDL_VirtualJoystickDesc description;
        SDL_zero(description);
        description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        description.name = name;
        return description;
    }

    // A virtual controller of the description, attached and opened.
    static void Attach(const SDL_VirtualJoystickDesc& description, int& device, SDL_Joystick*& joystick)
    {
        // SDL passes a controller's changes on only to a focused window, which the offscreen one
        // never is.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        device = SDL_JoystickAttachVirtualEx(&description);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
    }

    // The frame's accelerometer sample after the queued events.
    ShellAccelerometerData SampleAfterEvents()
    {
        m_Window.PollRequests();
        m_Window.UpdateMotionSensors();
        ShellMotionSource::Get().Tick(1.0);
        ShellAccelerometerData sample;
        EXPECT_TRUE(ShellMotionSource::Get().GetLatest(sample));
        return sample;
    }

    ShellWindow m_Window;
    ShellView m_SavedView;
    std::string m_SavedDriver;
    bool m_HadDriver = false;
};
}

TEST_F(ShellWindowInputTest, TheLeftMouseButtonAndEachFingerAreTouchesInTheWindowsPoints)
{
    PushMouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 200, 100);
    PushMouseMotion(240, 120);
    PushMouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);                  // not a touch
    PushMouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 30, SDL_TOUCH_MOUSEID); // SDL's copy of a finger
    PushFinger(SDL_FINGERDOWN, 1, 0.25f, 0.5f);
    PushFinger(SDL_FINGERMOTION, 1, 0.5f, 0.5f);
    PushMouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 240, 120);
    PushMouseMotion(300, 300);                                                        // no button held
    PushFinger(SDL_FINGERDOWN, 2, 1.0f, 1.0f);
    PushFinger(SDL_FINGERUP, 1, 0.5f, 0.5f);
    PushFinger(SDL_FINGERUP, 2, 1.0f, 1.0f);
    m_Window.PollRequests();

    const DeliveredTouch expected[] = {
        {kShellTouchBegan, 100.0f, 50.0f, 1},      // mouse pixels over the scale
        {kShellTouchMoved, 120.0f, 60.0f, 1},
        {kShellTouchBegan, 166.75f, 187.5f, 2},    // a finger's place over the main view
        {kShellTouchMoved, 333.5f, 187.5f, 2},
        {kShellTouchEnded, 120.0f, 60.0f, 2},
        {kShellTouchBegan, 667.0f, 375.0f, 2},
        {kShellTouchEnded, 333.5f, 187.5f, 2},
        {kShellTouchEnded, 667.0f, 375.0f, 1},
    };
    ASSERT_EQ(s_Delivered.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_Delivered[i].phase, expected[i].phase);
        EXPECT_FLOAT_EQ(s_Delivered[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(s_Delivered[i].y, expected[i].y);
        EXPECT_EQ(s_Delivered[i].downCount, expected[i].downCount);
    }
    EXPECT_EQ(GetWindowTouchSource().GetDownCount(), 0u);
}

TEST_F(ShellWindowInputTest, HeldArrowKeysLeanTheAccelerometerAndAddToTheEventFilesTilt)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
    ShellAccelerometerData sample = SampleAfterEvents();
    EXPECT_DOUBLE_EQ(sample.x, 0.5);
    EXPECT_DOUBLE_EQ(sample.y, 0.5);
    EXPECT_NEAR(sample.z, -std::sqrt(0.5), 1e-12);

    // A tilt of the event file is the base the window's lean adds to.
    ShellMotionSource::Get().SetTilt(0.25, 0.0, -1.0);
    PushKey(SDL_KEYUP, SDL_SCANCODE_UP);
    sample = SampleAfterEvents();
    EXPECT_DOUBLE_EQ(sample.x, 0.75);
    EXPECT_DOUBLE_EQ(sample.y, 0.0);
    EXPECT_NEAR(sample.z, -1.0 + (1.0 - std::sqrt(0.75)), 1e-12);

    PushKey(SDL_KEYUP, SDL_SCANCODE_RIGHT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_Q); // not a tilt key
    sample = SampleAfterEvents();
    EXPECT_DOUBLE_EQ(sample.x, 0.25);
    EXPECT_DOUBLE_EQ(sample.y, 0.0);
    EXPECT_DOUBLE_EQ(sample.z, -1.0);
}

TEST(ShellTiltTest, ADirectionOnScreenLeansTheDeviceHeldInEachOrientationThatWay)
{
    const double flat = -std::sqrt(0.75), diagonal = -std::sqrt(0.5);
    const struct
    {
        double right, up;
        int orientation;
        ShellTilt expected;
    } cases[] = {
        // Upright (and unknown or auto-rotating): the screen's axes are the device's.
        {0, 1, 1, {0, 0.5, flat}},      {0, -1, 1, {0, -0.5, flat}},  {1, 0, 1, {0.5, 0, flat}},
        {-1, 0, 1, {-0.5, 0, flat}},    {0, 1, 0, {0, 0.5, flat}},    {1, 0, 5, {0.5, 0, flat}},
        {0, 1, 2, {0, -0.5, flat}},     {1, 0, 2, {-0.5, 0, flat}},
        // Landscape with the top edge to the left: the screen's top is the device's right edge.
        {0, 1, 3, {0.5, 0, flat}},      {0, -1, 3, {-0.5, 0, flat}},  {1, 0, 3, {0, -0.5, flat}},
        {-1, 0, 3, {0, 0.5, flat}},     {1, 1, 3, {0.5, -0.5, diagonal}},
        {0, 1, 4, {-0.5, 0, flat}},     {1, 0, 4, {0, 0.5, flat}},    {-1, 1, 4, {-0.5, -0.5, diagonal}},
        // A stick's part-way lean, and one beyond full deflection, which is held to it.
        {0.5, -0.5, 3, {-0.25, -0.25, -std::sqrt(0.875)}},            {3, 0, 1, {0.5, 0, flat}},
        {0, 0, 3, {0, 0, -1}},
    };
    for (const auto& c : cases)
    {
        const ShellTilt tilt = ShellTiltTowards(c.right, c.up, c.orientation);
        SCOPED_TRACE(testing::Message() << "right " << c.right << " up " << c.up << " orientation " << c.orientation);
        EXPECT_NEAR(tilt.x, c.expected.x, 1e-12);
        EXPECT_NEAR(tilt.y, c.expected.y, 1e-12);
        EXPECT_NEAR(tilt.z, c.expected.z, 1e-12);
    }

    // A stick leans the device only out of its dead zone, from nothing at its edge to the full lean
    // at full deflection, in its own direction (a diagonal stays a diagonal).
    const double edge = kShellStickDeadZone, halfway = kShellStickDeadZone + (1.0 - kShellStickDeadZone) / 2.0;
    const struct
    {
        double x, y;
        ShellStickLean expected;
    } sticks[] = {
        {0, 0, {0, 0}},
        {0.1, -0.1, {0, 0}},
        {edge, 0, {0, 0}},
        {0, -halfway, {0, -0.5}},
        {1, 0, {1, 0}},
        {0, -1, {0, -1}},
        {0.6, 0.8, {0.6, 0.8}},
        {halfway * 0.6, halfway * 0.8, {0.3, 0.4}},
    };
    for (const auto& s : sticks)
    {
        const ShellStickLean lean = ShellStickOutsideDeadZone(s.x, s.y);
        SCOPED_TRACE(testing::Message() << "stick " << s.x << ", " << s.y);
        EXPECT_NEAR(lean.x, s.expected.x, 1e-12);
        EXPECT_NEAR(lean.y, s.expected.y, 1e-12);
    }
}

TEST_F(ShellWindowInputTest, WASDAndTheLeftStickLeanTheDeviceInTheInterfaceOrientationAndSpaceAndSouthShake)
{
    m_Window.SetInterfaceOrientation(3);
    const struct
    {
        SDL_Scancode key;
        double x, y;
    } keys[] = {{SDL_SCANCODE_W, 0.5, 0}, {SDL_SCANCODE_S, -0.5, 0}, {SDL_SCANCODE_A, 0, 0.5}, {SDL_SCANCODE_D, 0, -0.5}, {SDL_SCANCODE_UP, 0.5, 0}};
    for (const auto& k : keys)
    {
        SCOPED_TRACE(SDL_GetScancodeName(k.key));
        PushKey(SDL_KEYDOWN, k.key);
        ShellAccelerometerData sample = SampleAfterEvents();
        EXPECT_DOUBLE_EQ(sample.x, k.x);
        EXPECT_DOUBLE_EQ(sample.y, k.y);
        PushKey(SDL_KEYUP, k.key);
        sample = SampleAfterEvents();
        EXPECT_DOUBLE_EQ(sample.x, 0.0);
        EXPECT_DOUBLE_EQ(sample.y, 0.0);
    }

    // The space bar shakes: x leaves the held tilt, to both sides, and comes back.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    PushKey(SDL_KEYUP, SDL_SCANCODE_SPACE);
    double lowest = 0, highest = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        const ShellAccelerometerData sample = SampleAfterEvents();
        lowest = std::min(lowest, sample.x);
        highest = std::max(highest, sample.x);
    }
    EXPECT_LT(lowest, -0.1);
    EXPECT_GT(highest, 0.1);
    EXPECT_DOUBLE_EQ(SampleAfterEvents().x, 0.0) << "the shake ends";

    SDL_VirtualJoystickDesc description = ControllerDescription("Tilt controller");
    description.naxes = 2;
    description.nbuttons = 1;
    description.axis_mask = (1u << SDL_CONTROLLER_AXIS_LEFTX) | (1u << SDL_CONTROLLER_AXIS_LEFTY);
    description.button_mask = 1u << SDL_CONTROLLER_BUTTON_A;
    int device = -1;
    SDL_Joystick* joystick = nullptr;
    ASSERT_NO_FATAL_FAILURE(Attach(description, device, joystick));
    m_Window.PollRequests();
    SDL_JoystickSetVirtualAxis(joystick, 0, 3000); // within the dead zone
    ShellAccelerometerData sample = SampleAfterEvents();
    EXPECT_DOUBLE_EQ(sample.x, 0.0) << "a stick resting off its centre leans nothing";
    EXPECT_DOUBLE_EQ(sample.y, 0.0);
    SDL_JoystickSetVirtualAxis(joystick, 0, 0);
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768); // left stick up
    sample = SampleAfterEvents();
    EXPECT_DOUBLE_EQ(sample.x, 0.5) << "the stick's up is the screen's top";
    EXPECT_DOUBLE_EQ(sample.y, 0.0);
    m_Window.SetInterfaceOrientation(4);
    sample = SampleAfterEvents();
    EXPECT_DOUBLE_EQ(sample.x, -0.5);
    SDL_JoystickSetVirtualAxis(joystick, 1, 0);
    sample = SampleAfterEvents();
    EXPECT_DOUBLE_EQ(sample.x, 0.0);

    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    lowest = highest = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        sample = SampleAfterEvents();
        lowest = std::min(lowest, sample.x);
        highest = std::max(highest, sample.x);
    }
    EXPECT_LT(lowest, -0.1) << "the south button shakes";
    EXPECT_GT(highest, 0.1);

    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    m_Window.PollRequests();
}

// The window is resizable; a size the window takes (from the user, or full screen) arrives as
// kResized with the window's new size, which the application lays the screen out at. F11 and
// Alt+Enter (either Enter) toggle desktop full screen, at the display's size, and leaving it gives
// the window its size back; a held key's repeats and Enter alone do not. The size events of a
// toggle come with the next frame's events, so each press is polled for two frames.
TEST_F(ShellWindowInputTest, TheWindowResizesAndF11OrAltEnterToggleFullScreenEachAsANewSize)
{
    // The test's window is the process's only one; SDL numbers windows on from earlier tests'.
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 4096 && window == nullptr; ++id)
        window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    ASSERT_FALSE(desktop.w == 1334 && desktop.h == 750) << "the display's size must differ from the window's to be seen";
    int width = 0, height = 0;

    m_Window.SetSize(900, 500);
    EXPECT_NE(m_Window.PollRequests() & ShellWindow::kResized, 0);
    m_Window.GetSize(width, height);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 500);

    const struct
    {
        const char* what;
        SDL_Scancode key;
        Uint16 modifiers;
        Uint8 repeat;
        bool toggles;
    } presses[] = {
        {"F11", SDL_SCANCODE_F11, KMOD_NONE, 0, true},
        {"F11 again", SDL_SCANCODE_F11, KMOD_NONE, 0, true},
        {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, 0, true},
        {"a repeat of F11", SDL_SCANCODE_F11, KMOD_NONE, 1, false},
        {"Enter alone", SDL_SCANCODE_RETURN, KMOD_NONE, 0, false},
        {"right Alt and the keypad's Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, 0, true},
    };
    bool fullScreen = false;
    for (const auto& p : presses)
    {
        SCOPED_TRACE(p.what);
        PushKey(SDL_KEYDOWN, p.key, p.repeat, p.modifiers);
        PushKey(SDL_KEYUP, p.key, 0, p.modifiers);
        int requests = m_Window.PollRequests();
        requests |= m_Window.PollRequests();
        fullScreen = p.toggles ? !fullScreen : fullScreen;
        EXPECT_EQ(m_Window.IsFullScreen(), fullScreen);
        EXPECT_EQ((requests & ShellWindow::kResized) != 0, p.toggles);
        m_Window.GetSize(width, height);
        EXPECT_EQ(width, fullScreen ? desktop.w : 900);
        EXPECT_EQ(height, fullScreen ? desktop.h : 500);
    }
}

// Closing the only window is SDL's quit: the window's close event, then the quit SDL sends when
// the last window closes. The player answers the quit request as it answers an interrupt (the
// application's termination, which saves, then exit code 0).
TEST_F(ShellWindowInputTest, ClosingTheWindowIsAQuitRequestAndNothingElseIs)
{
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 4096 && window == nullptr; ++id)
        window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_Q);
    PushKey(SDL_KEYUP, SDL_SCANCODE_Q);
    EXPECT_EQ(m_Window.PollRequests() & ShellWindow::kQuit, 0);

    SDL_Event close;
    SDL_zero(close);
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(window);
    ASSERT_EQ(SDL_PushEvent(&close), 1) << SDL_GetError();
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    EXPECT_NE(m_Window.PollRequests() & ShellWindow::kQuit, 0);
    EXPECT_EQ(m_Window.PollRequests() & ShellWindow::kQuit, 0) << "a quit is asked once";
}

TEST_F(ShellWindowInputTest, TextKeysReachTheTextHandlerOnlyWhileTextInputIsOn)
{
    m_Window.SetTextHandler(&RecordTextKey);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    m_Window.PollRequests();
    EXPECT_TRUE(s_TextKeys.empty());

    ShellWindow::SetTextInputActive(true);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    m_Window.PollRequests();
    ShellWindow::SetTextInputActive(false);
    m_Window.SetTextHandler(nullptr);
    EXPECT_EQ(s_TextKeys, (std::vector<int>{kShellTextKeyBackspace, kShellTextKeyReturn, kShellTextKeyEscape}));
}

TEST_F(ShellWindowInputTest, KeysGoDownAndUpUnderTheEngineKeyTableNamesWithoutTheirRepeats)
{
    m_Window.SetKeyHandler(&RecordKey);
    const struct
    {
        SDL_Scancode scancode;
        const char* name;
    } keys[] = {{SDL_SCANCODE_A, "a"},           {SDL_SCANCODE_7, "7"},          {SDL_SCANCODE_SPACE, "space"},
                {SDL_SCANCODE_SLASH, "/"},       {SDL_SCANCODE_RETURN, "return"}, {SDL_SCANCODE_ESCAPE, "escape"},
                {SDL_SCANCODE_LEFT, "left"},     {SDL_SCANCODE_PAGEUP, "page up"}, {SDL_SCANCODE_KP_3, "[3]"},
                {SDL_SCANCODE_KP_ENTER, "enter"}, {SDL_SCANCODE_F12, "f12"},      {SDL_SCANCODE_LSHIFT, "left shift"},
                {SDL_SCANCODE_RCTRL, "right ctrl"}, {SDL_SCANCODE_CAPSLOCK, "caps lock"}};
    std::vector<std::string> expected;
    for (const auto& key : keys)
    {
        PushKey(SDL_KEYDOWN, key.scancode);
        PushKey(SDL_KEYDOWN, key.scancode, 1); // held: SDL repeats it
        PushKey(SDL_KEYUP, key.scancode);
        expected.push_back(std::string("down ") + key.name);
        expected.push_back(std::string("up ") + key.name);
    }
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_VOLUMEUP); // the key table has no name for it
    m_Window.PollRequests();
    EXPECT_EQ(s_Keys, expected);

    // Text input on, keys still reach the key state as well as the text handler.
    s_Keys.clear();
    m_Window.SetTextHandler(&RecordTextKey);
    ShellWindow::SetTextInputActive(true);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE);
    m_Window.PollRequests();
    ShellWindow::SetTextInputActive(false);
    m_Window.SetTextHandler(nullptr);
    m_Window.SetKeyHandler(nullptr);
    EXPECT_EQ(s_Keys, (std::vector<std::string>{"down backspace"}));
    EXPECT_EQ(s_TextKeys, (std::vector<int>{kShellTextKeyBackspace}));
}

TEST_F(ShellWindowInputTest, AControllersGyroscopeReadingsAreTheShellsGyroscopeWhileItIsConnected)
{
    SDL_VirtualJoystickDesc description = ControllerDescription("Motion controller");
    description.naxes = 2;
    description.nbuttons = 1;
    int device = -1;
    SDL_Joystick* joystick = nullptr;
    ASSERT_NO_FATAL_FAILURE(Attach(description, device, joystick));
    m_Window.PollRequests();
    ASSERT_EQ(ShellGameControllers::Get().Controllers().size(), 1u);

    ShellMotionManager polled, pushed;
    struct Received
    {
        std::vector<ShellGyroData> samples;
    } received;
    polled.StartGyroUpdates();
    pushed.StartGyroUpdates([](void* user, const ShellGyroData& data) { static_cast<Received*>(user)->samples.push_back(data); }, &received);
    ShellGyroData sample;
    m_Window.UpdateMotionSensors();
    ShellMotionSource::Get().Tick(1.0);
    EXPECT_FALSE(polled.IsGyroAvailable()) << "a controller that has sent no rotation has shown no gyroscope";
    EXPECT_FALSE(polled.GetGyroData(sample));
    EXPECT_TRUE(received.samples.empty());

    // A virtual controller has no sensors of its own: its readings come as SDL's events.
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_CONTROLLERSENSORUPDATE;
    event.csensor.which = SDL_JoystickInstanceID(joystick);
    event.csensor.sensor = SDL_SENSOR_GYRO;
    event.csensor.data[0] = 0.5f;
    event.csensor.data[1] = -1.25f;
    event.csensor.data[2] = 3.0f;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    m_Window.PollRequests();
    m_Window.UpdateMotionSensors();
    ShellMotionSource::Get().Tick(2.0);
    EXPECT_TRUE(polled.IsGyroAvailable());
    ASSERT_TRUE(polled.GetGyroData(sample));
    EXPECT_EQ(sample.x, 0.5);
    EXPECT_EQ(sample.y, -1.25);
    EXPECT_EQ(sample.z, 3.0);
    EXPECT_EQ(sample.timestamp, 2.0);
    ASSERT_EQ(received.samples.size(), 1u);
    EXPECT_EQ(received.samples[0].y, -1.25);

    // The reading is held from frame to frame; stopped updates deliver nothing.
    pushed.StopGyroUpdates();
    m_Window.UpdateMotionSensors();
    ShellMotionSource::Get().Tick(3.0);
    ASSERT_TRUE(polled.GetGyroData(sample));
    EXPECT_EQ(sample.x, 0.5);
    EXPECT_EQ(sample.timestamp, 3.0);
    EXPECT_EQ(received.samples.size(), 1u);
    EXPECT_FALSE(pushed.GetGyroData(sample));

    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    m_Window.PollRequests();
    m_Window.UpdateMotionSensors();
    EXPECT_FALSE(polled.IsGyroAvailable()) << "the gyroscope went with its controller";
}

TEST_F(ShellWindowInputTest, AVirtualControllerConnectsMovesItsSticksPressesItsButtonsAndGoes)
{
    SDL_VirtualJoystickDesc description = ControllerDescription("Test controller");
    description.naxes = 4;
    description.nbuttons = 2;
    description.axis_mask = (1u << SDL_CONTROLLER_AXIS_LEFTX) | (1u << SDL_CONTROLLER_AXIS_LEFTY) |
                            (1u << SDL_CONTROLLER_AXIS_RIGHTX) | (1u << SDL_CONTROLLER_AXIS_RIGHTY);
    description.button_mask = (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_START);
    int device = -1;
    SDL_Joystick* joystick = nullptr;
    ASSERT_NO_FATAL_FAILURE(Attach(description, device, joystick));
    m_Window.PollRequests();

    ShellGameControllers& pads = ShellGameControllers::Get();
    ASSERT_EQ(pads.Controllers().size(), 1u);
    const ShellControllerRef controller = pads.Controllers()[0];
    EXPECT_EQ(controller->vendorName, "Test controller");
    EXPECT_FALSE(controller->hasMotion);
    int pauses = 0;
    controller->pausedHandler = [&pauses](ShellController*) { ++pauses; };

    // The virtual controller's axes and buttons are numbered in the order of its masks.
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);  // left stick right
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768); // left stick up: SDL's y grows downwards
    SDL_JoystickSetVirtualAxis(joystick, 3, 32767);  // right stick down
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joystick, 1, SDL_PRESSED);
    m_Window.PollRequests();
    EXPECT_FLOAT_EQ(controller->leftThumbstick.xAxis, 1.0f);
    EXPECT_FLOAT_EQ(controller->leftThumbstick.yAxis, 1.0f);
    EXPECT_FLOAT_EQ(controller->rightThumbstick.xAxis, 0.0f);
    EXPECT_FLOAT_EQ(controller->rightThumbstick.yAxis, -1.0f);
    EXPECT_TRUE(controller->a.pressed);
    EXPECT_EQ(pauses, 1) << "START is the controller's pause";

    SDL_JoystickSetVirtualButton(joystick, 0, SDL_RELEASED);
    SDL_JoystickSetVirtualAxis(joystick, 0, 0);
    m_Window.PollRequests();
    EXPECT_FALSE(controller->a.pressed);
    EXPECT_FLOAT_EQ(controller->leftThumbstick.xAxis, 0.0f);

    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    m_Window.PollRequests();
    EXPECT_TRUE(pads.Controllers().empty());
}

namespace
{
void PushDisplayEvent(Uint8 kind, int display)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_DISPLAYEVENT;
    event.display.event = kind;
    event.display.display = Uint32(display);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}
}

TEST_F(ShellWindowInputTest, TheWindowSystemsDisplaysConnectAndDisconnectTheShellsScreens)
{
    const size_t before = ShellScreens::All().size();
    ASSERT_EQ(ShellScreens::Main().systemDisplay, 0) << "the offscreen driver's one display is the window's";
    PushDisplayEvent(SDL_DISPLAYEVENT_CONNECTED, 0);
    PushDisplayEvent(SDL_DISPLAYEVENT_DISCONNECTED, 0);
    EXPECT_EQ(m_Window.PollRequests(), 0);
    EXPECT_EQ(ShellScreens::All().size(), before) << "the main screen's display adds nothing and never goes";

    LogCapture log;
    PushDisplayEvent(SDL_DISPLAYEVENT_CONNECTED, 7);
    m_Window.PollRequests();
    EXPECT_EQ(ShellScreens::All().size(), before) << "a display the window system cannot describe is left out";
    EXPECT_EQ(log.CountLines("A connected display (7) is left out"), 1);

    // As if the window stood on another display: display 0 comes as a screen of its bounds.
    ShellScreens::Main().systemDisplay = 3;
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    PushDisplayEvent(SDL_DISPLAYEVENT_CONNECTED, 0);
    PushDisplayEvent(SDL_DISPLAYEVENT_CONNECTED, 0);
    m_Window.PollRequests();
    ShellScreen* screen = ShellScreens::FindSystemDisplay(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ShellScreens::All().size(), before + 1) << "a known display connected again is ignored";
    EXPECT_EQ(screen->width, float(bounds.w));
    EXPECT_EQ(screen->height, float(bounds.h));
    EXPECT_EQ(screen->scale, 1.0f);
    PushDisplayEvent(SDL_DISPLAYEVENT_DISCONNECTED, 0);
    m_Window.PollRequests();
    EXPECT_EQ(ShellScreens::FindSystemDisplay(0), nullptr);
    EXPECT_EQ(ShellScreens::All().size(), before);
    ShellScreens::Main().systemDisplay = 0;
}
