// ferrisk-cli fetch: downloads one file from an FTP address into a folder.
#include "cli/cli_options.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/ftp_targets.h"
#include "engine/run/activity_log.h"
#include "network/ftp_download.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <getopt.h>
#include <iostream>
#include <unistd.h>

namespace ferrisk::cli {
namespace {

// One token shared by the signal handler, TerminalProgress::CancelRequested and download.cancel.
// An interrupt is therefore seen whichever of them the download polls.
CancelToken interrupted;

// It has C linkage because it is handed to std::signal. It does nothing but mark the shared token
// cancelled.
extern "C" void onFetchInterrupt(int) {
    interrupted.Cancel();
}

/// A progress line on standard error: bytes so far, of the size when the server gave one.
class TerminalProgress : public DownloadProgress {
public:
    // Keeps the address and size for later redraws and shows the line at position 0 straight away.
    void Start(const std::string& url, std::int64_t maximum) override {
        url_ = url;
        maximum_ = maximum;
        show(0);
    }
    void SetPosition(std::int64_t position) override { show(position); }
    bool CancelRequested() const override { return interrupted.IsCancelled(); }
    // Erases the progress line, so nothing of it is left in front of later terminal output.
    void Finish() override { std::fputs("\r\033[K", stderr); }

private:
    // Each call redraws the same line: "\r" returns to the start and "\033[K" clears the rest.
    // With a known size, the percent uses integer math; for example, 512 of 2048 bytes shows 25%.
    // A maximum of 0 or less shows only the byte count, which also keeps the division from
    // running.
    void show(std::int64_t position) {
        if (maximum_ > 0)
            std::fprintf(stderr, "\r\033[K%s %lld/%lld bytes (%d%%)", url_.c_str(),
                         static_cast<long long>(position), static_cast<long long>(maximum_),
                         static_cast<int>(position * 100 / maximum_));
        else
            std::fprintf(stderr, "\r\033[K%s %lld bytes", url_.c_str(),
                         static_cast<long long>(position));
    }

    std::string url_;
    // Stays 0 until Start; a value of zero or less means the server gave no size.
    std::int64_t maximum_ = 0;
};

const char kFetchUsage[] = R"(Usage: ferrisk-cli fetch [OPTIONS] URL DIR
Downloads the file ftp://[user@]host[:port]/path/name (or ftps://, sftp://) into the folder DIR
as DIR/name and prints that path. The log-on is the user and password given, else the stored
server of the host, else anonymous (SFTP: your own user name, with your SSH keys and agent).

      --user NAME          user to log on as
      --password-file FILE read the password from FILE ("-": standard input)
      --accept-host-key SHA256:...
                           accept the SFTP server key with this fingerprint and add it to
                           ~/.ssh/known_hosts when the host is not known there
      --trust-certificate FINGERPRINT
                           trust the FTPS certificate with this SHA-256 fingerprint
      --data-root DIR      keep Ferrisk's data in DIR/Ferrisk instead of the usual folder
      --log                write the activity log (ferrisk.log in the data folder)
  -q, --quiet              no progress line on the terminal
  -h, --help               show this help

Exit status: 0 when the file was fetched, 2 otherwise.
)";

} // namespace

