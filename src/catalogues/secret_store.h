// Stored passwords in the desktop keyring: the Secret Service of the session bus, through
// libsecret. A log-on table keeps a reference to the keyring item instead of the password when
// the keyring is there and unlocked, and the password itself (in its 0600 file) when there is no
// keyring at all, as on a server or under the system service manager.
#pragma once

#include "base/status.h"

#include <optional>
#include <string>
#include <string_view>

namespace ferrisk {

/// Which table a keyring item belongs to; the keyring keeps it as the item's "kind" attribute.
enum class SecretKind { Share, Ftp };

/// "share" or "ftp".
std::string_view SecretKindName(SecretKind kind);

/// What the keyring of this session can do now.
struct KeyringState {
    enum Kind {
        /// No session bus (DBUS_SESSION_BUS_ADDRESS unset or empty), or no Secret Service on it.
        Absent,
        /// The default keyring is there and unlocked.
        Ready,
        /// There is a keyring, but it is locked, has no default collection or refuses; or this
        /// process found it ready earlier and cannot reach it any more.
        Unusable,
    };
    Kind kind = Absent;
    /// Absent, Unusable: a sentence saying why (for Absent only when a bus was tried).
    std::string message;
};

/// Asks the Secret Service of the session bus whether its default keyring is there and unlocked.
/// Never asks the user anything: a locked keyring is Unusable, not unlocked by a prompt. Without
/// DBUS_SESSION_BUS_ADDRESS no bus is tried at all. Every function here may be called from any
/// thread; calls into the keyring are made one at a time.
KeyringState ProbeKeyring();

/// Keeps `password` in the default keyring under `key` with the label `label`, and reads it
/// back: Ok only when the keyring gives the same password back.
Status StoreSecret(SecretKind kind, std::string_view key, std::string_view label,
                   std::string_view password);

/// The outcome of a look-up: the password, or why there is none.
struct SecretLookup {
    std::optional<std::string> password;
    std::string problem; ///< when `password` is empty: a sentence saying why
};

/// The password kept under `key`.
SecretLookup LookupSecret(SecretKind kind, std::string_view key);

/// Removes the item kept under `key`; Ok also when there was none.
Status ClearSecret(SecretKind kind, std::string_view key);

/// The text a table keeps instead of a password kept in the keyring: "ferrisk-keyring:" and 12
/// lower-case hexadecimal digits, 28 characters, short enough for every password column.
std::string KeyringReference(std::string_view key);
/// The key of a reference; nothing when `value` is not one (then it is a plain password).
std::optional<std::string> KeyringReferenceKey(std::string_view value);
/// A new random key (12 lower-case hexadecimal digits).
std::string NewSecretKey();

} // namespace ferrisk
