/*
 * Declares the four plain records through which results come in, the object that tracks one
 * leaderboard load, and the platform class, whose state is all static. Results take two routes.
 * Achievements and scores arrive as one array of records together with the callback. Descriptions,
 * friends and users are split over several calls: a Clear call that takes a size, Set calls that
 * take one record or image with its number, and a Trigger call that takes the callback. The size
 * and offset checks after the records stop the build when a field moves.
 */
#pragma once
// The script side of the platform's leaderboard and achievement service. Every operation is
// asynchronous: a member starts it through an internal call with the script's callback as an
// opaque object, and the engine's bridge later calls the platform's static methods by name with
// that callback and the results, which they turn into model objects for the callback. Each
// operation that needs a signed-in player checks that first and, when nobody is signed in, logs
// one text and answers at once. Everything runs on the main thread, the engine's result calls
// included (the bridge queues them for the frame); no field is locked.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/GameCenterModule/SocialPlatformModels.h"

#include <cstddef>

namespace ZelkoEngine
{
    namespace SocialPlatforms
    {
        // Declares nothing but its class record. GameCenterPlatform does not derive from it in
        // C++, so a GameCenterPlatform pointer does not convert to this type by itself.
        struct ISocialPlatform : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };

        namespace GameCenter
        {
            // The records the engine fills field by field; their layouts are shared with it.
            struct GcUserProfileData
            {
                ManagedString* userName;
                ManagedString* userID;
                // Four bytes at offset 16, followed by four bytes of padding, because the pointer
                // after it needs 8-byte alignment: 16 + 4 = 20, rounded up to 24.
                int32_t isFriend; // 1: a friend of the local player
                Texture2D* image;

                // The record is a plain value that SetFriends and SetUser receive as a copy, while
                // the result is a managed object that can be kept in the friends or users array.
                UserProfile* ToUserProfile();
                // A null array raises NullReferenceException; a number outside it is logged and
                // stores nothing.
                void StoreInArray(ManagedArrayOf<UserProfile*>*& array, int32_t number);
                ZELKO_MANAGED_CLASS();
            };

            // Five 8-byte references fill offsets 0 to 39 and two 4-byte numbers fill 40 to 47, so
            // this record has no padding at all.
            struct GcAchievementDescriptionData
            {
                ManagedString* m_Identifier;
                ManagedString* m_Title;
                Texture2D* m_Image;
                ManagedString* m_AchievedDescription;
                ManagedString* m_UnachievedDescription;
                // A 4-byte number here, but a bool in the constructor of AchievementDescription,
                // so the conversion has to turn it into a yes or no.
                int32_t m_Hidden;
                int32_t m_Points;

                AchievementDescription* ToAchievementDescription();
                ZELKO_MANAGED_CLASS();
            };

            // AchievementCallbackWrapper receives these in an array, so the size of 32 is also the
            // distance from one element to the next.
            struct GcAchievementData
            {
                ManagedString* m_Identifier;
                double m_PercentCompleted;
                int32_t m_Completed;
                int32_t m_Hidden;
                // Being a signed 32-bit count, it reaches at most 2147483647 seconds, about 68
                // years after the starting point. A value of 86400 is exactly one day after it.
                int32_t m_LastReportedDate; // whole seconds since 1970-01-01

                Achievement* ToAchievement();
                ZELKO_MANAGED_CLASS();
            };

            struct GcScoreData
            {
                ManagedString* m_Category;
                // The low half is unsigned so that it only ever adds 0 to 4294967295; the sign
                // sits in the high half. High 1 with low 5 is 1 * 4294967296 + 5 = 4294967301, and
                // high -1 with low 4294967295 is -1.
                uint32_t m_ValueLow;
                int32_t m_ValueHigh;
                int32_t m_Date; // whole seconds since 1970-01-01
                ManagedString* m_FormattedValue;
                ManagedString* m_PlayerID;
                int32_t m_Rank;

                // The signed 64-bit value of the two halves.
                int64_t Value() const;
                Score* ToScore();
                ZELKO_MANAGED_CLASS();
            };

