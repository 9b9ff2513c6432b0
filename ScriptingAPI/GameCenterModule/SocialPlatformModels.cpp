/*
 * Builds the model objects that scripts see, gives them their text forms, and lists their types
 * for the managed runtime. Shorter constructors fill in defaults and pass on to the fullest one of
 * their class, which stores its arguments as they come. The ToString methods all chain calls on
 * one small helper, TextForm, and read the fields directly. The second half is a set of macro
 * tables, one per type, in the order enums and Range, interfaces, delegates, model classes; they
 * name the fields and methods defined in C++, so a renamed member has to be renamed there as well.
 */
#include "ScriptingAPI/GameCenterModule/SocialPlatformModels.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/TextureApi.h"

#include <cstring>
#include <string>

// This and SOCIAL_NS are passed by all the type tables below, so a change to either text applies
// to all the types at once.
#define GAME_CENTER_MODULE "ZelkoEngine.GameCenterModule.dll"
#define SOCIAL_NS "ZelkoEngine.SocialPlatforms"

namespace ZelkoEngine
{
    namespace SocialPlatforms
    {
        // These are plain C texts. A managed string is made from them by Text when a constructor
        // runs, not when the program loads.
        const char kDefaultUserName[] = "Unnamed player";
        // Used twice: as the id of a default profile and as the player of a score built from only
        // a board and a value. Changing it changes both.
        const char kDefaultUserID[] = "unknown-player";
        const char kDefaultFormattedValue[] = "-";
        const char kDefaultAchievementID[] = "unknown-achievement";
        // A new Leaderboard shows this text in three places: its id, its title and the board id of
        // its local score.
        const char kDefaultLeaderboardID[] = "unknown-leaderboard";

        namespace
        {
            // Used for both size arguments of the placeholder texture, so the picture is square.
            constexpr int32_t kPlaceholderImageSize = 32;

            // The length comes from strlen, so the closing zero is not counted and the argument
            // must not be null. For the one-character default "-" the length passed on is 1.
            ManagedString* Text(const char* text) { return NewManagedString(text, std::strlen(text)); }

            // A text form of labelled values, each in the class library's invariant text.
            class TextForm
            {
            public:
                // Appends the label and then the value, so a separator belongs at the start of a
                // label. Taking the value as a template parameter lets strings, numbers, flags,
                // enums and dates go through the same chain.
                template<class T> TextForm& Add(const char16_t* label, T value)
                {
                    m_Text += label;
                    // A managed reference is already an object and goes straight to the text
                    // routine. A plain value has to be boxed first, together with the class record
                    // of its exact type, so a UserState arrives as that enum and not as a bare
                    // number. The test is made at compile time, so only the branch that fits T is
                    // compiled for it.
                    if constexpr (kIsManagedReference<T>)
                        AppendManagedValueText(m_Text, value, u"");
                    else
                        AppendManagedValueText(m_Text, BoxManagedValue(ManagedClassOf<T>::Get(), &value), u"");
                    // Returning the same object allows the chained calls. The temporary TextForm
                    // at the start of a chain lives until the end of the full expression, so the
                    // closing Get still finds the collected text.
                    return *this;
                }
                // Writes how many elements an array has instead of the elements themselves, which
                // keeps the text short for long score lists. An array of three scores with the
                // label ", scores " gives ", scores 3".
                TextForm& Count(const char16_t* label, const ManagedArray* array)
                {
                    // A null array is written as 0, so the text does not tell it from an empty
                    // one. The number goes through Add and is boxed like other values.
                    return Add(label, array != nullptr ? array->length : 0);
                }
                // Comes last in a chain, since it returns the managed string and not the TextForm.
                // It leaves the collected text as it is.
                ManagedString* Get() const { return NewManagedStringFromView(m_Text); }

            private:
                // Holds UTF-16 units, matching the char16_t labels, so labels are appended without
                // conversion.
                std::u16string m_Text;
            };
        }

        // ---- profiles -------------------------------------------------------------------------

