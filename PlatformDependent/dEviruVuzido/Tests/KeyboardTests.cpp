/*
 * Drives the keyboard through its free functions and its delegate, checking text, status, traits
 * and focus after the steps. Showing the keyboard sets the text, limit and traits, making it
 * visible gives the input focus, and only then does typing have an effect. Return, escape or lost
 * focus ends the session and fixes the status. Text is passed in and out as UTF-8, while ranges
 * and limits count UTF-16 units. The tests share one delegate, so a reset runs before and after
 * each of them.
 */
#include <gtest/gtest.h>
#include <string>
#include "Platform/Shell/ShellTextInput.h"
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
class KeyboardTest : public ::testing::Test
{
protected:
    // One test needs Existing() to be null, so the reset has to drop a delegate left by an earlier
    // test. A reference returned by Open is therefore good for one test only.
    void SetUp() override { ZelkoKeyboardReset(); }
    void TearDown() override { ZelkoKeyboardReset(); }

    // Opens the one-line input with the text and limit, and gives it focus.
    KeyboardDelegate& Open(const char* text, int32_t limit, int32_t type = 0)
    {
        // A limit of 0 means no limit. The initial text is not cut to the limit: "abcdefg" opens
        // whole with a limit of 5.
        ZelkoKeyboardShow(type, false, false, false, false, core::string(text), core::string(), limit);
        ZelkoKeyboardMakeVisible();
        return KeyboardDelegate::Instance();
    }
};

// A character above U+FFFF becomes two units here, so the grinning face has length 2.
std::u16string Units(const char16_t* text)
{
    return std::u16string(text);
}
}

// False has two meanings for the caller: the edit was refused, or a shortened form of it has
// already been applied. In both cases the input must not apply the edit itself, or the text would
// change twice.
TEST_F(KeyboardTest, EditsAreCheckedForRangeLimitAndEmojiBeforeTheyChangeTheText)
{
    struct Case
    {
        const char* text;
        int32_t limit;
        size_t location;
        size_t length;
        std::u16string replacement;
        bool allowed;
        const char* textAfter;   // the text the check leaves (an allowed edit is applied by the input)
    };
    // Room is the limit less what stays. Replacing b in "abcde" keeps 4 of 5 units, so only x
    // fits. Taking 2 units from "abcdefg" and adding 1 leaves 6, still over 5 but shorter than
    // before, so it passes. With one unit free a pair is left out whole, as half of it would be
    // broken text.
    const Case cases[] = {
        {"abc", 5, 3, 0, u"defg", false, "abcde"},                       // cut to the limit, applied directly
        {"abcde", 5, 1, 1, u"xy", false, "axcde"},                       // b replaced, only x fits
        {"abcde", 5, 5, 0, u"f", false, "abcde"},                        // already full: nothing goes in
        {"abcdefg", 5, 0, 2, u"x", true, "abcdefg"},                     // over the limit but shortening
        {"abc", 5, 3, 0, u"de", true, "abc"},                            // exactly the limit
        {"abc", 0, 2, 2, u"x", false, "abc"},                            // range past the end
        {"abc", 0, 4, 0, u"x", false, "abc"},                            // starts past the end
        {"", 0, 0, 0, Units(u"\U0001F600"), false, ""},                  // grinning face
        {"", 0, 0, 0, Units(u"\u00A9"), false, ""},                      // copyright sign
        {"", 0, 0, 0, Units(u"1\u20E3"), false, ""},                     // keycap sequence
        {"", 0, 0, 0, Units(u"a#\u20E3"), false, ""},                    // keycap after other text
        {"", 0, 0, 0, Units(u"\U0001D11E"), false, ""},                  // start of the pair range
        {"", 0, 0, 0, Units(u"\U0001FA70"), true, ""},                   // past the pair range
        {"", 0, 0, 0, Units(u"\u00E9"), true, ""},                       // e with acute accent
        {"", 0, 0, 0, Units(u"e\u0301"), true, ""},                      // e with a combining accent
        {"", 0, 0, 0, Units(u"\u20E3"), true, ""},                       // a lone keycap mark is no second unit
        {"abcd", 5, 4, 0, Units(u"\U0001F600"), false, "abcd"},          // the cut never splits a pair
        {"abc", 5, 3, 0, Units(u"x\U0001F600"), false, "abcx"},
    };
    for (const Case& c : cases)
    {
        // Cases follow each other without a reset, so each Show has to replace the text and limit
        // of the one before.
        KeyboardDelegate& keyboard = Open(c.text, c.limit);
        EXPECT_EQ(keyboard.ShouldChangeText(c.location, c.length, c.replacement), c.allowed) << c.text << " @" << c.location;
        EXPECT_EQ(keyboard.GetText(), core::string(c.textAfter)) << c.text << " @" << c.location;
    }
}

