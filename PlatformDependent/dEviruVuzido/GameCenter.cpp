/*
 * Answers GameCenter requests where the service does not exist and delivers callbacks to the
 * managed platform class. QueueGameCenterCallback packs a method name with an optional callback,
 * result and text into a message on a mutex-guarded queue; a call of
 * ExecuteQueuedGameCenterCallback invokes the oldest message and frees it. Authenticate bypasses
 * the queue and invokes its method at once. Requests that need the service do nothing, and their
 * callbacks are neither held nor called. SetGameCenterPlatformClassFinder has to run before the
 * first invocation, which otherwise gets a null class.
 */
#include "PlatformDependent/dEviruVuzido/GameCenter.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threading/Mutex.h"

namespace
{
GameCenterPlatformClassFinder s_PlatformClassFinder = nullptr;
// While null, GetUserImage answers null.
PlaceholderUserImageMaker s_PlaceholderUserImageMaker = nullptr;

// Owns its messages and the callback handles in them; those still waiting at destruction are
// released without being invoked.
struct GameCenterCallbackQueue
{
    Mutex mutex;
    dynamic_array<GcCallbackMessage*> messages{kMemManager};

    ~GameCenterCallbackQueue()
    {
        for (GcCallbackMessage* message : messages)
        {
            // Runs for messages without a callback too, whose handle is a default-constructed one.
            message->callback.Release();
            ZELKO_DELETE(message, kMemManager);
        }
    }
};

// Made by the first GetOrCreate, which even asking for the count triggers.
LazyStaticObject<GameCenterCallbackQueue> s_Queue(kMemManager, "GameCenter", "CallbackQueue");

// Whether the default banner is shown when an achievement completes.
bool s_ShowDefaultAchievementBanner = false;

// The message takes over the handle as given, without acquiring another. hasCallback is kept apart
// from the handle's state, because a callback whose handle has no target must still fill its
// argument.
GcCallbackMessage* NewMessage(const char* methodName, bool hasCallback, ScriptingGCHandle callback)
{
    GcCallbackMessage* message = ZELKO_NEW(GcCallbackMessage, kMemManager)();
    message->methodName = methodName;
    message->hasCallback = hasCallback;
    message->callback = callback;
    return message;
}

// Hands the message to the queue, which frees it. Appending at the end while execution takes from
// the front keeps the order of queuing.
void Append(GcCallbackMessage* message)
{
    GameCenterCallbackQueue& queue = s_Queue.GetOrCreate();
    MutexLock lock(queue.mutex);
    queue.messages.push_back(message);
}

// Builds the arguments in the fixed order callback, result, text, leaving out those the message
// does not have. A callback with result 1 gives (callback, 1); result 0 with a null text gives (0,
// null).
ScriptingArguments ArgumentsOf(const GcCallbackMessage& message)
{
    ScriptingArguments arguments;
    // A missing callback still takes its place, or the values after it would shift into it.
    if (message.hasCallback)
        arguments.AddObject(message.callback.HasTarget() ? message.callback.Resolve() : nullptr);
    if (message.hasResult)
        arguments.AddInt(message.result);
    if (message.hasText)
    {
        // A null text and an empty one stay different for the called method.
        if (message.textIsNull)
            arguments.AddScriptingString(nullptr);
        else
            arguments.AddString(message.text.c_str());
    }
    return arguments;
}
}

void InvokeGameCenterPlatformMethod(const char* methodName, const ScriptingArguments& arguments)
{
    ScopedThreadAttach attach(GetScriptingDomain());
    ScriptingClassPtr platformClass = s_PlatformClassFinder != nullptr ? s_PlatformClassFinder() : nullptr;
    ScriptingInvocation invocation(platformClass, methodName);
    invocation.Arguments() = arguments;
    // Stays local and is not read afterwards, so a caller is not told when the method throws.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// The caller gives up the handle: it is released after the call in
// ExecuteQueuedGameCenterCallback, or by the queue's destructor.
void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle callback)
{
    Append(NewMessage(methodName, true, callback));
}

void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle callback, int32_t result)
{
    GcCallbackMessage* message = NewMessage(methodName, true, callback);
    message->hasResult = true;
    message->result = result;
    Append(message);
}

// Without a callback no place is kept for one, so the result is the method's first argument.
void QueueGameCenterCallback(const char* methodName, int32_t result)
{
    GcCallbackMessage* message = NewMessage(methodName, false, ScriptingGCHandle());
    message->hasResult = true;
    message->result = result;
    Append(message);
}

void QueueGameCenterCallback(const char* methodName, int32_t result, const char* text)
{
    GcCallbackMessage* message = NewMessage(methodName, false, ScriptingGCHandle());
    message->hasResult = true;
    message->result = result;
    message->hasText = true;
    message->textIsNull = text == nullptr;
    if (text != nullptr)
        message->text = text;
    Append(message);
}

// A message being executed still counts, since it is removed only after its method returns.
size_t GetQueuedGameCenterCallbackCount()
{
    GameCenterCallbackQueue& queue = s_Queue.GetOrCreate();
    MutexLock lock(queue.mutex);
    return queue.messages.size();
}

