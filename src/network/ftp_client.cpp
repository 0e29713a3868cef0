// FtpClient: FTP requests through libcurl's multi interface, so that a stop or an abort ends a
// transfer at once instead of waiting for the next progress report.
#include "network/ftp_client.h"

#include "catalogues/atomic_file.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ferrisk {
namespace {

// libcurl calls its progress callback only about once a second while it waits for a server
// reply, so a stop would wait that long; polling the multi handle with this time-out instead
// lets a cancellation token end a request within a tenth of a second.
constexpr int kPollMillis = 100;
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
// Bytes of a file being read that are held ahead of the reader before the transfer waits.
constexpr std::size_t kReadAhead = 64 * 1024;
// The most of a file whose reader stopped early that is still fetched (and dropped) to keep
// the session; a longer rest is cut off.
constexpr std::int64_t kDrainBytes = 256 * 1024;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string percentEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// Results that say the server is gone rather than that it refused one request.
bool serverLostCode(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_LOGIN_DENIED:
        return true;
    default:
        return false;
    }
}

// How long to wait for libcurl's sockets: its own time-out when that is shorter than the slice,
// and next to nothing when it has no socket to offer. libcurl then does something no socket
// shows, and must simply be called again: after the reply to EPSV it connects the data channel
// only on the next call, so waiting the whole slice there cost a tenth of a second per file.
int waitMillis(CURLM* multi) {
    long wanted = -1;
    curl_multi_timeout(multi, &wanted);
    if (wanted >= 0 && wanted < kPollMillis)
        return static_cast<int>(wanted);
    fd_set read, write, error;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&error);
    int highest = -1;
    curl_multi_fdset(multi, &read, &write, &error, &highest);
    return highest < 0 ? 1 : kPollMillis;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

struct FtpClient::Handles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

FtpClient::FtpClient() : FtpClient(Settings{}) {}

FtpClient::FtpClient(Settings settings) : settings_(settings) {
    globalInit();
}

FtpClient::~FtpClient() {
    Disconnect();
}

bool FtpClient::IsValidHost(const std::string& host) {
    if (host.empty())
        return false;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' ||
              c == ']'))
            return false;
    return true;
}

std::string FtpClient::UrlOf(const std::string& host, const std::string& path, bool folder) {
    return UrlOf(FileProtocol::Ftp, host, path, folder);
}

std::string FtpClient::UrlOf(FileProtocol protocol, const std::string& host,
                             const std::string& path, bool folder) {
    // An SFTP path is absolute as it is; "%2F" makes an FTP path absolute rather than relative
    // to the log-on folder.
    std::string url = protocol == FileProtocol::Sftp ? "sftp://" + host + "/" : "ftp://" + host + "/%2F";
    std::size_t start = 0;
    while (start < path.size() && path[start] == '/')
        ++start;
    bool first = true;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            if (!first)
                url += '/';
            url += percentEncode(path.substr(start, end - start));
            first = false;
        }
        start = end + 1;
    }
    if (folder)
        url += '/';
    return url;
}

void FtpClient::ensureHandles() {
    if (handles_)
        return;
    auto* h = new Handles;
    h->multi = curl_multi_init();
    h->easy = curl_easy_init();
    std::lock_guard lock(handlesMutex_);
    handles_ = h;
}

void FtpClient::Disconnect() {
    closeRead(false);
    Handles* h;
    {
        std::lock_guard lock(handlesMutex_);
        h = handles_;
        handles_ = nullptr;
    }
    if (!h)
        return;
    // Cleaning up the multi handle closes its cached connections with a QUIT.
    if (h->easy)
        curl_easy_cleanup(h->easy);
    if (h->multi)
        curl_multi_cleanup(h->multi);
    delete h;
}

void FtpClient::Abort() {
    abort_ = true;
    std::lock_guard lock(handlesMutex_);
    if (handles_)
        curl_multi_wakeup(handles_->multi);
}

FtpResult FtpClient::failure(const std::string& what, int code, const std::string& detail) const {
    FtpResult r;
    r.curlCode = code;
    std::string message = Address() + what;
    if (!detail.empty())
        message += ": " + detail;
    r.status = Status::Error(message);
    return r;
}

FtpResult FtpClient::Connect(const CancelToken* cancel) {
    folder_.assign(1, '/'); // (a literal here trips a false -Wrestrict of GCC 12 at -O2)
    return perform(Request::Connect, "/", true, cancel);
}

