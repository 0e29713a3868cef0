// SpawnHelper: starting a helper process that talks to its program over a socket pair.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace ferrisk {

/// A helper started by SpawnHelper: its process ID and the program's end of its socket, or why
/// it could not be started.
struct SpawnedHelper {
    pid_t pid = 0;
    int socket = -1;
    std::string error; ///< empty on success
};

/// Starts the program `args[0]` with `args`. Its standard input and output are its end of a new
/// socket pair (`socket` is the caller's end, close-on-exec; every other descriptor of the
/// caller should be close-on-exec too, so no helper holds another's socket); its standard error
/// is /dev/null unless `showErrors`. It runs in a process group of its own: Ctrl-C at the
/// terminal reaches the program, which ends its helpers itself, instead of killing them
/// mid-request. `socketBuffer` > 0 asks for send and receive buffers of that many bytes.
SpawnedHelper SpawnHelper(std::vector<std::string> args, bool showErrors, int socketBuffer = 0);

/// Closes `socket` and kills and reaps the helper `pid` (when > 0); both are reset.
void KillHelper(pid_t& pid, int& socket);

} // namespace ferrisk
