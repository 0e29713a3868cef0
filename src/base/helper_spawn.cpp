// SpawnHelper: posix_spawn with the socket as standard input and output.
#include "base/helper_spawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn, so the helper gets the program's own environment.
extern char** environ;

namespace ferrisk {

SpawnedHelper SpawnHelper(std::vector<std::string> args, bool showErrors, int socketBuffer) {
    // On failure `pid` stays 0 and `socket` stays -1, so KillHelper on the result does nothing.
    SpawnedHelper helper;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        helper.error = std::string("cannot create the helper socket: ") + std::strerror(errno);
        return helper;
    }
    // The system may give less room than asked; that costs only speed.
    for (const int fd : pair)
        if (socketBuffer > 0) {
            (void)::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &socketBuffer, sizeof socketBuffer);
            (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &socketBuffer, sizeof socketBuffer);
        }
    // The pointers point into `args`, which this function owns by value, so they stay valid
    // through posix_spawn; the trailing null ends the argument list.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    // The file actions run in the child only. Descriptor 0 and 1 both become the helper's end of
    // the pair, so requests and answers share one socket.
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the helper's copies.
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    // Opening /dev/null on descriptor 2 replaces whatever standard error the program has.
    if (!showErrors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // With SETPGROUP and a group of 0, the child leads a new group whose ID is its own pid.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int rc =
        ::posix_spawn(&helper.pid, args[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    if (rc != 0) {
        ::close(pair[0]);
        // No child was started, so `pid` must not name one that KillHelper would signal.
        helper.pid = 0;
        helper.error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return helper;
    }
    helper.socket = pair[0];
    return helper;
}

// The socket is closed before the kill, and both are reset, so a second call does nothing.
void KillHelper(pid_t& pid, int& socket) {
    if (socket >= 0) {
        ::close(socket);
        socket = -1;
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        // waitpid is repeated while a signal interrupts it, so the killed helper is reaped and
        // does not remain as a zombie.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = 0;
    }
}

} // namespace ferrisk