int RunFetch(int argc, char** argv) {
    // The long-only options get codes from 1000 up, so they cannot collide with the short options
    // 'h' and 'q'.
    enum { kUser = 1000, kPasswordFile, kDataRoot, kAcceptHostKey, kTrustCertificate, kLog };
    static const option longOptions[] = {
        {"user", required_argument, nullptr, kUser},
        {"accept-host-key", required_argument, nullptr, kAcceptHostKey},
        {"trust-certificate", required_argument, nullptr, kTrustCertificate},
        {"password-file", required_argument, nullptr, kPasswordFile},
        {"data-root", required_argument, nullptr, kDataRoot},
        {"log", no_argument, nullptr, kLog},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    std::string dataRoot;
    bool log = false;
    bool quiet = false;
    // Setting optind to 0 makes getopt_long start its scan afresh. opterr = 0 silences getopt's
    // own messages, so the default case below gives the only error.
    optind = 0;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "hq", longOptions, nullptr)) != -1) {
        switch (c) {
        case kUser:
            options.user = optarg;
            break;
        case kPasswordFile:
            options.passwordFile = optarg;
            break;
        case kDataRoot:
            dataRoot = optarg;
            break;
        case kAcceptHostKey:
            options.acceptHostKey = optarg;
            break;
        case kTrustCertificate:
            options.trustCertificate = optarg;
            break;
        case kLog:
            log = true;
            break;
        case 'q':
            quiet = true;
            break;
        case 'h':
            std::cout << kFetchUsage;
            // --help ends the command with the same status as a successful fetch.
            return kExitFound;
        default:
            // argv[optind - 1] is the last argument getopt_long consumed: the unknown option, or
            // the option left without its value.
            return Fail(std::string("fetch: unknown option or missing value: ") + argv[optind - 1] +
                        " (see fetch --help)");
        }
    }
    // After the options, exactly two operands must remain: the address and the folder.
    if (argc - optind != 2)
        return Fail("fetch needs an ftp://, ftps:// or sftp:// address and a folder "
                    "(see fetch --help)");
    const std::string url = argv[optind];
    const std::string folder = argv[optind + 1];

    const auto address = ParseFtpAddress(url);
    // An address with a password is refused before any other check, and its error text passes
    // through HideAddressPasswords.
    if (address && address->hasPassword)
        return Fail("fetch: " + PasswordInAddressError(url).message());
    // An address without a path names no file to fetch.
    if (!address || address->path.empty())
        return Fail("'" + HideAddressPasswords(url) + "' is not an ftp://host/path address");
    if (Status checked = CheckFingerprintOptions(options); !checked)
        return Fail(checked.message());
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return Fail("'" + folder + "' is not a folder");
    // Set before the log session opens and the stored servers load, since the log is written in
    // the data folder.
    UseDataRoot(dataRoot);
    const LogSession logSession(log, argc, argv);
    if (!logSession.Problem().empty())
        return Fail(logSession.Problem());

    TSearchFTP servers;
    // A catalogue that fails to load is only reported; the fetch still goes on.
    if (!servers.LoadProblem().empty())
        std::cerr << "ferrisk-cli: " << servers.LoadProblem() << "\n";
    DownloadOptions download;
    // A user in the address or on the command line, a password file or a fingerprint to trust
    // decide the log-on; otherwise Download looks the host up itself.
    if (address->user || !options.user.empty() || !options.passwordFile.empty() ||
        !options.acceptHostKey.empty() || !options.trustCertificate.empty()) {
        // Stays empty unless --password-file is given; ResolveLogon then falls back to the
        // catalogue's password or the anonymous one.
        std::optional<std::string> password;
        if (!options.passwordFile.empty()) {
            std::string error;
            password = ReadPasswordFile(options.passwordFile, error);
            if (!password)
                return Fail(error);
        }
        download.logon =
            ResolveLogon(address->user, address->host, options, password, address->protocol);
    }
    download.cancel = &interrupted;
    // The handlers are installed only now, so an interrupt during the checks above ends the
    // process as usual. An interrupt during the download cancels it instead.
    std::signal(SIGINT, onFetchInterrupt);
    std::signal(SIGTERM, onFetchInterrupt);

    TerminalProgress progress;
    // The progress line is drawn only when standard error is a terminal and --quiet is absent, so
    // redirected output carries no escape sequences.
    const bool terminal = !quiet && ::isatty(STDERR_FILENO) == 1;
    const std::string plainUrl =
        std::string(ProtocolScheme(address->protocol)) + address->host + address->path;
    Status failure;
    download.failure = &failure;
    const std::string local =
        Download(servers, plainUrl, folder, terminal ? &progress : nullptr, download);
    // Download signals failure with an empty path and leaves the reason in `failure` through
    // download.failure.
    if (local.empty())
        return Fail("fetch: " + failure.message());
    // Only the local path goes to standard output, so a script can capture it; progress and errors
    // use standard error.
    std::cout << local << '\n';
    return kExitFound;
}

} // namespace ferrisk::cli