TEST_F(KeyboardTest, EngineTypesAndFlagsBecomeTheInputsTraits)
{
    struct Case
    {
        int32_t engineType;
        int64_t keyboardType;
        int64_t capitalization;
    };
    // Types 11, -1 and 1000 lie outside the known range and get the traits of type 0, as does 8
    // inside it. Types 3, 7 and 10 turn capitalization off.
    const Case cases[] = {{0, 0, 2}, {3, 3, 0}, {4, 4, 2}, {7, 7, 0}, {8, 0, 2}, {10, 10, 0}, {11, 0, 2}, {-1, 0, 2}, {1000, 0, 2}};
    for (const Case& c : cases)
    {
        ZelkoKeyboardShow(c.engineType, true, false, false, false, core::string("t"), core::string("hint"), 0);
        const KeyboardInput& field = KeyboardDelegate::Instance().GetTextField();
        EXPECT_EQ(field.keyboardType, c.keyboardType) << c.engineType;
        EXPECT_EQ(field.autocapitalizationType, c.capitalization) << c.engineType;
        EXPECT_EQ(field.autocorrectionType, 0) << "autocorrection asked for keeps the default";
        EXPECT_EQ(field.placeholder, core::string("hint"));
    }
    // The third argument selects the multi-line input, so the traits are read from the text view
    // instead of the text field. "lines" has five units and stays whole under a limit of 3,
    // because the limit applies to edits and not to the text given here.
    ZelkoKeyboardShow(7, false, true, true, true, core::string("lines"), core::string("unused"), 3);
    const KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
    const KeyboardInput& view = keyboard.GetTextView();
    EXPECT_TRUE(keyboard.IsMultiline());
    EXPECT_EQ(view.text, std::u16string(u"lines"));
    EXPECT_EQ(view.autocorrectionType, 1) << "autocorrection off";
    EXPECT_EQ(view.appearance, 1) << "an alert keyboard is dark";
    EXPECT_TRUE(view.secure);
    EXPECT_EQ(view.autocapitalizationType, 0);
    EXPECT_EQ(keyboard.GetCharacterLimit(), 3);
    EXPECT_EQ(ZelkoKeyboardGetParams().type, 7) << "the engine's own request is kept as made";
}

TEST_F(KeyboardTest, TypingEndsDoneCancelledOrLostFocusAndCancelReadsTheInitialText)
{
    struct Case
    {
        int key;        // -1: lost focus
        int32_t status;
        const char* text;
    };
    // "hi" plus "-youX" less one backspace is "hi-you". Done and lost focus keep that text, while
    // escape goes back to "hi".
    const Case cases[] = {{kShellTextKeyReturn, kKeyboardDone, "hi-you"},
                          {kShellTextKeyEscape, kKeyboardCanceled, "hi"},
                          {-1, kKeyboardLostFocus, "hi-you"}};
    for (const Case& c : cases)
    {
        Open("hi", 0);
        // Each call carries either text with key -1 or a null text with a key code.
        ZelkoKeyboardTypeText("-youX", -1);
        ZelkoKeyboardTypeText(nullptr, kShellTextKeyBackspace);
        EXPECT_EQ(ZelkoKeyboardStatus(), kKeyboardVisible);
        if (c.key >= 0)
            ZelkoKeyboardTypeText(nullptr, c.key);
        else
            ZelkoKeyboardLostFocus();
        EXPECT_EQ(ZelkoKeyboardStatus(), c.status) << c.key;
        EXPECT_EQ(ZelkoKeyboardGetText(), core::string(c.text)) << c.key;
        EXPECT_FALSE(KeyboardDelegate::Instance().GetInputView().firstResponder) << "each end hides the input";

        // Once ended, typing goes nowhere and a later lost focus or done keeps the status.
        ZelkoKeyboardTypeText("more", -1);
        ZelkoKeyboardLostFocus();
        KeyboardDelegate::Instance().TextInputDone();
        EXPECT_EQ(ZelkoKeyboardStatus(), c.status);
        EXPECT_EQ(ZelkoKeyboardGetText(), core::string(c.text));
    }
}