            // The offsets hold only where a pointer takes 8 bytes, so a 32-bit build stops here.
            // Reordering fields or widening one stops it too, before any record could be read from
            // the wrong place.
            static_assert(offsetof(GcUserProfileData, userName) == 0 && offsetof(GcUserProfileData, userID) == 8 &&
                              offsetof(GcUserProfileData, isFriend) == 16 && offsetof(GcUserProfileData, image) == 24 &&
                              sizeof(GcUserProfileData) == 32,
                          "the engine writes the profile record at these offsets");
            // With no padding to absorb it, even a one-byte field added at the end would change
            // the size of 48 and fail this check.
            static_assert(offsetof(GcAchievementDescriptionData, m_Identifier) == 0 &&
                              offsetof(GcAchievementDescriptionData, m_Title) == 8 &&
                              offsetof(GcAchievementDescriptionData, m_Image) == 16 &&
                              offsetof(GcAchievementDescriptionData, m_AchievedDescription) == 24 &&
                              offsetof(GcAchievementDescriptionData, m_UnachievedDescription) == 32 &&
                              offsetof(GcAchievementDescriptionData, m_Hidden) == 40 &&
                              offsetof(GcAchievementDescriptionData, m_Points) == 44 && sizeof(GcAchievementDescriptionData) == 48,
                          "the engine writes the description record at these offsets");
            // The last field ends at 28 and the double forces the size up to 32. A further int32_t
            // at the end would fit into that gap and leave the size unchanged, so a new field
            // needs an offset check of its own.
            static_assert(offsetof(GcAchievementData, m_Identifier) == 0 && offsetof(GcAchievementData, m_PercentCompleted) == 8 &&
                              offsetof(GcAchievementData, m_Completed) == 16 && offsetof(GcAchievementData, m_Hidden) == 20 &&
                              offsetof(GcAchievementData, m_LastReportedDate) == 24 && sizeof(GcAchievementData) == 32,
                          "the engine writes the achievement record at these offsets");
            // m_Date ends at 20 and the next reference starts at 24; m_Rank ends at 44 and the
            // size is rounded up to 48. That size is the element distance in the arrays given to
            // SetScores and ScoreLoaderCallbackWrapper.
            static_assert(offsetof(GcScoreData, m_Category) == 0 && offsetof(GcScoreData, m_ValueLow) == 8 &&
                              offsetof(GcScoreData, m_ValueHigh) == 12 && offsetof(GcScoreData, m_Date) == 16 &&
                              offsetof(GcScoreData, m_FormattedValue) == 24 && offsetof(GcScoreData, m_PlayerID) == 32 &&
                              offsetof(GcScoreData, m_Rank) == 40 && sizeof(GcScoreData) == 48,
                          "the engine writes the score record at these offsets");

            // One leaderboard load: the engine's handle of it (null when none) and the board it
            // fills. The handle is released once, by Release or, for a load nobody released, by
            // the finalizer, which hands the release to the main thread.
            struct GcLeaderboard : ManagedObject
            {
                void* boardHandle;
                Leaderboard* board;

                void Ctor(Leaderboard* target);
                // Compares object identity, not the board's id: two Leaderboard objects with the
                // same id count as different boards.
                bool Contains(Leaderboard* other) { return board == other; }
                // Takes the range and both scopes as plain integers, in the same order as
                // GcLeaderboard_LoadScores, which puts the load object in front of them and
                // returns the handle.
                void StartLoad(ManagedString* id, int32_t from, int32_t count, ManagedArrayOf<ManagedString*>* userIDs,
                               int32_t userScope, int32_t timeScope, ManagedObject* callback);
                bool IsLoading();
                void Release();
                void Finalize();
                // Called by the engine with the load's results.
                void SetScores(ManagedArrayOf<GcScoreData>* scores);
                // Takes a single record by value, whereas SetScores takes a managed array of them.
                void SetLocalScore(GcScoreData score);
                void SetMaxRange(uint32_t maxRange);
                void SetTitle(ManagedString* title);
                // The internal calls' own wrappers.
                static void* GcLeaderboard_LoadScores(ManagedObject* load, ManagedString* id, int32_t from, int32_t count,
                                                      ManagedArrayOf<ManagedString*>* userIDs, int32_t userScope, int32_t timeScope,
                                                      ManagedObject* callback);
                // This and GcLeaderboard_Dispose work on the bare handle, so they can be called
                // without the managed load object.
                static bool GcLeaderboard_Loading(void* handle);
                static void GcLeaderboard_Dispose(void* handle);
                ZELKO_MANAGED_CLASS();
            };
            // A field declared ahead of boardHandle would shift it from offset 16 and fail here,
            // so new fields belong after it.
            static_assert(ZELKO_MANAGED_OFFSET_OF(GcLeaderboard, boardHandle) == 16, "the native handle is the first field");

            // Adds nothing to the list except a managed class of its own.
            struct GcLeaderboardList : ManagedList<GcLeaderboard*>
            {
                ZELKO_MANAGED_CLASS();
            };

            struct GameCenterPlatform : ManagedObject
            {
                // The parameterless Authenticate passes no callback on and
                // AuthenticateCallbackWrapper receives none, so the callback has to wait here
                // between the two. The slot holds one callback at a time, for all platform objects
                // together.
                static AuthenticationCallback* authenticateCallback;
                static ManagedArrayOf<AchievementDescription*>* descriptionCache;
                static ManagedArrayOf<UserProfile*>* friends;
                static ManagedArrayOf<UserProfile*>* users;
                // Needed for the same reason as authenticateCallback: neither the parameterless
                // ResetAllAchievements nor TriggerResetAchievementCallback carries a callback.
                static SuccessCallback* resetCallback;
                static LocalUser* localUserInstance;
                // A load knows its board, but a Leaderboard has no field for its load. Getting
                // from a board to its load, as GetLoading must, therefore means searching the
                // loads with GcLeaderboard::Contains.
                static GcLeaderboardList* leaderboardLoads;

