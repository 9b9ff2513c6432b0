#pragma once

// Connects the realtime GI kit to the engine: its allocator takes memory under the GI label, its
// error reports become log errors and its console lines go to the console. Installed by the init
// pass (and by callers that run before it; installing again changes nothing); the cleanup pass
// removes the reports and lines and keeps the allocator, which still frees the kit's last blocks.
// Main thread; the kit may call the installed services from any thread.
void InstallGIKitServices();
void RemoveGIKitServices();
