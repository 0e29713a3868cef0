// TConfig: the catalogue of stored search configurations (config.tbl) and the one configuration
// in use, held field by field, with its filter and credential catalogues.
#pragma once

#include "base/status.h"
#include "catalogues/catalog_table.h"
#include "catalogues/date_time.h"
#include "catalogues/network_passwords.h"
#include "catalogues/row_edits.h"
#include "catalogues/search_filters.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// Who may write config.tbl. Only the main window's configuration writes the file; the objects
/// that scheduled runs and the schedule dialog create only read it, so a short-lived object never
/// puts older rows back over a save of the main one.
enum class ConfigRole {
    Main,     ///< writes config.tbl in SaveFile and when destroyed
    ReadOnly, ///< never writes config.tbl
};

/// A search configuration. The public fields are the configuration in use; the table holds the
/// stored configurations. Loading copies a row into the fields, AppendCurrent and UpdateRow copy
/// the fields into a row; only SaveFile (and destroying a Main object) writes the file.
///
/// The table is a copy read when the object was made (or at Reload). SaveFile therefore does not
/// write that copy back: it applies the rows this object appended, the columns it changed and the
/// default it marked onto the rows config.tbl holds at that moment (see RowEdits), so
/// configurations that another program stored meanwhile (ferrisk-cli, another window) stay.
///
/// Active filter: `ACTIVEFILTERID` names the filter whose values `Filters` should hold. That
/// filter may have been deleted meanwhile, so whoever loads it goes through LoadActiveFilter, and
/// a run asks RunFilterId(): it is -1 (no active filter, every file passes) unless the active
/// filter was really loaded into `Filters`.
///
/// Used on the main thread; a run's workers only read the fields.
class TConfig {
public:
    /// The four DISPLAYCOL_ values.
    struct DisplayColumns {
        bool size = true;
        bool dateTime = true;
        bool attributes = true;
        bool relevancy = true;
    };

    /// The table file in the Database folder.
    static constexpr std::string_view kFileName = "config.tbl";

    /// Sets the defaults, loads config.tbl, filters.tbl and netpath.tbl from the Database folder;
    /// loads no configuration row. `clock` gives "now" to the filter catalogue.
    explicit TConfig(ConfigRole role, std::function<TDateTime()> clock = Now);
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;
    /// A Main object writes config.tbl (errors are swallowed); a ReadOnly one writes nothing.
    ~TConfig();

    /// The role given at construction.
    ConfigRole Role() const { return role_; }
    /// Empty when config.tbl was read or did not exist; otherwise what was wrong with it (the
    /// file was moved aside and the list starts empty). `Filters` and `Passwords` report their
    /// own files.
    const std::string& LoadProblem() const { return loadProblem_; }
    /// Reads config.tbl again, so that configurations other programs stored meanwhile show; the
    /// changes of this object that wait for SaveFile are applied onto it again (an appended
    /// configuration may get another ID; `ID` follows it). The current values stay. Gives
    /// LoadProblem.
    const std::string& Reload();

    /// ID of the first row (ID order) whose NAME equals `name` exactly (with case), or -1.
    std::int32_t FindIdByName(const std::string& name);
    /// Number of stored configurations.
    int Count() const;

    /// SEARCHOPTION: 0 entire network, 1 only ListComputers, 2 all but ListComputers.
    int GetSearchOption() const { return SEARCHOPTION; }
    /// Sets SEARCHOPTION; a value outside 0 to 2 is ignored.
    void SetSearchOption(int value);
    /// Called by SetScheduler with the new state; the main window switches its schedule timer.
    void SetSchedulerHook(std::function<void(bool)> hook) { schedulerHook_ = std::move(hook); }
    /// SCHEDULER := on, and the scheduler hook (when set) is told.
    void SetScheduler(bool on);
    /// Sets LOADPREDCONFIG true on the row with `id` and false on every other row; does not save.
    void MarkDefault(std::int32_t id);
    /// ID of the last row in ID order whose LOADPREDCONFIG is true, or -1.
    std::int32_t DefaultId();

    /// Copies the row with `id` into the fields and, when ACTIVEFILTERID is not -1, loads the
    /// active filter (LoadActiveFilter). Returns false and changes nothing when no row has `id`.
    bool LoadById(std::int32_t id);
    /// As LoadById, for record number `n` (1-based, ID order).
    bool LoadByRecNo(int n);
    /// Appends the fields as a new row with LOADPREDCONFIG true (the field is not changed), makes
    /// its ID the current ID and returns it; does not save. SaveFile gives the row an ID the file
    /// has never issued, which may differ from this one: `ID` then follows it.
    std::int32_t AppendCurrent();
    /// Writes the fields into the row with `id`, LOADPREDCONFIG as it is; does not save. Returns
    /// false and changes nothing when no row has `id`.
    bool UpdateRow(std::int32_t id);
    /// Writes this object's changes into config.tbl as it is now (see the class comment). A
    /// ReadOnly object writes nothing and returns an error saying so. A change of a configuration
    /// that the file no longer holds is dropped and the error says so.
    Status SaveFile();

