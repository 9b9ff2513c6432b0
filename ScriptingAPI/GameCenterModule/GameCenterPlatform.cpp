/*
 * Carries script requests for the Game Center social platform to the engine, and the engine's
 * answers back to script delegates. Load and report requests pass RequireAuthenticated first, then
 * leave through the s_ call objects with the delegate as a plain object, which the engine later
 * hands to one of the static wrappers here. Friends, users and achievement descriptions arrive in
 * steps in static arrays: the size first, then records and images by position, then the trigger
 * that calls the script. Sign-in and reset keep their callback in a static field instead, and a
 * leaderboard load is an object of its own, held in a static list until a later load finds it
 * finished. Those fields get their starting values from StaticInitialize, so an entry point runs
 * EnsureStatics, directly or through get_localUser, before it uses them.
 */
#include "ScriptingAPI/GameCenterModule/GameCenterPlatform.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/HandleOwningClass.h"
#include "ScriptingAPI/CoreModule/TextureApi.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#define GAME_CENTER_MODULE "ZelkoEngine.GameCenterModule.dll"
#define CORLIB "mscorlib.dll"
// The prefix ends in "::" so that a method's text can follow as an adjacent string literal.
// PLATFORM_CALL "GetUserImage()" becomes
// "ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::GetUserImage()" at compile time.
#define PLATFORM_CALL "ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define BOARD_CALL "ZelkoEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

namespace ZelkoEngine
{
    namespace SocialPlatforms
    {
        namespace GameCenter
        {
            namespace
            {
                // Managed references cross the engine boundary as plain object pointers, whatever
                // their class. The wrappers further down give results their real type again.
                typedef ManagedObject* Ptr;
                // Each of these objects pairs a C++ function type with the text of a managed
                // signature. The compiler cannot compare the two, so a changed parameter has to be
                // changed in both places.
                ManagedInternalCall<void()> s_Authenticate(PLATFORM_CALL "Authenticate()");
                ManagedInternalCall<bool()> s_GetAuthenticated(PLATFORM_CALL "GetAuthenticated()");
                ManagedInternalCall<Ptr()> s_UserName(PLATFORM_CALL "Internal_UserName()");
                ManagedInternalCall<Ptr()> s_UserID(PLATFORM_CALL "Internal_UserID()");
                ManagedInternalCall<bool()> s_GetIsUnderage(PLATFORM_CALL "GetIsUnderage()");
                ManagedInternalCall<Ptr()> s_GetUserImage(PLATFORM_CALL "GetUserImage()");
                ManagedInternalCall<void(Ptr)> s_LoadFriends(PLATFORM_CALL "LoadFriends(System.Object)");
                ManagedInternalCall<void(Ptr)> s_LoadDescriptions(PLATFORM_CALL "InternalLoadAchievementDescriptions(System.Object)");
                ManagedInternalCall<void(Ptr)> s_LoadAchievements(PLATFORM_CALL "InternalLoadAchievements(System.Object)");
                ManagedInternalCall<void(Ptr, double, Ptr)> s_ReportProgress(
                    PLATFORM_CALL "InternalReportProgress(System.String,System.Double,System.Object)");
                ManagedInternalCall<void(int64_t, Ptr, Ptr)> s_ReportScore(
                    PLATFORM_CALL "InternalReportScore(System.Int64,System.String,System.Object)");
                ManagedInternalCall<void(Ptr, Ptr)> s_LoadScores(PLATFORM_CALL "InternalLoadScores(System.String,System.Object)");
                ManagedInternalCall<void()> s_ShowAchievementsUI(PLATFORM_CALL "Internal_ShowAchievementsUI()");
                ManagedInternalCall<void()> s_ShowLeaderboardUI(PLATFORM_CALL "Internal_ShowLeaderboardUI()");
                ManagedInternalCall<void(Ptr, Ptr)> s_LoadUsers(PLATFORM_CALL "Internal_LoadUsers(System.String[],System.Object)");
                ManagedInternalCall<void()> s_ResetAllAchievements(PLATFORM_CALL "ResetAllAchievements()");
                ManagedInternalCall<void(bool)> s_ShowDefaultAchievementBanner(PLATFORM_CALL "ShowDefaultAchievementBanner(System.Boolean)");
                ManagedInternalCall<void(Ptr, int32_t)> s_ShowSpecificLeaderboardUI(
                    PLATFORM_CALL "ShowSpecificLeaderboardUI(System.String,System.Int32)");
                // The returned pointer is the engine's handle of the load, and the two calls below
                // take it back. The two int32_t pairs are the range (from, count) and the scopes
                // (user, time), which the compiler would let a caller swap unnoticed.
                ManagedInternalCall<void*(Ptr, Ptr, int32_t, int32_t, Ptr, int32_t, int32_t, Ptr)> s_BoardLoadScores(
                    BOARD_CALL "GcLeaderboard_LoadScores(System.Object,System.String,System.Int32,System.Int32,System.String[],"
                               "System.Int32,System.Int32,System.Object)");
                ManagedInternalCall<bool(void*)> s_BoardLoading(BOARD_CALL "GcLeaderboard_Loading(System.IntPtr)");
                ManagedInternalCall<void(void*)> s_BoardDispose(BOARD_CALL "GcLeaderboard_Dispose(System.IntPtr)");

                const char kNotSignedIn[] = "The local player is not signed in: sign in through Authenticate first.";
                const char kNoDescriptions[] = "The service returned no achievement descriptions.";
                const char kNoAchievements[] = "The service returned no achievement progress.";
                const char kDescriptionImageOutsideList[] =
                    "An achievement description image arrived for a description that was not loaded; it is ignored.";
                const char kProfileOutsideList[] = "A player record arrived for a position outside the loaded player list; it is ignored.";
                const char kImageOutsideList[] = "A player image arrived for a position outside the loaded player list.";
                const char kImageIgnored[] = "The player image is ignored.";

                // Makes a new managed string on each call. The length comes from strlen, so the
                // text must be null-terminated.
                ManagedString* Text(const char* text) { return NewManagedString(text, std::strlen(text)); }
                void Log(const char* text) { Debug::Log(Text(text)); }
                void LogError(const char* text) { Debug::LogError(Text(text)); }

                // Only allocates: a caller runs Ctor itself where the type needs one. The
                // leaderboard list and the sign-in forwarder are used without it.
                template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }

