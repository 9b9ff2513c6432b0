#pragma once
// One GET of /bytes/<bytes> from the in-program loopback server over one TLS session on a fresh
// socket, written with the TLS library the engine uses and nothing else: TLS 1.2 with the
// benchmarks' one cipher suite, the server's certificate checked against its trust store file
// and the host name "localhost", an HTTP/1.1 request written by hand. The status line is checked,
// the header skipped and the body appended to body (cleared first) until the server closes.
// True for a 200 whose body has the expected length.
#include <mbedtls/ctr_drbg.h>
#include <cstddef>
#include <cstdint>
#include <vector>

class LoopbackHttpServer;

bool TlsLoopbackGet(LoopbackHttpServer& server, mbedtls_ctr_drbg_context& drbg, size_t bytes, std::vector<uint8_t>& body);
