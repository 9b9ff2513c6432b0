/*
 * Holds the social platform's data in public fields behind one-line accessors that store and
 * return exactly what they are given, with no checks, copies or change notices. A model starts
 * from its constructor's values and is then overwritten piece by piece through its Set methods as
 * answers arrive, so a reader may see defaults until then. Because arrays and objects are kept by
 * reference, a model can share its list with whoever set it. The interface structs have no members
 * and only type the references in signatures; the callback structs all forward to one delegate
 * invocation with their own arguments.
 */
#pragma once
// What scripts receive from the social platform: player profiles, the local player, achievements
// and their descriptions, scores and leaderboard queries, each behind the interface the platform
// reads it through, and the delegate types the platform's answers arrive in. Plain data objects:
// nothing here reaches the engine except the default profile's placeholder texture. Main thread.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"

namespace ZelkoEngine
{
    // A forward declaration is enough because the models only hold and pass pointers; code that
    // reads a texture's members needs the texture header itself.
    struct Texture2D;

    namespace SocialPlatforms
    {
        // A player's presence; every profile the platform makes is Offline.
        enum class UserState : int32_t
        {
            // Offline is 3 and not 0, so a profile with zeroed fields reads as Online until a
            // constructor or SetState runs.
            Online = 0,
            OnlineAndAway = 1,
            OnlineAndBusy = 2,
            Offline = 3,
            Playing = 4
        };
        // Whose scores a leaderboard query asks for.
        enum class UserScope : int32_t
        {
            // The number itself reaches the service as an integer argument of a leaderboard load,
            // so renumbering would change whose scores are asked for.
            Global = 0,
            FriendsOnly = 1
        };
        // How far back a leaderboard query looks.
        enum class TimeScope : int32_t
        {
            // Also sent as its number: Week goes out as 1, both in a leaderboard load and when a
            // named leaderboard screen is opened.
            Today = 0,
            Week = 1,
            AllTime = 2
        };

        // A block of ranks: the first one (counted from 1) and how many.
        struct Range
        {
            int32_t from;
            int32_t count;

            // Stores both values unchecked. From 11 with a count of 5 means ranks 11 to 15.
            void Ctor(int32_t fromValue, int32_t valueCount)
            {
                from = fromValue;
                count = valueCount;
            }
            ZELKO_MANAGED_CLASS();
        };