                // A new array of size references to the class's objects, as the class library makes it.
                template<class T> ManagedArrayOf<T*>* NewArrayOf(int32_t size)
                {
                    // Tested before allocating, so a size of -1 raises OverflowException, while 0
                    // is valid and gives an empty array.
                    if (size < 0)
                        RaiseManagedExceptionByName("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
                    ManagedArray* array = NewManagedArray(&T::s_ManagedClass, size);
                    // A failed allocation becomes a managed exception here, so callers can fill
                    // the result without testing it for null.
                    if (array == nullptr)
                        RaiseManagedExceptionByName("System", "OutOfMemoryException", "Out of memory.");
                    return static_cast<ManagedArrayOf<T*>*>(array);
                }

                // Reads the length as managed code would: a null array raises
                // NullReferenceException. Methods that call this first can then read the length
                // field directly in their loops.
                int32_t LengthOf(const ManagedArray* array)
                {
                    if (array == nullptr)
                        RaiseManagedNullReference();
                    return array->length;
                }

                // A null array raises NullReferenceException.
                bool IsIndexOf(const ManagedArray* array, int32_t index) { return index >= 0 && index < LengthOf(array); }

                // Returns a reference to the slot, so the caller can assign to it as well as read
                // it.
                template<class T> T& ElementAt(ManagedArrayOf<T>* array, int32_t index)
                {
                    // For a length of 3 the indexes 0 to 2 pass, while 3 and -1 raise. The sign is
                    // tested before the length, so a negative index raises
                    // IndexOutOfRangeException even when the array is null.
                    if (!IsIndexOf(array, index))
                        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
                    return array->template At<T>(index);
                }

                // Shows an array of a concrete class as an array of an interface that the class
                // implements. Nothing is copied or checked: the result is the same array object
                // with the element class it was created with, so the caller must choose a matching
                // pair of types.
                template<class To, class From> ManagedArrayOf<To*>* AsArrayOf(ManagedArrayOf<From*>* array)
                {
                    return reinterpret_cast<ManagedArrayOf<To*>*>(array);
                }

                // The engine hands callbacks back as plain objects: each is the script's delegate of
                // the kind the operation takes (anything else raises InvalidCastException).
                template<class D> D* CallbackOf(ManagedObject* callback)
                {
                    return static_cast<D*>(TypedLookup::Convert(callback, &D::s_ManagedClass));
                }

                // Shared ending for operations that report only success or failure. A script may
                // pass no callback, in which case nothing happens.
                void AnswerSuccess(ManagedObject* callback, bool success)
                {
                    if (callback != nullptr)
                        CallbackOf<SuccessCallback>(callback)->Invoke(success);
                }

                // Turns a count of seconds since 1 January 1970, 00:00:00, into a date. 0 gives
                // that moment, 86400 gives 2 January 1970, and a negative count gives an earlier
                // date. The int32_t range ends on 19 January 2038, and a double holds all of its
                // values exactly.
                System::DateTime UnixEpochPlus(int32_t seconds)
                {
                    System::DateTime epoch{};
                    epoch.Ctor(1970, 1, 1, 0, 0, 0);
                    return epoch.AddSeconds(double(seconds));
                }

                // Whether the string holds exactly the (ASCII) text.
                bool IsText(const ManagedString* string, const char* text)
                {
                    const size_t length = std::strlen(text);
                    // The length is compared first, so the loop below cannot read past the
                    // string's characters and a mere prefix does not match. A null string matches
                    // nothing, not even an empty text.
                    if (string == nullptr || size_t(string->length) != length)
                        return false;
                    for (size_t i = 0; i < length; ++i)
                        if (string->chars[i] != char16_t(text[i]))
                            return false;
                    return true;
                }

                // Has the runtime run StaticInitialize if it has not run yet. Without this an
                // entry point could find the static arrays and the leaderboard list still null.
                void EnsureStatics() { EnsureManagedClassInitialized(&GameCenterPlatform::s_ManagedClass); }

                // An interface method among overloads of the same name, by its parameter types.
                const ManagedMethod* FindInterfaceMethod(const ManagedClass& klass, const char* name,
                                                         std::initializer_list<const ManagedType*> parameters)
                {
                    // The parameter counts are compared before std::equal runs, because std::equal
                    // takes its length from the first range alone and would read past a shorter
                    // second one. Types match when their descriptor pointers are equal, and the
                    // order of the parameters counts.
                    for (const ManagedMethod& method : klass.methods)
                        if (std::strcmp(method.name, name) == 0 && method.parameterTypes.size() == parameters.size() &&
                            std::equal(parameters.begin(), parameters.end(), method.parameterTypes.begin()))
                            return &method;
                    // No overload fits. Callers here use the result without testing it, so the
                    // name and types they ask for must be registered on the interface.
                    return nullptr;
                }

                // The sign-in callback that passes on only the success flag.
                struct SuccessOnlyForwarder : ManagedObject
                {
                    // The script's own delegate, or null when it passed none. The forwarder is the
                    // target of the wrapping delegate, so this reference lasts as long as the
                    // sign-in callback does.
                    SuccessCallback* m_Callback;

                    // Has the parameters of AuthenticationCallback so that such a delegate can be
                    // bound to it; the error text is dropped. The binding is made by the name
                    // "Forward", so a rename must also reach the registration and the Authenticate
                    // overload that creates the delegate.
                    void Forward(bool success, ManagedString*)
                    {
                        if (m_Callback != nullptr)
                            m_Callback->Invoke(success);
                    }
                    ZELKO_MANAGED_CLASS();
                };
            }

            // ---- records ------------------------------------------------------------------------

            UserProfile* GcUserProfileData::ToUserProfile()
            {
                auto* profile = New<UserProfile>();
                // Just the value 1 marks a friend: 0 and 2 both give false. The record carries no
                // presence, so the profile starts as Offline.
                profile->Ctor(userName, userID, isFriend == 1, UserState::Offline, image);
                return profile;
            }

            // Converts the record and puts it at the given position. The position is tested first,
            // so a record outside the list is logged and dropped without a profile being made.
            // With a non-negative position, a null array raises instead of being logged.
            void GcUserProfileData::StoreInArray(ManagedArrayOf<UserProfile*>*& array, int32_t number)
            {
                if (!IsIndexOf(array, number))
                {
                    LogError(kProfileOutsideList);
                    return;
                }
                array->At<UserProfile*>(number) = ToUserProfile();
            }

            // Here a flag counts as set for any nonzero value, so an m_Hidden of 2 means hidden,
            // unlike the friend flag of a player record, which must be exactly 1.
            AchievementDescription* GcAchievementDescriptionData::ToAchievementDescription()
            {
                auto* description = New<AchievementDescription>();
                description->Ctor(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription, m_Hidden != 0, m_Points);
                return description;
            }

            // Both flags are true for any nonzero value. The date goes through UnixEpochPlus, so a
            // record with 0 in m_LastReportedDate shows 1 January 1970 rather than an empty date.
            Achievement* GcAchievementData::ToAchievement()
            {
                auto* achievement = New<Achievement>();
                achievement->Ctor(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0, UnixEpochPlus(m_LastReportedDate));
                return achievement;
            }

            // Joins the two 32-bit halves of a score. A high half of 1 and a low half of 5 give
            // 4294967296 + 5 = 4294967301; a high half of -1 with the low bits 0xFFFFFFFE gives
            // -2. The shift is done on an unsigned value, since shifting a negative signed one
            // left was undefined before C++20.
            int64_t GcScoreData::Value() const { return int64_t((uint64_t(uint32_t(m_ValueHigh)) << 32) | uint64_t(m_ValueLow)); }