        void UserProfile::Ctor()
        {
            // A default profile has a value in each field, so code that shows one finds a name, an
            // id and a picture before real data has been set.
            m_UserName = Text(kDefaultUserName);
            m_ID = Text(kDefaultUserID);
            m_IsFriend = false;
            m_State = UserState::Offline;
            // Allocation and construction are separate steps here: Ctor is an ordinary method, so
            // the new texture has to be given its size by an explicit call. Each default profile
            // makes a texture of its own.
            auto* image = static_cast<Texture2D*>(AllocateManagedObject(&Texture2D::s_ManagedClass));
            image->Ctor(kPlaceholderImageSize, kPlaceholderImageSize);
            // Stored only after Ctor has returned, so the field does not point to a texture that
            // is still without its size.
            m_Image = image;
        }

        // Unlike the constructor without arguments, this one puts in no placeholders: a null name,
        // id or image stays null in the profile.
        void UserProfile::Ctor(ManagedString* name, ManagedString* id, bool isFriend, UserState state, Texture2D* image)
        {
            m_UserName = name;
            m_ID = id;
            m_IsFriend = isFriend;
            m_State = state;
            m_Image = image;
        }

        // Starts with the id, although the constructor takes the name first. A profile with id
        // "p7" and name "Blue" begins with "p7 - Blue - ", followed by the friend flag and the
        // state. The image is left out.
        ManagedString* UserProfile::ToString()
        {
            return TextForm().Add(u"", m_ID).Add(u" - ", m_UserName).Add(u" - ", m_IsFriend).Add(u" - ", m_State).Get();
        }

        void LocalUser::Ctor()
        {
            // The class name in front is essential: a bare Ctor() would call this same method
            // again without end. The call fills the inherited name, id, state and picture, which
            // the lines below do not touch.
            UserProfile::Ctor();
            // An array of length zero instead of null, so a script can read its length or loop
            // over it before friends have been loaded.
            m_Friends = static_cast<ManagedArrayOf<UserProfile*>*>(NewManagedArray(&UserProfile::s_ManagedClass, 0));
            // A new local user counts as signed out until SetAuthenticated or a direct write
            // changes the flag.
            m_Authenticated = false;
            m_Underage = false;
        }

        // ---- achievements ---------------------------------------------------------------------

        void Achievement::Ctor(ManagedString* id, double percentCompleted, bool completed, bool hidden, System::DateTime lastReportedDate)
        {
            // The percentage is stored without a range check, and the completed flag is not worked
            // out from it. The two are independent: 100.0 together with false is kept exactly so.
            m_ID = id;
            m_PercentCompleted = percentCompleted;
            m_Completed = completed;
            m_Hidden = hidden;
            m_LastReportedDate = lastReportedDate;
        }

        // For an achievement that a script creates itself: it knows the id and the progress, while
        // the remaining values start as not completed, not hidden and not reported.
        void Achievement::Ctor(ManagedString* id, double percentCompleted)
        {
            // DateTime has no null, so its smallest value stands for "no report yet". Passing
            // 100.0 here still leaves m_Completed false.
            Ctor(id, percentCompleted, false, false, System::DateTime::get_MinValue());
        }

        // Passes through the two-argument form to the five-argument one, so the defaults for the
        // flags and the date are written in one place only.
        void Achievement::Ctor() { Ctor(Text(kDefaultAchievementID), 0.0); }

        // Values are told apart only by their position: id, percentage, completed, hidden, date.
        // Code that splits this text depends on that order.
        ManagedString* Achievement::ToString()
        {
            return TextForm()
                .Add(u"", m_ID)
                .Add(u" - ", m_PercentCompleted)
                .Add(u" - ", m_Completed)
                .Add(u" - ", m_Hidden)
                .Add(u" - ", m_LastReportedDate)
                .Get();
        }

