// The search configuration catalogue (config.tbl), the configuration in use and its autostart
// entry.
#include "catalogues/config.h"

#include "base/xdg_folders.h"
#include "catalogues/atomic_file.h"
#include "catalogues/catalogue_table_setup.h"

#include <optional>
#include <unistd.h>

namespace ferrisk {
namespace {

std::string executablePath() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

// The program path as one argument of a desktop entry's Exec key: quoted when it holds a
// reserved character, with ", `, $ and \ escaped inside the quotes, "%" doubled (field codes),
// and every backslash doubled once more because Exec is also a string value.
std::string execArgument(const std::string& path) {
    bool quote = false;
    for (char c : path) {
        if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos)
            quote = true;
    }
    std::string arg;
    for (char c : path) {
        if (c == '%') {
            arg += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            arg += '\\';
        arg += c;
    }
    if (quote)
        arg = "\"" + arg + "\"";
    std::string escaped;
    for (char c : arg) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

TConfig::TConfig(ConfigRole role, std::function<TDateTime()> clock)
    : Filters(std::move(clock)), role_(role) {
    const LoadOutcome outcome =
        SetUpCatalogueTable(table_, kFileName,
                            {
                                {"NAME", FieldType::String, 50},
                                {"DEFOULT", FieldType::SmallInt},
                                {"STARTUP", FieldType::Boolean},
                                {"MINIMIZED", FieldType::Boolean},
                                {"SCHEDULER", FieldType::Boolean},
                                {"LOADPREDCONFIG", FieldType::Boolean},
                                {"SEARCHHISTORY", FieldType::Boolean},
                                {"SEARCHONLOCAL", FieldType::Boolean},
                                {"SEARCHONFTP", FieldType::Boolean},
                                {"SEARCHOPTION", FieldType::Integer},
                                {"LISTCOMPUTERS", FieldType::Memo},
                                {"LISTFTP", FieldType::Memo},
                                {"THREADSCOUNT", FieldType::Integer},
                                {"ACTIVEFILTERID", FieldType::Integer},
                                {"DISPLAYCOL_SIZE", FieldType::Boolean},
                                {"DISPLAYCOL_DATETIME", FieldType::Boolean},
                                {"DISPLAYCOL_ATTR", FieldType::Boolean},
                                {"DISPLAYCOL_RELEVANCY", FieldType::Boolean},
                                {"MINSIMILARITY", FieldType::Integer},
                                {"SHOWTHREADS", FieldType::Boolean},
                                {"VIEWRESULTSFILESIZEIN", FieldType::Integer},
                                {"SEARCHDOCUMENTS", FieldType::Boolean},
                                {"ARCHIVEDEPTH", FieldType::Integer},
                                {"INDEXSERVER", FieldType::String, 255},
                            });
    loadProblem_ = LoadProblemText(outcome, table_.fileName());
}

TConfig::~TConfig() {
    if (role_ == ConfigRole::Main)
        (void)SaveFile(); // nothing can be done about a failed write at this point
}

std::int32_t TConfig::FindIdByName(const std::string& name) {
    return table_.locate("NAME", name) ? table_.asInteger("ID") : -1;
}

int TConfig::Count() const {
    return table_.recordCount();
}

void TConfig::SetSearchOption(int value) {
    if (value >= 0 && value <= 2)
        SEARCHOPTION = value;
}

void TConfig::SetArchiveDepth(std::int32_t depth) {
    if (depth >= 0 && depth <= kMaxArchiveDepth)
        ARCHIVEDEPTH = depth;
}

void TConfig::SetScheduler(bool on) {
    SCHEDULER = on;
    if (schedulerHook_)
        schedulerHook_(on);
}

void TConfig::MarkDefault(std::int32_t id) {
    edits_.MarkOnly("LOADPREDCONFIG", id);
}

std::int32_t TConfig::DefaultId() {
    std::int32_t id = -1;
    for (table_.first(); !table_.eof(); table_.next()) {
        if (table_.asBoolean("LOADPREDCONFIG"))
            id = table_.asInteger("ID");
    }
    table_.first();
    return id;
}

void TConfig::copyCurrentRow() {
    NAME = table_.asString("NAME");
    ID = table_.asInteger("ID");
    STARTUP = table_.asBoolean("STARTUP");
    MINIMIZED = table_.asBoolean("MINIMIZED");
    SCHEDULER = table_.asBoolean("SCHEDULER");
    LOADPREDCONFIG = table_.asBoolean("LOADPREDCONFIG");
    SEARCHHISTORY = table_.asBoolean("SEARCHHISTORY");
    SEARCHONLOCAL = table_.asBoolean("SEARCHONLOCAL");
    SEARCHONFTP = table_.asBoolean("SEARCHONFTP");
    THREADSCOUNT = table_.asInteger("THREADSCOUNT");
    ACTIVEFILTERID = table_.asInteger("ACTIVEFILTERID");
    ListComputers = SplitMemoLines(table_.asString("LISTCOMPUTERS"));
    ListFtp = SplitMemoLines(table_.asString("LISTFTP"));
    SetSearchOption(table_.asInteger("SEARCHOPTION")); // a stored value outside 0..2 is ignored
    DISPLAYCOL_SIZE = table_.asBoolean("DISPLAYCOL_SIZE");
    DISPLAYCOL_DATETIME = table_.asBoolean("DISPLAYCOL_DATETIME");
    DISPLAYCOL_ATTR = table_.asBoolean("DISPLAYCOL_ATTR");
    DISPLAYCOL_RELEVANCY = table_.asBoolean("DISPLAYCOL_RELEVANCY");
    MINSIMILARITY = table_.asInteger("MINSIMILARITY");
    SHOWTHREADS = table_.asBoolean("SHOWTHREADS");
    VIEWRESULTSFILESIZEIN = table_.asInteger("VIEWRESULTSFILESIZEIN");
    // Rows written before these columns existed hold null there: they get the defaults.
    SEARCHDOCUMENTS = table_.isNull("SEARCHDOCUMENTS") || table_.asBoolean("SEARCHDOCUMENTS");
    ARCHIVEDEPTH = kDefaultArchiveDepth;
    if (!table_.isNull("ARCHIVEDEPTH"))
        SetArchiveDepth(table_.asInteger("ARCHIVEDEPTH"));
    INDEXSERVER = table_.asString("INDEXSERVER");
    if (ACTIVEFILTERID != -1)
        LoadActiveFilter();
    else
        loadedFilterId_ = -1;
}

bool TConfig::LoadById(std::int32_t id) {
    if (!table_.locate("ID", std::int64_t{id}))
        return false;
    copyCurrentRow();
    return true;
}

bool TConfig::LoadByRecNo(int n) {
    if (!table_.goToRecNo(n))
        return false;
    copyCurrentRow();
    return true;
}

void TConfig::writeRow(bool markDefault) {
    table_.setString("NAME", NAME);
    table_.setBoolean("STARTUP", STARTUP);
    table_.setBoolean("MINIMIZED", MINIMIZED);
    table_.setBoolean("SCHEDULER", SCHEDULER);
    table_.setBoolean("LOADPREDCONFIG", markDefault || LOADPREDCONFIG);
    table_.setBoolean("SEARCHHISTORY", SEARCHHISTORY);
    table_.setBoolean("SEARCHONLOCAL", SEARCHONLOCAL);
    table_.setBoolean("SEARCHONFTP", SEARCHONFTP);
    table_.setInteger("SEARCHOPTION", SEARCHOPTION);
    table_.setString("LISTCOMPUTERS", JoinMemoLines(ListComputers));
    table_.setString("LISTFTP", JoinMemoLines(ListFtp));
    table_.setInteger("THREADSCOUNT", THREADSCOUNT);
    table_.setInteger("ACTIVEFILTERID", ACTIVEFILTERID);
    table_.setBoolean("DISPLAYCOL_SIZE", DISPLAYCOL_SIZE);
    table_.setBoolean("DISPLAYCOL_DATETIME", DISPLAYCOL_DATETIME);
    table_.setBoolean("DISPLAYCOL_ATTR", DISPLAYCOL_ATTR);
    table_.setBoolean("DISPLAYCOL_RELEVANCY", DISPLAYCOL_RELEVANCY);
    table_.setInteger("MINSIMILARITY", MINSIMILARITY);
    table_.setBoolean("SHOWTHREADS", SHOWTHREADS);
    table_.setInteger("VIEWRESULTSFILESIZEIN", VIEWRESULTSFILESIZEIN);
    table_.setBoolean("SEARCHDOCUMENTS", SEARCHDOCUMENTS);
    table_.setInteger("ARCHIVEDEPTH", ARCHIVEDEPTH);
    table_.setString("INDEXSERVER", INDEXSERVER);
}

std::int32_t TConfig::AppendCurrent() {
    ID = edits_.Add([this](CatalogTable&) { writeRow(true); });
    return ID;
}

bool TConfig::UpdateRow(std::int32_t id) {
    return edits_.Update(id, [this](CatalogTable&) { writeRow(false); });
}

const std::string& TConfig::Reload() {
    const EditsWritten refreshed = edits_.Refresh();
    ID = refreshed.IdNow(ID);
    loadProblem_ = refreshed.fileProblem;
    return loadProblem_;
}

Status TConfig::SaveFile() {
    if (role_ != ConfigRole::Main)
        return Status::Error("config.tbl is written only by the main configuration");
    const EditsWritten written = edits_.Write();
    ID = written.IdNow(ID);
    if (!written.fileProblem.empty())
        loadProblem_ = written.fileProblem;
    if (!written.write.ok())
        return written.write;
    if (!written.gone.empty())
        return Status::Error(
            "The configuration with ID " + std::to_string(written.gone.front()) +
            " is no longer stored in \"" + table_.fileName() +
            "\" (the file was replaced meanwhile), so its changes were not saved.");
    return Status::Ok();
}

std::string TConfig::AutostartFilePath() {
    const std::optional<std::string> home = XdgConfigHome();
    return home ? *home + "/autostart/ferrisk.desktop" : std::string();
}

void TConfig::SetStartup(bool on) {
    STARTUP = on;
    const std::string file = AutostartFilePath();
    if (file.empty())
        return;
    if (!on) {
        ::unlink(file.c_str());
        return;
    }
    const std::string program = executablePath();
    if (program.empty())
        return;
    MakePrivateFolders(file.substr(0, file.find_last_of('/')));
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Version=1.0\n"
                              "Name=Ferrisk\n"
                              "Comment=Find files across the local network\n"
                              "Exec=" +
                              execArgument(program) +
                              "\n"
                              "Icon=ferrisk\n"
                              "Terminal=false\n"
                              "Categories=Utility;\n"
                              "X-GNOME-Autostart-enabled=true\n";
    (void)WriteFileAtomically(file, entry, 0644);
}

TConfig::DisplayColumns TConfig::GetDisplayColumns() const {
    return DisplayColumns{DISPLAYCOL_SIZE, DISPLAYCOL_DATETIME, DISPLAYCOL_ATTR,
                          DISPLAYCOL_RELEVANCY};
}

void TConfig::SetDisplayColumns(bool size, bool dateTime, bool attributes, bool relevancy) {
    DISPLAYCOL_SIZE = size;
    DISPLAYCOL_DATETIME = dateTime;
    DISPLAYCOL_ATTR = attributes;
    DISPLAYCOL_RELEVANCY = relevancy;
}

bool TConfig::LoadActiveFilter() {
    loadedFilterId_ = -1;
    if (ACTIVEFILTERID == -1 || !Filters.LoadById(ACTIVEFILTERID))
        return false;
    loadedFilterId_ = ACTIVEFILTERID;
    return true;
}

bool TConfig::ActiveFilterLoaded() const {
    return ACTIVEFILTERID != -1 && loadedFilterId_ == ACTIVEFILTERID &&
           Filters.ID == ACTIVEFILTERID;
}

} // namespace ferrisk
