// FtpClient's SFTP and FTPS side: the server's host key checked against the known hosts file
// (and a key the user confirmed remembered there), the server's certificate checked or trusted
// by its fingerprint, the fingerprints as users type them, and what a refused request says.
#include "network/ftp_client.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrisk {
namespace {

std::string sha256(const unsigned char* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::string unbase64(const std::string& text) {
    std::string out(3 * ((text.size() + 3) / 4) + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return {};
    out.resize(static_cast<std::size_t>(n));
    // EVP_DecodeBlock counts the bytes of "=" padding as zero bytes.
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && !out.empty(); ++it)
        out.pop_back();
    return out;
}

std::string hexPairs(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ':';
        out += hex[c >> 4];
        out += hex[c & 0x0F];
    }
    return out;
}

// "SHA256:" and the unpadded base64 of the key's SHA-256, as ssh and ssh-keygen -l show it.
std::string hostKeyFingerprint(const std::string& blob) {
    std::string hash = base64(sha256(reinterpret_cast<const unsigned char*>(blob.data()),
                                     blob.size()));
    while (!hash.empty() && hash.back() == '=')
        hash.pop_back();
    return "SHA256:" + hash;
}

// The key type that an SSH public key blob begins with ("ssh-ed25519"): a 32-bit length and
// the name.
std::string keyTypeOf(const std::string& blob) {
    if (blob.size() < 4)
        return {};
    const std::size_t length = (std::size_t{static_cast<unsigned char>(blob[0])} << 24) |
                               (std::size_t{static_cast<unsigned char>(blob[1])} << 16) |
                               (std::size_t{static_cast<unsigned char>(blob[2])} << 8) |
                               std::size_t{static_cast<unsigned char>(blob[3])};
    if (length == 0 || length > 64 || blob.size() < 4 + length)
        return {};
    std::string type = blob.substr(4, length);
    for (unsigned char c : type)
        if (!(std::isalnum(c) || c == '-' || c == '@' || c == '.'))
            return {};
    return type;
}

// How known_hosts names a host: "host" on the SSH port, "[host]:port" on any other.
std::string knownHostsName(const std::string& host) {
    std::string name = host, port;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        name = host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < host.size() && host[close + 1] == ':')
            port = host.substr(close + 2);
    } else if (const std::size_t colon = host.find(':');
               colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    if (port.empty() || port == "22")
        return name;
    return "[" + name + "]:" + port;
}

// Adds one line to the known hosts file, creating it (and ~/.ssh) private when missing.
bool appendKnownHost(const std::string& path, const std::string& line) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        ::mkdir(path.substr(0, slash).c_str(), 0700); // fails harmlessly when it exists
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::string text = line + "\n";
    // A file whose last line has no line end would run the new line into it.
    struct stat st {};
    char last = '\n';
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 &&
        last != '\n')
        text.insert(text.begin(), '\n');
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

// The user's own key for SFTP: the first of the usual key files that exists.
std::string defaultKeyFile() {
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa", "id_dsa"}) {
        const std::string path = std::string(home) + "/.ssh/" + name;
        if (::access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}

} // namespace

struct FtpClient::Secure {
    static void setUp(FtpClient& client, CURL* easy) {
        if (client.protocol_ == FileProtocol::Ftps) {
            // Explicit TLS: "AUTH TLS" on the FTP port, the data connections encrypted too, and
            // the certificate verified against the system's store (libcurl's default, which
            // nothing here turns off); a certificate trusted by its fingerprint is accepted in
            // the check below.
            curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Secure::onSslContext);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &client);
        } else if (client.protocol_ == FileProtocol::Sftp) {
            long methods = CURLSSH_AUTH_PUBLICKEY | CURLSSH_AUTH_AGENT;
            if (!client.password_.empty())
                methods |= CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
            curl_easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES, methods);
            if (const std::string key = defaultKeyFile(); !key.empty())
                curl_easy_setopt(easy, CURLOPT_SSH_PRIVATE_KEYFILE, key.c_str());
            const std::string knownHosts =
                client.knownHosts_.empty() ? DefaultKnownHostsFile() : client.knownHosts_;
            curl_easy_setopt(easy, CURLOPT_SSH_KNOWNHOSTS, knownHosts.c_str());
            curl_easy_setopt(easy, CURLOPT_SSH_KEYFUNCTION, &Secure::onHostKey);
            curl_easy_setopt(easy, CURLOPT_SSH_KEYDATA, &client);
        }
    }

    static int onHostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match,
                         void* self) {
        auto& client = *static_cast<FtpClient*>(self);
        if (match == CURLKHMATCH_OK)
            return CURLKHSTAT_FINE;
        std::string blob;
        if (found && found->key)
            blob = found->len ? std::string(found->key, found->len) : unbase64(found->key);
        client.seenHostKey_ = hostKeyFingerprint(blob);
        if (match == CURLKHMATCH_MISSING && !client.acceptedHostKey_.empty() &&
            client.seenHostKey_ == client.acceptedHostKey_) {
            // The key the user confirmed: remembered as ssh would, so later connections (and
            // ssh itself) know the host. A file that cannot be written does not stop this one.
            const std::string type = keyTypeOf(blob);
            const std::string knownHosts =
                client.knownHosts_.empty() ? DefaultKnownHostsFile() : client.knownHosts_;
            if (!type.empty())
                appendKnownHost(knownHosts,
                                knownHostsName(client.host_) + " " + type + " " + base64(blob));
            return CURLKHSTAT_FINE;
        }
        client.hostKeyRefusal_ = match == CURLKHMATCH_MISMATCH
                                     ? FtpResult::Refusal::ChangedHostKey
                                     : FtpResult::Refusal::UnknownHostKey;
        return CURLKHSTAT_REJECT;
    }

    static CURLcode onSslContext(CURL*, void* context, void* self) {
        SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(context), &Secure::onCertificate,
                                         self);
        return CURLE_OK;
    }

    // OpenSSL's own verification first; a certificate it does not accept passes only when it
    // is the very certificate the user trusted by its fingerprint.
    static int onCertificate(X509_STORE_CTX* store, void* self) {
        auto& client = *static_cast<FtpClient*>(self);
        const int verified = X509_verify_cert(store);
        X509* leaf = X509_STORE_CTX_get0_cert(store);
        std::string fingerprint;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (leaf && X509_digest(leaf, EVP_sha256(), digest, &length) == 1)
            fingerprint = hexPairs(std::string(reinterpret_cast<const char*>(digest), length));
        client.seenCertificate_ = fingerprint;
        if (verified == 1)
            return 1;
        if (!fingerprint.empty() && fingerprint == client.trustedCertificate_) {
            X509_STORE_CTX_set_error(store, X509_V_OK);
            return 1;
        }
        client.certificateProblem_ = X509_verify_cert_error_string(X509_STORE_CTX_get_error(store));
        return 0;
    }
};

