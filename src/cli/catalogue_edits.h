// The editors of ferrisk-cli's catalogue commands (config save, filter add) and what every command
// that changes a catalogue shares.
#pragma once

#include "catalogues/config.h"
#include "catalogues/search_filters.h"
#include "catalogues/search_ftp.h"
#include "cli/command_support.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ferrisk::cli {

/// Prints a catalogue's load problem (a damaged file moved aside) on standard error, if any and
/// not printed before.
void ReportLoadProblem(const std::string& problem);

/// The end of a command that changed a catalogue: a damaged table file found when the change read
/// it again and a password kept in the table because the keyring could not take it are reported;
/// a failed write or a row gone meanwhile (`whatWasGone`) fails the command.
int ChangeMade(const RowChange& change, const std::string& whatWasGone);

/// The filter of that exact name, else the only one of that name without letter case; -1 if none.
std::int32_t FilterIdByName(TSearchFilters& filters, const std::string& name);

/// The stored FTP server of that ID, else of that host ("ftp://" and the like left out).
std::optional<TSearchFTP::Server> FtpServerNamed(TSearchFTP& servers, const std::string& typed);

/// `config save NAME [OPTIONS]` on the configurations in `config`: a new one, or with --rewrite the
/// stored one, with the options applied; it becomes the default.
int SaveConfig(TConfig& config, const ParsedArgs& args);

/// `filter add NAME [CONDITIONS]`: stores a filter and prints its line.
int AddFilter(TSearchFilters& filters, const ParsedArgs& args);

} // namespace ferrisk::cli
