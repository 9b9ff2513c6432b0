#pragma once

class GameManager;

// The scripting manager of manager-table slot 5, or null while no managed runtime runs.
GameManager* GetMonoManager();
