// DomainTicket: the default credential cache read through libkrb5.
#include "smb/domain_ticket.h"

#include "base/ascii_case.h"

#include <krb5.h>

#include <ctime>

namespace ferrisk {
namespace {

// "2026-12-14 04:12 UTC".
std::string utcText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    ::gmtime_r(&t, &parts);
    // "2026-12-14 04:12 UTC" is 20 characters plus the terminator, so 32 bytes leave room for any
    // four-digit year.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

std::string krb5Message(krb5_context context, krb5_error_code code) {
    const char* message = krb5_get_error_message(context, code);
    std::string text = message ? message : "error " + std::to_string(code);
    krb5_free_error_message(context, message);
    return text;
}

// Reads the cache's principal and tickets into `ticket`.
void readCache(krb5_context context, krb5_ccache cache, std::int64_t now, DomainTicket& ticket) {
    krb5_principal principal = nullptr;
    // A failure here returns with state None and cacheProblem empty, which TicketProblem words as
    // "there is no domain ticket" rather than as an unreadable cache.
    if (krb5_cc_get_principal(context, cache, &principal) != 0)
        return; // no cache file, or one without a principal: no ticket
    char* name = nullptr;
    // If the name cannot be unparsed, principal stays empty but the tickets are still read below.
    if (krb5_unparse_name(context, principal, &name) == 0) {
        ticket.principal = name;
        krb5_free_unparsed_name(context, name);
    }
    krb5_free_principal(context, principal);

    krb5_cc_cursor cursor = nullptr;
    // A cache with a principal whose entries cannot be walked keeps state None and sets
    // cacheProblem, so TicketProblem reports the cache as unreadable.
    if (const krb5_error_code code = krb5_cc_start_seq_get(context, cache, &cursor); code != 0) {
        ticket.cacheProblem = krb5Message(context, code);
        return;
    }
    bool any = false;
    krb5_creds creds;
    // Each call fills `creds` afresh, so its contents are freed at the end of every pass; the loop
    // ends at the first nonzero code, the end of the cache or an error.
    while (krb5_cc_next_cred(context, cache, &cursor, &creds) == 0) {
        // Entries that only hold the cache's settings are no tickets.
        if (!krb5_is_config_principal(context, creds.server)) {
            any = true;
            const std::int64_t end = creds.times.endtime;
            // expiresAt starts at 0 and keeps the largest end time, so one live ticket makes the
            // whole cache count as valid.
            if (end > ticket.expiresAt)
                ticket.expiresAt = end;
        }
        krb5_free_cred_contents(context, &creds);
    }
    krb5_cc_end_seq_get(context, cache, &cursor);
    // State changes only when a real ticket was seen; for tickets ending at 1000 and 2000 with now
    // at 1500, expiresAt is 2000 > 1500, so Valid.
    if (any)
        ticket.state =
            ticket.expiresAt > now ? DomainTicket::State::Valid : DomainTicket::State::Expired;
}

} // namespace

std::string DomainTicket::User() const {
    return principal.substr(0, principal.rfind('@'));
}

std::string DomainTicket::Realm() const {
    const std::size_t at = principal.rfind('@');
    // Without an "@" there is no realm, so the result is empty.
    return at == std::string::npos ? std::string() : principal.substr(at + 1);
}

DomainTicket ReadDomainTicket(std::int64_t now) {
    DomainTicket ticket;
    krb5_context context = nullptr;
    // Without a context there is no library message to fetch, so the bare error code is reported.
    if (const krb5_error_code code = krb5_init_context(&context); code != 0) {
        ticket.cacheProblem = "Kerberos could not be set up (error " + std::to_string(code) + ")";
        return ticket;
    }
    krb5_ccache cache = nullptr;
    if (const krb5_error_code code = krb5_cc_default(context, &cache); code != 0) {
        ticket.cacheProblem = krb5Message(context, code);
    } else {
        readCache(context, cache, now, ticket);
        // The cache is closed only on this path, where krb5_cc_default opened it.
        krb5_cc_close(context, cache);
    }
    krb5_free_context(context);
    return ticket;
}

bool HostInKerberosRealm(const std::string& host) {
    krb5_context context = nullptr;
    // An empty host returns before a context is made, so nothing is left to free.
    if (host.empty() || krb5_init_context(&context) != 0)
        return false;
    bool inRealm = false;
    char** realms = nullptr;
    if (krb5_get_host_realm(context, host.c_str(), &realms) == 0 && realms) {
        // No mapping gives the referral realm, the empty name.
        inRealm = realms[0] && realms[0][0] != '\0';
        krb5_free_host_realm(context, realms);
    }
    krb5_free_context(context);
    return inRealm;
}

bool TicketIsFor(const DomainTicket& ticket, const std::string& storedUser) {
    std::string user = storedUser;
    std::string realm;
    if (const std::size_t slash = user.find_first_of("\\/"); slash != std::string::npos)
        user.erase(0, slash + 1); // the NetBIOS domain: not the realm's spelling, not compared
    if (const std::size_t at = user.rfind('@'); at != std::string::npos) {
        realm = user.substr(at + 1);
        user.erase(at);
    }
    // An empty stored name, or one like "DOMAIN\" that is empty after the split, accepts any
    // ticket.
    if (user.empty())
        return true;
    return EqualsNoCaseAscii(user, ticket.User()) &&
           (realm.empty() || EqualsNoCaseAscii(realm, ticket.Realm()));
}

std::string TicketProblem(const DomainTicket& ticket, const std::string& storedUser) {
    // None and Expired return here before the user is checked; only Valid goes on to TicketIsFor.
    switch (ticket.state) {
    case DomainTicket::State::None:
        if (!ticket.cacheProblem.empty())
            return "the Kerberos credential cache cannot be read (" + ticket.cacheProblem +
                   "); sign in to the domain with kinit";
        return "there is no domain ticket; sign in to the domain with kinit first";
    case DomainTicket::State::Expired:
        return "the domain ticket of " + ticket.principal + " expired at " +
               utcText(ticket.expiresAt) + "; get a new one with kinit";
    case DomainTicket::State::Valid:
        break;
    }
    if (!TicketIsFor(ticket, storedUser))
        return "the domain ticket is for " + ticket.principal + ", not for " + storedUser +
               "; sign in as " + storedUser + " with kinit";
    // An empty string tells the caller the ticket can be used.
    return {};
}

} // namespace ferrisk