            // The number and its formatted text are passed on side by side, and neither is derived
            // from the other here.
            Score* GcScoreData::ToScore()
            {
                auto* score = New<Score>();
                score->Ctor(m_Category, Value(), m_PlayerID, UnixEpochPlus(m_Date), m_FormattedValue, m_Rank);
                return score;
            }

            // ---- one leaderboard load -----------------------------------------------------------

            void GcLeaderboard::Ctor(Leaderboard* target) { board = target; }

            // Starts the engine's load and keeps its handle, which IsLoading, Release and Finalize
            // depend on. The object passes itself along so that the engine has a target for the
            // results. A second call would overwrite the first handle, so one object serves one
            // load.
            void GcLeaderboard::StartLoad(ManagedString* id, int32_t from, int32_t count, ManagedArrayOf<ManagedString*>* userIDs,
                                          int32_t userScope, int32_t timeScope, ManagedObject* callback)
            {
                boardHandle = GcLeaderboard_LoadScores(this, id, from, count, userIDs, userScope, timeScope, callback);
            }

            // Asks the engine on each call; no finished flag is kept on this side.
            bool GcLeaderboard::IsLoading() { return GcLeaderboard_Loading(boardHandle); }

            // The engine ignores a null handle, so there is nothing to release without one.
            void GcLeaderboard::Release()
            {
                if (boardHandle != nullptr)
                    GcLeaderboard_Dispose(boardHandle);
                // Forgetting the handle makes a second Release do nothing and keeps Finalize from
                // being given a handle that is already disposed.
                boardHandle = nullptr;
            }

            // The engine's load holds a handle of this object and lives in engine memory: it is
            // released on the main thread, never on the finalizer thread.
            void GcLeaderboard::Finalize()
            {
                // Covers a load that was never released explicitly. One that LoadScores has
                // already swept gets here with a null boardHandle.
                FinalizeNativeHandle<s_BoardDispose>(this, &s_ManagedClass, boardHandle, kReleaseOnMainThread);
            }

            // Turns the engine's score records into Score objects and gives them to the script's
            // leaderboard.
            void GcLeaderboard::SetScores(ManagedArrayOf<GcScoreData>* scores)
            {
                // Without a target there is nobody to receive the scores, so the array is not even
                // looked at; with a target, a null array raises.
                if (board == nullptr)
                    return;
                // The new array is filled completely before the board sees it, so an exception
                // during conversion leaves the board's present scores in place.
                ManagedArrayOf<Score*>* converted = NewArrayOf<Score>(LengthOf(scores));
                for (int32_t i = 0; i < scores->length; ++i)
                    converted->At<Score*>(i) = scores->At<GcScoreData>(i).ToScore();
                board->SetScores(converted);
            }

            // The local player's score travels apart from the list given to SetScores. The record
            // is converted only when there is a board to take it.
            void GcLeaderboard::SetLocalScore(GcScoreData score)
            {
                if (board != nullptr)
                    board->SetLocalUserScore(score.ToScore());
            }

            void GcLeaderboard::SetMaxRange(uint32_t maxRange)
            {
                if (board != nullptr)
                    board->SetMaxRange(maxRange);
            }

            void GcLeaderboard::SetTitle(ManagedString* title)
            {
                if (board != nullptr)
                    board->SetTitle(title);
            }

            // The parameters keep the order of the managed signature in s_BoardLoadScores.
            // StartLoad passes its own object as load, and the result is the native handle, not a
            // managed object.
            void* GcLeaderboard::GcLeaderboard_LoadScores(ManagedObject* load, ManagedString* id, int32_t from, int32_t count,
                                                          ManagedArrayOf<ManagedString*>* userIDs, int32_t userScope,
                                                          int32_t timeScope, ManagedObject* callback)
            {
                return s_BoardLoadScores(load, id, from, count, userIDs, userScope, timeScope, callback);
            }
            bool GcLeaderboard::GcLeaderboard_Loading(void* handle) { return s_BoardLoading(handle); }
            void GcLeaderboard::GcLeaderboard_Dispose(void* handle) { s_BoardDispose(handle); }

            // ---- the platform: state ------------------------------------------------------------

            AuthenticationCallback* GameCenterPlatform::authenticateCallback = nullptr;
            // Filled one position at a time by the engine's calls, then handed to the script as it
            // is by TriggerAchievementDescriptionCallback.
            ManagedArrayOf<AchievementDescription*>* GameCenterPlatform::descriptionCache = nullptr;
            // Given to the local player when the friends load ends. It is separate from users, so
            // a friends load and a users load do not write into each other's slots.
            ManagedArrayOf<UserProfile*>* GameCenterPlatform::friends = nullptr;
            ManagedArrayOf<UserProfile*>* GameCenterPlatform::users = nullptr;
            // Set by ResetAllAchievements and read when the engine reports the result. There is
            // one slot, so a second reset replaces the callback of the first.
            SuccessCallback* GameCenterPlatform::resetCallback = nullptr;
            // The one local player, made by get_localUser on first use and updated in place
            // afterwards, so references that scripts hold stay current.
            LocalUser* GameCenterPlatform::localUserInstance = nullptr;
            // The loads whose engine handle has not been released by a sweep yet. The list keeps
            // them reachable while the engine works and lets GetLoading find the load of a given
            // board.
            GcLeaderboardList* GameCenterPlatform::leaderboardLoads = nullptr;

            // Run by the runtime as the class's static initializer and reached through
            // EnsureStatics. The null values in the definitions above are only what the fields
            // hold until then.
            void GameCenterPlatform::StaticInitialize()
            {
                authenticateCallback = nullptr;
                // Empty arrays rather than null, so an index check made before any load answers
                // "outside the list" instead of raising, and a trigger has an array to pass on.
                descriptionCache = NewArrayOf<AchievementDescription>(0);
                friends = NewArrayOf<UserProfile>(0);
                users = NewArrayOf<UserProfile>(0);
                resetCallback = nullptr;
                localUserInstance = nullptr;
                leaderboardLoads = New<GcLeaderboardList>();
            }

            // ---- the platform: the internal calls' wrappers ------------------------------------

