// ferrisk-cli index: the file index's figures and upkeep.
#pragma once

#include <optional>
#include <string>

namespace ferrisk {
class TConfig;
}

namespace ferrisk::cli {

/// Where a command keeps the file index: `given` (--index-server) when there is one, otherwise
/// the index server of `named`, the configuration loaded with --config, otherwise that of the
/// default configuration, as the window uses; empty for the embedded database.
std::string ChosenIndexServer(const std::optional<std::string>& given, const TConfig* named);

/// `ferrisk-cli index stats|prune|rebuild|check`.
int RunIndexCommand(int argc, char** argv);

} // namespace ferrisk::cli
