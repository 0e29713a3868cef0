// DomainTicket: what the user's Kerberos credential cache holds, read once by a helper before it
// signs in to a share with the domain ticket, so that a missing, expired or foreign ticket is
// told in words that name kinit instead of ending in a guest log-on or a bare "access denied".
#pragma once

#include <cstdint>
#include <string>

namespace ferrisk {

/// The ticket of the default credential cache (KRB5CCNAME, else the system's default).
struct DomainTicket {
    enum class State {
        None,    ///< no cache, or a cache without tickets
        Expired, ///< every ticket in the cache has expired
        Valid,   ///< a ticket that has not expired yet
    };
    State state = State::None;
    std::string principal;     ///< "ann@EXAMPLE.COM"; empty when there is no cache
    std::int64_t expiresAt = 0; ///< when the latest ticket expires (seconds since 1970, UTC)
    std::string cacheProblem;   ///< why the cache could not be read, when it exists but cannot be

    /// The user part of the principal ("ann").
    std::string User() const;
    /// The realm of the principal ("EXAMPLE.COM").
    std::string Realm() const;
};

/// Reads the default credential cache; never fails (an unreadable cache reads as None with
/// cacheProblem set).
DomainTicket ReadDomainTicket(std::int64_t now);

/// Whether `ticket` is the one to sign in with for a stored user name: an empty name takes any
/// ticket; "ann", "DOMAIN\ann" and "ann@REALM" take the ticket of ann (letters a to z compared
/// without case, the realm too when the name has one).
bool TicketIsFor(const DomainTicket& ticket, const std::string& storedUser);

/// Whether the Kerberos configuration puts `host` in a realm (its [domain_realm] section, or DNS
/// when the configuration asks for that): a server of a Windows domain, where a guest that is
/// refused most likely lacks a ticket.
bool HostInKerberosRealm(const std::string& host);

/// Why the ticket cannot be used for `storedUser`, as a target's reason (it names kinit), or
/// empty when it can.
std::string TicketProblem(const DomainTicket& ticket, const std::string& storedUser);

} // namespace ferrisk