    /// STARTUP := on, and writes or removes the autostart entry
    /// $XDG_CONFIG_HOME/autostart/ferrisk.desktop (default ~/.config/autostart) that starts the
    /// running executable when the user logs on. Failures are not reported.
    void SetStartup(bool on);
    /// Path of the autostart entry that SetStartup writes (empty when no home folder is known).
    static std::string AutostartFilePath();

    DisplayColumns GetDisplayColumns() const;
    void SetDisplayColumns(bool size, bool dateTime, bool attributes, bool relevancy);

    /// Loads the filter ACTIVEFILTERID into `Filters`. Returns false when ACTIVEFILTERID is -1 or
    /// names a filter that is not stored (then `Filters` keeps its values and RunFilterId() is -1).
    bool LoadActiveFilter();
    /// True when the last LoadActiveFilter loaded the filter ACTIVEFILTERID names now.
    bool ActiveFilterLoaded() const;
    /// The filter ID a run applies: ACTIVEFILTERID when that filter is loaded in `Filters`,
    /// otherwise -1 (no filter).
    std::int32_t RunFilterId() const { return ActiveFilterLoaded() ? ACTIVEFILTERID : -1; }

    // --- the configuration in use -----------------------------------------------------------
    std::string NAME = "default";
    std::int32_t ID = 0;
    bool STARTUP = true;
    bool MINIMIZED = false;
    bool SCHEDULER = true;
    bool LOADPREDCONFIG = true;
    /// Whether the mask and search-text histories and the search history log are kept. On
    /// until a configuration says otherwise: a first start keeps its histories.
    bool SEARCHHISTORY = true;
    bool SEARCHONLOCAL = false;
    bool SEARCHONFTP = false;
    /// 0, 1 or 2; see GetSearchOption.
    int SEARCHOPTION = 0;
    /// "\\NAME", "\\NAME\share\path", or an address range "a;b;c;first;last".
    std::vector<std::string> ListComputers;
    /// IDs of FTP servers (TSearchFTP), one decimal number per line.
    std::vector<std::string> ListFtp;
    std::int32_t THREADSCOUNT = 2;
    /// ID of the active search filter, -1 for none.
    std::int32_t ACTIVEFILTERID = -1;
    bool DISPLAYCOL_SIZE = true;
    bool DISPLAYCOL_DATETIME = true;
    bool DISPLAYCOL_ATTR = true;
    bool DISPLAYCOL_RELEVANCY = true;
    std::int32_t MINSIMILARITY = 0;
    bool SHOWTHREADS = true;
    /// Unit of result sizes: 0 bytes, 1 KB, 2 MB.
    std::int32_t VIEWRESULTSFILESIZEIN = 0;
    /// "Search inside documents and archives": the content tests read the text of documents
    /// and the entries of archives instead of their raw bytes. On by default, and for stored
    /// configurations from before the column existed.
    bool SEARCHDOCUMENTS = true;
    /// How deep archives inside archives are opened (0: archives are not opened as folders).
    std::int32_t ARCHIVEDEPTH = kDefaultArchiveDepth;
    /// The default of ARCHIVEDEPTH, and the largest value a configuration may hold.
    static constexpr std::int32_t kDefaultArchiveDepth = 2;
    static constexpr std::int32_t kMaxArchiveDepth = 8;
    /// Sets ARCHIVEDEPTH; a value outside 0 to kMaxArchiveDepth is ignored.
    void SetArchiveDepth(std::int32_t depth);
    /// Where the file index is kept: empty for the embedded database in the data folder, or
    /// the connection string of a shared PostgreSQL server ("host=db dbname=ferrisk user=..").
    /// Never holds a password: the server's password comes from the user's ~/.pgpass.
    std::string INDEXSERVER;

    /// The settings were changed in the configuration dialog and not saved since.
    bool Modified = false;

    /// Filter catalogue; its current values are the active filter's.
    TSearchFilters Filters;
    /// Network credentials catalogue.
    TNetworkPasswords Passwords;

private:
    void copyCurrentRow();
    void writeRow(bool markDefault);

    ConfigRole role_;
    CatalogTable table_;
    RowEdits edits_{table_};
    std::string loadProblem_;
    std::function<void(bool)> schedulerHook_;
    std::int32_t loadedFilterId_ = -1; // the ID LoadActiveFilter last loaded, -1 for none
};

} // namespace ferrisk