            void GameCenterPlatform::Authenticate() { s_Authenticate(); }
            bool GameCenterPlatform::GetAuthenticated() { return s_GetAuthenticated(); }
            // The cast to a string is unchecked: it relies on the engine returning a string or
            // null, as the internal call's managed counterpart declares.
            ManagedString* GameCenterPlatform::Internal_UserName() { return static_cast<ManagedString*>(s_UserName()); }
            ManagedString* GameCenterPlatform::Internal_UserID() { return static_cast<ManagedString*>(s_UserID()); }
            bool GameCenterPlatform::GetIsUnderage() { return s_GetIsUnderage(); }
            Texture2D* GameCenterPlatform::GetUserImage()
            {
                // Unlike the string wrappers above, this result goes through a checked conversion,
                // so an object of another class does not pass as a texture.
                return static_cast<Texture2D*>(TypedLookup::Convert(s_GetUserImage(), &Texture2D::s_ManagedClass));
            }
            // This overload goes straight to the engine. The sign-in test is in the overload that
            // takes the user as well.
            void GameCenterPlatform::LoadFriends(ManagedObject* callback) { s_LoadFriends(callback); }
            void GameCenterPlatform::InternalLoadAchievementDescriptions(ManagedObject* callback) { s_LoadDescriptions(callback); }
            void GameCenterPlatform::InternalLoadAchievements(ManagedObject* callback) { s_LoadAchievements(callback); }
            void GameCenterPlatform::InternalReportProgress(ManagedString* id, double progress, ManagedObject* callback)
            {
                s_ReportProgress(id, progress, callback);
            }
            void GameCenterPlatform::InternalReportScore(int64_t score, ManagedString* board, ManagedObject* callback)
            {
                s_ReportScore(score, board, callback);
            }
            void GameCenterPlatform::InternalLoadScores(ManagedString* category, ManagedObject* callback) { s_LoadScores(category, callback); }
            void GameCenterPlatform::Internal_ShowAchievementsUI() { s_ShowAchievementsUI(); }
            void GameCenterPlatform::Internal_ShowLeaderboardUI() { s_ShowLeaderboardUI(); }
            void GameCenterPlatform::Internal_LoadUsers(ManagedArrayOf<ManagedString*>* userIDs, ManagedObject* callback)
            {
                s_LoadUsers(userIDs, callback);
            }
            void GameCenterPlatform::ResetAllAchievements() { s_ResetAllAchievements(); }
            void GameCenterPlatform::ShowDefaultAchievementBanner(bool value) { s_ShowDefaultAchievementBanner(value); }
            void GameCenterPlatform::ShowSpecificLeaderboardUI(ManagedString* board, int32_t timeScope)
            {
                s_ShowSpecificLeaderboardUI(board, timeScope);
            }

            // ---- the platform: the script's side ------------------------------------------------

            ILocalUser* GameCenterPlatform::get_localUser()
            {
                // RequireAuthenticated comes through here, so methods that call it first, such as
                // LoadScores and GetLoading, may use the static fields without calling
                // EnsureStatics themselves.
                EnsureStatics();
                if (localUserInstance == nullptr)
                {
                    // Stored only once made: a constructor that raises leaves no half-made player.
                    auto* user = New<LocalUser>();
                    user->Ctor();
                    localUserInstance = user;
                }
                // The default ID marks a player that has not been filled in yet. If the engine
                // already reports a sign-in, the details are fetched now; once the ID has changed,
                // later calls skip the fetch. The player has to exist before this, because
                // PopulateLocalUser raises without one.
                if (GetAuthenticated() && IsText(localUserInstance->m_ID, kDefaultUserID))
                    PopulateLocalUser();
                return reinterpret_cast<ILocalUser*>(localUserInstance);
            }

            // The gate in front of the load, report and display requests. When it answers false it
            // has already logged why, so callers only need to give the script its failure answer.
            bool GameCenterPlatform::RequireAuthenticated()
            {
                // Looked up on the first call and kept, since the method descriptor does not
                // change between calls. The other static method pointers in this class work the
                // same way.
                static const ManagedMethod* const authenticated = FindManagedMethod(&ILocalUser::s_ManagedClass, "get_authenticated");
                // The question goes to the player object through the interface, not straight to
                // the engine. PopulateLocalUser is where that object is given the engine's sign-in
                // state.
                if (CallManagedVirtual<bool>(get_localUser(), authenticated))
                    return true;
                Log(kNotSignedIn);
                return false;
            }

            // The user argument is not used, since there is a single local player. Only one
            // sign-in callback is kept: a second call made before the engine answers replaces the
            // first one's callback, and a null callback is allowed.
            void GameCenterPlatform::Authenticate(ILocalUser*, AuthenticationCallback* callback)
            {
                EnsureStatics();
                // Stored before the engine is asked, so it is in place even if the answer comes
                // while the call is still running.
                authenticateCallback = callback;
                Authenticate();
            }

            // Serves scripts that want just the flag: it wraps their callback in a delegate of the
            // two-argument kind and uses the other overload, so both forms share one path and one
            // stored callback.
            void GameCenterPlatform::Authenticate(ILocalUser* user, SuccessCallback* callback)
            {
                // Both Authenticate overloads have the same name and number of parameters, so a
                // lookup by name alone could return this very method and recurse. The parameter
                // types pick the one with the error text.
                static const ManagedMethod* const withError = FindInterfaceMethod(
                    ISocialPlatform::s_ManagedClass, "Authenticate",
                    {ManagedTypeOf<ILocalUser*>(), ManagedTypeOf<AuthenticationCallback*>()});
                // Made even for a null callback; Forward then finds nothing to call.
                auto* forwarder = New<SuccessOnlyForwarder>();
                forwarder->m_Callback = callback;
                auto* wrapped = static_cast<AuthenticationCallback*>(System::CreateManagedDelegateByName(
                    &AuthenticationCallback::s_ManagedClass, forwarder, &SuccessOnlyForwarder::s_ManagedClass, "Forward"));
                // Dispatched through the interface, so a class that supplies its own
                // implementation of that overload receives this form of the call too.
                CallManagedVirtual<void>(this, withError, user, wrapped);
            }

            // The user argument is ignored: the friends are those of the signed-in player. Without
            // a sign-in the callback gets false before this method returns; otherwise it travels
            // to the engine and TriggerFriendsCallbackWrapper answers it.
            void GameCenterPlatform::LoadFriends(ILocalUser*, SuccessCallback* callback)
            {
                if (RequireAuthenticated())
                    LoadFriends(static_cast<ManagedObject*>(callback));
                else if (callback != nullptr)
                    callback->Invoke(false);
            }

            // When not signed in, the callback gets an empty array rather than null, so a script
            // can loop over the result without a test. The other list loads here follow the same
            // rule.
            void GameCenterPlatform::LoadAchievementDescriptions(DescriptionsCallback* callback)
            {
                if (RequireAuthenticated())
                    InternalLoadAchievementDescriptions(callback);
                else if (callback != nullptr)
                    callback->Invoke(AsArrayOf<IAchievementDescription>(NewArrayOf<AchievementDescription>(0)));
            }

            // With a sign-in, the delegate goes out as a plain object, and
            // AchievementCallbackWrapper is where such an object becomes an AchievementsCallback
            // again.
            void GameCenterPlatform::LoadAchievements(AchievementsCallback* callback)
            {
                if (RequireAuthenticated())
                    InternalLoadAchievements(callback);
                else if (callback != nullptr)
                    callback->Invoke(AsArrayOf<IAchievement>(NewArrayOf<Achievement>(0)));
            }

            // The ID and the progress value are passed on unchanged; no range is checked here.
            void GameCenterPlatform::ReportProgress(ManagedString* id, double progress, SuccessCallback* callback)
            {
                if (RequireAuthenticated())
                    InternalReportProgress(id, progress, callback);
                else if (callback != nullptr)
                    callback->Invoke(false);
            }

            // The score goes to the engine as one 64-bit number, while scores coming back arrive
            // as two halves that GcScoreData::Value joins.
            void GameCenterPlatform::ReportScore(int64_t score, ManagedString* board, SuccessCallback* callback)
            {
                if (RequireAuthenticated())
                    InternalReportScore(score, board, callback);
                else if (callback != nullptr)
                    callback->Invoke(false);
            }

