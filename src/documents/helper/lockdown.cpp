// LockDown: PR_SET_NO_NEW_PRIVS, a Landlock ruleset that grants no writes at all, and a seccomp
// filter that refuses new sockets. Both are plain system calls: no library is needed.
#include "documents/helper/lockdown.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <linux/audit.h>
#define FERRISK_SECCOMP_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#include <linux/audit.h>
#define FERRISK_SECCOMP_ARCH AUDIT_ARCH_AARCH64
#endif

namespace ferrisk {

namespace {

// Landlock's interface, spelled out here: the kernel headers of older distributions lack its
// later parts (network and scopes), and the kernel takes the smaller structure from older ABIs.
constexpr long kCreateRuleset = 444, kRestrictSelf = 446;
constexpr std::uint32_t kRulesetVersion = 1U << 0;
struct RulesetAttr {
    std::uint64_t handledFs = 0;
    std::uint64_t handledNet = 0;
    std::uint64_t scoped = 0;
};
// Every right that changes the file system: writing, truncating, creating, linking, renaming,
// removing. Reading is left alone: the readers load their libraries and data files.
constexpr std::uint64_t kFsWriteV1 = (1ULL << 1) | (1ULL << 4) | (1ULL << 5) | (1ULL << 6) |
                                     (1ULL << 7) | (1ULL << 8) | (1ULL << 9) | (1ULL << 10) |
                                     (1ULL << 11) | (1ULL << 12);
constexpr std::uint64_t kFsRefer = 1ULL << 13, kFsTruncate = 1ULL << 14;
constexpr std::uint64_t kNetBindTcp = 1ULL << 0, kNetConnectTcp = 1ULL << 1;
constexpr std::uint64_t kScopeAbstractUnix = 1ULL << 0, kScopeSignal = 1ULL << 1;

std::string landlock() {
    const long abi = ::syscall(kCreateRuleset, nullptr, 0, kRulesetVersion);
    if (abi < 1)
        return "no Landlock in this kernel";
    RulesetAttr attr;
    std::size_t size = offsetof(RulesetAttr, handledNet);
    attr.handledFs = kFsWriteV1 | (abi >= 2 ? kFsRefer : 0) | (abi >= 3 ? kFsTruncate : 0);
    std::string what = "no file writes";
    if (abi >= 4) {
        attr.handledNet = kNetBindTcp | kNetConnectTcp;
        size = offsetof(RulesetAttr, scoped);
        what += ", no TCP";
    }
    if (abi >= 6) {
        attr.scoped = kScopeAbstractUnix | kScopeSignal;
        size = sizeof attr;
        what += ", no abstract sockets or signals outside";
    }
    // No rule is added: what the ruleset handles is denied everywhere.
    const long ruleset = ::syscall(kCreateRuleset, &attr, size, 0U);
    if (ruleset < 0)
        return "Landlock refused the ruleset";
    const long rc = ::syscall(kRestrictSelf, ruleset, 0U);
    ::close(static_cast<int>(ruleset));
    return rc == 0 ? "Landlock: " + what : "Landlock refused to restrict the helper";
}

std::string seccomp() {
#ifdef FERRISK_SECCOMP_ARCH
    // Refuses socket() and socketpair() with EACCES; the helper's socket to the program is
    // already open. A system call of another architecture ends the helper.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FERRISK_SECCOMP_ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
        // The x32 numbers of the same calls.
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000U, 2, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JA, 0, 0, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socketpair, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0)
        return "seccomp refused the filter";
    return "seccomp: no new sockets";
#else
    return "no seccomp filter for this architecture";
#endif
}

} // namespace

std::string LockDown() {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return "not locked down: no_new_privs refused";
    return "no new privileges; " + landlock() + "; " + seccomp();
}

} // namespace ferrisk