        // The only constructor of this class, so there are no default texts: whoever creates a
        // description must supply all seven values, and null references are kept as null.
        void AchievementDescription::Ctor(ManagedString* id, ManagedString* title, Texture2D* image, ManagedString* achievedDescription,
                                          ManagedString* unachievedDescription, bool hidden, int32_t points)
        {
            m_ID = id;
            m_Title = title;
            // May be null at first, since the class also offers SetImage for a picture that comes
            // later than the texts.
            m_Image = image;
            m_AchievedDescription = achievedDescription;
            m_UnachievedDescription = unachievedDescription;
            m_Hidden = hidden;
            m_Points = points;
        }

        // Writes the points before the hidden flag, the reverse of the constructor's order, and
        // leaves out the image.
        ManagedString* AchievementDescription::ToString()
        {
            return TextForm()
                .Add(u"", m_ID)
                .Add(u" - ", m_Title)
                .Add(u" - ", m_AchievedDescription)
                .Add(u" - ", m_UnachievedDescription)
                .Add(u" - ", m_Points)
                .Add(u" - ", m_Hidden)
                .Get();
        }

        // ---- scores and leaderboards ----------------------------------------------------------

        void Score::Ctor(ManagedString* leaderboardID, int64_t value)
        {
            // Fills in what a freshly made score cannot know: the player is the default id, the
            // formatted text is "-" and the rank is -1, which is no place in a ranking. The date
            // is the clock's time at this call, so two scores built one after the other can differ
            // in it.
            Ctor(leaderboardID, value, Text(kDefaultUserID), System::DateTime::get_Now(), Text(kDefaultFormattedValue), -1);
        }

        // Takes all the values from the caller and works none of them out.
        void Score::Ctor(ManagedString* leaderboardID, int64_t value, ManagedString* userID, System::DateTime date,
                         ManagedString* formattedValue, int32_t rank)
        {
            m_LeaderboardID = leaderboardID;
            m_Value = value;
            m_UserID = userID;
            m_Date = date;
            // Kept apart from m_Value and not derived from it: changing the number later does not
            // change this text.
            m_FormattedValue = formattedValue;
            m_Rank = rank;
        }

        // Prints the raw number and not the formatted text. The local score of a new Leaderboard
        // gives "rank -1, value 0, board unknown-leaderboard, player unknown-player, date " and
        // then the time of its creation.
        ManagedString* Score::ToString()
        {
            return TextForm()
                .Add(u"rank ", m_Rank)
                .Add(u", value ", m_Value)
                .Add(u", board ", m_LeaderboardID)
                .Add(u", player ", m_UserID)
                .Add(u", date ", m_Date)
                .Get();
        }

        void Leaderboard::Ctor()
        {
            // Has to be set first, because the local score and the title below are both given this
            // string.
            m_ID = Text(kDefaultLeaderboardID);
            // Range is a value held inside the board, so it is set up in place without an
            // allocation. Starting at 1 with a count of 10 asks for ranks 1 to 10.
            m_Range.Ctor(1, 10);
            m_UserScope = UserScope::Global;
            m_TimeScope = TimeScope::AllTime;
            m_Loading = false;
            // A placeholder score, so that get_localUserScore has an object to give before a load
            // has brought the real one. The two-argument constructor gives it rank -1 and the
            // current time.
            m_LocalUserScore = static_cast<Score*>(AllocateManagedObject(&Score::s_ManagedClass));
            m_LocalUserScore->Ctor(m_ID, 0);
            m_MaxRange = 0;
            // Empty, not null, like the friends of LocalUser. The element class is Score, although
            // ILeaderboard declares the getter with an array of IScore.
            m_Scores = static_cast<ManagedArrayOf<Score*>*>(NewManagedArray(&Score::s_ManagedClass, 0));
            // Refers to the same string as m_ID at this moment. Assigning another string to m_ID
            // alone later changes neither the title nor the board id inside the local score.
            m_Title = m_ID;
            // Strings take their element class from the runtime's core, as this file lists no
            // string type. With length zero the board names no particular players.
            m_UserIDs = static_cast<ManagedArrayOf<ManagedString*>*>(NewManagedArray(&ManagedCore::g_String, 0));
        }

