// What the source files of FtpClient share and its header keeps out of sight: libcurl's handles
// and the set-up and checks of SFTP and FTPS (ftp_client_secure.cpp).
#pragma once

#include "network/ftp_client.h"

#include <curl/curl.h>
#include <openssl/x509.h>

namespace ferrisk {

struct FtpClient::Handles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

struct FtpClient::Secure {
    /// The options of the client's protocol on `easy`: TLS for FTPS, the user's key and the
    /// known hosts file for SFTP.
    static void setUp(FtpClient& client, CURL* easy);
    /// libcurl's check of an SFTP server's host key.
    static int onHostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match,
                         void* self);
    /// Puts onCertificate in OpenSSL's place for an FTPS connection.
    static CURLcode onSslContext(CURL*, void* context, void* self);
    /// OpenSSL's check of an FTPS server's certificate.
    static int onCertificate(X509_STORE_CTX* store, void* self);
};

} // namespace ferrisk
