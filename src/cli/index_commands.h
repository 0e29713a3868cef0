// ferrisk-cli index: the file index's figures and upkeep.
#pragma once

namespace ferrisk::cli {

/// `ferrisk-cli index stats|prune|rebuild|check`.
int RunIndexCommand(int argc, char** argv);

} // namespace ferrisk::cli