        // A new board prints its default id as both id and title, then its loading flag, "ranks
        // from 1, count 10, max range 0, scores 0", the two scopes and "user filter 0". The arrays
        // appear as counts only, and the local score is not mentioned.
        ManagedString* Leaderboard::ToString()
        {
            return TextForm()
                .Add(u"id ", m_ID)
                .Add(u", title ", m_Title)
                .Add(u", loading ", m_Loading)
                .Add(u", ranks from ", m_Range.from)
                .Add(u", count ", m_Range.count)
                .Add(u", max range ", m_MaxRange)
                .Count(u", scores ", m_Scores)
                .Add(u", user scope ", m_UserScope)
                .Add(u", time scope ", m_TimeScope)
                .Count(u", user filter ", m_UserIDs)
                .Get();
        }
    }
}

using namespace ZelkoEngine;
using namespace ZelkoEngine::SocialPlatforms;

// Each table entry ties a managed name to a C++ member, so a new enum value, field or method needs
// its own line to be listed. Interfaces give signatures only, through GETTER or an abstract entry.
// The delegates share one macro because they differ only in name. In the model classes,
// CONSTRUCTOR casts &Self::Ctor to a signature, since an overloaded name has no single address;
// AchievementDescription and Range take the address without a cast. The short helper macros are
// undefined after use, so they do not reach later code.
ZELKO_BEGIN_MANAGED_ENUM(UserState, GAME_CENTER_MODULE, SOCIAL_NS, "UserState")
    ZELKO_ENUM_VALUE("Online", UserState::Online)
    ZELKO_ENUM_VALUE("OnlineAndAway", UserState::OnlineAndAway)
    ZELKO_ENUM_VALUE("OnlineAndBusy", UserState::OnlineAndBusy)
    ZELKO_ENUM_VALUE("Offline", UserState::Offline)
    ZELKO_ENUM_VALUE("Playing", UserState::Playing)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(UserScope, GAME_CENTER_MODULE, SOCIAL_NS, "UserScope")
    ZELKO_ENUM_VALUE("Global", UserScope::Global)
    ZELKO_ENUM_VALUE("FriendsOnly", UserScope::FriendsOnly)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(TimeScope, GAME_CENTER_MODULE, SOCIAL_NS, "TimeScope")
    ZELKO_ENUM_VALUE("Today", TimeScope::Today)
    ZELKO_ENUM_VALUE("Week", TimeScope::Week)
    ZELKO_ENUM_VALUE("AllTime", TimeScope::AllTime)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(Range, GAME_CENTER_MODULE, SOCIAL_NS, "Range")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(from, kManagedFieldPublic)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

// ---- interfaces -------------------------------------------------------------------------------

#define GETTER(NAME, TYPE) ZELKO_ABSTRACT_METHOD(NAME, TYPE(), kManagedMethodPublic | kManagedMethodSpecialName)

