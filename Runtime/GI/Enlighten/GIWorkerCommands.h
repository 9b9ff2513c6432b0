#pragma once
#include "Platform/GIKit/GIKit.h"

// The commands the engine sends the kit's worker, and the task step of every GI worker thread.
// A send runs the command at once on the calling thread while the worker is not threaded, and
// otherwise copies it into the worker's command ring, where the worker runs it after the commands
// written before it. Commands own no memory: what their addresses point at must outlive them.
// Main thread (the copy-input-lighting sender too); RunWorkerTasks on the worker threads.

template<class C>
bool SendWorkerCommand(gikit::Enlighten::BaseUpdateManager& manager, const C& command)
{
    gikit::Enlighten::BaseWorker* worker = manager.GetWorker();
    if (!worker->IsThreaded())
    {
        C local(command);
        local.Execute(worker);
        return true;
    }
    if (!worker->GetCommandRing().Write(command))
        return false;
    worker->SignalCommandEvent();
    return true;
}

typedef gikit::Enlighten::SetParameterCommand<gikit::Enlighten::BaseSystem, gikit::Geo::GeoGuid> SetSystemGuidCommand;
typedef gikit::Enlighten::SetParameterCommand<gikit::Enlighten::BaseSystem, gikit::Enlighten::SystemAlbedoData> SetSystemAlbedoCommand;
typedef gikit::Enlighten::SetParameterCommand<gikit::Enlighten::BaseProbeSet, gikit::Geo::GeoGuid> SetProbeSetGuidCommand;

void EnqueueSetSystemParameter(gikit::Enlighten::BaseUpdateManager& manager, const gikit::Geo::GeoGuid& system,
                               SetSystemGuidCommand::Setter setter, const gikit::Geo::GeoGuid& value);
void EnqueueSetSystemAlbedoData(gikit::Enlighten::BaseUpdateManager& manager, const gikit::Geo::GeoGuid& system,
                                SetSystemAlbedoCommand::Setter setter, const gikit::Enlighten::SystemAlbedoData& value);
void EnqueueSetProbeSetParameter(gikit::Enlighten::BaseUpdateManager& manager, const gikit::Geo::GeoGuid& probeSet,
                                 SetProbeSetGuidCommand::Setter setter, const gikit::Geo::GeoGuid& value);

// The setters the engine passes: the environment GUID of a system (stored only when it differs)
// and of a probe set, and the system's own albedo-data operation.
void SetSystemEnvironmentGuid(gikit::Enlighten::BaseSystem* system, const gikit::Geo::GeoGuid& value);
void SetProbeSetEnvironmentGuid(gikit::Enlighten::BaseProbeSet* probeSet, const gikit::Geo::GeoGuid& value);
void SetSystemAlbedoData(gikit::Enlighten::BaseSystem* system, const gikit::Enlighten::SystemAlbedoData& value);

// One GI worker thread's work item: runs the worker's next task for the thread until none is left,
// or until the limiter (asked after every task) says stop. Answers how many tasks ran.
int RunWorkerTasks(const gikit::Enlighten::TaskRecord& task);
