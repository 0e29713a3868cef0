// The frame the dialogs share: the header across the top, OK and Cancel at the foot with their
// names and captions, Enter pressing the default button, OK running the dialog's own checks and
// Cancel and Escape closing it without them. One table row per dialog.
#include "catalogues/config.h"
#include "catalogues/search_filters.h"
#include "scheduling/task.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/catalogues/frm_filters.h"
#include "ui/catalogues/frm_ftp_server.h"
#include "ui/catalogues/frm_net_pass_acc.h"
#include "ui/catalogues/frm_net_resource.h"
#include "ui/common/dialog_header.h"
#include "ui/common/qt_dispatcher.h"
#include "ui/config/frm_config.h"
#include "ui/config/frm_load_save_configuration.h"
#include "ui/dialog_test_support.h"
#include "ui/tasks/frm_task_results.h"
#include "ui/tasks/frm_tasks.h"
#include "ui/tasks/schedule_form.h"
#include "ui/tasks/weekday_form.h"
#include "ui/ui_test_support.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include <memory>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

// Each value is one table row. open() turns it into a freshly built dialog of that kind, so a row
// only has to name its dialog.
enum class Dialog {
    Filter,
    FtpServer,
    Account,
    Resource,
    LoadConfiguration,
    SaveConfiguration,
    Configuration,
    Schedule,
    FiltersWindow,
    TasksWindow,
    TaskResults,
    Weekdays,
};

} // namespace

// Registering Dialog as a metatype lets QTest::addColumn<Dialog> and QFETCH carry it through the
// data table.
Q_DECLARE_METATYPE(Dialog)

class DialogButtonsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // Every message box the dialogs raise is recorded here. An empty shown list proves that
    // Escape, or an accepting OK, raised none.
    ScriptedBoxes boxes_;
    // Dialogs opened from inside a dialog are played by this runner. With no steps queued, any
    // such dialog counts as unexpected, and cleanup() fails the row.
    ScriptedRunner runner_;
    ScriptedPrompts prompts_;
    // The config, filter, dispatcher and task objects are the data that some dialogs edit. They
    // are rebuilt for every row by init() and dropped by cleanup().
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TSearchFilters> filters_;
    std::unique_ptr<QtDispatcher> dispatcher_;
    std::unique_ptr<TTask> tasks_;

    // Builds a new dialog on every call, so the second half of a row starts from the dialog as it
    // first opens, not from the one Escape closed. It reaches nullptr only for a value the switch
    // does not list.
    std::unique_ptr<QDialog> open(Dialog which) {
        // Every dialog that takes a context gets the same scripted boxes and runner, with no
        // network walk.
        const DialogContext context = ScriptedContext(boxes_, runner_);
        using Kind = TfrmLoadSaveConfiguration::Kind;
        switch (which) {
        case Dialog::Filter:
            return std::make_unique<TfrmFilter>(TfrmFilter::Mode::Adding, boxes_);
        case Dialog::FtpServer:
            return std::make_unique<TfrmFtpServer>(TfrmFtpServer::Mode::Adding, boxes_);
        case Dialog::Account:
            return std::make_unique<TfrmNetPassAcc>(TfrmNetPassAcc::Mode::Adding, boxes_);
        case Dialog::Resource:
            return std::make_unique<TfrmNetResource>();
        case Dialog::LoadConfiguration:
            return std::make_unique<TfrmLoadSaveConfiguration>(Kind::Load, *config_);
        case Dialog::SaveConfiguration:
            return std::make_unique<TfrmLoadSaveConfiguration>(Kind::Save, *config_);
        case Dialog::Configuration:
            return std::make_unique<TfrmConfig>(*config_, context);
        case Dialog::Schedule:
            return std::make_unique<TScheduleForm>(context);
        case Dialog::FiltersWindow:
            return std::make_unique<TfrmFilters>(*filters_, context);
        case Dialog::TasksWindow:
            return std::make_unique<TfrmTasks>(*tasks_, context);
        case Dialog::TaskResults:
            // The task results dialog is given one task name, "Nightly", and the scripted prompts.
            return std::make_unique<TfrmTaskResults>(QStringList{"Nightly"}, prompts_);
        case Dialog::Weekdays:
            return std::make_unique<TWeekdayForm>();
        }
        return nullptr;
    }

