// The network passwords window and the account dialog: the checks with their messages and focus,
// what reaches netpath.tbl, and accounts for nodes picked in or dragged from the network map.
#include "catalogues/network_passwords.h"
#include "network/network_item.h"
#include "network/share_info.h"
#include "ui/catalogues/frm_net_pass.h"
#include "ui/catalogues/frm_net_pass_acc.h"
#include "ui/common/drop_list_view.h"
#include "ui/dialog_test_support.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QMimeData>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

using Answer = MessageBoxes::Answer;
using Mode = TfrmNetPassAcc::Mode;

// The same text is expected when the account dialog refuses a listed name and when the window
// refuses a map node that is already listed.
const char* const kListed = "The name of a computer already is in the list!";

// Builds a bare network item with just a path and a type. `AddNode` takes ownership of it.
std::unique_ptr<TNetworkItem> node(const std::string& path, std::int32_t type) {
    auto item = std::make_unique<TNetworkItem>();
    item->PATH = path;
    item->TYPE = type;
    return item;
}

// A null `resource` leaves the resource field as the dialog filled it, for example from a map
// node, while an empty string would overwrite it. `SetAccount` then takes whatever resource the
// field holds.
ScriptedRunner::Step account(const QString& resource, const QString& user,
                             const QString& password) {
    return FillStep<TfrmNetPassAcc>([=](TfrmNetPassAcc& d) {
        if (!resource.isNull())
            Child<QLineEdit>(d, "edtResource")->setText(resource);
        d.SetAccount(d.Resource(), user, password);
    });
}

} // namespace

