// DialogStateStore: the remembered answers of the message dialogs, one value per dialog caption
// (1: show the dialog, 0: do not show it again), in $XDG_CONFIG_HOME/Ferrisk/dialogs.ini.
#pragma once

#include <QString>

namespace ferrisk {

class DialogStateStore {
public:
    /// Path of dialogs.ini as the environment says now ($XDG_CONFIG_HOME, else ~/.config); empty
    /// when no home folder is known (nothing is then stored or read).
    static QString FilePath();
    /// True unless a 0 is stored for `caption`; a missing, unreadable or odd value means "show".
    static bool ShouldShow(const QString& caption);
    /// Stores `show` (1) or "do not show again" (0) for `caption`; failures are ignored.
    static void Record(const QString& caption, bool show);
    /// The stored value for `caption`: 1, 0, or -1 when none is stored.
    static int StoredValue(const QString& caption);
    /// Forgets every stored answer (the group "Dialogs").
    static void Reset();
};

/// The per-user configuration folder of Ferrisk: $XDG_CONFIG_HOME/Ferrisk (default
/// ~/.config/Ferrisk); empty when no home folder is known.
QString ConfigFolderPath();
/// Creates ConfigFolderPath and its missing parents private (mode 0700); folders that exist keep
/// their mode.
void MakeConfigFolder();

} // namespace ferrisk
