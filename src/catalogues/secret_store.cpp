// Stored passwords in the desktop keyring through libsecret's password calls.
#include "catalogues/secret_store.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <mutex>
#include <sys/random.h>

namespace ferrisk {
namespace {

// libsecret and GDBus are safe to call from several threads, but ThreadSanitizer cannot see
// GLib's own locks; one lock of ours around every call keeps the calls in an order it sees.
std::mutex& keyringLock() {
    // Made on first use inside the function, so the first public call from any thread creates it;
    // ProbeKeyring, StoreSecret, LookupSecret and ClearSecret each take it for their whole run.
    static std::mutex lock;
    return lock;
}

// Built once, thread-safely, as a function-local static. Items are matched on two string
// attributes, "kind" (from SecretKindName) and "key", so the same key under "share" and under
// "ftp" names two different items.
const SecretSchema* schema() {
    static const SecretSchema made = [] {
        SecretSchema s{};
        s.name = "org.ferrisk.Password";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &made;
}

bool busNamed() {
    // An unset or empty variable counts as no bus. probe then returns the default Absent state
    // with an empty message, and notReady supplies the sentence.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

// Takes over `error` and frees it, so each GError may reach this function only once. A null error
// gives "no reason given".
std::string messageOf(GError* error) {
    std::string text = error && error->message ? error->message : "no reason given";
    if (error)
        g_error_free(error);
    return text;
}

// The session bus connection that libsecret shares. A closed bus would otherwise end the whole
// program (GDBus raises SIGTERM when its session connection closes), so that is turned off.
Status connectBus() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
        return Status::Error("the session bus could not be reached (" + messageOf(error) + ")");
    // Called before the closed check, so the setting is in place even when the connection is
    // already closed.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    const bool closed = g_dbus_connection_is_closed(bus);
    g_object_unref(bus);
    if (closed)
        return Status::Error("the connection to the session bus is closed");
    return Status::Ok();
}

// These three D-Bus codes mean nothing owns the Secret Service name. probe treats that as a
// missing keyring, not a refusing one.
bool serviceMissing(const GError* error) {
    return error && error->domain == G_DBUS_ERROR &&
           (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
            error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND);
}

// True once this process found the keyring ready (keyring lock held).
bool seenReady = false;

// A keyring that this process found ready earlier and cannot reach now has gone away (its daemon
// ended, the session bus closed): that is told, where a keyring that never was there is not.
KeyringState missing(std::string why) {
    KeyringState state;
    if (seenReady) {
        state.kind = KeyringState::Unusable;
        state.message = "The desktop keyring has gone away: " + why + ".";
    } else {
        state.message = "There is no desktop keyring: " + why + ".";
    }
    return state;
}

// ProbeKeyring with the keyring lock held.
KeyringState probe() {
    // Checks run in order: bus variable, bus connection, service, default collection, lock state.
    // Each failure returns before the later checks, and only the end marks seenReady.
    KeyringState state;
    if (!busNamed())
        return state;
    if (Status bus = connectBus(); !bus)
        return missing(bus.message());
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service)
        return missing(messageOf(error));
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    g_object_unref(service);
    // Past this test, every failure is Unusable. `error` is still unfreed here unless messageOf
    // already took it in this line.
    if (!collection && serviceMissing(error))
        return missing("no Secret Service answers on the session bus (" + messageOf(error) + ")");
    state.kind = KeyringState::Unusable;
    if (!collection) {
        // A null collection with no error means no collection carries the default alias.
        state.message = error ? "The desktop keyring did not answer: " + messageOf(error) + "."
                              : std::string("The desktop keyring has no default keyring to keep "
                                            "passwords in.");
        return state;
    }
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    if (locked) {
        state.message = "The desktop keyring is locked. Unlock it (for example by logging in "
                        "again) and try again.";
        return state;
    }
    state.kind = KeyringState::Ready;
    seenReady = true;
    return state;
}

// The problem of a keyring that is not ready, for a look-up or a change that needs it.
std::optional<std::string> notReady() {
    // Every look-up or change probes again first, so a keyring locked or gone since the last call
    // is reported before libsecret is asked for the item.
    KeyringState state = probe();
    if (state.kind == KeyringState::Ready)
        return std::nullopt;
    if (state.message.empty())
        state.message = "There is no desktop keyring in this session (DBUS_SESSION_BUS_ADDRESS is "
                        "not set).";
    return state.message;
}

std::string lookupLocked(SecretKind kind, const std::string& key, std::string& problem) {
    GError* error = nullptr;
    // The attribute list ends with nullptr and must name both schema attributes.
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "kind",
                                               SecretKindName(kind).data(), "key", key.c_str(),
                                               nullptr);
    // Callers go by `problem`, not by the returned text, because a stored empty password also
    // comes back as "".
    if (!found) {
        problem = error ? "The desktop keyring refused to give the password: " + messageOf(error) + "."
                        : std::string("The desktop keyring holds no such password.");
        return {};
    }
    std::string password(found);
    secret_password_free(found);
    return password;
}

} // namespace

