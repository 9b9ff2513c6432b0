#pragma once
struct TlsInterface;

// The TLS table the runtime keeps for its class library's secure streams: a plain store of the
// address (null until the TLS module starts). Installed on the main thread during start-up.
void RuntimeInstallTlsInterface(const TlsInterface* table);
const TlsInterface* RuntimeGetInstalledTlsInterface();
