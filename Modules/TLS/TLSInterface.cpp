/*
 * Gathers the functions of the tls namespace into one constant table, through which callers reach
 * the TLS operations. The entries are matched by position, so their order must follow the members
 * of TlsInterface; swapping two of the same type would compile and call the wrong function.
 */
#include "Runtime/Interfaces/TLSInterface.h"
#include "Modules/TLS/TlsObjects.h"

namespace
{
// Filled at load: the table holds only constants and function addresses, so it needs no lock
// and never changes.
const TlsInterface s_TlsInterface = {
    TlsInvalidHandle,
    TlsProtocolRange{TlsProtocol_TLS1_0, TlsProtocol_TLS1_2},
    &tls::CreateErrorState,
    &tls::RaiseError,
    &tls::GetKeyRef,
    &tls::ParseKeyDer,
    &tls::ParseKeyPem,
    &tls::FreeKey,
    &tls::ExportCertificateDer,
    &tls::GetCertificateListRef,
    &tls::GetCertificate,
    &tls::CreateCertificateList,
    &tls::AppendCertificate,
    &tls::AppendCertificateDer,
    &tls::AppendCertificatePem,
    &tls::FreeCertificateList,
    &tls::VerifyWithDefaultCa,
    &tls::VerifyWithExplicitCa,
    &tls::CreateServerContext,
    &tls::CreateClientContext,
    &tls::RequireClientAuthentication,
    &tls::SetCertificateCallback,
    &tls::SetTraceCallback,
    &tls::SetVerifyCallback,
    &tls::SetSupportedCipherSuites,
    &tls::GetCipherSuite,
    &tls::GetProtocol,
    &tls::ProcessHandshake,
    &tls::Read,
    &tls::Write,
    &tls::NotifyClose,
    &tls::FreeContext,
    &tls::GenerateRandomBytes,
};
}

// Hands out the address of the single static table, so callers share it and must not free it.
const TlsInterface* GetTlsInterface()
{
    return &s_TlsInterface;
}