private slots:
    // Runs before every row. The test home is made first and reset last in cleanup(), so every
    // other object lives inside it.
    void init() {
        home_ = std::make_unique<UiTestHome>();
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
        prompts_ = ScriptedPrompts();
        config_ = std::make_unique<TConfig>(ConfigRole::Main);
        filters_ = std::make_unique<TSearchFilters>();
        dispatcher_ = std::make_unique<QtDispatcher>();
        // TTask is built on the dispatcher, so the dispatcher is created before it here and reset
        // after it in cleanup().
        tasks_ = std::make_unique<TTask>(*dispatcher_);
    }
    // First fails the row if a nested dialog opened with no scripted step. Then it frees the
    // objects in reverse order of creation.
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        tasks_.reset();
        dispatcher_.reset();
        filters_.reset();
        config_.reset();
        home_.reset();
    }

    // One row per dialog. An empty header means no DialogHeader is expected, an empty cancel means
    // no Cancel button, and an empty okRefusal means OK accepts the dialog as it opened.
    void frameAndButtons_data() {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QString>("header");    // title of the header across the top; "" none
        QTest::addColumn<QString>("ok");        // object name
        QTest::addColumn<QString>("caption");   // of the OK button
        QTest::addColumn<QString>("cancel");    // object name; "" when there is no Cancel
        QTest::addColumn<bool>("enterPresses"); // Enter in the dialog presses OK
        // What OK with the dialog as it opened does: "" accepts; else the message of its check.
        QTest::addColumn<QString>("okRefusal");
        // The filter editor opens with a blank name, so OK is refused with the name message before
        // anything else is checked.
        QTest::newRow("filter") << Dialog::Filter << "Search Filter"
                                << "btnOK"
                                << "OK"
                                << "btnCancel" << true << "Please input filter name!";
        QTest::newRow("FTP server") << Dialog::FtpServer << "FTP Server"
                                    << "btnOK"
                                    << "OK"
                                    << "btnCancel" << true << "Input ftp host name! Try again.";
        QTest::newRow("account") << Dialog::Account << "Add Account"
                                 << "btnOK"
                                 << "OK"
                                 << "btnCancel" << true
                                 << "You haven't entered a Resource name. Try again.";
        // Rows with an empty last column must accept on OK and show no box.
        QTest::newRow("resource") << Dialog::Resource << "Add Resource"
                                  << "btnOK"
                                  << "OK"
                                  << "btnCancel" << true << "";
        // Both configuration kinds share the button name btnLoadSave; only its caption, Load or
        // Save, differs by Kind.
        QTest::newRow("load configuration") << Dialog::LoadConfiguration << "Load Configuration"
                                            << "btnLoadSave"
                                            << "Load"
                                            << "btnCancel" << true << "";
        QTest::newRow("save configuration") << Dialog::SaveConfiguration << "Save configuration"
                                            << "btnLoadSave"
                                            << "Save"
                                            << "btnCancel" << true << "";
        QTest::newRow("configuration") << Dialog::Configuration << "Application Configuration"
                                       << "btnOK"
                                       << "OK"
                                       << "btnCancel" << true << "";
        // The schedule form names its buttons bbOK and bbCancel instead of btnOK and btnCancel.
        QTest::newRow("schedule") << Dialog::Schedule << "Task And Schedule's Parameters"
                                  << "bbOK"
                                  << "OK"
                                  << "bbCancel" << true << "Input task name!";
        // The filters and tasks windows have OK but no Cancel, so their cancel column is empty.
        QTest::newRow("filters window") << Dialog::FiltersWindow << "Search Filters"
                                        << "btnOK"
                                        << "OK"
                                        << "" << true << "";
        QTest::newRow("tasks window") << Dialog::TasksWindow << "Tasks And Schedules"
                                      << "btnOK"
                                      << "OK"
                                      << "" << true << "";
        // With an empty header column, the test asserts that the dialog has no DialogHeader child
        // at all.
        QTest::newRow("task results") << Dialog::TaskResults << ""
                                      << "btnOK"
                                      << "OK"
                                      << "" << true << "";
        // The weekday form's OK button is named btnAddToList, but its caption is still OK.
        QTest::newRow("weekdays") << Dialog::Weekdays << ""
                                  << "btnAddToList"
                                  << "OK"
                                  << "" << true << "";
    }
    void frameAndButtons() {
        QFETCH(Dialog, dialog);
        QFETCH(QString, header);
        QFETCH(QString, ok);
        QFETCH(QString, caption);
        QFETCH(QString, cancel);
        QFETCH(bool, enterPresses);
        QFETCH(QString, okRefusal);

        // Waiting until the window is exposed makes the layout final before positions and widths
        // are compared.
        auto d = open(dialog);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));

        // The header spans the top edge.
        auto* top = d->findChild<DialogHeader*>();
        // A missing header yields an empty QString, which matches a row whose header is "".
        QCOMPARE(top ? top->Title() : QString(), header);
        if (top) {
            // The header's origin, mapped into the dialog, must be (0,0) and its width the
            // dialog's width, so it spans the whole top edge.
            QCOMPARE(top->mapTo(d.get(), QPoint()), QPoint(0, 0));
            QCOMPARE(top->width(), d->width());
        }

        // OK, and Cancel where there is one, in one button box at the foot.
        auto* okButton = Child<QPushButton>(*d, qPrintable(ok));
        QCOMPARE(okButton->text(), caption);
        // QDialog presses its default button on Enter, so the default flag must match the
        // enterPresses column.
        QCOMPARE(okButton->isDefault(), enterPresses);
        auto* box = qobject_cast<QDialogButtonBox*>(okButton->parentWidget());
        QVERIFY(box);
        // (the tasks window keeps its status line below it)
        QVERIFY(box->mapTo(d.get(), QPoint()).y() + box->height() > d->height() - 60);
        // The captions of every button in the box show whether a Cancel exists. That must agree
        // with the cancel column being non-empty.
        QStringList captions;
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        QCOMPARE(captions.contains("Cancel"), !cancel.isEmpty());
        if (!cancel.isEmpty()) {
            QCOMPARE(Child<QPushButton>(*d, qPrintable(cancel))->text(), QString("Cancel"));
            // Cancel must hold RejectRole so that clicking it rejects the dialog through the
            // button box.
            QCOMPARE(box->buttonRole(Child<QPushButton>(*d, qPrintable(cancel))),
                     QDialogButtonBox::RejectRole);
        }

        // Escape closes without the checks.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        // Escape runs QDialog's reject path: the result is Rejected, the dialog hides, and no
        // validation box appears.
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(!d->isVisible());
        QVERIFY(boxes_.shown.empty());

        // OK (or Enter, where it presses OK) runs the dialog's own checks.
        d = open(dialog);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // Return goes to the focused widget when there is one, as a user's key would. Otherwise it
        // goes to the dialog itself.
        if (enterPresses)
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d.get(), Qt::Key_Return);
        else
            Press(*d, qPrintable(ok));
        // An accepting dialog ends Accepted with no box. A refusing one stays visible, with
        // exactly its one check message shown.
        if (okRefusal.isEmpty()) {
            QCOMPARE(d->result(), int(QDialog::Accepted));
            QVERIFY(boxes_.shown.empty());
        } else {
            QVERIFY(d->isVisible());
            QCOMPARE(boxes_.Texts(), QStringList{okRefusal});
        }
    }
};

FERRISK_UI_TEST(DialogButtonsTest)
#include "dialog_buttons_test.moc"