TEST_F(KeyboardTest, WithoutTheDelegateTheStatusIsCancelledAndNothingIsCreated)
{
    // Status, text, focus and typing calls must all cope with a missing delegate, and none of them
    // may create one as a side effect.
    EXPECT_EQ(ZelkoKeyboardStatus(), kKeyboardCanceled);
    EXPECT_EQ(ZelkoKeyboardGetText(), core::string());
    ZelkoKeyboardLostFocus();
    ZelkoKeyboardMakeVisible();
    ZelkoKeyboardTypeText("x", -1);
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);

    KeyboardDelegate::Initialize();
    ASSERT_NE(KeyboardDelegate::Existing(), nullptr);
    // Capture starts between the two Initialize calls, so the message can only come from the
    // second, which finds a delegate already there.
    LogCapture log;
    KeyboardDelegate::Initialize();
    EXPECT_NE(log.Text().find("[KeyboardDelegate Initialize] called after creating keyboard"), std::string::npos) << log.Text();
}

TEST_F(KeyboardTest, TheShowRequestIsDeliveredOnceAndTypingWaitsForIt)
{
    // Show only stores the settings in this test. Focus comes when ZelkoProcessEngineRequests
    // handles the pending request, so the text typed before that is lost and not kept for later.
    ZelkoKeyboardShow(0, false, false, false, false, core::string(""), core::string(), 5);
    ZelkoSetKeyboardShowPending();
    ZelkoSetKeyboardShowPending();
    ZelkoKeyboardTypeText("early", -1);
    EXPECT_EQ(ZelkoKeyboardGetText(), core::string()) << "no input has focus before the request is handled";
    ZelkoProcessEngineRequests();
    ASSERT_TRUE(KeyboardDelegate::Instance().GetInputView().firstResponder);
    ZelkoKeyboardTypeText("abcdefg", -1);
    ZelkoKeyboardTypeText(nullptr, kShellTextKeyReturn);
    EXPECT_EQ(ZelkoKeyboardGetText(), core::string("abcde"));
    EXPECT_EQ(ZelkoKeyboardStatus(), kKeyboardDone);
    // The two raises are one flag and not a count. A second request still waiting would give the
    // input focus again after return had ended it.
    ZelkoProcessEngineRequests();
    EXPECT_FALSE(KeyboardDelegate::Instance().GetInputView().firstResponder) << "the second raise acted with the first";
}

TEST_F(KeyboardTest, BackspaceDeletesAWholePairAndTheSelectionIsReplaced)
{
    // The four bytes are the UTF-8 form of U+1F600, two UTF-16 units that one backspace must
    // remove together. The emoji check covers edits only, so opening with such a character works.
    KeyboardDelegate& keyboard = Open("a\xF0\x9F\x98\x80", 0);
    ZelkoKeyboardTypeText(nullptr, kShellTextKeyBackspace);
    EXPECT_EQ(keyboard.GetText(), core::string("a"));
    keyboard.SetText(core::string("hello"));
    // Units 1 to 3 of "hello" are "ell", so typing "ipp" gives "hippo". The caret ends behind the
    // new text at 1 + 3 = 4 with nothing selected.
    keyboard.AssignSelection(1, 3);
    size_t location = 0;
    size_t length = 0;
    keyboard.QuerySelection(location, length);
    EXPECT_EQ(location, 1u);
    EXPECT_EQ(length, 3u);
    ZelkoKeyboardTypeText("ipp", -1);
    EXPECT_EQ(keyboard.GetText(), core::string("hippo"));
    keyboard.QuerySelection(location, length);
    EXPECT_EQ(location, 4u);
    EXPECT_EQ(length, 0u);
}

TEST_F(KeyboardTest, TheAreaStaysEmptyUntilAKeyboardFrameIsReported)
{
    KeyboardDelegate& keyboard = Open("x", 0);
    const KeyboardRect empty = keyboard.QueryArea();
    EXPECT_EQ(empty.width, 0.0f);
    EXPECT_EQ(empty.height, 0.0f);
    // Hiding alone does not end the session: IsActive turns false only when the input has given up
    // focus and no rotation is under way.
    keyboard.KeyboardWillHide();
    EXPECT_TRUE(keyboard.IsActive()) << "the input keeps focus while the system keyboard goes";
    KeyboardDelegate::StartReorientation();
    // Done takes effect on the input even during the rotation, but the hide that follows is
    // ignored. That is why the hide after FinishReorientation is enough to make the keyboard
    // inactive without a second done.
    keyboard.TextInputDone();
    keyboard.KeyboardWillHide();
    EXPECT_TRUE(keyboard.IsActive()) << "nothing changes while rotating";
    KeyboardDelegate::FinishReorientation();
    keyboard.KeyboardWillHide();
    EXPECT_FALSE(keyboard.IsActive());
}
