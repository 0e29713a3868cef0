// The protocol of an FTP server in its dialog: what reaches ftpservers.tbl for FTPS and SFTP,
// the check of a typed certificate fingerprint, and "Check" accepting an unknown SSH host key
// of a real sshd on loopback (root only).
#include "catalogues/search_ftp.h"
#include "network/sftp_test_server.h"
#include "ui/catalogues/frm_ftp_server.h"
#include "ui/catalogues/frm_ftp_servers.h"
#include "ui/common/qt_strings.h"
#include "ui/dialog_test_support.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QPushButton>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

using Answer = MessageBoxes::Answer;
using Mode = TfrmFtpServer::Mode;

// Selects the entry by its visible text. When findText finds nothing it returns -1, and the combo
// is left with no current item.
void choose(QDialog& dialog, const QString& protocol) {
    auto* box = Child<QComboBox>(dialog, "cbProtocol");
    box->setCurrentIndex(box->findText(protocol));
}

} // namespace

// Scripted message boxes and a scripted dialog runner take the place of real user input; init
// resets both for each slot.
class SecureFtpServerDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    ScriptedBoxes boxes_;
    ScriptedRunner runner_;

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
    }
    void cleanup() {
        // Every slot must finish with no dialog that the runner had no scripted step for.
        QCOMPARE(runner_.unexpected, 0);
        home_.reset();
    }

    // Each protocol keeps only its own field; a fingerprint typed in small letters without
    // colons is stored in the usual form; editing shows and keeps what is stored.
    void protocolFolderAndCertificateReachTheTable() {
        // 32 repetitions of "ab" give 64 lower-case hex digits without colons, which is 32 byte
        // pairs.
        const QString typed = QString("ab").repeated(32);
        TfrmFtpServers window(ScriptedContext(boxes_, runner_));
        // The steps are used in order, one for each dialog that a press of btnAdd opens.
        runner_.steps = {FillStep<TfrmFtpServer>([&](TfrmFtpServer& d) {
                             Child<QLineEdit>(d, "edtHost")->setText("sftp.example:2222");
                             Child<QLineEdit>(d, "edtLogin")->setText("ann");
                             choose(d, "SFTP (SSH)");
                             Child<QLineEdit>(d, "edtFolder")->setText("/srv/data");
                             // With SFTP chosen, the certificate field is disabled.
                             QVERIFY(!Child<QLineEdit>(d, "edtCertificate")->isEnabled());
                         }),
                         FillStep<TfrmFtpServer>([&](TfrmFtpServer& d) {
                             Child<QLineEdit>(d, "edtHost")->setText("tls.example");
                             choose(d, "FTPS (TLS)");
                             Child<QLineEdit>(d, "edtCertificate")->setText(typed);
                             // With FTPS chosen, the folder field is disabled.
                             QVERIFY(!Child<QLineEdit>(d, "edtFolder")->isEnabled());
                         })};
        Press(window, "btnAdd");
        Press(window, "btnAdd");
        TSearchFTP stored;
        const auto sftp = stored.FindByHost("sftp.example:2222");
        QVERIFY(sftp);
        QCOMPARE(int(sftp->protocol), int(FileProtocol::Sftp));
        QCOMPARE(sftp->folder, std::string("/srv/data"));
        QCOMPARE(sftp->certificate, std::string());
        const auto ftps = stored.FindByHost("tls.example");
        QVERIFY(ftps);
        QCOMPARE(int(ftps->protocol), int(FileProtocol::Ftps));
        // Stored in upper case and separated by colons: 31 repetitions of "AB:" and a final "AB"
        // make the 32 pairs.
        QCOMPARE(Qs(ftps->certificate), QString("AB:").repeated(31) + "AB");

        // Editing the SFTP server shows its protocol and folder, and keeps them.
        window.List()->setCurrentItem(window.List()->topLevelItem(0));
        // Row 0 of the list is selected just before this, and the SFTP server is expected to be
        // there. The step copies what the edit dialog shows into these variables.
        QString protocol, folder;
        runner_.steps = {FillStep<TfrmFtpServer>([&](TfrmFtpServer& d) {
            protocol = Child<QComboBox>(d, "cbProtocol")->currentText();
            folder = Child<QLineEdit>(d, "edtFolder")->text();
            Child<QLineEdit>(d, "edtLogin")->setText("bert");
        })};
        Press(window, "btnEdit");
        QCOMPARE(protocol, QString("SFTP (SSH)"));
        QCOMPARE(folder, QString("/srv/data"));
        // The record is read again by its id, so the check sees what was written to the table and
        // not what is held in the dialog.
        const auto edited = TSearchFTP().GetById(sftp->id);
        QVERIFY(edited);
        QCOMPARE(edited->user, std::string("bert"));
        QCOMPARE(int(edited->protocol), int(FileProtocol::Sftp));
        QCOMPARE(edited->folder, std::string("/srv/data"));
    }

    void aCertificateFingerprintThatIsNoneIsRefused() {
        TfrmFtpServer dialog(Mode::Adding, boxes_);
        Child<QLineEdit>(dialog, "edtHost")->setText("tls.example");
        choose(dialog, "FTPS (TLS)");
        // Three pairs instead of 32, so OK has to refuse the fingerprint.
        Child<QLineEdit>(dialog, "edtCertificate")->setText("12:34:56");
        dialog.show();
        Press(dialog, "btnOK");
        QCOMPARE(boxes_.Texts(),
                 QStringList{"The trusted certificate must be a SHA-256 fingerprint (32 hex "
                             "pairs). Try again."});
        // After the refusal the dialog stays open, and its result is still Rejected.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // "Check" meets a host key that known_hosts lacks: it shows the key's fingerprint, and Yes
    // adds the key and logs on; No adds nothing.
    void checkAcceptsAnUnknownHostKeyOnlyWhenTheUserSaysYes() {
        // Skipped, with the reason given, when the loopback sshd cannot be run.
        if (const std::string why = SftpTestServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        TempDir base;
        SftpTestServer server(base.path());
        QVERIFY(server.Start());
        // HOME is pointed at the server's client home, so known_hosts is the file the server
        // object reports.
        ScopedEnv home("HOME", server.ClientHome().string());
        TfrmFtpServer dialog(Mode::Adding, boxes_);
        Child<QLineEdit>(dialog, "edtHost")->setText(Qs(server.Host()));
        Child<QLineEdit>(dialog, "edtLogin")->setText("root");
        choose(dialog, "SFTP (SSH)");

        // The first Check meets the unknown key and is answered No.
        boxes_.answers = {Answer::No};
        Press(dialog, "btnCheck");
        QCOMPARE(boxes_.shown.size(), std::size_t{1});
        QVERIFY(boxes_.shown[0].text.contains(Qs(server.Fingerprint())));
        // After No, the known_hosts file has not even been created.
        QVERIFY(!std::filesystem::exists(server.KnownHosts()));

        boxes_.Clear();
        // Yes accepts the key, and Ok closes the message that follows, which says the logon
        // succeeded.
        boxes_.answers = {Answer::Yes, Answer::Ok};
        Press(dialog, "btnCheck");
        QCOMPARE(boxes_.Texts().size(), 2);
        QCOMPARE(boxes_.Texts()[1], "Logged on to " + Qs(server.Host()) + ".");
        // The line that was added holds the ed25519 key type of the test server.
        QVERIFY(readFile(server.KnownHosts()).find("ssh-ed25519") != std::string::npos);
    }
};

FERRISK_UI_TEST(SecureFtpServerDialogTest)
#include "secure_ftp_server_dialog_test.moc"