FtpResult FtpClient::ChangeFolder(const std::string& path) {
    std::string folder = path.empty() ? "/" : path;
    if (folder.front() != '/' || folder.find('\0') != std::string::npos)
        return failure(folder, CURLE_URL_MALFORMAT, "not an absolute folder path");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    folder_ = folder;
    return {};
}

FtpResult FtpClient::List(std::vector<std::string>& lines, const CancelToken* cancel) {
    lines.clear();
    std::string data;
    FtpResult r = ListStream([&](std::string_view bytes) { data.append(bytes); }, cancel);
    if (!r.ok())
        return r;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return r;
}

FtpResult FtpClient::ListStream(const std::function<void(std::string_view)>& onData,
                                const CancelToken* cancel) {
    listing_ = &onData;
    listedBytes_ = 0;
    FtpResult r = perform(Request::List, folder_, true, cancel);
    listing_ = nullptr;
    return r;
}

std::optional<std::int64_t> FtpClient::FileSize(const std::string& name,
                                                const CancelToken* cancel) {
    size_ = -1;
    if (!perform(Request::Size, joinPath(folder_, name), false, cancel).ok() || size_ < 0)
        return std::nullopt;
    return size_;
}

FtpResult FtpClient::Get(const std::string& name, const std::string& localPath,
                         const CancelToken* cancel, std::int64_t maxBytes) {
    const std::string remote = joinPath(folder_, name);
    IgnoreFileSizeSignal(); // a copy beyond the file size limit fails; it does not end us
    fd_ = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        FtpResult r = failure(remote, CURLE_WRITE_ERROR,
                              "cannot write " + localPath + ": " + std::strerror(errno));
        r.fileOnly = true;
        return r;
    }
    maxGetBytes_ = maxBytes;
    gotBytes_ = 0;
    tooLarge_ = false;
    FtpResult r = perform(Request::Get, remote, false, cancel);
    maxGetBytes_ = -1;
    if (::close(fd_) != 0 && r.ok()) {
        r = failure(remote, CURLE_WRITE_ERROR,
                    "cannot write " + localPath + ": " + std::strerror(errno));
        r.fileOnly = true;
    }
    fd_ = -1;
    if (!r.ok())
        ::unlink(localPath.c_str());
    return r;
}

FtpResult FtpClient::perform(Request request, const std::string& path, bool folder,
                             const CancelToken* cancel) {
    CloseRead();
    if (FtpResult r = begin(request, path, folder); !r.ok())
        return r;
    return finish(request, path, drive(request, cancel, {}) == Driven::Cancelled);
}

FtpResult FtpClient::begin(Request request, const std::string& path, bool folder) {
    if (!IsValidHost(host_))
        return failure("", CURLE_URL_MALFORMAT, "not a valid host name");
    const std::string url = UrlOf(protocol_, host_, path, folder);
    ensureHandles();
    abort_ = false;
    tooLong_ = writeFailed_ = false;
    code_ = CURLE_OK;
    seenCertificate_.clear();
    certificateProblem_.clear();
    seenHostKey_.clear();
    hostKeyRefusal_ = FtpResult::Refusal::None;
    lastData_ = std::chrono::steady_clock::now();
    CURL* easy = handles_->easy;
    // A reset keeps the live connection, so the session goes on with the next request.
    curl_easy_reset(easy);
    handles_->error[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handles_->error);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR,
                     protocol_ == FileProtocol::Sftp ? "sftp" : "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // libcurl's own connect time-out would close an SFTP connection that hangs in its SSH
    // handshake by waiting, without end, for the server to agree; drive() times such a
    // request out itself, first (see giveUpAfter).
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(settings_.connectTimeout.count() +
                                       (protocol_ == FileProtocol::Sftp
                                            ? settings_.stallTimeout.count() + 10
                                            : 0)));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(settings_.stallTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(settings_.stallTimeout.count()));
    // One "CWD /a/b" per folder instead of one CWD per path part.
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FtpClient::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (request == Request::Connect || request == Request::Size)
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    setUpSecure(easy);
    curl_multi_add_handle(handles_->multi, easy);
    return {};
}