ZELKO_BEGIN_MANAGED_INTERFACE(IUserProfile, GAME_CENTER_MODULE, SOCIAL_NS, "IUserProfile")
    GETTER(get_userName, ManagedString*)
    GETTER(get_id, ManagedString*)
    GETTER(get_isFriend, bool)
    GETTER(get_state, UserState)
    GETTER(get_image, Texture2D*)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(ILocalUser, GAME_CENTER_MODULE, SOCIAL_NS, "ILocalUser")
    ZELKO_INTERFACE(IUserProfile)
    GETTER(get_friends, ManagedArrayOf<IUserProfile*>*)
    GETTER(get_authenticated, bool)
    GETTER(get_underage, bool)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(IAchievement, GAME_CENTER_MODULE, SOCIAL_NS, "IAchievement")
    GETTER(get_id, ManagedString*)
    ZELKO_ABSTRACT_METHOD(set_id, void(ManagedString*), kManagedMethodPublic | kManagedMethodSpecialName)
    GETTER(get_percentCompleted, double)
    ZELKO_ABSTRACT_METHOD(set_percentCompleted, void(double), kManagedMethodPublic | kManagedMethodSpecialName)
    GETTER(get_completed, bool)
    GETTER(get_hidden, bool)
    GETTER(get_lastReportedDate, System::DateTime)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(IAchievementDescription, GAME_CENTER_MODULE, SOCIAL_NS, "IAchievementDescription")
    GETTER(get_id, ManagedString*)
    ZELKO_ABSTRACT_METHOD(set_id, void(ManagedString*), kManagedMethodPublic | kManagedMethodSpecialName)
    GETTER(get_title, ManagedString*)
    GETTER(get_image, Texture2D*)
    GETTER(get_achievedDescription, ManagedString*)
    GETTER(get_unachievedDescription, ManagedString*)
    GETTER(get_hidden, bool)
    GETTER(get_points, int32_t)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(IScore, GAME_CENTER_MODULE, SOCIAL_NS, "IScore")
    GETTER(get_leaderboardID, ManagedString*)
    ZELKO_ABSTRACT_METHOD(set_leaderboardID, void(ManagedString*), kManagedMethodPublic | kManagedMethodSpecialName)
    GETTER(get_value, int64_t)
    ZELKO_ABSTRACT_METHOD(set_value, void(int64_t), kManagedMethodPublic | kManagedMethodSpecialName)
    GETTER(get_date, System::DateTime)
    GETTER(get_formattedValue, ManagedString*)
    GETTER(get_userID, ManagedString*)
    GETTER(get_rank, int32_t)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(ILeaderboard, GAME_CENTER_MODULE, SOCIAL_NS, "ILeaderboard")
    ZELKO_ABSTRACT_METHOD(SetUserFilter, void(ManagedArrayOf<ManagedString*>*), kManagedMethodPublic)
    GETTER(get_id, ManagedString*)
    ZELKO_ABSTRACT_METHOD(set_id, void(ManagedString*), kManagedMethodPublic | kManagedMethodSpecialName)
    GETTER(get_userScope, UserScope)
    ZELKO_ABSTRACT_METHOD(set_userScope, void(UserScope), kManagedMethodPublic | kManagedMethodSpecialName)
    GETTER(get_range, Range)
    ZELKO_ABSTRACT_METHOD(set_range, void(Range), kManagedMethodPublic | kManagedMethodSpecialName)
    GETTER(get_timeScope, TimeScope)
    ZELKO_ABSTRACT_METHOD(set_timeScope, void(TimeScope), kManagedMethodPublic | kManagedMethodSpecialName)
    GETTER(get_loading, bool)
    GETTER(get_localUserScore, Score*)
    GETTER(get_maxRange, uint32_t)
    GETTER(get_scores, ManagedArrayOf<IScore*>*)
    GETTER(get_title, ManagedString*)
ZELKO_END_MANAGED_CLASS()

#undef GETTER

// ---- delegates --------------------------------------------------------------------------------

#define CALLBACK_TYPE(T)                                                                                              \
    ZELKO_BEGIN_MANAGED_CLASS(T, GAME_CENTER_MODULE, SOCIAL_NS, #T, System::MulticastDelegate)                        \
        ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)                                        \
        ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)                                                            \
    ZELKO_END_MANAGED_CLASS()
CALLBACK_TYPE(SuccessCallback)
CALLBACK_TYPE(AuthenticationCallback)
CALLBACK_TYPE(ProfilesCallback)
CALLBACK_TYPE(AchievementsCallback)
CALLBACK_TYPE(DescriptionsCallback)
CALLBACK_TYPE(ScoresCallback)
#undef CALLBACK_TYPE

// ---- model classes ----------------------------------------------------------------------------

#define PUBLIC_GETTER(NAME) ZELKO_VIRTUAL_METHOD(NAME, kManagedMethodPublic | kManagedMethodSpecialName)
#define PUBLIC_SETTER(NAME) ZELKO_METHOD(NAME, kManagedMethodPublic)
#define CONSTRUCTOR(SIGNATURE) ZELKO_METHOD_NAMED(static_cast<SIGNATURE>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)

