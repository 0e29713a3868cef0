// The FTP servers window and the FTP server dialog: "anonymous", the checks with their messages,
// and what reaches ftpservers.tbl.
#include "catalogues/search_ftp.h"
#include "ui/catalogues/frm_ftp_server.h"
#include "ui/catalogues/frm_ftp_servers.h"
#include "ui/common/drop_list_view.h"
#include "ui/dialog_test_support.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

using Answer = MessageBoxes::Answer;
using Mode = TfrmFtpServer::Mode;

} // namespace

// Each test gets a fresh test home, fresh scripted message boxes and a fresh dialog runner;
// cleanup fails the test if the runner opened a dialog it had no step for.
class FtpServerDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    ScriptedBoxes boxes_;
    ScriptedRunner runner_;

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        // The members outlive each slot, so they are reassigned here to drop the boxes and steps
        // recorded by the previous test.
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
    }
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        home_.reset();
    }

    void anonymousFillsAndClearsTheLogOn() {
        TfrmFtpServer dialog(Mode::Adding, boxes_);
        QCOMPARE(dialog.windowTitle(), QString("FTP Server"));
        auto* anonymous = Child<QCheckBox>(dialog, "chbAnonymous");
        // The typed "bob" is overwritten by "anonymous", and clearing the tick empties both fields
        // instead of bringing "bob" back.
        Child<QLineEdit>(dialog, "edtLogin")->setText("bob");
        anonymous->click();
        QCOMPARE(dialog.Login(), QString("anonymous"));
        QCOMPARE(dialog.Password(), QString(DefaultAnonymousPassword));
        anonymous->click();
        QCOMPARE(dialog.Login(), QString());
        QCOMPARE(dialog.Password(), QString());
        // After the ticks, the password field is still masked.
        QCOMPARE(Child<QLineEdit>(dialog, "edtPassword")->echoMode(), QLineEdit::Password);
        // Editing ticks the box exactly for the login "anonymous".
        dialog.SetServer("h", "anonymous", "x");
        QVERIFY(anonymous->isChecked());
        // The login must match "anonymous" exactly; "Anonymous" leaves the box unticked.
        dialog.SetServer("h", "Anonymous", "x");
        QVERIFY(!anonymous->isChecked());
    }

    void serverChecks_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("message");
        // The modes go through an int column and are cast back to Mode in serverChecks.
        const int adding = int(Mode::Adding), editing = int(Mode::Editing);
        const QString empty = "Input ftp host name! Try again.";
        const QString listed = "The ftp host already is in the list. Try again.";
        QTest::newRow("empty") << adding << "" << empty;
        QTest::newRow("scheme alone") << adding << "ftp://" << empty;
        QTest::newRow("empty when editing") << editing << "" << empty;
        QTest::newRow("listed") << adding << "FILES.example" << listed;
        QTest::newRow("listed with scheme") << adding << "ftp://files.example" << listed;
        QTest::newRow("listed when editing") << editing << "files.example"
                                             << "";
        QTest::newRow("new") << adding << "ftp://other.example"
                             << "";
    }
    void serverChecks() {
        QFETCH(int, mode);
        QFETCH(QString, host);
        QFETCH(QString, message);
        TfrmFtpServer dialog(static_cast<Mode>(mode), boxes_);
        dialog.show();
        // The listed hosts are set after show() and before OK is pressed.
        dialog.SetListedHosts({"files.example"});
        Child<QLineEdit>(dialog, "edtHost")->setText(host);
        Press(dialog, "btnOK");
        if (message.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.StoredHost().startsWith("ftp://"));
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(boxes_.Texts(), QStringList{message});
        QCOMPARE(boxes_.shown[0].caption, QString("Warning"));
        // After a refusal the focus goes back to the host field.
        QCOMPARE(dialog.focusWidget(), Child<QWidget>(dialog, "edtHost"));
    }

    void serversWindow() {
        {
            // The server is added through a TSearchFTP that is destroyed before the window opens
            // and loads the list.
            TSearchFTP stored;
            stored.Add("files.example", "bob", "pw");
        }
        TfrmFtpServers window(ScriptedContext(boxes_, runner_));
        QCOMPARE(window.windowTitle(), QString("Ftp Servers"));
        QCOMPARE(Column(window.List(), 0), QStringList{"files.example"});
        // The password column shows one asterisk per character: "pw" gives "**".
        QCOMPARE(Column(window.List(), 2), QStringList{"**"});

        // "ftp://host" is stored as host; adding it again as "host" is refused.
        runner_.steps = {FillStep<TfrmFtpServer>([](TfrmFtpServer& d) {
                             Child<QLineEdit>(d, "edtHost")->setText("ftp://new.example");
                             Child<QCheckBox>(d, "chbAnonymous")->click();
                         }),
                         [](QDialog& d) {
                             Child<QLineEdit>(d, "edtHost")->setText("new.example");
                             Press(d, "btnOK");
                             Press(d, "btnCancel");
                             return d.result();
                         }};
        Press(window, "btnAdd");
        Press(window, "btnAdd");
        QCOMPARE(Column(window.List(), 0), QStringList({"files.example", "new.example"}));
        QCOMPARE(boxes_.Texts(), QStringList{"The ftp host already is in the list. Try again."});
        auto added = TSearchFTP().FindByHost("new.example");
        // The table holds the host without its scheme, and the anonymous tick stored the user
        // "anonymous".
        QVERIFY(added);
        QCOMPARE(added->user, std::string("anonymous"));

        // Edit the first row.
        window.List()->setCurrentItem(window.List()->topLevelItem(0));
        QString shown;
        runner_.steps = {FillStep<TfrmFtpServer>([&](TfrmFtpServer& d) {
            shown = d.Password();
            // The edit dialog showed the stored password "pw"; the new password "longer" has six
            // characters, so six asterisks, while the second row shows as many as
            // DefaultAnonymousPassword has characters.
            d.SetServer("ftp://renamed.example", "carol", "longer");
        })};
        Press(window, "btnEdit");
        QCOMPARE(shown, QString("pw"));
        QCOMPARE(Column(window.List(), 0), QStringList({"renamed.example", "new.example"}));
        QCOMPARE(Column(window.List(), 2),
                 QStringList({"******", QString(QString(DefaultAnonymousPassword).size(), '*')}));
        QVERIFY(TSearchFTP().FindByHost("renamed.example"));

        // Delete asks "Delete ftp host?".
        boxes_.Clear();
        // The answers are used in order: Cancel keeps the current row, Yes deletes it; only
        // "new.example" remains.
        boxes_.answers = {Answer::Cancel, Answer::Yes};
        Press(window, "btnDelete");
        Press(window, "btnDelete");
        QCOMPARE(boxes_.Texts(), QStringList({"Delete ftp host?", "Delete ftp host?"}));
        QCOMPARE(Column(window.List(), 0), QStringList{"new.example"});
        // A new TSearchFTP reads the table again, which shows the delete reached ftpservers.tbl.
        QCOMPARE(TSearchFTP().Count(), 1);
    }
};

FERRISK_UI_TEST(FtpServerDialogsTest)
#include "ftp_server_dialogs_test.moc"