FtpClient::Driven FtpClient::drive(Request request, const CancelToken* cancel,
                                   const std::function<bool()>& ready) {
    CURL* easy = handles_->easy;
    CURLM* multi = handles_->multi;
    auto lastProgress = std::chrono::steady_clock::now() - kProgressInterval;
    // SFTP: libcurl has no time-out for an SSH server that stops answering in the middle of a
    // request (its low-speed limit watches file bodies only), so a request that gets nothing
    // for the stall time-out (the connect time-out while it logs on) is given up here.
    const auto giveUpAfter =
        request == Request::Connect
            ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  settings_.connectTimeout)
            : std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  settings_.stallTimeout);
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                code_ = msg->data.result;
                return Driven::Done;
            }
        }
        if (mc != CURLM_OK) {
            code_ = CURLE_FAILED_INIT;
            return Driven::Done;
        }
        if (abort_ || IsCancelled(cancel))
            return Driven::Cancelled;
        if (ready && ready())
            return Driven::Ready;
        if (protocol_ == FileProtocol::Sftp &&
            std::chrono::steady_clock::now() - lastData_ > giveUpAfter) {
            code_ = CURLE_OPERATION_TIMEDOUT;
            return Driven::Done;
        }
        if (request == Request::Get && progress_) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastProgress >= kProgressInterval) {
                lastProgress = now;
                curl_off_t total = 0, got = 0;
                curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
                curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &got);
                if (!progress_(total > 0 ? total : 0, got))
                    return Driven::Cancelled;
            }
        }
        curl_multi_poll(multi, nullptr, 0, waitMillis(multi), nullptr);
    }
}

FtpResult FtpClient::finish(Request request, const std::string& path, bool cancelled) {
    CURL* easy = handles_->easy;
    const auto code = static_cast<CURLcode>(code_);
    if (!cancelled && request == Request::Size && code == CURLE_OK) {
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        size_ = length;
    }
    // Removing a handle in the middle of a transfer closes that connection; the next request
    // connects again. libcurl closes an SFTP connection by waiting for the server to agree,
    // without end when no time-out is set: a server that stopped answering would hold the
    // worker, so a failed request leaves it at once.
    if (protocol_ == FileProtocol::Sftp && (cancelled || code != CURLE_OK))
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 1L);
    curl_multi_remove_handle(handles_->multi, easy);

    if (cancelled) {
        FtpResult r = failure(path, CURLE_ABORTED_BY_CALLBACK, "transfer aborted");
        r.cancelled = true;
        return r;
    }
    if (code == CURLE_OK)
        return {};
    std::string detail = handles_->error[0] ? handles_->error : curl_easy_strerror(code);
    if (tooLong_)
        detail =
            "the listing is longer than " + std::to_string(settings_.maxListingBytes) + " bytes";
    if (tooLarge_)
        detail = "the server sent more than the " + std::to_string(maxGetBytes_) +
                 " bytes the file may have";
    FtpResult r = failure(path, code, detail);
    // libcurl reports an SSH session that broke (the server went away) as a plain SSH error.
    r.serverLost = serverLostCode(code) || (protocol_ == FileProtocol::Sftp && code == CURLE_SSH);
    explainRefusal(r, code, handles_ ? handles_->error : "");
    // libcurl refuses a path with control characters (CURLE_URL_MALFORMAT), since they could
    // smuggle a command to the server: such a name cannot be fetched, and only it is lost.
    if (request == Request::Get)
        r.fileOnly = writeFailed_ || tooLarge_ || code == CURLE_REMOTE_FILE_NOT_FOUND ||
                     code == CURLE_FTP_COULDNT_RETR_FILE || code == CURLE_REMOTE_ACCESS_DENIED ||
                     code == CURLE_URL_MALFORMAT;
    return r;
}

FtpResult FtpClient::OpenRead(const std::string& name, std::int64_t maxBytes,
                              const CancelToken* cancel) {
    CloseRead();
    readPath_ = joinPath(folder_, name);
    maxGetBytes_ = maxBytes;
    gotBytes_ = 0;
    tooLarge_ = false;
    pending_.clear();
    pendingAt_ = 0;
    paused_ = readDone_ = false;
    readCancel_ = cancel;
    readResult_ = {};
    reading_ = true; // the data goes to `pending_`
    FtpResult r = begin(Request::Get, readPath_, false);
    if (!r.ok()) {
        reading_ = false;
        maxGetBytes_ = -1;
    }
    return r;
}