                static void StaticInitialize();
                // Empty because the class has no instance fields; StaticInitialize is separate and
                // belongs to the class, not to an object.
                void Ctor() {}

                // ---- the script's side ----
                ILocalUser* get_localUser();
                // The two overloads differ only in the callback type, so a bare nullptr as
                // callback is ambiguous and needs a cast.
                void Authenticate(ILocalUser* user, AuthenticationCallback* callback);
                void Authenticate(ILocalUser* user, SuccessCallback* callback);
                void LoadFriends(ILocalUser* user, SuccessCallback* callback);
                void LoadAchievementDescriptions(DescriptionsCallback* callback);
                void LoadAchievements(AchievementsCallback* callback);
                void ReportProgress(ManagedString* id, double progress, SuccessCallback* callback);
                void ReportScore(int64_t score, ManagedString* board, SuccessCallback* callback);
                void LoadScores(ManagedString* category, ScoresCallback* callback);
                void LoadScores(ILeaderboard* board, SuccessCallback* callback);
                bool GetLoading(ILeaderboard* board);
                void LoadUsers(ManagedArrayOf<ManagedString*>* userIDs, ProfilesCallback* callback);
                void ShowAchievementsUI();
                void ShowLeaderboardUI();
                ILeaderboard* CreateLeaderboard();
                IAchievement* CreateAchievement();
                static void ResetAllAchievements(SuccessCallback* callback);
                static void ShowCompletionBanner(bool value);
                static void ShowLeaderboardUI(ManagedString* leaderboardID, TimeScope timeScope);
                // An instance member, so the static operations above cannot call it without a
                // platform object.
                bool RequireAuthenticated();

                // ---- the internal calls' wrappers ----
                static void Authenticate();
                static bool GetAuthenticated();
                static ManagedString* Internal_UserName();
                static ManagedString* Internal_UserID();
                static bool GetIsUnderage();
                static Texture2D* GetUserImage();
                // Shares its name with the script's LoadFriends and is told apart by its single
                // argument. The same holds for the parameterless Authenticate and
                // ResetAllAchievements, so dropping an argument in a call can silently select the
                // internal one.
                static void LoadFriends(ManagedObject* callback);
                static void InternalLoadAchievementDescriptions(ManagedObject* callback);
                static void InternalLoadAchievements(ManagedObject* callback);
                static void InternalReportProgress(ManagedString* id, double progress, ManagedObject* callback);
                static void InternalReportScore(int64_t score, ManagedString* board, ManagedObject* callback);
                static void InternalLoadScores(ManagedString* category, ManagedObject* callback);
                static void Internal_ShowAchievementsUI();
                static void Internal_ShowLeaderboardUI();
                static void Internal_LoadUsers(ManagedArrayOf<ManagedString*>* userIDs, ManagedObject* callback);
                static void ResetAllAchievements();
                static void ShowDefaultAchievementBanner(bool value);
                static void ShowSpecificLeaderboardUI(ManagedString* board, int32_t timeScope);

                // ---- called by the engine ----
                static void AuthenticateCallbackWrapper(int32_t result, ManagedString* error);
                static void PopulateLocalUser();
                static void ClearAchievementDescriptions(int32_t size);
                static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t number);
                // The picture comes separately from the record and is matched to it by number
                // alone, so both calls must use the same numbering.
                static void SetAchievementDescriptionImage(Texture2D* texture, int32_t number);
                static void TriggerAchievementDescriptionCallback(ManagedObject* callback);
                static void ClearFriends(int32_t size);
                static void SetFriends(GcUserProfileData data, int32_t number);
                static void SetFriendImage(Texture2D* texture, int32_t number);
                static void TriggerFriendsCallbackWrapper(ManagedObject* callback, int32_t result);
                static void ClearUsers(int32_t size);
                static void SetUser(GcUserProfileData data, int32_t number);
                static void SetUserImage(Texture2D* texture, int32_t number);
                // Unlike the friends' trigger, this one has no result parameter.
                static void TriggerUsersCallbackWrapper(ManagedObject* callback);
                static void SafeSetUserImage(ManagedArrayOf<UserProfile*>*& array, Texture2D* texture, int32_t number);
                static void AchievementCallbackWrapper(ManagedObject* callback, ManagedArrayOf<GcAchievementData>* result);
                static void ScoreLoaderCallbackWrapper(ManagedObject* callback, ManagedArrayOf<GcScoreData>* result);
                static void ProgressCallbackWrapper(ManagedObject* callback, bool success);
                static void ScoreCallbackWrapper(ManagedObject* callback, bool success);
                static void LeaderboardCallbackWrapper(ManagedObject* callback, bool success);
                static void TriggerResetAchievementCallback(bool result);
                // Takes the array pointer by reference, so it can put a different array into the
                // caller's own field. One function can thus serve both friends and users.
                static void ResizeProfileArray(ManagedArrayOf<UserProfile*>*& array, int32_t size);
                ZELKO_MANAGED_CLASS();
            };
        }
    }
}