            // Loads the scores of a category by name and returns them in a new array. The overload
            // below fills a leaderboard object instead and reports only success.
            void GameCenterPlatform::LoadScores(ManagedString* category, ScoresCallback* callback)
            {
                if (RequireAuthenticated())
                    InternalLoadScores(category, callback);
                else if (callback != nullptr)
                    callback->Invoke(AsArrayOf<IScore>(NewArrayOf<Score>(0)));
            }

            // Loads scores into a leaderboard object. It releases finished earlier loads, records
            // a new one and starts it with the board's filter, range and scopes. The results go to
            // the board through the GcLeaderboard; the callback only learns whether the load
            // succeeded.
            void GameCenterPlatform::LoadScores(ILeaderboard* board, SuccessCallback* callback)
            {
                if (!RequireAuthenticated())
                {
                    if (callback != nullptr)
                        callback->Invoke(false);
                    return;
                }
                // The results are stored through methods of Leaderboard, so the interface alone is
                // not enough. A null board raises here, before the list is changed.
                auto* generic = static_cast<Leaderboard*>(TypedLookup::Convert(board, &Leaderboard::s_ManagedClass));
                if (generic == nullptr)
                    RaiseManagedNullReference();

                // Finished loads have delivered everything: their engine holders go now rather than
                // with the platform, which lives as long as the process.
                for (int32_t i = 0; i < leaderboardLoads->m_Size;)
                {
                    // The index moves on only past a load that stays, because removal shifts the
                    // next one into the same place. With A finished, B loading and C finished: A
                    // goes at 0, B is then at 0 and stays, C is at 1 and goes, which leaves B.
                    GcLeaderboard* load = ManagedListGet(leaderboardLoads, i);
                    if (load->IsLoading())
                    {
                        ++i;
                        continue;
                    }
                    // Released before it leaves the list, while there is still a reference to it.
                    // Removal alone would leave the handle to the finalizer.
                    load->Release();
                    ManagedListRemoveAt(leaderboardLoads, i);
                }
                auto* load = New<GcLeaderboard>();
                load->Ctor(generic);
                // Added before the load starts, so the object is already reachable from the list
                // and visible to GetLoading while the engine call runs.
                ManagedListAdd(leaderboardLoads, load);

                ManagedArrayOf<ManagedString*>* userIDs = generic->GetUserFilter();
                // An empty filter means no filter, and the engine is told so with null instead of
                // a zero-length array.
                if (userIDs != nullptr && userIDs->length == 0)
                    userIDs = nullptr;
                static const ManagedMethod* const getID = FindManagedMethod(&ILeaderboard::s_ManagedClass, "get_id");
                static const ManagedMethod* const getRange = FindManagedMethod(&ILeaderboard::s_ManagedClass, "get_range");
                static const ManagedMethod* const getUserScope = FindManagedMethod(&ILeaderboard::s_ManagedClass, "get_userScope");
                static const ManagedMethod* const getTimeScope = FindManagedMethod(&ILeaderboard::s_ManagedClass, "get_timeScope");
                // These values are read through the interface, so a class that supplies its own
                // properties is respected. The user filter above is different: it comes from the
                // Leaderboard object directly.
                ManagedString* id = CallManagedVirtual<ManagedString*>(board, getID);
                const Range range = CallManagedVirtual<Range>(board, getRange);
                const UserScope userScope = CallManagedVirtual<UserScope>(board, getUserScope);
                const TimeScope timeScope = CallManagedVirtual<TimeScope>(board, getTimeScope);
                // The range goes out as a start and a count, not a start and an end: from 1 with
                // count 10 asks for ten entries.
                load->StartLoad(id, range.from, range.count, userIDs, int32_t(userScope), int32_t(timeScope), callback);
            }

            // Answers from the list of recorded loads, so a board that was never loaded, or whose
            // load has been swept, is not loading. Without a sign-in the answer is false, and the
            // reason is logged on each call.
            bool GameCenterPlatform::GetLoading(ILeaderboard* board)
            {
                if (!RequireAuthenticated())
                    return false;
                for (int32_t i = 0; i < leaderboardLoads->m_Size; ++i)
                {
                    GcLeaderboard* load = ManagedListGet(leaderboardLoads, i);
                    // The board is compared by the Leaderboard object behind the interface, and
                    // the first load that contains it gives the answer. The conversion runs inside
                    // the loop, so with an empty list the board is not examined at all.
                    if (load->Contains(static_cast<Leaderboard*>(TypedLookup::Convert(board, &Leaderboard::s_ManagedClass))))
                        return load->IsLoading();
                }
                return false;
            }

            // The results return through the users array: ClearUsers sizes it, SetUser and
            // SetUserImage fill it, and TriggerUsersCallbackWrapper passes it to the callback.
            void GameCenterPlatform::LoadUsers(ManagedArrayOf<ManagedString*>* userIDs, ProfilesCallback* callback)
            {
                if (RequireAuthenticated())
                    Internal_LoadUsers(userIDs, callback);
                else if (callback != nullptr)
                    callback->Invoke(AsArrayOf<IUserProfile>(NewArrayOf<UserProfile>(0)));
            }

            // There is no callback to tell, so without a sign-in the logged message is the only
            // sign that nothing was shown.
            void GameCenterPlatform::ShowAchievementsUI()
            {
                if (RequireAuthenticated())
                    Internal_ShowAchievementsUI();
            }

            void GameCenterPlatform::ShowLeaderboardUI()
            {
                if (RequireAuthenticated())
                    Internal_ShowLeaderboardUI();
            }

            // Needs no sign-in, since it only makes an object. It is a real Leaderboard behind the
            // interface pointer, which is what LoadScores requires when the script passes it back.
            ILeaderboard* GameCenterPlatform::CreateLeaderboard()
            {
                auto* board = New<Leaderboard>();
                board->Ctor();
                return reinterpret_cast<ILeaderboard*>(board);
            }

            IAchievement* GameCenterPlatform::CreateAchievement()
            {
                auto* achievement = New<Achievement>();
                achievement->Ctor();
                return reinterpret_cast<IAchievement*>(achievement);
            }

            // The engine call carries no callback, so the delegate waits in the static field. It
            // is set before the call for the same reason as the sign-in callback, and null is
            // allowed.
            void GameCenterPlatform::ResetAllAchievements(SuccessCallback* callback)
            {
                EnsureStatics();
                resetCallback = callback;
                ResetAllAchievements();
            }

            void GameCenterPlatform::ShowCompletionBanner(bool value) { ShowDefaultAchievementBanner(value); }

            // Unlike the overload without parameters, this one goes to the engine without asking
            // RequireAuthenticated.
            void GameCenterPlatform::ShowLeaderboardUI(ManagedString* leaderboardID, TimeScope timeScope)
            {
                ShowSpecificLeaderboardUI(leaderboardID, int32_t(timeScope));
            }