void FtpClient::setUpSecure(void* easy) {
    Secure::setUp(*this, static_cast<CURL*>(easy));
}

std::string FtpClient::DefaultKnownHostsFile() {
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.ssh/known_hosts";
}

std::string FtpClient::NormalCertificateFingerprint(const std::string& text) {
    std::string hex;
    std::string rest = text;
    // As "openssl x509 -fingerprint -sha256" writes it, or with a "SHA256:" in front.
    for (const char* prefix : {"sha256 fingerprint=", "sha256:"})
        if (rest.size() >= std::strlen(prefix) &&
            ::strncasecmp(rest.c_str(), prefix, std::strlen(prefix)) == 0)
            rest.erase(0, std::strlen(prefix));
    for (unsigned char c : rest) {
        if (c == ':' || c == ' ')
            continue;
        if (!std::isxdigit(c))
            return {};
        hex += static_cast<char>(std::toupper(c));
    }
    if (hex.size() != 64)
        return {};
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out += (i ? ":" : "") + hex.substr(i, 2);
    return out;
}

std::string FtpClient::NormalHostKeyFingerprint(const std::string& text) {
    std::string hash = text;
    if (hash.size() >= 7 && ::strncasecmp(hash.c_str(), "SHA256:", 7) == 0)
        hash.erase(0, 7);
    while (!hash.empty() && hash.back() == '=')
        hash.pop_back();
    if (hash.size() != 43)
        return {};
    for (unsigned char c : hash)
        if (!(std::isalnum(c) || c == '+' || c == '/'))
            return {};
    return "SHA256:" + hash;
}

void FtpClient::explainRefusal(FtpResult& result, int code, const char* transferError) const {
    const std::string address = Address();
    if (code == CURLE_LOGIN_DENIED) {
        result.refusal = FtpResult::Refusal::LogOn;
        result.status = Status::Error(
            address + ": the server refused the log-on of " + user_ +
            (protocol_ == FileProtocol::Sftp ? " (user name, password or key not accepted)"
                                             : " (user name or password not accepted)"));
    } else if (protocol_ == FileProtocol::Sftp &&
               hostKeyRefusal_ == FtpResult::Refusal::UnknownHostKey) {
        result.refusal = hostKeyRefusal_;
        result.fingerprint = seenHostKey_;
        result.status = Status::Error(
            address + ": the host key of " + host_ + " is unknown (" + seenHostKey_ +
            "); if the server's administrator confirms this fingerprint, accept the key " +
            "(ferrisk-cli: --accept-host-key " + seenHostKey_ +
            "; the window: the FTP server dialog)");
    } else if (protocol_ == FileProtocol::Sftp &&
               hostKeyRefusal_ == FtpResult::Refusal::ChangedHostKey) {
        result.refusal = hostKeyRefusal_;
        result.fingerprint = seenHostKey_;
        result.status = Status::Error(
            address + ": the host key of " + host_ + " is not the one the known hosts file " +
            "holds for it (now " + seenHostKey_ + "); the connection may be intercepted. If " +
            "the server was given a new key, remove the old one with ssh-keygen -R '" +
            knownHostsName(host_) + "'");
    } else if (protocol_ == FileProtocol::Ftps && !seenCertificate_.empty() &&
               (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE)) {
        result.refusal = FtpResult::Refusal::Certificate;
        result.fingerprint = seenCertificate_;
        const std::string why = !certificateProblem_.empty() ? certificateProblem_
                                : transferError[0]
                                    ? std::string(transferError)
                                    : curl_easy_strerror(static_cast<CURLcode>(code));
        result.status = Status::Error(
            address + ": the server's certificate is not trusted (" + why +
            "); its SHA-256 fingerprint is " + seenCertificate_ +
            ". If the server's administrator confirms it, store it with the server " +
            "(ferrisk-cli: --trust-certificate FINGERPRINT)");
    }
}

} // namespace ferrisk