std::size_t FtpClient::Read(std::span<char> buffer, FtpResult& result) {
    result = {};
    if (!reading_) {
        result = failure(readPath_, CURLE_FAILED_INIT, "no file is open for reading");
        return 0;
    }
    for (;;) {
        if (pendingAt_ < pending_.size()) {
            const std::size_t n = std::min(buffer.size(), pending_.size() - pendingAt_);
            std::memcpy(buffer.data(), pending_.data() + pendingAt_, n);
            pendingAt_ += n;
            if (pendingAt_ == pending_.size()) {
                pending_.clear();
                pendingAt_ = 0;
            }
            return n;
        }
        if (readDone_) {
            result = readResult_;
            return 0;
        }
        if (paused_) {
            // Everything held was read: the transfer goes on (libcurl may hand over the data
            // it kept at once, from within this call).
            paused_ = false;
            lastData_ = std::chrono::steady_clock::now(); // the wait was the reader's
            curl_easy_pause(handles_->easy, CURLPAUSE_CONT);
            continue;
        }
        const Driven driven = drive(Request::Get, readCancel_,
                                    [this] { return pendingAt_ < pending_.size() || paused_; });
        if (driven != Driven::Ready) {
            readResult_ = finish(Request::Get, readPath_, driven == Driven::Cancelled);
            readDone_ = true;
        }
    }
}

void FtpClient::CloseRead() {
    closeRead(true);
}

void FtpClient::closeRead(bool drain) {
    if (!reading_)
        return;
    if (!readDone_ && handles_) {
        // The rest of a file whose test ended early: a little is fetched and dropped, which is
        // cheaper than a new connection and log-on; beyond that the transfer is cut off.
        const std::int64_t stopAt = gotBytes_ + (drain ? kDrainBytes : 0);
        bool cutOff = false;
        for (;;) {
            pending_.clear();
            pendingAt_ = 0;
            if (gotBytes_ > stopAt) {
                cutOff = true;
                break;
            }
            if (paused_) {
                paused_ = false;
                lastData_ = std::chrono::steady_clock::now();
                curl_easy_pause(handles_->easy, CURLPAUSE_CONT);
                continue;
            }
            const Driven driven =
                drive(Request::Get, readCancel_, [this] { return !pending_.empty() || paused_; });
            if (driven == Driven::Done)
                break;
            if (driven == Driven::Cancelled) {
                cutOff = true;
                break;
            }
        }
        finish(Request::Get, readPath_, cutOff);
    }
    reading_ = false;
    readDone_ = paused_ = false;
    std::string().swap(pending_);
    pendingAt_ = 0;
    maxGetBytes_ = -1;
    readCancel_ = nullptr;
}

std::size_t FtpClient::onData(char* data, std::size_t size, std::size_t count, void* self) {
    auto* client = static_cast<FtpClient*>(self);
    const std::size_t bytes = size * count;
    client->lastData_ = std::chrono::steady_clock::now();
    if (client->listing_) {
        if (client->listedBytes_ + bytes > client->settings_.maxListingBytes) {
            client->tooLong_ = true;
            return 0; // ends the request with a write error
        }
        client->listedBytes_ += bytes;
        (*client->listing_)(std::string_view(data, bytes));
        return bytes;
    }
    // A file listed as 6 bytes once streamed 3 GB into the temporary folder.
    if (client->maxGetBytes_ >= 0 &&
        client->gotBytes_ + static_cast<std::int64_t>(bytes) > client->maxGetBytes_) {
        client->tooLarge_ = true;
        return 0; // ends the request with a write error
    }
    if (client->reading_) {
        // The reader has not taken what came before: libcurl keeps these bytes and the
        // transfer waits, so no more than a block or two is ever held.
        if (client->pending_.size() - client->pendingAt_ >= kReadAhead) {
            client->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        client->gotBytes_ += static_cast<std::int64_t>(bytes);
        client->pending_.append(data, bytes);
        return bytes;
    }
    client->gotBytes_ += static_cast<std::int64_t>(bytes);
    std::size_t written = 0;
    while (client->fd_ >= 0 && written < bytes) {
        const ssize_t n = ::write(client->fd_, data + written, bytes - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            client->writeFailed_ = true;
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    return bytes;
}

} // namespace ferrisk