class CredentialDialogsTest : public QObject {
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
        QCOMPARE(runner_.unexpected, 0);
        home_.reset();
    }

    // An empty message means the dialog must accept. Otherwise it must reject, show that one
    // warning and move the focus to the field named in "focus".
    void accountChecks_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("fields"); // resource, user, password, confirmation
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const int adding = int(Mode::Adding), editing = int(Mode::Editing);
        QTest::newRow("no resource") << adding << QStringList({"", "bob", "pw", "pw"})
                                     << "You haven't entered a Resource name. Try again."
                                     << "edtResource";
        // "pc1" is refused against the listed "\\PC1", so the listed check ignores letter case and
        // the missing leading backslashes.
        QTest::newRow("listed, typed without backslashes")
            << adding << QStringList({"pc1", "bob", "pw", "pw"}) << kListed << "edtResource";
        QTest::newRow("no user") << adding << QStringList({"PC2", "", "pw", "pw"})
                                 << "You haven't entered a User name. Try again."
                                 << "edtUser";
        // An empty password fails with the message about different passwords, not with a message
        // of its own.
        QTest::newRow("empty password") << adding << QStringList({"PC2", "bob", "", ""})
                                        << "You have entered different passwords. Try again."
                                        << "edtPassword";
        // "pw" against "PW" is refused, so the two password fields are compared with case.
        QTest::newRow("passwords differ in case")
            << adding << QStringList({"PC2", "bob", "pw", "PW"})
            << "You have entered different passwords. Try again."
            << "edtPassword";
        // Editing accepts a name that is already listed, while adding the same name is refused.
        QTest::newRow("editing to a listed name")
            << editing << QStringList({"\\\\PC1", "bob", "pw", "pw"}) << ""
            << "";
        QTest::newRow("fine") << adding << QStringList({"PC2", "bob", "pw", "pw"}) << ""
                              << "";
    }
    void accountChecks() {
        QFETCH(int, mode);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TfrmNetPassAcc dialog(static_cast<Mode>(mode), boxes_);
        dialog.show();
        // The title is "Add Account" in both modes, editing included.
        QCOMPARE(dialog.windowTitle(), QString("Add Account"));
        // The listed names are set after construction and before OK, which is when they are
        // checked.
        dialog.SetListedResources({"\\\\PC1"});
        const char* names[] = {"edtResource", "edtUser", "edtPassword", "edtConfirm"};
        for (int i = 0; i < 4; ++i)
            Child<QLineEdit>(dialog, names[i])->setText(fields[i]);
        Press(dialog, "btnOK");
        if (message.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Exactly one message box is shown, with the row's text.
        QCOMPARE(boxes_.Texts(), QStringList{message});
        QCOMPARE(boxes_.shown[0].caption, QString("Warning"));
        QCOMPARE(boxes_.shown[0].icon, MessageBoxes::Icon::Warning);
        QCOMPARE(dialog.focusWidget(), Child<QWidget>(dialog, qPrintable(focus)));
    }

    // The maximum lengths are 255 for the resource and 30 for the user name and the password. Both
    // password fields hide what is typed.
    void accountFieldLengths() {
        TfrmNetPassAcc dialog(Mode::Adding, boxes_);
        QCOMPARE(Child<QLineEdit>(dialog, "edtResource")->maxLength(), 255);
        QCOMPARE(Child<QLineEdit>(dialog, "edtUser")->maxLength(), 30);
        QCOMPARE(Child<QLineEdit>(dialog, "edtPassword")->maxLength(), 30);
        QCOMPARE(Child<QLineEdit>(dialog, "edtPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(Child<QLineEdit>(dialog, "edtConfirm")->echoMode(), QLineEdit::Password);
    }

    void passwordsWindow() {
        {
            // The store goes out of scope before the window is built, so the window's own
            // `TNetworkPasswords` has to read the account back from the stored table.
            TNetworkPasswords stored;
            stored.Add("\\\\PC1", "alice", "secret");
        }
        TNetworkPasswords passwords;
        TfrmNetPass window(passwords, ScriptedContext(boxes_, runner_));
        QCOMPARE(window.windowTitle(), QString("Network Passwords"));
        QCOMPARE(Column(window.List(), 0), QStringList{"\\\\PC1"});
        // The password column shows asterisks, not the stored password.
        QCOMPARE(Column(window.List(), 2), QStringList{"******"});
        QCOMPARE(window.List()->currentItem(), window.List()->topLevelItem(0));

        // Add: a name without backslashes is stored with them.
        runner_.steps = {account("PC2", "bob", "pw")};
        Press(window, "btnAdd");
        QCOMPARE(Column(window.List(), 0), QStringList({"\\\\PC1", "\\\\PC2"}));
        QCOMPARE(Column(window.List(), 1), QStringList({"alice", "bob"}));
        // A fresh store reads the table file, and a lower-case lookup of "\\pc2" finds the account
        // added as "PC2". This shows the account reached the file, with its name given the
        // backslashes and matched regardless of case.
        auto found = TNetworkPasswords().FindByComputer("\\\\pc2");
        QVERIFY(found);
        QCOMPARE(found->password, std::string("pw"));

        // Edit shows the real password twice; a listed name is accepted.
        window.List()->setCurrentItem(window.List()->topLevelItem(1));
        QString shownPassword;
        // The confirmation field is filled with the stored password when the dialog opens. The
        // resource is then changed to a listed name, which editing accepts.
        runner_.steps = {FillStep<TfrmNetPassAcc>([&](TfrmNetPassAcc& d) {
            shownPassword = Child<QLineEdit>(d, "edtConfirm")->text();
            Child<QLineEdit>(d, "edtResource")->setText("\\\\PC1");
        })};
        Press(window, "btnEdit");
        QCOMPARE(shownPassword, QString("pw"));
        QCOMPARE(Column(window.List(), 0), QStringList({"\\\\PC1", "\\\\PC1"}));

        // Delete asks "Delete acount?".
        boxes_.answers = {Answer::Yes};
        Press(window, "btnDelete");
        QCOMPARE(boxes_.Texts(), QStringList{"Delete acount?"});
        QCOMPARE(boxes_.shown[0].caption, QString("Confirmation"));
        QCOMPARE(window.List()->topLevelItemCount(), 1);
        QCOMPARE(TNetworkPasswords().Count(), 1);
    }

    // Typed as a user does: the resource field has the focus, Tab goes to the next field and
    // Enter presses OK.
    void aShareTypedWithoutBackslashesIsStoredAsItsTarget() {
        {
            TNetworkPasswords stored;
            // An entry written without leading backslashes is still read: the list shows it as
            // "\\PC9\old", and the case-insensitive lookup at the end finds it.
            stored.Add("PC9\\old", "legacy", "pw"); // how earlier versions stored such a name
        }
        TNetworkPasswords passwords;
        TfrmNetPass window(passwords, ScriptedContext(boxes_, runner_));
        QCOMPARE(Column(window.List(), 0), QStringList{"\\\\PC9\\old"});
        // The resource field has the focus when the dialog opens. Each of the four values is
        // followed by Tab to reach the next field, and Return then presses OK.
        runner_.steps = {[](QDialog& d) {
            d.show();
            d.activateWindow();
            if (!QTest::qWaitForWindowActive(&d))
                qFatal("the account dialog did not become active");
            for (const char* typed : {"PC3\\docs", "ann", "pw", "pw"}) {
                QTest::keyClicks(QApplication::focusWidget(), typed);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            return d.result();
        }};
        Press(window, "btnAdd");
        // No message is shown, so a share typed without backslashes passes the checks.
        QCOMPARE(boxes_.Texts(), QStringList());
        QCOMPARE(Column(window.List(), 0), QStringList({"\\\\PC9\\old", "\\\\PC3\\docs"}));
        const auto found = TNetworkPasswords().FindByComputer("\\\\PC3\\docs");
        QVERIFY(found);
        QCOMPARE(found->user, std::string("ann"));
        QVERIFY(TNetworkPasswords().FindByComputer("\\\\pc9\\OLD"));
    }

    void accountsForNodesOfTheNetworkMap() {
        {
            TNetworkPasswords stored;
            stored.Add("\\\\PC1", "alice", "secret");
        }
        TempDir links;
        links.write("docs.desktop", "[Desktop Entry]\nType=Link\nURL=smb://PC3/Docs\n");
        TNetworkPasswords passwords;
        TfrmNetPass window(passwords, ScriptedContext(boxes_, runner_));
        TfrmNetworkTreeView* tree = window.NetworkTree();
        QCOMPARE(tree->Tree().selectionMode(), QAbstractItemView::SingleSelection);
        // This node's path is lower case, while the stored name is "\\PC1", so refusing it below
        // shows that the listed check ignores case.
        auto pc1 =
            tree->AddNode(NetworkTree::kNoNode, "PC1", 2, true, node("\\\\pc1", kNetNodeComputer));
        auto share = tree->AddNode(NetworkTree::kNoNode, "PC2", 2, true,
                                   node("\\\\PC2\\Public", kShareDisk));
        auto link = tree->AddNode(NetworkTree::kNoNode, "link", 4, false,
                                  node((links.path() / "docs.desktop").string(), kNetNodeFolder));
        // A `Node` handle is used directly as the tree's item pointer to make it current.
        auto select = [&](NetworkTree::Node n) {
            tree->Tree().setCurrentItem(reinterpret_cast<QTreeWidgetItem*>(n));
        };

        // A listed resource (letter case aside) is refused with the error icon.
        select(pc1);
        Press(window, "btnAddToList");
        QCOMPARE(boxes_.Texts(), QStringList{kListed});
        // Here the refusal uses the error icon, while the account dialog uses the warning icon.
        QCOMPARE(boxes_.shown[0].icon, MessageBoxes::Icon::Error);

        // Otherwise the account dialog opens with the resource filled in.
        select(share);
        QString offered;
        runner_.steps = {FillStep<TfrmNetPassAcc>([&](TfrmNetPassAcc& d) {
            offered = d.Resource();
            d.SetAccount(d.Resource(), "bob", "pw");
        })};
        Press(window, "btnAddToList");
        QCOMPARE(offered, QString("\\\\PC2\\Public"));
        QCOMPARE(window.List()->topLevelItemCount(), 2);

        // A link file's target, read off the main thread.
        select(link);
        // The null resource keeps the target the dialog was given. The link is read off the main
        // thread, so the row is polled for instead of checked at once.
        runner_.steps = {account(QString(), "carol", "pw")};
        Press(window, "btnAddToList");
        QTRY_COMPARE(window.List()->topLevelItemCount(), 3);
        QCOMPARE(window.List()->topLevelItem(2)->text(0), QString("\\\\PC3\\Docs"));

        // A drop from the tree opens the dialog once the drop has ended; other sources are
        // refused.
        auto* control = &tree->Tree();
        window.List()->clear();
        select(pc1);
        QModelIndexList indexes{control->currentIndex()};
        // `mimeData` returns a new object that the caller owns, so the `unique_ptr` deletes it at
        // the end of the test.
        std::unique_ptr<QMimeData> mime(control->model()->mimeData(indexes));
        QTreeWidget stranger;
        // This drop comes from a widget other than the map tree and is refused. No step is
        // scripted yet, so a dialog opening here would count in `unexpected`.
        window.DropOnList(mime.get(), &stranger);
        runner_.steps = {account(QString(), "dave", "pw")};
        window.DropOnList(mime.get(), control);
        // Stored, the list shows every stored account again, the new one last.
        QTRY_COMPARE(window.List()->topLevelItemCount(), 4);
        QCOMPARE(window.List()->topLevelItem(3)->text(0), QString("\\\\pc1"));
    }
};

FERRISK_UI_TEST(CredentialDialogsTest)
#include "credential_dialogs_test.moc"
