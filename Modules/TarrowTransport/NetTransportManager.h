#pragma once

// The low-level transport's process-wide manager slot. Nothing in this program creates a transport
// manager, so the slot stays null and the cleanup entry the layer registers at load (no
// initializer) returns at once; the slot exists so that engine cleanup tears a manager down the
// day one is made.
class NetTransportManager;

NetTransportManager* GetNetTransportManager();
// The layer's cleanup entry: tears the manager down when there is one.
void CleanupNetTransportManager(void* userData);
