#include "bench/LoopbackTlsIdentity.h"

#include <mbedtls/x509_csr.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
const int kSuites[] = {MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256, 0};
}

const int* LoopbackTlsIdentity::CipherSuites()
{
    return kSuites;
}

int LoopbackTlsIdentity::SocketSend(void* data, const unsigned char* buffer, size_t length)
{
    const ssize_t sent = send(*static_cast<int*>(data), buffer, length, MSG_NOSIGNAL);
    return sent < 0 ? MBEDTLS_ERR_SSL_INTERNAL_ERROR : int(sent);
}

int LoopbackTlsIdentity::SocketReceive(void* data, unsigned char* buffer, size_t length)
{
    const ssize_t got = recv(*static_cast<int*>(data), buffer, length, 0);
    return got < 0 ? MBEDTLS_ERR_SSL_INTERNAL_ERROR : int(got);
}

LoopbackTlsIdentity::LoopbackTlsIdentity()
{
    mbedtls_pk_init(&m_Key);
    mbedtls_pk_setup(&m_Key, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY));
    mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(m_Key), mbedtls_ctr_drbg_random, &m_Random.Generator());

    mbedtls_x509write_cert writer;
    mbedtls_x509write_crt_init(&writer);
    mbedtls_x509write_crt_set_version(&writer, MBEDTLS_X509_CRT_VERSION_3);
    mbedtls_x509write_crt_set_md_alg(&writer, MBEDTLS_MD_SHA256);
    mbedtls_x509write_crt_set_subject_key(&writer, &m_Key);
    mbedtls_x509write_crt_set_issuer_key(&writer, &m_Key);
    mbedtls_x509write_crt_set_subject_name(&writer, "CN=localhost");
    mbedtls_x509write_crt_set_issuer_name(&writer, "CN=localhost");
    mbedtls_mpi serial;
    mbedtls_mpi_init(&serial);
    mbedtls_mpi_lset(&serial, 1);
    mbedtls_x509write_crt_set_serial(&writer, &serial);
    mbedtls_x509write_crt_set_validity(&writer, "20200101000000", "20991231235959");
    mbedtls_x509write_crt_set_basic_constraints(&writer, 1, -1);
    std::vector<unsigned char> pem(4096);
    mbedtls_x509write_crt_pem(&writer, pem.data(), pem.size(), mbedtls_ctr_drbg_random, &m_Random.Generator());
    mbedtls_mpi_free(&serial);
    mbedtls_x509write_crt_free(&writer);
    mbedtls_x509_crt_init(&m_Certificate);
    mbedtls_x509_crt_parse(&m_Certificate, pem.data(), strlen(reinterpret_cast<char*>(pem.data())) + 1);

    char path[] = "/tmp/zelko-tls-bench-XXXXXX";
    const int file = mkstemp(path);
    if (file >= 0)
    {
        const size_t length = strlen(reinterpret_cast<char*>(pem.data()));
        if (write(file, pem.data(), length) == ssize_t(length))
            m_StorePath = path;
        close(file);
    }
}

LoopbackTlsIdentity::~LoopbackTlsIdentity()
{
    mbedtls_x509_crt_free(&m_Certificate);
    mbedtls_pk_free(&m_Key);
    if (!m_StorePath.empty())
        unlink(m_StorePath.c_str());
}

void LoopbackTlsIdentity::ConfigureServer(mbedtls_ssl_config& config)
{
    mbedtls_ssl_config_defaults(&config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    mbedtls_ssl_conf_rng(&config, mbedtls_ctr_drbg_random, &m_Random.Generator());
    mbedtls_ssl_conf_ciphersuites(&config, kSuites);
    mbedtls_ssl_conf_max_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_own_cert(&config, &m_Certificate, &m_Key);
}
