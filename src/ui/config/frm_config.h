// TfrmConfig: the configuration dialog ("Configuration"). It edits the main window's current
// configuration in memory (applied when it closes with OK after a change), and through it the FTP
// server and filter catalogues, which it changes at once (and lists anew after each change, rows
// other programs stored meanwhile included). Its pages: "General", "Search
// Settings", "Net Search" (where to search, the network map and the resource list), "FTP Search"
// and "Filter".
#pragma once

#include "catalogues/search_ftp.h"
#include "ui/common/dialog_context.h"

#include <QDialog>
#include <QVariant>

#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QMimeData;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidgetItem;

namespace ferrisk {

class DialogHeader;
class DigitSpinEdit;
struct NumberSetting;
class DropListView;
class ResourceLookup;
class TConfig;
class TfrmNetworkTreeView;

class TfrmConfig : public QDialog {
    Q_OBJECT
public:
    enum Page {
        GeneralPage = 0,
        SearchSettingsPage = 1,
        NetSearchPage = 2,
        FtpSearchPage = 3,
        FilterPage = 4
    };
    /// Hidden data of the list rows.
    enum Role {
        RangePartsRole = Qt::UserRole, ///< resource rows: the five range parts (empty: single)
        KeyRole,                       ///< resource rows: a key of their own
        PendingRole,                   ///< resource rows: a look-up may still change the row
        LoginRole,                     ///< FTP rows
        PasswordRole,                  ///< FTP rows
        IdRole,                        ///< FTP and filter rows: the catalogue ID
    };

    /// Fills the dialog from `config` and the catalogues; it shows the "Net Search" page.
    TfrmConfig(TConfig& config, const DialogContext& context, QWidget* parent = nullptr);
    ~TfrmConfig() override;

    /// Shows page `page` (see Page).
    void SetPage(int page);
    int CurrentPage() const;
    /// Set by every change of an option field and of a list; cleared at the end of opening.
    bool SettingsChanged() const { return settingsChanged_; }

    TfrmNetworkTreeView* NetworkTree() const { return tree_; }
    DropListView* ResourceList() const { return lvResources_; }
    DropListView* FtpList() const { return lvFtp_; }
    DropListView* AllFtpList() const { return lvAllFtp_; }
    DropListView* FilterList() const { return lvFilters_; }
    /// Resource look-ups still running.
    int PendingLookups() const;
    /// "Search in": 0 entire network, 1 only these resources, 2 excluding them.
    int SearchIn() const;
    /// The lines ListComputers gets when the dialog is applied.
    std::vector<std::string> ResourceLines() const;

    // --- the buttons (also reachable by tests) -------------------------------------------------
    void AddTreeSelectionToList();
    void AddResource();
    void EditResource();
    void DeleteResource();
    void AddFtpServer();
    void EditFtpServer();
    void DeleteFtpServer();
    void AddFtpServerToList();
    void AddFilter();
    void EditFilter();
    void DeleteFilter();
    void ToggleActiveFilter();
    /// The "OK" button of the "General" page: the defaults of most options.
    void ResetGeneralOptions();

    // --- drops -------------------------------------------------------------------------------
    /// Nodes of a network tree dropped on the resource list.
    void DropOnResourceList(const QMimeData* data, QObject* source);
    /// A row of the list of all FTP servers dropped on the configuration's FTP list.
    void DropOnFtpList(const QMimeData* data, QObject* source);

    /// OK: with changed settings, the similarity and thread fields must hold numbers in their
    /// ranges and the index server must be empty or a connection string without a password;
    /// the dialog stays open with the focus on the first field that fails.
    void accept() override;
    /// Applies the fields when closed with OK after a change, and loads the active filter back
    /// into the configuration's filter object however it closes.
    void done(int result) override;

private:
    enum class Duplicates { Allowed, SkipQuietly, Warn };

