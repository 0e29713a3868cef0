// The lists that the user edits row by row: the FTP servers, filters and credentials windows and
// the configuration dialog's resource, FTP server and filter lists all have the list with its
// "Add", "Edit" and "Delete" buttons in a column beside it, reached in that order with Tab, and
// Enter on one of those buttons presses the dialog's OK instead of running the button.
#include "catalogues/config.h"
#include "catalogues/network_passwords.h"
#include "catalogues/search_filters.h"
#include "ui/catalogues/frm_filters.h"
#include "ui/catalogues/frm_ftp_servers.h"
#include "ui/catalogues/frm_net_pass.h"
#include "ui/common/drop_list_view.h"
#include "ui/config/frm_config.h"
#include "ui/dialog_test_support.h"
#include "ui/ui_test_support.h"

#include <QGroupBox>
#include <QPushButton>

#include <memory>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

enum class Window { FtpServers, Filters, Credentials, ConfigResources, ConfigFtp, ConfigFilters };

} // namespace

Q_DECLARE_METATYPE(Window)

class RowListsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    ScriptedBoxes boxes_;
    ScriptedRunner runner_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TSearchFilters> filters_;
    std::unique_ptr<TNetworkPasswords> passwords_;

    std::unique_ptr<QDialog> open(Window window) {
        const DialogContext context = ScriptedContext(boxes_, runner_);
        switch (window) {
        case Window::FtpServers:
            return std::make_unique<TfrmFtpServers>(context);
        case Window::Filters:
            return std::make_unique<TfrmFilters>(*filters_, context);
        case Window::Credentials:
            return std::make_unique<TfrmNetPass>(*passwords_, context);
        case Window::ConfigResources:
        case Window::ConfigFtp:
        case Window::ConfigFilters: {
            auto dialog = std::make_unique<TfrmConfig>(*config_, context);
            dialog->SetPage(window == Window::ConfigResources ? TfrmConfig::NetSearchPage
                            : window == Window::ConfigFtp     ? TfrmConfig::FtpSearchPage
                                                              : TfrmConfig::FilterPage);
            return dialog;
        }
        }
        return nullptr;
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
        config_ = std::make_unique<TConfig>(ConfigRole::Main);
        filters_ = std::make_unique<TSearchFilters>();
        passwords_ = std::make_unique<TNetworkPasswords>();
    }
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        passwords_.reset();
        filters_.reset();
        config_.reset();
        home_.reset();
    }

    void listWithItsButtons_data() {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("buttons"); // object names, top to bottom
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("group");
        const QStringList three = {"Add", "Edit", "Delete"};
        QTest::newRow("FTP servers window")
            << Window::FtpServers << "lvServers" << QStringList{"btnAdd", "btnEdit", "btnDelete"}
            << three << "";
        QTest::newRow("filters window")
            << Window::Filters << "lvFilters" << QStringList{"btnAdd", "btnEdit", "btnDelete"}
            << three << "";
        QTest::newRow("credentials window")
            << Window::Credentials << "lvComputers" << QStringList{"btnAdd", "btnEdit", "btnDelete"}
            << three << "Computers";
        QTest::newRow("configuration, resources")
            << Window::ConfigResources << "lvResources"
            << QStringList{"btnAddResource", "btnEditResource", "btnDeleteResource"} << three << "";
        QTest::newRow("configuration, FTP servers")
            << Window::ConfigFtp << "lvFtp"
            << QStringList{"btnAddFtp", "btnEditFtp", "btnDeleteFtp"} << three << "";
        QTest::newRow("configuration, filters")
            << Window::ConfigFilters << "lvFilters"
            << QStringList{"btnAddFilter", "btnEditFilter", "btnDeleteFilter", "btnSetActive"}
            << (three + QStringList{"Set Active"}) << "";
    }
    void listWithItsButtons() {
        QFETCH(Window, window);
        QFETCH(QString, list);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, captions);
        QFETCH(QString, group);
        auto dialog = open(window);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* view = Child<DropListView>(*dialog, qPrintable(list));
        QVERIFY(view->isVisible());

        // A column beside the list, top to bottom, as captioned; none takes Enter.
        const QRect listArea(view->mapTo(dialog.get(), QPoint()), view->size());
        int above = -1;
        QStringList shown;
        for (const QString& name : buttons) {
            auto* button = Child<QPushButton>(*dialog, qPrintable(name));
            shown << button->text();
            QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(name));
            const QRect area(button->mapTo(dialog.get(), QPoint()), button->size());
            QVERIFY2(area.left() >= listArea.right(), qPrintable(name));
            QVERIFY2(area.top() > above, qPrintable(name));
            above = area.bottom();
        }
        QCOMPARE(shown, captions);

        // The box around list and buttons, where there is one.
        QString box;
        for (QWidget* w = view->parentWidget(); w && w != dialog.get(); w = w->parentWidget())
            if (auto* groupBox = qobject_cast<QGroupBox*>(w))
                box = groupBox->title();
        QCOMPARE(box, group);

        // Tab goes from the list to the buttons in order.
        view->setFocus();
        for (const QString& name : buttons) {
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            QCOMPARE(dialog->focusWidget()->objectName(), name);
        }

        // Enter on a focused list button presses the dialog's OK: the window closes accepted
        // and the button asked nothing.
        Child<QPushButton>(*dialog, qPrintable(buttons[2]))->setFocus();
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
        QVERIFY(boxes_.shown.empty());
    }
};

FERRISK_UI_TEST(RowListsTest)
#include "row_lists_test.moc"
