// Parsing of ferrisk-cli's options with getopt_long.
#include "cli/cli_options.h"

#include <charconv>
#include <getopt.h>

namespace ferrisk::cli {
namespace {

// The values start at 1000, above every character getopt_long can return for a short option, so a
// long-only option never collides with a letter. Each later enumerator is one more, so
// kNoDocuments is 1001. The default branch below relies on this split by testing optopt < 1000.
enum LongOnly {
    kExclusiveMasks = 1000,
    kNoDocuments,
    kExclusiveText,
    kMinSimilarity,
    kLocal,
    kFilter,
    kLog,
    kDataRoot,
    kCount,
    kVersion,
    kUser,
    kPasswordFile,
    kSmbPort,
    kFtp,
    kAcceptHostKey,
    kTrustCertificate,
    kDiscover,
    kListShares,
    kExport,
    kIndex,
    kUpdateIndex,
    kNoUpdateIndex,
    kIndexServer,
};

// from_chars must consume the whole text, so "12a" fails because ptr stops at 'a'. An empty text,
// a leading '+' or a leading space fails too, and a value beyond int gives result_out_of_range.
// Both bounds are inclusive: with 1..256, "256" passes and "0" fails. `out` may be written even on
// failure, so callers use it only when this returns true.
bool parseInt(const char* text, int low, int high, int& out) {
    const std::string_view s(text);
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size() && out >= low && out <= high;
}

} // namespace

// The raw literal keeps backslashes as typed, so "\\HOST\SHARE" and "\xHH" print exactly as shown
// instead of being read as escapes.
std::string UsageText() {
    return R"(Usage: ferrisk-cli [OPTIONS] [TARGET...]
       ferrisk-cli COMMAND ...   (fetch, tasks, run-task, scheduler, task, config, filter,
                                  credential, ftp-server, index; see docs/CLI.md)
Searches files below each TARGET and prints every match. A TARGET is a local folder, a
computer or share (\\HOST, \\HOST\SHARE\folder, //HOST/SHARE, smb://HOST/SHARE) or an
file server: ftp://[user@]host[:port]/, ftps://[user@]host[:port]/ (FTP over TLS) or
sftp://[user@]host[:port][/path] (SSH; without a path: the user's home folder).

Matching:
  -m, --mask TEXT          file masks separated by ";" or "," (default "*.*")
      --exclusive-masks    take the files that match none of the masks
  -t, --text TEXT          text searched inside the files (letter case ignored)
      --exclusive-text     take the files that do not contain the text
  -z, --fuzzy              rate files by word similarity instead of the exact text
      --min-similarity N   lowest relevancy in percent for fuzzy matches (0-100)
      --no-documents       search documents (Office, OpenDocument, PDF, RTF, UTF-16 text)
                           and archives by their stored bytes, not by their text and entries
      --filter NAME        apply the stored search filter NAME

Where and how:
  -c, --config NAME        use the stored configuration NAME (its thread limit, similarity,
                           filter and, without TARGET, its own targets)
      --local              also search every local mount
  -j, --threads N          number of worker threads
      --data-root DIR      keep Ferrisk's data in DIR/Ferrisk instead of the usual folder
      --log                write the activity log (ferrisk.log in the data folder)

File index:
      --index              answer from the file index instead of walking: masks and filter
                           on what was indexed, a search text then tested on each local
                           file that passes; TARGETs (optional) limit it to their folders
      --update-index       keep every folder this run reads in the file index (the
                           default for a run of a stored configuration, --config)
      --no-update-index    leave the file index as it is, also with --config
      --index-server CONNINFO
                           for this run, the file index in that PostgreSQL server
                           ("" for the embedded one) instead of the configuration's

Network:
      --user NAME          user for share and FTP targets (stored credentials otherwise)
      --password-file FILE read that user's password from FILE ("-": standard input)
      --smb-port N         SMB port of the servers (default 445)
      --ftp ID             also search the stored FTP server ID (repeatable)
      --accept-host-key SHA256:...
                           accept the SFTP server key with this fingerprint when
                           ~/.ssh/known_hosts does not know the host, and add it there
      --trust-certificate FINGERPRINT
                           trust the FTPS certificate with this SHA-256 fingerprint although
                           no authority of the system vouches for it (a self-signed server)
      --discover           print the computers found on the network, one per line
                           (with -o tsv: name, workgroup, addresses, sources)
      --list-shares HOST   print the shares of HOST with their types

Output:
  -o, --output FORMAT      path (default): one file name per line;
                           tsv: name, size, date, time, attributes, relevancy;
                           csv: the CSV table layout of saved result sets;
                           json: one JSON object per line for each file found
                           ({"type":"file",...}) and for each target that ended
                           ({"type":"target",...})
      --count              print only the number of files found
  -0, --print0             end each line of path or tsv output with a NUL byte instead of a
                           line feed and print names exactly as they are (for xargs -0);
                           otherwise control characters in names print as \xHH
  -q, --quiet              no progress line on the terminal
      --export FILE        also write the results to FILE: .csv (";"-separated), .xlsx or
                           .xls (workbook), .html (a table) or .srd (saved result set)
  -h, --help               show this help
      --version            show the version

Exit status: 0 when files were found, 1 when every target was searched and
nothing matched, 2 on an error: also when a target failed, was refused or was
read only in part, or the file index of the run could not be written.
)";
}

// Options start from the struct's defaults. For a scalar option, a later use overwrites an earlier
// one (the last --mask wins), while --ftp accumulates. The first invalid value ends parsing with
// nullopt and a message.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    // Every flag pointer is null, so getopt_long returns the `val` field itself. Long names with a
    // letter as `val` share their short option's case in the switch. The all-zero last entry is
    // the terminator getopt_long requires.
    static const option longOptions[] = {
        {"mask", required_argument, nullptr, 'm'},
        {"exclusive-masks", no_argument, nullptr, kExclusiveMasks},
        {"text", required_argument, nullptr, 't'},
        {"exclusive-text", no_argument, nullptr, kExclusiveText},
        {"fuzzy", no_argument, nullptr, 'z'},
        {"no-documents", no_argument, nullptr, kNoDocuments},
        {"min-similarity", required_argument, nullptr, kMinSimilarity},
        {"threads", required_argument, nullptr, 'j'},
        {"local", no_argument, nullptr, kLocal},
        {"config", required_argument, nullptr, 'c'},
        {"filter", required_argument, nullptr, kFilter},
        {"log", no_argument, nullptr, kLog},
        {"data-root", required_argument, nullptr, kDataRoot},
        {"output", required_argument, nullptr, 'o'},
        {"count", no_argument, nullptr, kCount},
        {"print0", no_argument, nullptr, '0'},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {"user", required_argument, nullptr, kUser},
        {"password-file", required_argument, nullptr, kPasswordFile},
        {"smb-port", required_argument, nullptr, kSmbPort},
        {"ftp", required_argument, nullptr, kFtp},
        {"accept-host-key", required_argument, nullptr, kAcceptHostKey},
        {"trust-certificate", required_argument, nullptr, kTrustCertificate},
        {"discover", no_argument, nullptr, kDiscover},
        {"list-shares", required_argument, nullptr, kListShares},
        {"export", required_argument, nullptr, kExport},
        {"index", no_argument, nullptr, kIndex},
        {"update-index", no_argument, nullptr, kUpdateIndex},
        {"no-update-index", no_argument, nullptr, kNoUpdateIndex},
        {"index-server", required_argument, nullptr, kIndexServer},
        {nullptr, 0, nullptr, 0},
    };
    Options o;
    // With glibc, optind 0 forces getopt to reinitialise its internal state rather than only
    // restart at argv[1]. opterr 0 silences getopt's own messages, so `error` is the only report.
    optind = 0; // restart parsing (also for repeated calls in tests)
    opterr = 0;
    int c;
    // A ':' after a letter means that option takes a value. Because the string does not begin with
    // '+', GNU getopt_long permutes argv, so targets may stand before, between or after options.
    while ((c = getopt_long(argc, argv, "m:t:zj:c:o:h0q", longOptions, nullptr)) != -1) {
        int n = 0;
        switch (c) {
        case 'm':
            o.mask = optarg;
            break;
        case kExclusiveMasks:
            o.exclusiveMasks = true;
            break;
        case 't':
            o.text = optarg;
            break;
        case kExclusiveText:
            o.exclusiveText = true;
            break;
        case kNoDocuments:
            o.noDocuments = true;
            break;
        case 'z':
            o.fuzzy = true;
            break;
        case kMinSimilarity:
            // For example, "100" is accepted, while "101", "-1" and "50%" are refused.
            if (!parseInt(optarg, 0, 100, n)) {
                error = "--min-similarity needs a number from 0 to 100";
                return std::nullopt;
            }
            o.minSimilarity = n;
            break;
        case 'j':
            // --threads accepts 1 to 256, so "0" is refused.
            if (!parseInt(optarg, 1, 256, n)) {
                error = "--threads needs a number from 1 to 256";
                return std::nullopt;
            }
            o.threads = n;
            break;
        case kLocal:
            o.local = true;
            break;
        case 'c':
            o.config = optarg;
            break;
        case kFilter:
            o.filter = optarg;
            break;
        case kLog:
            o.log = true;
            break;
        case kDataRoot:
            o.dataRoot = optarg;
            break;
        case 'o': {
            const std::string_view f(optarg);
            // The comparison is exact and case-sensitive: "TSV" is an unknown format.
            if (f == "path")
                o.output = OutputFormat::Path;
            else if (f == "tsv")
                o.output = OutputFormat::Tsv;
            else if (f == "csv")
                o.output = OutputFormat::Csv;
            else if (f == "json")
                o.output = OutputFormat::Json;
            else {
                error = "unknown output format '" + std::string(f) +
                        "' (use path, tsv, csv or json)";
                return std::nullopt;
            }
            break;
        }
        case '0':
            o.print0 = true;
            break;
        case 'q':
            o.quiet = true;
            break;
        case kCount:
            o.count = true;
            break;
        case kIndex:
            o.fromIndex = true;
            break;
        case kUpdateIndex:
        case kNoUpdateIndex:
            // Repeating the same flag is allowed; only the opposite one conflicts. Trace
            // "--update-index --no-update-index": the first sets true. On the second, c ==
            // kUpdateIndex is false, and true != false, so the error is returned.
            if (o.updateIndex && *o.updateIndex != (c == kUpdateIndex)) {
                error = "--update-index and --no-update-index cannot be given together";
                return std::nullopt;
            }
            o.updateIndex = c == kUpdateIndex;
            break;
        case kIndexServer:
            o.indexServer = optarg;
            break;
        case 'h':
            o.help = true;
            break;
        case kVersion:
            o.version = true;
            break;
        case kUser:
            o.user = optarg;
            break;
        case kPasswordFile:
            o.passwordFile = optarg;
            break;
        case kSmbPort:
            // The value must be a valid TCP port, so "0" and "70000" are refused.
            if (!parseInt(optarg, 1, 65535, n)) {
                error = "--smb-port needs a port number from 1 to 65535";
                return std::nullopt;
            }
            o.smbPort = n;
            break;
        case kFtp:
            // Any non-negative int is taken as an ID; whether a server has it is not checked here.
            // A repeated ID is appended again.
            if (!parseInt(optarg, 0, 2147483647, n)) {
                error = "--ftp needs the ID of a stored FTP server";
                return std::nullopt;
            }
            o.ftpIds.push_back(n);
            break;
        case kAcceptHostKey:
            o.acceptHostKey = optarg;
            break;
        case kTrustCertificate:
            o.trustCertificate = optarg;
            break;
        case kDiscover:
            o.discover = true;
            break;
        case kListShares:
            o.listShares = optarg;
            break;
        case kExport:
            o.exportFile = optarg;
            break;
        // Both unknown options and missing values arrive here as '?', because the optstring does
        // not begin with ':'. For a short option, optopt holds its letter, e.g. "-x", or "-m"
        // given last without a value. Otherwise optopt is 0 (an unknown long option) or a LongOnly
        // value of 1000 or more, so the message names argv[optind - 1], the element getopt_long
        // just stepped over.
        default:
            if (optopt != 0 && optopt < 1000)
                error = std::string("unknown option or missing value: -") + static_cast<char>(optopt);
            else
                error = std::string("unknown option or missing value: ") + argv[optind - 1];
            return std::nullopt;
        }
    }
    // After permutation, optind indexes the first non-option argument. Every element from there
    // on, including everything after "--", becomes a target.
    for (int i = optind; i < argc; ++i)
        o.targets.emplace_back(argv[i]);
    return o;
}

} // namespace ferrisk::cli
