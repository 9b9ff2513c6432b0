#include "Classes/PlayObserver.h"
#include <cerrno>
#include <cstring>
#include <algorithm>
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
LazyStaticObject<PlayObserver> s_PlayObserver(kMemManager, "Shell", "PlayObserver", false);

// Hidden and never saved: the flags the engine's helper objects carry.
constexpr uint32_t kEngineHelperHideFlags = 61;

// FNV-1a over the bytes, 64 bits: enough to tell two frames apart, cheap enough for every frame.
struct FrameHash
{
    uint64_t value = 14695981039346656037ull;
    void Add(const void* data, size_t size)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
    template<class T> void Add(const T& value) { Add(&value, sizeof(value)); }
};

// A field of the script's instance by name: its address, or null when the class has no such field.
const void* FieldOf(ScriptingObjectPtr instance, const char* name)
{
    if (instance == nullptr)
        return nullptr;
    ScriptingFieldPtr field = FindScriptingFieldByName(GetScriptingObjectClass(instance), name);
    if (field == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(instance) + GetScriptingFieldOffset(field);
}

int32_t IntField(ScriptingObjectPtr instance, const char* name)
{
    const void* at = FieldOf(instance, name);
    int32_t value = 0;
    if (at != nullptr)
        memcpy(&value, at, sizeof(value));
    return value;
}

ScriptingObjectPtr ObjectField(ScriptingObjectPtr instance, const char* name)
{
    const void* at = FieldOf(instance, name);
    ScriptingObjectPtr value = nullptr;
    if (at != nullptr)
        memcpy(&value, at, sizeof(value));
    return value;
}

// The element count of an array (length at 24) or a list (size at 24): both keep it there.
int32_t CountOf(ScriptingObjectPtr collection)
{
    return collection != nullptr ? GetScriptingArrayLength(static_cast<ScriptingArrayPtr>(collection)) : 0;
}

// The balls of the sequence whose type indexes no prefab of the set; 5 (a random type) and 6 (the
// special ball) are not made from a prefab of their own.
int32_t BallsWithoutPrefab(ScriptingArrayPtr sequence, ScriptingObjectPtr prefabs)
{
    int32_t missing = 0;
    const int32_t count = CountOf(prefabs);
    for (int32_t i = 0; i < CountOf(sequence); ++i)
    {
        int32_t type = 0;
        memcpy(&type, GetScriptingArrayElementPtr(sequence, i, sizeof(type)), sizeof(type));
        if (type == 5 || type == 6)
            continue;
        if (type < 0 || type >= count || *GetScriptingArrayObjectElementPtr(static_cast<ScriptingArrayPtr>(prefabs), type) == nullptr)
            ++missing;
    }
    return missing;
}

bool IsScript(const MonoBehaviour& behaviour, const char* className)
{
    ScriptingClassPtr klass = behaviour.GetClass();
    return klass != nullptr && strcmp(GetScriptingClassName(klass), className) == 0;
}

void Say(const core::string& line)
{
    fputs(line.c_str(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}
}

PlayObserver* GetPlayObserver()
{
    return s_PlayObserver.Get();
}

PlayObserver& CreatePlayObserver()
{
    return s_PlayObserver.GetOrCreate();
}

PlayObserver::~PlayObserver()
{
    SetTracing(false);
    SetAnimationTracing(false);
    Close();
}

void PlayObserver::SetTracing(bool tracing)
{
    if (tracing == m_Tracing)
        return;
    m_Tracing = tracing;
    if (tracing)
        GetGlobalCallbacks().log.Register(&OnLog);
    else
        GetGlobalCallbacks().log.Unregister(&OnLog);
}

void PlayObserver::SetAnimationTracing(bool tracing)
{
    if (tracing == m_AnimationTracing)
        return;
    m_AnimationTracing = tracing;
    m_AnimatedTransforms.clear();
    Animation::SetTransformWrittenCallback(tracing ? &OnTransformWritten : nullptr);
}

void PlayObserver::OnTransformWritten(Transform& transform)
{
    PlayObserver* observer = GetPlayObserver();
    if (observer == nullptr)
        return;
    // A transform's curves write it several times a frame (position, rotation, both steps).
    dynamic_array<int32_t>& written = observer->m_AnimatedTransforms;
    const int32_t id = transform.GetInstanceID();
    if (std::find(written.begin(), written.end(), id) == written.end())
        written.push_back(id);
}

void PlayObserver::TraceAnimation()
{
    for (const int32_t id : m_AnimatedTransforms)
    {
        // A transform destroyed since its write has nothing left to show.
        Object* object = Object::FindObjectInMemory(id);
        if (object == nullptr || !object->Is<Transform>())
            continue;
        Transform& transform = *static_cast<Transform*>(object);
        const Vector3f position = transform.GetLocalPosition();
        const Quaternionf rotation = transform.GetLocalRotation();
        Say(Format("animation %lld %.6f %.6f %.6f %.6f %.6f %.6f %.6f %s", m_Frame.load(), position.x, position.y, position.z, rotation.x,
                   rotation.y, rotation.z, rotation.w, CalculateTransformPath(transform, nullptr).c_str()));
    }
    m_AnimatedTransforms.clear();
}

void PlayObserver::OnLog(const LogEntry& entry, int type, bool)
{
    PlayObserver* observer = GetPlayObserver();
    if (observer == nullptr || type == kLogTypeLog || type == kLogTypeDebug)
        return;
    const char* message = entry.message != nullptr ? entry.message : "";
    const std::string line = std::string(GetLogTypeName(LogType(type))) + ": " + std::string(message, strcspn(message, "\n"));
    {
        std::lock_guard<std::mutex> lock(observer->m_LogLock);
        std::vector<std::string>& seen = observer->m_LoggedLines;
        if (std::find(seen.begin(), seen.end(), line) != seen.end())
            return;
        seen.push_back(line);
    }
    // The frame being run: one more than the frames observed so far.
    const size_t colon = line.find(':');
    Say(Format("Logged %s (frame %lld)%s", line.substr(0, colon).c_str(), observer->m_Frame.load() + 1, line.substr(colon).c_str()));
}

bool PlayObserver::OpenStateFile(const char* path)
{
    Close();
    m_StateFile = fopen(path, "w");
    if (m_StateFile == nullptr)
    {
        PrintfConsole("-state-hash is refused: '%s' can't be written (%s)\n", path, strerror(errno));
        return false;
    }
    return true;
}

void PlayObserver::Close()
{
    if (m_StateFile != nullptr)
        fclose(m_StateFile);
    m_StateFile = nullptr;
}

uint64_t PlayObserver::HashFrame(MatchView* match)
{
    FrameHash hash;
    dynamic_array<Object*> found(kMemTempAlloc);
    // Sorted by instance ID, so the order is the same in every run that made the same objects. The
    // IDs themselves stay out of the hash: what the renderer makes on the way (pooled textures,
    // materials) takes IDs too, and a hash of the play must not change with how it was drawn.
    Object::FindObjectsOfType(Transform::GetTypeStatic(), found, true);
    for (Object* object : found)
    {
        Transform& transform = *static_cast<Transform*>(object);
        // The engine's own hidden helpers (a reflection probe's capture camera, a renderer's
        // identity transform) are how a scene is drawn, not what it plays.
        const GameObject* owner = transform.GetGameObjectPtr();
        if (owner != nullptr && (owner->GetHideFlags() & kEngineHelperHideFlags) == kEngineHelperHideFlags)
            continue;
        Vector3f position;
        Quaternionf rotation;
        transform.GetPositionAndRotation(position, rotation);
        hash.Add(position);
        hash.Add(rotation);
    }
    // Each particle system's live count and positions, in the same order.
    found.clear();
    Object::FindObjectsOfType(ParticleSystem::GetTypeStatic(), found, true);
    for (Object* object : found)
    {
        const ParticleSystemParticles& particles = static_cast<ParticleSystem*>(object)->GetParticles();
        const uint32_t count = uint32_t(particles.array_size());
        hash.Add(count);
        for (int axis = 0; axis < 3; ++axis)
            hash.Add(particles.position[axis].data(), count * sizeof(float));
    }
    MatchView view;
    found.clear();
    Object::FindObjectsOfType(MonoBehaviour::GetTypeStatic(), found, true);
    for (Object* object : found)
    {
        const MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
        ScriptingObjectPtr instance = behaviour.GetInstance();
        if (instance == nullptr || behaviour.IsPersistent())
            continue;
        if (IsScript(behaviour, "MatchController"))
        {
            view.present = true;
            view.started = behaviour.DidStart();
            view.matchInstance = behaviour.GetInstanceID();
            view.state = IntField(instance, "state");
            view.runState = IntField(instance, "runState");
            const void* ended = FieldOf(instance, "levelEnded");
            view.ended = ended != nullptr && *static_cast<const bool*>(ended);
            view.actors = CountOf(ObjectField(instance, "actors"));
            view.actorsA = CountOf(ObjectField(instance, "sideA"));
            view.actorsB = CountOf(ObjectField(instance, "sideB"));
        }
        else if (IsScript(behaviour, "ScoreKeeper"))
        {
            view.scoreA = IntField(instance, "scoreA");
            view.scoreB = IntField(instance, "scoreB");
        }
        else if (IsScript(behaviour, "BallSpawner"))
        {
            view.spawnerStarted = behaviour.DidStart();
            ScriptingArrayPtr sequence = static_cast<ScriptingArrayPtr>(ObjectField(instance, "ballSequence"));
            view.balls = CountOf(sequence);
            view.ballsWithoutPrefab = BallsWithoutPrefab(sequence, ObjectField(ObjectField(instance, "prefabSet"), "prefabs"));
        }
        else if (IsScript(behaviour, "GoalTrigger"))
            ++(IntField(instance, "side") == 1 ? view.goalsA : view.goalsB);
    }
    hash.Add(view.scoreA);
    hash.Add(view.scoreB);
    hash.Add(view.state);
    hash.Add(view.runState);
    if (match != nullptr)
        *match = view;
    return hash.value;
}

void PlayObserver::Observe()
{
    ++m_Frame;
    if (m_Tracing)
        TraceScenes();
    MatchView match;
    const uint64_t hash = HashFrame(&match);
    if (m_Tracing)
    {
        TraceMatch(match);
        TraceBallSounds();
    }
    if (m_LightTracing)
        TraceLights();
    if (m_AnimationTracing)
        TraceAnimation();
    if (m_QuitAfterOutcome >= 0.0)
        WaitAfterOutcome(match);
    if (m_StateFile != nullptr)
    {
        ZelkoScene* active = GetSceneManager().GetActiveScene();
        const char* scene = active != nullptr && !active->GetName().empty() ? active->GetName().c_str() : "-";
        const TimeManager* time = GetTimeManagerPtr();
        fprintf(m_StateFile, "%lld %.4f %s %016llx\n", m_Frame.load(), time != nullptr ? time->GetRealtimeSinceStart() : 0.0, scene,
                (unsigned long long)hash);
    }
}

void PlayObserver::WaitAfterOutcome(const MatchView& match)
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    const double now = time->GetRealtimeSinceStart();
    // The same decision the trace's outcome line reports.
    if (m_OutcomeDecidedAt < 0.0 && match.Running() && match.OutcomeDecided())
        m_OutcomeDecidedAt = now;
    if (m_OutcomeDecidedAt >= 0.0 && now - m_OutcomeDecidedAt >= m_QuitAfterOutcome)
        m_OutcomeWaitOver = true;
}

void PlayObserver::TraceLights()
{
    LightManager* manager = LightManager::Get();
    if (manager == nullptr)
        return;
    List& lights = manager->GetLights();
    for (ListElement* element = lights.First(); element != lights.GetHead(); element = element->GetNext())
    {
        const Light& light = LightManager::LightOf(*element);
        const ColorRGBAf& color = light.GetSharedLightData().m_Color;
        const GameObject* owner = light.GetGameObjectPtr();
        Say(Format("Light %s (frame %lld): %.6f %.6f %.6f %.6f", owner != nullptr ? owner->GetName() : "-", m_Frame.load(), color.r, color.g,
                   color.b, color.a));
    }
}

void PlayObserver::TraceScenes()
{
    RuntimeSceneManager& scenes = GetSceneManager();
    dynamic_array<int32_t> loaded(kMemTempAlloc);
    for (size_t i = 0; i < scenes.GetSceneCount(); ++i)
    {
        ZelkoScene* scene = scenes.GetSceneAt(i);
        if (scene->GetLoadState() != ZelkoScene::kLoaded)
            continue;
        loaded.push_back(scene->GetHandle());
        bool known = false;
        for (int32_t handle : m_SceneHandles)
            known = known || handle == scene->GetHandle();
        if (known)
            continue;
        // The scene the engine makes before the first one has no name: nothing to tell.
        if (scene->GetName().empty())
            continue;
        Say(Format("Scene loaded: %s (frame %lld)", scene->GetName().c_str(), m_Frame.load()));
        // A line logged again in the new scene is told again.
        std::lock_guard<std::mutex> lock(m_LogLock);
        m_LoggedLines.clear();
    }
    m_SceneHandles = loaded;
}

void PlayObserver::TraceBallSounds()
{
    // A ball's own audio source plays only for a hit hard enough to be heard, so a ball whose
    // source plays now and did not at the last frame was hit in this frame.
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(MonoBehaviour::GetTypeStatic(), found, true);
    dynamic_array<int32_t> playing(kMemTempAlloc);
    for (Object* object : found)
    {
        const MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
        if (behaviour.IsPersistent() || behaviour.GetInstance() == nullptr || !IsScript(behaviour, "BallBody"))
            continue;
        const GameObject* ball = behaviour.GetGameObjectPtr();
        const AudioSource* source = ball != nullptr ? ball->QueryComponent<AudioSource>() : nullptr;
        if (source == nullptr || !source->IsPlaying())
            continue;
        playing.push_back(source->GetInstanceID());
        if (std::find(m_PlayingBallSources.begin(), m_PlayingBallSources.end(), source->GetInstanceID()) == m_PlayingBallSources.end())
            Say(Format("Ball hit heard (frame %lld): volume %.3f", m_Frame.load(), source->GetVolume()));
    }
    m_PlayingBallSources = playing;
}

void PlayObserver::TraceMatch(const MatchView& match)
{
    if (!match.Running())
        return;
    if (match.matchInstance != m_SummarisedMatch)
    {
        m_SummarisedMatch = match.matchInstance;
        m_ScoreA = 0;
        m_ScoreB = 0;
        m_OutcomeTold = false;
        Say(Format("Match: %d balls (%d without a prefab), %d actors (%d on side A, %d on side B), %d goals for side A, %d for side B",
                   match.balls, match.ballsWithoutPrefab, match.actors, match.actorsA, match.actorsB, match.goalsA, match.goalsB));
    }
    // Scores only grow; one line for each side that scored this frame.
    for (; m_ScoreA < match.scoreA; ++m_ScoreA)
        Say(Format("Goal for side A: %d-%d (frame %lld)", m_ScoreA + 1, m_ScoreB, m_Frame.load()));
    for (; m_ScoreB < match.scoreB; ++m_ScoreB)
        Say(Format("Goal for side B: %d-%d (frame %lld)", m_ScoreA, m_ScoreB + 1, m_Frame.load()));
    m_ScoreA = match.scoreA;
    m_ScoreB = match.scoreB;
    if (!m_OutcomeTold && match.OutcomeDecided())
    {
        m_OutcomeTold = true;
        Say(Format("Level %s: %d-%d (frame %lld)", match.state == 5 ? "lost" : "won", m_ScoreA, m_ScoreB, m_Frame.load()));
    }
}