            // ---- the platform: the engine's calls -----------------------------------------------

            void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, ManagedString* error)
            {
                EnsureStatics();
                // The player is updated before the script is told, so a callback that reads
                // localUser sees the new state. This happens for a failed sign-in as well; the
                // only result that counts as success is 1.
                PopulateLocalUser();
                // Cleared before the call, so a callback that signs in again keeps its new callback.
                AuthenticationCallback* callback = authenticateCallback;
                authenticateCallback = nullptr;
                if (callback != nullptr)
                    callback->Invoke(result == 1, error);
            }

            // Copies the engine's present view of the player into the existing LocalUser. It fills
            // that object but does not make it, so get_localUser must have run before; otherwise
            // it raises NullReferenceException.
            void GameCenterPlatform::PopulateLocalUser()
            {
                EnsureStatics();
                LocalUser* user = localUserInstance;
                if (user == nullptr)
                    RaiseManagedNullReference();
                // The five values come from separate engine calls, with none remembered from an
                // earlier sign-in. Setting the ID also replaces the default one, which stops
                // get_localUser from fetching again.
                user->SetAuthenticated(GetAuthenticated());
                user->SetUserName(Internal_UserName());
                user->SetUserID(Internal_UserID());
                user->SetUnderage(GetIsUnderage());
                user->SetImage(GetUserImage());
            }

            // First step of a descriptions load: it fixes the number of positions that the records
            // and images after it may use.
            void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
            {
                EnsureStatics();
                // An array of the right length is kept, entries included, and the records that
                // follow overwrite them by position. A different size gives a new array, so one
                // already handed to a script keeps its own contents.
                if (descriptionCache == nullptr || descriptionCache->length != size)
                    descriptionCache = NewArrayOf<AchievementDescription>(size);
            }

            // Second step of a descriptions load. A position outside the cache raises
            // IndexOutOfRangeException here, while player records and images in the same situation
            // are logged and dropped.
            void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t number)
            {
                EnsureStatics();
                ElementAt(descriptionCache, number) = data.ToAchievementDescription();
            }

            // An image can arrive apart from its description, so it is added to the object already
            // stored at that position. The description must therefore have been set first.
            void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t number)
            {
                EnsureStatics();
                if (!IsIndexOf(descriptionCache, number))
                {
                    LogError(kDescriptionImageOutsideList);
                    return;
                }
                AchievementDescription* description = descriptionCache->At<AchievementDescription*>(number);
                // The position is valid but holds no description yet, so there is no object to
                // take the image.
                if (description == nullptr)
                    RaiseManagedNullReference();
                description->SetImage(texture);
            }

            // Last step of a descriptions load. With no callback the cache simply stays filled.
            void GameCenterPlatform::TriggerAchievementDescriptionCallback(ManagedObject* callback)
            {
                EnsureStatics();
                if (callback == nullptr || descriptionCache == nullptr)
                    return;
                // An empty result is only logged; the callback still runs, so a waiting script
                // gets its answer.
                if (descriptionCache->length == 0)
                    Log(kNoDescriptions);
                // The script receives the cache array itself, not a copy.
                CallbackOf<DescriptionsCallback>(callback)->Invoke(AsArrayOf<IAchievementDescription>(descriptionCache));
            }

            // First step of a friends load. After ClearFriends(3) the positions 0 to 2 can be set,
            // and a record for position 3 is logged and dropped.
            void GameCenterPlatform::ClearFriends(int32_t size)
            {
                EnsureStatics();
                ResizeProfileArray(friends, size);
            }

            void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t number)
            {
                EnsureStatics();
                data.StoreInArray(friends, number);
            }

            // Must follow SetFriends for the same position, since the image is put on the profile
            // stored there.
            void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t number)
            {
                EnsureStatics();
                SafeSetUserImage(friends, texture, number);
            }

            // Last step of a friends load. The list goes to the local player before the script is
            // told, so the callback already sees the new friends, and it does so whatever the
            // result says.
            void GameCenterPlatform::TriggerFriendsCallbackWrapper(ManagedObject* callback, int32_t result)
            {
                EnsureStatics();
                if (friends != nullptr)
                {
                    if (localUserInstance == nullptr)
                        RaiseManagedNullReference();
                    localUserInstance->SetFriends(friends);
                }
                // A result of 1 means success; 0, 2 or -1 would all be reported as failure.
                AnswerSuccess(callback, result == 1);
            }

            // First step of a users load, with the same resizing rule as the friends list.
            void GameCenterPlatform::ClearUsers(int32_t size)
            {
                EnsureStatics();
                ResizeProfileArray(users, size);
            }

            void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t number)
            {
                EnsureStatics();
                data.StoreInArray(users, number);
            }

            void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t number)
            {
                EnsureStatics();
                SafeSetUserImage(users, texture, number);
            }

            // Unlike the friends, these profiles are not stored on the player: the array itself
            // goes to the callback, and without a callback nothing is done.
            void GameCenterPlatform::TriggerUsersCallbackWrapper(ManagedObject* callback)
            {
                EnsureStatics();
                if (callback != nullptr)
                    CallbackOf<ProfilesCallback>(callback)->Invoke(AsArrayOf<IUserProfile>(users));
            }

            void GameCenterPlatform::SafeSetUserImage(ManagedArrayOf<UserProfile*>*& array, Texture2D* texture, int32_t number)
            {
                // A missing array is treated like a bad position and logged, not raised; the null
                // test has to come first because IsIndexOf would raise.
                if (array == nullptr || !IsIndexOf(array, number))
                {
                    LogError(kImageOutsideList);
                    LogError(kImageIgnored);
                    return;
                }
                UserProfile* profile = array->At<UserProfile*>(number);
                // A valid position without a profile does raise: its record was not stored before
                // the image came.
                if (profile == nullptr)
                    RaiseManagedNullReference();
                profile->SetImage(texture);
            }

            // Achievements arrive complete in one array, so no static list is involved. Without a
            // callback the records are not converted, or even checked for null.
            void GameCenterPlatform::AchievementCallbackWrapper(ManagedObject* callback, ManagedArrayOf<GcAchievementData>* result)
            {
                if (callback == nullptr)
                    return;
                // LengthOf also rejects a null result, which makes the direct reads of
                // result->length below valid. An empty result is logged and still delivered as an
                // empty array.
                if (LengthOf(result) == 0)
                    Log(kNoAchievements);
                ManagedArrayOf<Achievement*>* achievements = NewArrayOf<Achievement>(result->length);
                for (int32_t i = 0; i < result->length; ++i)
                    achievements->At<Achievement*>(i) = result->At<GcAchievementData>(i).ToAchievement();
                // The type of the delegate is checked only here, after the conversion, so a
                // callback of the wrong kind raises once the array has been built.
                CallbackOf<AchievementsCallback>(callback)->Invoke(AsArrayOf<IAchievement>(achievements));
            }

            // Works like the achievements above, except that an empty result is passed on without
            // a log message.
            void GameCenterPlatform::ScoreLoaderCallbackWrapper(ManagedObject* callback, ManagedArrayOf<GcScoreData>* result)
            {
                if (callback == nullptr)
                    return;
                ManagedArrayOf<Score*>* scores = NewArrayOf<Score>(LengthOf(result));
                for (int32_t i = 0; i < result->length; ++i)
                    scores->At<Score*>(i) = result->At<GcScoreData>(i).ToScore();
                CallbackOf<ScoresCallback>(callback)->Invoke(AsArrayOf<IScore>(scores));
            }

            void GameCenterPlatform::ProgressCallbackWrapper(ManagedObject* callback, bool success) { AnswerSuccess(callback, success); }

            void GameCenterPlatform::ScoreCallbackWrapper(ManagedObject* callback, bool success) { AnswerSuccess(callback, success); }

            void GameCenterPlatform::LeaderboardCallbackWrapper(ManagedObject* callback, bool success) { AnswerSuccess(callback, success); }

            // The engine returns only the result, so the callback is taken from the field that
            // ResetAllAchievements filled. A reset asked for without a callback ends silently.
            void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
            {
                EnsureStatics();
                if (resetCallback != nullptr)
                    resetCallback->Invoke(result);
            }

            // Takes the static field by reference, so the new array replaces the one that friends
            // or users refers to, not a local copy of the pointer.
            void GameCenterPlatform::ResizeProfileArray(ManagedArrayOf<UserProfile*>*& array, int32_t size)
            {
                // With length 2, a size of 5 makes a new array, and a second call with 5 keeps it
                // along with its entries. A negative size never equals a length, so it reaches
                // NewArrayOf and raises before the field changes.
                if (array == nullptr || array->length != size)
                    array = NewArrayOf<UserProfile>(size);
            }
        }
    }
}