ZELKO_BEGIN_MANAGED_CLASS(UserProfile, GAME_CENTER_MODULE, SOCIAL_NS, "UserProfile", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_INTERFACE(IUserProfile)
    ZELKO_FIELD(m_UserName, kManagedFieldPrivate)
    ZELKO_FIELD(m_ID, kManagedFieldPrivate)
    ZELKO_FIELD(m_IsFriend, kManagedFieldPrivate)
    ZELKO_FIELD(m_State, kManagedFieldPrivate)
    ZELKO_FIELD(m_Image, kManagedFieldPrivate)
    CONSTRUCTOR(void (Self::*)())
    CONSTRUCTOR(void (Self::*)(ManagedString*, ManagedString*, bool, UserState, Texture2D*))
    PUBLIC_GETTER(get_userName)
    PUBLIC_GETTER(get_id)
    PUBLIC_GETTER(get_isFriend)
    PUBLIC_GETTER(get_state)
    PUBLIC_GETTER(get_image)
    PUBLIC_SETTER(SetUserName)
    PUBLIC_SETTER(SetUserID)
    PUBLIC_SETTER(SetIsFriend)
    PUBLIC_SETTER(SetState)
    PUBLIC_SETTER(SetImage)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LocalUser, GAME_CENTER_MODULE, SOCIAL_NS, "LocalUser", UserProfile)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_INTERFACE(ILocalUser)
    ZELKO_FIELD(m_Friends, kManagedFieldPrivate)
    ZELKO_FIELD(m_Authenticated, kManagedFieldPrivate)
    ZELKO_FIELD(m_Underage, kManagedFieldPrivate)
    CONSTRUCTOR(void (Self::*)())
    PUBLIC_GETTER(get_friends)
    PUBLIC_GETTER(get_authenticated)
    PUBLIC_GETTER(get_underage)
    PUBLIC_SETTER(SetFriends)
    PUBLIC_SETTER(SetAuthenticated)
    PUBLIC_SETTER(SetUnderage)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Achievement, GAME_CENTER_MODULE, SOCIAL_NS, "Achievement", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_INTERFACE(IAchievement)
    ZELKO_FIELD(m_Completed, kManagedFieldPrivate)
    ZELKO_FIELD(m_Hidden, kManagedFieldPrivate)
    ZELKO_FIELD(m_LastReportedDate, kManagedFieldPrivate)
    ZELKO_FIELD(m_ID, kManagedFieldPrivate)
    ZELKO_FIELD(m_PercentCompleted, kManagedFieldPrivate)
    CONSTRUCTOR(void (Self::*)(ManagedString*, double, bool, bool, System::DateTime))
    CONSTRUCTOR(void (Self::*)(ManagedString*, double))
    CONSTRUCTOR(void (Self::*)())
    PUBLIC_GETTER(get_id)
    ZELKO_VIRTUAL_METHOD(set_id, kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_percentCompleted)
    ZELKO_VIRTUAL_METHOD(set_percentCompleted, kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_completed)
    PUBLIC_GETTER(get_hidden)
    PUBLIC_GETTER(get_lastReportedDate)
    PUBLIC_SETTER(SetCompleted)
    PUBLIC_SETTER(SetHidden)
    PUBLIC_SETTER(SetLastReportedDate)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AchievementDescription, GAME_CENTER_MODULE, SOCIAL_NS, "AchievementDescription", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_INTERFACE(IAchievementDescription)
    ZELKO_FIELD(m_Title, kManagedFieldPrivate)
    ZELKO_FIELD(m_Image, kManagedFieldPrivate)
    ZELKO_FIELD(m_AchievedDescription, kManagedFieldPrivate)
    ZELKO_FIELD(m_UnachievedDescription, kManagedFieldPrivate)
    ZELKO_FIELD(m_Hidden, kManagedFieldPrivate)
    ZELKO_FIELD(m_Points, kManagedFieldPrivate)
    ZELKO_FIELD(m_ID, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_id)
    ZELKO_VIRTUAL_METHOD(set_id, kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_title)
    PUBLIC_GETTER(get_image)
    PUBLIC_GETTER(get_achievedDescription)
    PUBLIC_GETTER(get_unachievedDescription)
    PUBLIC_GETTER(get_hidden)
    PUBLIC_GETTER(get_points)
    PUBLIC_SETTER(SetImage)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Score, GAME_CENTER_MODULE, SOCIAL_NS, "Score", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_INTERFACE(IScore)
    ZELKO_FIELD(m_Date, kManagedFieldPrivate)
    ZELKO_FIELD(m_FormattedValue, kManagedFieldPrivate)
    ZELKO_FIELD(m_UserID, kManagedFieldPrivate)
    ZELKO_FIELD(m_Rank, kManagedFieldPrivate)
    ZELKO_FIELD(m_LeaderboardID, kManagedFieldPrivate)
    ZELKO_FIELD(m_Value, kManagedFieldPrivate)
    CONSTRUCTOR(void (Self::*)(ManagedString*, int64_t))
    CONSTRUCTOR(void (Self::*)(ManagedString*, int64_t, ManagedString*, System::DateTime, ManagedString*, int32_t))
    PUBLIC_GETTER(get_leaderboardID)
    ZELKO_VIRTUAL_METHOD(set_leaderboardID, kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_value)
    ZELKO_VIRTUAL_METHOD(set_value, kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_date)
    PUBLIC_GETTER(get_formattedValue)
    PUBLIC_GETTER(get_userID)
    PUBLIC_GETTER(get_rank)
    PUBLIC_SETTER(SetDate)
    PUBLIC_SETTER(SetFormattedValue)
    PUBLIC_SETTER(SetUserID)
    PUBLIC_SETTER(SetRank)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Leaderboard, GAME_CENTER_MODULE, SOCIAL_NS, "Leaderboard", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_INTERFACE(ILeaderboard)
    ZELKO_FIELD(m_Loading, kManagedFieldPrivate)
    ZELKO_FIELD(m_LocalUserScore, kManagedFieldPrivate)
    ZELKO_FIELD(m_MaxRange, kManagedFieldPrivate)
    ZELKO_FIELD(m_Scores, kManagedFieldPrivate)
    ZELKO_FIELD(m_Title, kManagedFieldPrivate)
    ZELKO_FIELD(m_UserIDs, kManagedFieldPrivate)
    ZELKO_FIELD(m_ID, kManagedFieldPrivate)
    ZELKO_FIELD(m_UserScope, kManagedFieldPrivate)
    ZELKO_FIELD(m_Range, kManagedFieldPrivate)
    ZELKO_FIELD(m_TimeScope, kManagedFieldPrivate)
    CONSTRUCTOR(void (Self::*)())
    ZELKO_VIRTUAL_METHOD(SetUserFilter, kManagedMethodPublic)
    PUBLIC_GETTER(get_id)
    ZELKO_VIRTUAL_METHOD(set_id, kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_userScope)
    ZELKO_VIRTUAL_METHOD(set_userScope, kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_range)
    ZELKO_VIRTUAL_METHOD(set_range, kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_timeScope)
    ZELKO_VIRTUAL_METHOD(set_timeScope, kManagedMethodPublic | kManagedMethodSpecialName)
    PUBLIC_GETTER(get_loading)
    PUBLIC_GETTER(get_localUserScore)
    PUBLIC_GETTER(get_maxRange)
    PUBLIC_GETTER(get_scores)
    PUBLIC_GETTER(get_title)
    ZELKO_METHOD(GetUserFilter, kManagedMethodPublic)
    PUBLIC_SETTER(SetLoading)
    PUBLIC_SETTER(SetLocalUserScore)
    PUBLIC_SETTER(SetMaxRange)
    PUBLIC_SETTER(SetScores)
    PUBLIC_SETTER(SetTitle)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

#undef PUBLIC_GETTER
#undef PUBLIC_SETTER
#undef CONSTRUCTOR