void ExecuteQueuedGameCenterCallback()
{
    GameCenterCallbackQueue& queue = s_Queue.GetOrCreate();
    // Held while the managed method runs, so other threads that queue wait until it returns, and a
    // method that queues from this thread relies on the mutex allowing re-entry.
    MutexLock lock(queue.mutex);
    if (queue.messages.empty())
        return;
    // One message goes per call, so three queued messages take three calls.
    GcCallbackMessage* message = queue.messages[0];
    InvokeGameCenterPlatformMethod(message->methodName, ArgumentsOf(*message));
    // Released only after the invocation, because ArgumentsOf resolves the callback through this
    // handle.
    message->callback.Release();
    // The called method may have queued more messages behind this one; this one is still first.
    queue.messages.erase(queue.messages.begin());
    ZELKO_DELETE(message, kMemManager);
}

// ---- the local player ----------------------------------------------------------------------

void SetGameCenterPlatformClassFinder(GameCenterPlatformClassFinder finder)
{
    s_PlatformClassFinder = finder;
}

void SetPlaceholderUserImageMaker(PlaceholderUserImageMaker maker)
{
    s_PlaceholderUserImageMaker = maker;
}

namespace GameCenter
{
GcLocalUser& GcLocalUser::GetInstance()
{
    static GcLocalUser s_Instance;
    return s_Instance;
}

// The platform's local-player class does not exist here.
GcLocalUser::GcLocalUser() : m_Supported(false), m_ImageInstanceID(0) {}

void GcLocalUser::Authenticate()
{
    // The constructor sets m_Supported to false, so the failure is reported before Authenticate
    // returns, with 0 and the message text as arguments.
    if (!m_Supported)
    {
        ScriptingArguments arguments;
        arguments.AddInt(0);
        arguments.AddString("GameCenter is not supported");
        InvokeGameCenterPlatformMethod("AuthenticateCallbackWrapper", arguments);
    }
}

bool GcLocalUser::IsAuthenticated() const
{
    return false;
}

core::string GcLocalUser::GetUserName() const
{
    return core::string();
}

core::string GcLocalUser::GetUserID() const
{
    return core::string();
}

bool GcLocalUser::IsUnderage() const
{
    return false;
}

ScriptingObjectPtr GcLocalUser::GetUserImage()
{
    if (IsAuthenticated() && m_ImageInstanceID != 0)
        if (Object* image = Object::IDToPointer(m_ImageInstanceID))
            return GetOrCreateScriptingWrapper(image);
    // Reached whenever nobody is authenticated or the remembered image no longer exists. A null
    // placeholder resets the remembered ID to 0.
    ScriptingObjectPtr placeholder = s_PlaceholderUserImageMaker != nullptr ? s_PlaceholderUserImageMaker() : nullptr;
    m_ImageInstanceID = placeholder != nullptr ? GetInstanceIDFromScriptingWrapper(placeholder) : 0;
    return placeholder;
}

// Without a player class there is nobody to ask, so the load never answers; the callback is not
// held, since nothing would ever release it.
void GcLocalUser::LoadFriends(ScriptingObjectPtr)
{
}

void GcLocalUser::LoadUsers(const dynamic_array<core::string>& playerIDs, ScriptingObjectPtr callback)
{
    // Returns before the handle is acquired, so nothing is left to release.
    if (!playerIDs.empty())
        return; // only the missing service could answer
    ScriptingGCHandle handle;
    // An empty list needs no service, so its answer is queued. The strong handle keeps the
    // callback alive until the queue has run it.
    handle.AcquireStrong(callback);
    QueueGameCenterCallback("TriggerUsersCallbackWrapper", handle);
}
}

// ---- the other requests --------------------------------------------------------------------

namespace GameCenterBridge
{
void LoadAchievementDescriptions(ScriptingObjectPtr) {}
void LoadAchievements(ScriptingObjectPtr) {}
void ReportProgress(const char*, double, ScriptingObjectPtr) {}
void ReportScore(int64_t, const char*, ScriptingObjectPtr) {}
void LoadScores(const char*, ScriptingObjectPtr) {}
void ShowAchievementsUI() {}
void ShowLeaderboardUI() { ShowSpecificLeaderboardUI(nullptr, 2); }
void ShowSpecificLeaderboardUI(const char*, int32_t) {}
void ResetAllAchievements() {}
void SetShowDefaultAchievementBanner(bool show) { s_ShowDefaultAchievementBanner = show; }
bool GetShowDefaultAchievementBanner() { return s_ShowDefaultAchievementBanner; }
}

// ---- leaderboard holders -------------------------------------------------------------------

GcLeaderboardHolder::GcLeaderboardHolder(ScriptingObjectPtr managedLeaderboard)
    : m_PlatformLeaderboard(nullptr), m_Loading(false)
{
    // Weak, so the holder does not keep the managed leaderboard alive.
    m_Leaderboard.AcquireWeak(managedLeaderboard);
}

GcLeaderboardHolder::~GcLeaderboardHolder()
{
    Release();
    m_Leaderboard.Release();
}

// Without the service there is no platform leaderboard to ask: the request never starts.
void GcLeaderboardHolder::LoadScores(const dynamic_array<core::string>&, const char*, int32_t, int32_t, int32_t, int32_t,
                                     ScriptingObjectPtr)
{
    m_Loading = false;
}

// Drops only the platform side and can be called repeatedly; the weak handle to the managed
// leaderboard stays until the destructor.
void GcLeaderboardHolder::Release()
{
    m_PlatformLeaderboard = nullptr;
    m_Loading = false;
}
