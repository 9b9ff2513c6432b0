#pragma once
// Runs a function once while its translation unit's statics are constructed, before main. An upper
// layer fills a hook that a lower layer declares this way, so the lower layer never includes the
// upper one. The function must not rely on statics of other translation units.
struct RunBeforeMain
{
    explicit RunBeforeMain(void (*run)()) { run(); }
};