std::string_view SecretKindName(SecretKind kind) {
    return kind == SecretKind::Ftp ? "ftp" : "share";
}

KeyringState ProbeKeyring() {
    const std::lock_guard hold(keyringLock());
    return probe();
}

Status StoreSecret(SecretKind kind, std::string_view key, std::string_view label,
                   std::string_view password) {
    const std::lock_guard hold(keyringLock());
    if (const auto problem = notReady())
        return Status::Error(*problem);
    const std::string keyText(key), labelText(label), passwordText(password);
    GError* error = nullptr;
    if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, labelText.c_str(),
                                    passwordText.c_str(), nullptr, &error, "kind",
                                    SecretKindName(kind).data(), "key", keyText.c_str(), nullptr))
        return Status::Error("The desktop keyring refused to keep the password: " +
                             messageOf(error) + ".");
    std::string problem;
    // The password is read back under the same lock. A failed look-up or a different text turns
    // the store into an error, so Ok means the keyring really returns this password.
    if (lookupLocked(kind, keyText, problem) != passwordText)
        return Status::Error(problem.empty() ? "The desktop keyring gave back another password "
                                               "than the one it was given."
                                             : problem);
    return Status::Ok();
}

SecretLookup LookupSecret(SecretKind kind, std::string_view key) {
    const std::lock_guard hold(keyringLock());
    SecretLookup out;
    if (auto problem = notReady()) {
        out.problem = std::move(*problem);
        return out;
    }
    std::string password = lookupLocked(kind, std::string(key), out.problem);
    // `password` stays empty whenever lookupLocked set a problem.
    if (out.problem.empty())
        out.password = std::move(password);
    return out;
}

Status ClearSecret(SecretKind kind, std::string_view key) {
    const std::lock_guard hold(keyringLock());
    if (auto problem = notReady())
        return Status::Error(*problem);
    const std::string keyText(key);
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "kind", SecretKindName(kind).data(),
                               "key", keyText.c_str(), nullptr);
    // No item to remove is no error; only a refusal is.
    if (error)
        return Status::Error("The desktop keyring refused to remove the password: " +
                             messageOf(error) + ".");
    return Status::Ok();
}

namespace {
// 16 characters. With the 12 key digits a reference is 28 characters long.
constexpr std::string_view kReferencePrefix = "ferrisk-keyring:";
constexpr std::size_t kKeyDigits = 12;
} // namespace

std::string KeyringReference(std::string_view key) {
    return std::string(kReferencePrefix) + std::string(key);
}

// Only the prefix followed by exactly 12 digits from 0-9a-f counts. For example,
// "ferrisk-keyring:0123456789AB" has upper-case digits and is taken as a plain password.
std::optional<std::string> KeyringReferenceKey(std::string_view value) {
    if (!value.starts_with(kReferencePrefix))
        return std::nullopt;
    const std::string_view key = value.substr(kReferencePrefix.size());
    if (key.size() != kKeyDigits)
        return std::nullopt;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    return std::string(key);
}

std::string NewSecretKey() {
    // 6 random bytes give the 12 hexadecimal digits.
    unsigned char bytes[kKeyDigits / 2] = {};
    std::size_t got = 0;
    // getrandom may fill fewer bytes than asked, or return -1. The loop asks again until all 6
    // bytes are filled.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        // High nibble first, so the byte 0x3c becomes "3c".
        key += kDigits[b >> 4];
        key += kDigits[b & 0xF];
    }
    return key;
}

} // namespace ferrisk
