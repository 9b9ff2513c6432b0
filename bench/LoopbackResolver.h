#pragma once
// Makes the shell's connections answer names from the loopback only ("localhost" is 127.0.0.1
// first, without a name query), or gives them back their usual resolver. Kept apart from the
// engine's web request headers, whose error names the shell's own connection codes share.
void UseLoopbackResolver(bool loopbackOnly);
