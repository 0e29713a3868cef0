// DialogContext: what the catalogue and task dialogs are given besides the catalogues they edit:
// how their message boxes are answered, how a dialog they open is run, the name service of the
// resource list, the network access of the embedded network trees, and the clock.
#pragma once

#include "catalogues/date_time.h"
#include "engine/plan/host_names.h"
#include "ui/network/frm_network_tree_view.h"

#include <functional>

class QDialog;

namespace ferrisk {

class MessageBoxes;

struct DialogContext {
    /// Runs a dialog modally and returns its result (QDialog::Accepted or Rejected).
    using Runner = std::function<int(QDialog&)>;

    /// Shows the message boxes; null means the system's boxes. Not owned.
    MessageBoxes* boxes = nullptr;
    /// Runs every dialog that a dialog opens; unset means QDialog::exec().
    Runner run;
    /// Name and address look-ups of the resource list; they run on worker threads.
    HostResolver resolver;
    /// Network access of the network trees the dialogs embed; unset members mean SMB.
    TfrmNetworkTreeView::Services treeServices;
    /// False keeps those trees from walking the network when the stored tree is empty.
    bool walkNetworkWhenEmpty = true;
    /// "Now" (the base of an edited schedule); unset means the system clock.
    std::function<TDateTime()> clock;

    /// The message boxes to use.
    MessageBoxes& Boxes() const;
    /// Runs `dialog` with `run`, or exec().
    int Run(QDialog& dialog) const;
    /// The current time from `clock`, or the system clock.
    TDateTime Now() const;
};

} // namespace ferrisk
