#pragma once
// The JSON read kind of script-field serialization: its table (kind 9) and the builder that adds
// its list to every script's command-list cache. Registered on the main thread when scripting
// starts, after the built-in tables; removed at shutdown.
void RegisterJSONScriptFieldTables();
void UnregisterJSONScriptFieldTables();