    /// "\\a.b.c.d-e" of the five parts of an address range, as the resource list shows it.
    static QString rangeText(const QStringList& parts);
    /// Refuses the five parts of an address range with a message when they make none.
    bool refuseRange(const QStringList& parts);
    void buildGeneralPage(QWidget* page);
    void buildSearchSettingsPage(QWidget* page);
    void buildNetSearchPage(QWidget* page);
    void buildFtpPage(QWidget* page);
    void buildFilterPage(QWidget* page);
    void fill();
    void changed();
    void addResourceText(const std::string& text, Duplicates duplicates);
    void addTreePaths(const std::vector<std::string>& paths, bool viaDrop);
    QTreeWidgetItem* resourceRow(const QString& text, const QTreeWidgetItem* except) const;
    QTreeWidgetItem* findByKey(int key) const;
    QTreeWidgetItem* newResourceRow(const QString& text, const QString& address,
                                    const QStringList& parts);
    QTreeWidgetItem* addFtpRow(DropListView* list, const TSearchFTP::Server& server);
    void setFtpRow(QTreeWidgetItem* row, bool configList, const TSearchFTP::Server& server);
    bool listHasHost(const QString& host) const;
    /// The server a row of either FTP list stands for (host, log-on and ID).
    static TSearchFTP::Server ftpRowServer(const QTreeWidgetItem* row);
    void copyFtpRow(const QTreeWidgetItem* from);
    /// Lists every stored FTP server anew in the list of all servers.
    void fillAllFtp();
    void setFilterRow(QTreeWidgetItem* row, std::int32_t id, bool active);
    /// Lists the stored filters anew with `activeId` marked "Yes"; the filter `currentId` becomes
    /// current (none when it is invalid).
    void fillFilters(std::int32_t activeId, const QVariant& currentId);
    /// The filter marked "Yes" in the list (applied on OK), -1 for none.
    std::int32_t markedActiveFilter() const;
    void updateActiveCaption();
    bool checkNumberField(DigitSpinEdit* field, const NumberSetting& setting);
    bool checkIndexServer();
    /// Shows `text` ("Warning" etc.), turns to the "Search Settings" page and focuses `field`.
    void refuseField(QWidget* field, const std::string& text, const std::string& caption);
    void apply();

    TConfig& config_;
    DialogContext context_;
    TSearchFTP ftp_;
    bool settingsChanged_ = false;
    bool filling_ = false;
    int nextKey_ = 1;

    DialogHeader* header_ = nullptr;
    QTabWidget* pages_ = nullptr;
    ResourceLookup* lookup_ = nullptr;
    // General
    QCheckBox* chbStartup_ = nullptr;
    QCheckBox* chbMinimized_ = nullptr;
    QCheckBox* chbColSize_ = nullptr;
    QCheckBox* chbColDateTime_ = nullptr;
    QCheckBox* chbColAttributes_ = nullptr;
    QCheckBox* chbColRelevancy_ = nullptr;
    QRadioButton* rbSizeIn_[3] = {};
    QCheckBox* chbScheduler_ = nullptr;
    QCheckBox* chbLoadPredConfig_ = nullptr;
    QCheckBox* chbShowThreads_ = nullptr;
    QPushButton* btnDefaults_ = nullptr;
    // Search Settings
    QCheckBox* chbSearchHistory_ = nullptr;
    QCheckBox* chbSearchOnLocal_ = nullptr;
    QCheckBox* chbSearchOnFtp_ = nullptr;
    QCheckBox* chbSearchDocuments_ = nullptr;
    DigitSpinEdit* edtMinSimilarity_ = nullptr;
    DigitSpinEdit* edtThreadsCount_ = nullptr;
    QLineEdit* edtIndexServer_ = nullptr;
    // Net Search
    QRadioButton* rbSearchIn_[3] = {};
    TfrmNetworkTreeView* tree_ = nullptr;
    DropListView* lvResources_ = nullptr;
    // FTP Search
    DropListView* lvFtp_ = nullptr;
    DropListView* lvAllFtp_ = nullptr;
    // Filter
    DropListView* lvFilters_ = nullptr;
    QPushButton* btnSetActive_ = nullptr;
};

} // namespace ferrisk