using namespace ZelkoEngine;
using namespace ZelkoEngine::SocialPlatforms;
using namespace ZelkoEngine::SocialPlatforms::GameCenter;
// From here on the classes are described to the managed runtime. Lookups in the code above go by
// these names and types: "Forward" must stay registered for the sign-in delegate, and both
// Authenticate overloads must stay on ISocialPlatform for FindInterfaceMethod. Overloaded methods
// are registered through a cast to their exact pointer type, because the name alone would be
// ambiguous, so a changed parameter list has to be changed in the cast too.
#define GAME_CENTER_NS "ZelkoEngine.SocialPlatforms.GameCenter"

// The four Gc...Data records are registered as value types: the methods above take them by value
// or read them in place from an array. A field added to one of these structs needs its own line
// here to be described to the runtime.
ZELKO_BEGIN_MANAGED_VALUE_TYPE(GcUserProfileData, GAME_CENTER_MODULE, GAME_CENTER_NS, "GcUserProfileData")
    ZELKO_FIELD(userName, kManagedFieldPublic)
    ZELKO_FIELD(userID, kManagedFieldPublic)
    ZELKO_FIELD(isFriend, kManagedFieldPublic)
    ZELKO_FIELD(image, kManagedFieldPublic)
    ZELKO_METHOD(ToUserProfile, kManagedMethodPublic)
    ZELKO_METHOD(StoreInArray, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(GcAchievementDescriptionData, GAME_CENTER_MODULE, GAME_CENTER_NS, "GcAchievementDescriptionData")
    ZELKO_FIELD(m_Identifier, kManagedFieldPublic)
    ZELKO_FIELD(m_Title, kManagedFieldPublic)
    ZELKO_FIELD(m_Image, kManagedFieldPublic)
    ZELKO_FIELD(m_AchievedDescription, kManagedFieldPublic)
    ZELKO_FIELD(m_UnachievedDescription, kManagedFieldPublic)
    ZELKO_FIELD(m_Hidden, kManagedFieldPublic)
    ZELKO_FIELD(m_Points, kManagedFieldPublic)
    ZELKO_METHOD(ToAchievementDescription, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(GcAchievementData, GAME_CENTER_MODULE, GAME_CENTER_NS, "GcAchievementData")
    ZELKO_FIELD(m_Identifier, kManagedFieldPublic)
    ZELKO_FIELD(m_PercentCompleted, kManagedFieldPublic)
    ZELKO_FIELD(m_Completed, kManagedFieldPublic)
    ZELKO_FIELD(m_Hidden, kManagedFieldPublic)
    ZELKO_FIELD(m_LastReportedDate, kManagedFieldPublic)
    ZELKO_METHOD(ToAchievement, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(GcScoreData, GAME_CENTER_MODULE, GAME_CENTER_NS, "GcScoreData")
    ZELKO_FIELD(m_Category, kManagedFieldPublic)
    ZELKO_FIELD(m_ValueLow, kManagedFieldPublic)
    ZELKO_FIELD(m_ValueHigh, kManagedFieldPublic)
    ZELKO_FIELD(m_Date, kManagedFieldPublic)
    ZELKO_FIELD(m_FormattedValue, kManagedFieldPublic)
    ZELKO_FIELD(m_PlayerID, kManagedFieldPublic)
    ZELKO_FIELD(m_Rank, kManagedFieldPublic)
    ZELKO_METHOD(ToScore, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SuccessOnlyForwarder, GAME_CENTER_MODULE, GAME_CENTER_NS, "SuccessOnlyForwarder", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Callback, kManagedFieldPrivate)
    ZELKO_METHOD(Forward, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GcLeaderboard, GAME_CENTER_MODULE, GAME_CENTER_NS, "GcLeaderboard", ManagedObject)
    ZELKO_FIELD(boardHandle, kManagedFieldPrivate)
    ZELKO_FIELD(board, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Contains, kManagedMethodPublic)
    ZELKO_METHOD(StartLoad, kManagedMethodPublic)
    ZELKO_METHOD(IsLoading, kManagedMethodPublic)
    ZELKO_METHOD(Release, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
    ZELKO_METHOD(SetScores, kManagedMethodPublic)
    ZELKO_METHOD(SetLocalScore, kManagedMethodPublic)
    ZELKO_METHOD(SetMaxRange, kManagedMethodPublic)
    ZELKO_METHOD(SetTitle, kManagedMethodPublic)
    ZELKO_METHOD(GcLeaderboard_LoadScores, kManagedMethodPrivate)
    ZELKO_METHOD(GcLeaderboard_Loading, kManagedMethodPrivate)
    ZELKO_METHOD(GcLeaderboard_Dispose, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GcLeaderboardList, CORLIB, "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&GcLeaderboard::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

#define ABSTRACT(NAME, ...) ZELKO_ABSTRACT_METHOD(NAME, __VA_ARGS__, kManagedMethodPublic)
ZELKO_BEGIN_MANAGED_INTERFACE(ISocialPlatform, GAME_CENTER_MODULE, "ZelkoEngine.SocialPlatforms", "ISocialPlatform")
    ZELKO_ABSTRACT_METHOD(get_localUser, ILocalUser*(), kManagedMethodPublic | kManagedMethodSpecialName)
    ABSTRACT(LoadUsers, void(ManagedArrayOf<ManagedString*>*, ProfilesCallback*))
    ABSTRACT(ReportProgress, void(ManagedString*, double, SuccessCallback*))
    ABSTRACT(LoadAchievementDescriptions, void(DescriptionsCallback*))
    ABSTRACT(LoadAchievements, void(AchievementsCallback*))
    ABSTRACT(CreateAchievement, IAchievement*())
    ABSTRACT(ReportScore, void(int64_t, ManagedString*, SuccessCallback*))
    ABSTRACT(LoadScores, void(ManagedString*, ScoresCallback*))
    ABSTRACT(CreateLeaderboard, ILeaderboard*())
    ABSTRACT(ShowAchievementsUI, void())
    ABSTRACT(ShowLeaderboardUI, void())
    ABSTRACT(Authenticate, void(ILocalUser*, SuccessCallback*))
    ABSTRACT(Authenticate, void(ILocalUser*, AuthenticationCallback*))
    ABSTRACT(LoadFriends, void(ILocalUser*, SuccessCallback*))
    ABSTRACT(LoadScores, void(ILeaderboard*, SuccessCallback*))
    ABSTRACT(GetLoading, bool(ILeaderboard*))
ZELKO_END_MANAGED_CLASS()
#undef ABSTRACT

#define PUBLIC(NAME, ...) ZELKO_METHOD_NAMED(static_cast<__VA_ARGS__>(&Self::NAME), #NAME, kManagedMethodPublic | kManagedMethodVirtual)
#define ENGINE_CALLED(NAME) ZELKO_METHOD(NAME, kManagedMethodPrivate)
ZELKO_BEGIN_MANAGED_CLASS(GameCenterPlatform, GAME_CENTER_MODULE, GAME_CENTER_NS, "GameCenterPlatform", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_INTERFACE(ISocialPlatform)
    ZELKO_STATIC_FIELD(GameCenterPlatform::authenticateCallback, "authenticateCallback", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(GameCenterPlatform::descriptionCache, "descriptionCache", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(GameCenterPlatform::friends, "friends", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(GameCenterPlatform::users, "users", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(GameCenterPlatform::resetCallback, "resetCallback", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(GameCenterPlatform::localUserInstance, "localUserInstance", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(GameCenterPlatform::leaderboardLoads, "leaderboardLoads", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&GameCenterPlatform::StaticInitialize)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    // The internal calls' own wrappers.
    ZELKO_METHOD_NAMED(static_cast<void (*)()>(&Self::Authenticate), "Authenticate", kManagedMethodPrivate)
    ZELKO_METHOD(GetAuthenticated, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_UserName, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_UserID, kManagedMethodPrivate)
    ZELKO_METHOD(GetIsUnderage, kManagedMethodPrivate)
    ZELKO_METHOD(GetUserImage, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (*)(ManagedObject*)>(&Self::LoadFriends), "LoadFriends", kManagedMethodPrivate)
    ZELKO_METHOD(InternalLoadAchievementDescriptions, kManagedMethodPrivate)
    ZELKO_METHOD(InternalLoadAchievements, kManagedMethodPrivate)
    ZELKO_METHOD(InternalReportProgress, kManagedMethodPrivate)
    ZELKO_METHOD(InternalReportScore, kManagedMethodPrivate)
    ZELKO_METHOD(InternalLoadScores, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_ShowAchievementsUI, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_ShowLeaderboardUI, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_LoadUsers, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (*)()>(&Self::ResetAllAchievements), "ResetAllAchievements", kManagedMethodPrivate)
    ZELKO_METHOD(ShowDefaultAchievementBanner, kManagedMethodPrivate)
    ZELKO_METHOD(ShowSpecificLeaderboardUI, kManagedMethodPrivate)
    // The script's side.
    PUBLIC(get_localUser, ILocalUser* (Self::*)())
    PUBLIC(Authenticate, void (Self::*)(ILocalUser*, AuthenticationCallback*))
    PUBLIC(Authenticate, void (Self::*)(ILocalUser*, SuccessCallback*))
    PUBLIC(LoadFriends, void (Self::*)(ILocalUser*, SuccessCallback*))
    PUBLIC(LoadAchievementDescriptions, void (Self::*)(DescriptionsCallback*))
    PUBLIC(LoadAchievements, void (Self::*)(AchievementsCallback*))
    PUBLIC(ReportProgress, void (Self::*)(ManagedString*, double, SuccessCallback*))
    PUBLIC(ReportScore, void (Self::*)(int64_t, ManagedString*, SuccessCallback*))
    PUBLIC(LoadScores, void (Self::*)(ManagedString*, ScoresCallback*))
    PUBLIC(LoadScores, void (Self::*)(ILeaderboard*, SuccessCallback*))
    PUBLIC(GetLoading, bool (Self::*)(ILeaderboard*))
    PUBLIC(LoadUsers, void (Self::*)(ManagedArrayOf<ManagedString*>*, ProfilesCallback*))
    PUBLIC(ShowAchievementsUI, void (Self::*)())
    PUBLIC(ShowLeaderboardUI, void (Self::*)())
    PUBLIC(CreateLeaderboard, ILeaderboard* (Self::*)())
    PUBLIC(CreateAchievement, IAchievement* (Self::*)())
    ZELKO_METHOD_NAMED(static_cast<void (*)(SuccessCallback*)>(&Self::ResetAllAchievements), "ResetAllAchievements", kManagedMethodPublic)
    ZELKO_METHOD(ShowCompletionBanner, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (*)(ManagedString*, TimeScope)>(&Self::ShowLeaderboardUI), "ShowLeaderboardUI", kManagedMethodPublic)
    ZELKO_METHOD(RequireAuthenticated, kManagedMethodPrivate)
    // Called by the engine.
    ENGINE_CALLED(AuthenticateCallbackWrapper)
    ENGINE_CALLED(PopulateLocalUser)
    ENGINE_CALLED(ClearAchievementDescriptions)
    ENGINE_CALLED(SetAchievementDescription)
    ENGINE_CALLED(SetAchievementDescriptionImage)
    ENGINE_CALLED(TriggerAchievementDescriptionCallback)
    ENGINE_CALLED(ClearFriends)
    ENGINE_CALLED(SetFriends)
    ENGINE_CALLED(SetFriendImage)
    ENGINE_CALLED(TriggerFriendsCallbackWrapper)
    ENGINE_CALLED(ClearUsers)
    ENGINE_CALLED(SetUser)
    ENGINE_CALLED(SetUserImage)
    ENGINE_CALLED(TriggerUsersCallbackWrapper)
    ENGINE_CALLED(SafeSetUserImage)
    ENGINE_CALLED(AchievementCallbackWrapper)
    ENGINE_CALLED(ScoreLoaderCallbackWrapper)
    ENGINE_CALLED(ProgressCallbackWrapper)
    ENGINE_CALLED(ScoreCallbackWrapper)
    ENGINE_CALLED(LeaderboardCallbackWrapper)
    ENGINE_CALLED(TriggerResetAchievementCallback)
    ENGINE_CALLED(ResizeProfileArray)
ZELKO_END_MANAGED_CLASS()
#undef PUBLIC
#undef ENGINE_CALLED
