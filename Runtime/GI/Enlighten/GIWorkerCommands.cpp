/*
 * Wraps parameter changes for systems and probe sets as commands for the kit's worker, and
 * supplies setters that such commands can carry. The sender picks the setter; it runs when the
 * command executes, at once or later on the worker. The task loop at the end is what each worker
 * thread runs for its share of an update.
 */
#include "Runtime/GI/Enlighten/GIWorkerCommands.h"

using namespace gikit;

void EnqueueSetSystemParameter(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& system, SetSystemGuidCommand::Setter setter,
                               const Geo::GeoGuid& value)
{
    SendWorkerCommand(manager, SetSystemGuidCommand(system, value, setter));
}

void EnqueueSetSystemAlbedoData(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& system, SetSystemAlbedoCommand::Setter setter,
                                const Enlighten::SystemAlbedoData& value)
{
    SendWorkerCommand(manager, SetSystemAlbedoCommand(system, value, setter));
}

void EnqueueSetProbeSetParameter(Enlighten::BaseUpdateManager& manager, const Geo::GeoGuid& probeSet, SetProbeSetGuidCommand::Setter setter,
                                 const Geo::GeoGuid& value)
{
    SendWorkerCommand(manager, SetProbeSetGuidCommand(probeSet, value, setter));
}

void SetSystemEnvironmentGuid(Enlighten::BaseSystem* system, const Geo::GeoGuid& value)
{
    if (system->m_EnvironmentId != value)
        system->m_EnvironmentId = value;
}

void SetProbeSetEnvironmentGuid(Enlighten::BaseProbeSet* probeSet, const Geo::GeoGuid& value)
{
    probeSet->m_EnvironmentId = value;
}

void SetSystemAlbedoData(Enlighten::BaseSystem* system, const Enlighten::SystemAlbedoData& value)
{
    system->SetAlbedoData(&value);
}

// The limiter is asked only after a task, so one available task runs even when the limit is
// already reached. Without a limiter the loop ends when the worker has no task left.
int RunWorkerTasks(const Enlighten::TaskRecord& task)
{
    int ran = 0;
    while (task.worker->RunNextTask(task.threadIndex))
    {
        ++ran;
        if (task.limiter != nullptr && task.limiter->MustStop())
            break;
    }
    return ran;
}