        // UserProfile derives from ManagedObject and not from this struct, so C++ sees no relation
        // between them. Code crosses over with a reinterpret_cast, which checks nothing at compile
        // time or at run time.
        struct IUserProfile : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };
        // Unrelated in C++ to IUserProfile as well, although LocalUser derives from UserProfile;
        // passing a local user where a profile is expected takes another cast.
        struct ILocalUser : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };
        struct IAchievement : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };
        struct IAchievementDescription : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };
        struct IScore : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };
        // A script can implement this with a class of its own, so a reference of this type need
        // not be a Leaderboard. Check the object's class before reading Leaderboard fields through
        // it.
        struct ILeaderboard : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };

        // The answers of the platform's operations.
        struct SuccessCallback : System::MulticastDelegate
        {
            void Invoke(bool success) { System::InvokeManagedDelegate<void>(this, success); }
            ZELKO_MANAGED_CLASS();
        };
        // The error text can be null, so a handler must test it before use.
        struct AuthenticationCallback : System::MulticastDelegate
        {
            void Invoke(bool success, ManagedString* error) { System::InvokeManagedDelegate<void>(this, success, error); }
            ZELKO_MANAGED_CLASS();
        };
        // The array can be the platform's own player list and not a copy, so a handler that writes
        // to it changes what the platform holds.
        struct ProfilesCallback : System::MulticastDelegate
        {
            void Invoke(ManagedArrayOf<IUserProfile*>* profiles) { System::InvokeManagedDelegate<void>(this, profiles); }
            ZELKO_MANAGED_CLASS();
        };
        struct AchievementsCallback : System::MulticastDelegate
        {
            void Invoke(ManagedArrayOf<IAchievement*>* achievements) { System::InvokeManagedDelegate<void>(this, achievements); }
            ZELKO_MANAGED_CLASS();
        };
        // As with the profiles, the array may be the platform's own cache of descriptions.
        struct DescriptionsCallback : System::MulticastDelegate
        {
            void Invoke(ManagedArrayOf<IAchievementDescription*>* descriptions)
            {
                System::InvokeManagedDelegate<void>(this, descriptions);
            }
            ZELKO_MANAGED_CLASS();
        };
        struct ScoresCallback : System::MulticastDelegate
        {
            void Invoke(ManagedArrayOf<IScore*>* scores) { System::InvokeManagedDelegate<void>(this, scores); }
            ZELKO_MANAGED_CLASS();
        };

        // The texts a model carries before the platform fills it in.
        extern const char kDefaultUserName[];
        // Doubles as the mark of a local player not filled yet: the platform reads the player from
        // the service only while m_ID still has this text and someone is signed in.
        extern const char kDefaultUserID[];
        extern const char kDefaultFormattedValue[];
        extern const char kDefaultAchievementID[];
        // A new leaderboard carries this text as its title too, so setting the id alone leaves the
        // title at the default.
        extern const char kDefaultLeaderboardID[];

        struct UserProfile : ManagedObject
        {
            ManagedString* m_UserName;
            ManagedString* m_ID;
            bool m_IsFriend;
            UserState m_State;
            Texture2D* m_Image;

            // The default name and identifier, not a friend, Offline, a new 32 x 32 texture.
            void Ctor();
            // Takes the fields as given; the image may be null.
            void Ctor(ManagedString* name, ManagedString* id, bool isFriend, UserState state, Texture2D* image);
            ManagedString* get_userName() { return m_UserName; }
            ManagedString* get_id() { return m_ID; }
            bool get_isFriend() { return m_IsFriend; }
            UserState get_state() { return m_State; }
            Texture2D* get_image() { return m_Image; }
            void SetUserName(ManagedString* name) { m_UserName = name; }
            void SetUserID(ManagedString* id) { m_ID = id; }
            void SetIsFriend(bool value) { m_IsFriend = value; }
            void SetState(UserState state) { m_State = state; }
            // A player's photo can arrive after the player's record, so this replaces the
            // placeholder on the existing object and references to the profile stay valid.
            void SetImage(Texture2D* image) { m_Image = image; }
            // Puts the identifier before the name, the reverse of the constructor: "player-7 - Ada
            // - True - Playing".
            ManagedString* ToString();
            ZELKO_MANAGED_CLASS();
        };

        struct LocalUser : UserProfile
        {
            ManagedArrayOf<UserProfile*>* m_Friends;
            // A stored flag: reading it does not ask the service whether the player is still
            // signed in.
            bool m_Authenticated;
            bool m_Underage;

            // The profile defaults, no friends, not signed in, not underage.
            void Ctor();
            // Gives out the same array under another element type, without a copy. This works
            // because both element types are plain object pointers; a write through the result
            // changes m_Friends.
            ManagedArrayOf<IUserProfile*>* get_friends() { return reinterpret_cast<ManagedArrayOf<IUserProfile*>*>(m_Friends); }
            bool get_authenticated() { return m_Authenticated; }
            bool get_underage() { return m_Underage; }
            void SetFriends(ManagedArrayOf<UserProfile*>* friends) { m_Friends = friends; }
            void SetAuthenticated(bool value) { m_Authenticated = value; }
            void SetUnderage(bool value) { m_Underage = value; }
            ZELKO_MANAGED_CLASS();
        };

        struct Achievement : ManagedObject
        {
            bool m_Completed;
            bool m_Hidden;
            // A DateTime of all zero bits is the minimum date, which stands for never reported.
            System::DateTime m_LastReportedDate;
            ManagedString* m_ID;
            double m_PercentCompleted;

            void Ctor(ManagedString* id, double percentCompleted, bool completed, bool hidden, System::DateTime lastReportedDate);
            // Neither completed nor hidden, never reported (the minimum date).
            void Ctor(ManagedString* id, double percentCompleted);
            // The default achievement identifier at 0 percent.
            void Ctor();
            ManagedString* get_id() { return m_ID; }
            void set_id(ManagedString* value) { m_ID = value; }
            double get_percentCompleted() { return m_PercentCompleted; }
            // Leaves m_Completed alone: an achievement set to 100 percent still reads as not
            // completed until SetCompleted is called.
            void set_percentCompleted(double value) { m_PercentCompleted = value; }
            bool get_completed() { return m_Completed; }
            bool get_hidden() { return m_Hidden; }
            System::DateTime get_lastReportedDate() { return m_LastReportedDate; }
            void SetCompleted(bool value) { m_Completed = value; }
            void SetHidden(bool value) { m_Hidden = value; }
            void SetLastReportedDate(System::DateTime date) { m_LastReportedDate = date; }
            ManagedString* ToString();
            ZELKO_MANAGED_CLASS();
        };

        struct AchievementDescription : ManagedObject
        {
            ManagedString* m_Title;
            // May be null after construction, because the picture arrives in a separate answer and
            // comes in through SetImage.
            Texture2D* m_Image;
            ManagedString* m_AchievedDescription;
            ManagedString* m_UnachievedDescription;
            bool m_Hidden;
            int32_t m_Points;
            ManagedString* m_ID;

            // The achieved text comes before the unachieved one, and swapping the two still
            // compiles. Hidden comes before points here, while ToString prints the points first:
            // "... - 15 - True".
            void Ctor(ManagedString* id, ManagedString* title, Texture2D* image, ManagedString* achievedDescription,
                      ManagedString* unachievedDescription, bool hidden, int32_t points);
            ManagedString* get_id() { return m_ID; }
            void set_id(ManagedString* value) { m_ID = value; }
            ManagedString* get_title() { return m_Title; }
            Texture2D* get_image() { return m_Image; }
            ManagedString* get_achievedDescription() { return m_AchievedDescription; }
            ManagedString* get_unachievedDescription() { return m_UnachievedDescription; }
            bool get_hidden() { return m_Hidden; }
            int32_t get_points() { return m_Points; }
            void SetImage(Texture2D* image) { m_Image = image; }
            ManagedString* ToString();
            ZELKO_MANAGED_CLASS();
        };

        struct Score : ManagedObject
        {
            System::DateTime m_Date;
            ManagedString* m_FormattedValue;
            ManagedString* m_UserID;
            // A rank of -1 means unranked; real ranks count from 1.
            int32_t m_Rank;
            ManagedString* m_LeaderboardID;
            int64_t m_Value;

            // By the default player, now, with the default formatted value and no rank (-1).
            void Ctor(ManagedString* leaderboardID, int64_t value);
            void Ctor(ManagedString* leaderboardID, int64_t value, ManagedString* userID, System::DateTime date,
                      ManagedString* formattedValue, int32_t rank);
            ManagedString* get_leaderboardID() { return m_LeaderboardID; }
            void set_leaderboardID(ManagedString* value) { m_LeaderboardID = value; }
            int64_t get_value() { return m_Value; }
            // Does not refresh m_FormattedValue, which is separate text and keeps describing the
            // earlier value until SetFormattedValue is called.
            void set_value(int64_t value) { m_Value = value; }
            System::DateTime get_date() { return m_Date; }
            ManagedString* get_formattedValue() { return m_FormattedValue; }
            ManagedString* get_userID() { return m_UserID; }
            int32_t get_rank() { return m_Rank; }
            void SetDate(System::DateTime date) { m_Date = date; }
            void SetFormattedValue(ManagedString* value) { m_FormattedValue = value; }
            void SetUserID(ManagedString* value) { m_UserID = value; }
            void SetRank(int32_t value) { m_Rank = value; }
            ManagedString* ToString();
            ZELKO_MANAGED_CLASS();
        };

        // A leaderboard query and, once loaded, its result. userIDs, when not empty, limits the
        // query to those players.
        struct Leaderboard : ManagedObject
        {
            bool m_Loading;
            Score* m_LocalUserScore;
            uint32_t m_MaxRange;
            ManagedArrayOf<Score*>* m_Scores;
            ManagedString* m_Title;
            ManagedArrayOf<ManagedString*>* m_UserIDs;
            ManagedString* m_ID;
            UserScope m_UserScope;
            Range m_Range;
            TimeScope m_TimeScope;

            // The default board id, ranks 1 to 10, everyone, all time, nothing loaded.
            void Ctor();
            ManagedString* get_id() { return m_ID; }
            void set_id(ManagedString* value) { m_ID = value; }
            UserScope get_userScope() { return m_UserScope; }
            void set_userScope(UserScope value) { m_UserScope = value; }
            // Returns a copy, so changing the result leaves the query as it was; write the changed
            // range back with set_range.
            Range get_range() { return m_Range; }
            void set_range(Range value) { m_Range = value; }
            TimeScope get_timeScope() { return m_TimeScope; }
            void set_timeScope(TimeScope value) { m_TimeScope = value; }
            bool get_loading() { return m_Loading; }
            Score* get_localUserScore() { return m_LocalUserScore; }
            uint32_t get_maxRange() { return m_MaxRange; }
            // The same array seen through the interface type, as with LocalUser's friends.
            ManagedArrayOf<IScore*>* get_scores() { return reinterpret_cast<ManagedArrayOf<IScore*>*>(m_Scores); }
            ManagedString* get_title() { return m_Title; }
            ManagedArrayOf<ManagedString*>* GetUserFilter() { return m_UserIDs; }
            // Keeps the caller's array, so later changes to its elements change this query too.
            void SetUserFilter(ManagedArrayOf<ManagedString*>* userIDs) { m_UserIDs = userIDs; }
            void SetLoading(bool value) { m_Loading = value; }
            void SetLocalUserScore(Score* score) { m_LocalUserScore = score; }
            void SetMaxRange(uint32_t value) { m_MaxRange = value; }
            void SetScores(ManagedArrayOf<Score*>* scores) { m_Scores = scores; }
            void SetTitle(ManagedString* title) { m_Title = title; }
            // Prints the scores and the user filter as counts only, so a filter of two players
            // appears as "user filter 2".
            ManagedString* ToString();
            ZELKO_MANAGED_CLASS();
        };
    }
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::SocialPlatforms::UserState);
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::SocialPlatforms::UserScope);
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::SocialPlatforms::TimeScope);
