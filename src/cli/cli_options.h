// The command line of ferrisk-cli: parsing GNU-style options into a search request.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ferrisk::cli {

enum class OutputFormat { Path, Tsv, Csv, Json };

struct Options {
    std::string mask = "*.*";
    bool exclusiveMasks = false;
    std::string text;
    bool exclusiveText = false;
    bool fuzzy = false;
    std::optional<int> minSimilarity;
    bool noDocuments = false; ///< --no-documents: SEARCHDOCUMENTS off for this run
    std::optional<int> threads;
    bool local = false;
    std::string config;
    std::string filter;
    bool log = false;
    std::string dataRoot;
    OutputFormat output = OutputFormat::Path;
    bool count = false;
    bool print0 = false; ///< NUL after each path or tsv line, names unescaped
    bool quiet = false;  ///< no progress line on a terminal
    std::string exportFile;      ///< --export FILE: the results written as FILE after the run
    std::string user;            ///< ad hoc log-on for share and FTP targets
    std::string passwordFile;    ///< file holding the password ("-" for standard input)
    std::optional<int> smbPort;  ///< SMB servers listening elsewhere than 445
    std::vector<int> ftpIds;     ///< --ftp ID: servers of the FTP catalogue
    std::string acceptHostKey;   ///< --accept-host-key: an SFTP host key the user confirmed
    std::string trustCertificate; ///< --trust-certificate: an FTPS certificate's fingerprint
    bool discover = false;       ///< print the computers discovery finds
    std::string listShares;      ///< print the shares of this host
    bool fromIndex = false;      ///< --index: answer from the file index, no walk
    /// --update-index / --no-update-index: whether the run's listings go to the file index;
    /// unset: they do for a run of a stored configuration (--config), as the window's searches
    /// and scheduled tasks feed it, and not for a quick search of named folders.
    std::optional<bool> updateIndex;
    std::optional<std::string> indexServer; ///< --index-server: where the index is, this run
    bool help = false;
    bool version = false;
    std::vector<std::string> targets;
};

/// Parses argv; on a bad option returns nothing and sets `error` to a one-line message.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

/// The text of --help.
std::string UsageText();

} // namespace ferrisk::cli
