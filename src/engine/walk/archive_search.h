// Archives as folders in a search: whether a run opens them and with which limits. The walk over
// their entries is FileMatcher's (file_matcher_archives.cpp); the reading is the archives
// library's.
#pragma once

#include "archives/archive_walk.h"

namespace ferrisk {

class TConfig;

/// How a run treats archives.
struct ArchiveSearchOptions {
    /// Archives are walked as folders (the configuration's "Search inside documents and
    /// archives" and an archive depth above 0).
    bool enabled = false;
    ArchiveLimits limits;
};

/// The options of a run with `config` (null: a run without a configuration, archives closed).
ArchiveSearchOptions ArchiveSearchOptionsOf(const TConfig* config);

} // namespace ferrisk
