// Private temporary copies of archives that need random access but come from a source read front
// to back (a share, an FTP server, an entry of another archive).
#pragma once

#include "base/byte_source.h"
#include "base/status.h"

#include <functional>
#include <string>

namespace ferrisk {

/// Copies `source` into a new file in $TMPDIR (else /tmp), made with mkstemp and unlinked at
/// once, so that it disappears with its descriptor whatever happens. `keepGoing` is asked before
/// each block; a false answer ends the copy. Returns the open descriptor (the caller closes it),
/// or -1 with `status` saying why (empty message when `keepGoing` ended it).
int CopyToTemporaryFile(ByteSource& source, Status& status, const std::function<bool()>& keepGoing);

/// $TMPDIR when set and not empty, else "/tmp".
std::string TemporaryFolder();

} // namespace ferrisk
