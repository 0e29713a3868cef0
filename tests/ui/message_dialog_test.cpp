// The message and question dialogs: their size, their answers, the answers remembered per
// caption in dialogs.ini, and Reset Dialogs State.
#include "ui/common/custom_dialog.h"
#include "ui/common/dialog_state_store.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

/// Runs `act` on the dialog as soon as it is shown modally.
void whenShown(std::function<void(QDialog&)> act) {
    // A zero-delay timer fires only once the event loop runs, which happens inside the modal call
    // that shows the dialog, so the active modal widget is that dialog. It must be queued before
    // the blocking call, and with no modal dialog the run stops with qFatal.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            qFatal("no modal dialog");
        act(*dialog);
    });
}

void click(QDialog& dialog, const char* button) {
    // A real mouse click runs the button's clicked handling the same way a user's click would,
    // rather than calling a slot directly.
    QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
}

} // namespace

class MessageDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;

private slots:
    void init() { home_ = std::make_unique<UiTestHome>(); }
    void cleanup() { home_.reset(); }

    // Zero and one line give the same height. Five lines give 155, so each line past the first
    // adds (155 - 103) / 4 = 13 pixels.
    void height_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("height");
        QTest::newRow("0 lines") << 0 << 103;
        QTest::newRow("1 line") << 1 << 103;
        QTest::newRow("5 lines") << 5 << 155;
    }
    void height() {
        QFETCH(int, lines);
        QFETCH(int, height);
        // The computed height must match the size the shown dialog really has, with a fixed width
        // of 435.
        QCOMPARE(TFrmCustomDialog::WindowHeight(lines), height);
        TFrmCustomDialog dialog(TFrmCustomDialog::Kind::Message);
        QSize shown;
        whenShown([&](QDialog& d) {
            shown = d.size();
            click(d, "btnOK");
        });
        dialog.Run("text", "Size", false, lines, DialogIcon::Information);
        QCOMPARE(shown, QSize(435, height));
    }

    // A text taller than its expected lines is shown whole: the window grows to it, up to the
    // screen's height, past which the text scrolls.
    void wholeTextShows_data() {
        // Thirteen wrapping lines still fit without scrolling, while 400 lines pass the screen's
        // height and make the text scroll.
        QTest::addColumn<int>("textLines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("13 long lines") << 13 << false;
        QTest::newRow("400 lines") << 400 << true;
    }
    void wholeTextShows() {
        QFETCH(int, textLines);
        QFETCH(bool, scrolls);
        QString text;
        // Each line ends in "\r", the line break used by the other message texts in these tests.
        for (int k = 1; k <= textLines; ++k)
            text +=
                QString("Line %1 of a message long enough to wrap once in the dialog.\r").arg(k);
        TFrmCustomDialog dialog(TFrmCustomDialog::Kind::Question);
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        int shownHeight = 0, labelHeight = 0, viewHeight = 0, scrollMaximum = -1, scrolled = 0;
        whenShown([&](QDialog& d) {
            auto* area = d.findChild<QScrollArea*>("scrText");
            shownHeight = d.height();
            labelHeight = d.findChild<QLabel*>("lblText")->height();
            viewHeight = area->viewport()->height();
            scrollMaximum = area->verticalScrollBar()->maximum();
            // The scroll area takes focus so that Page Down scrolls it; the scroll value stays 0
            // whenever there is nothing to scroll.
            area->setFocus();
            QTest::keyClick(area, Qt::Key_PageDown);
            scrolled = area->verticalScrollBar()->value();
            click(d, "btnNo");
        });
        // The No button makes Run return 1, the same index AskYesNo uses for No.
        QCOMPARE(dialog.Run(text, "Long", false, 13, DialogIcon::Confirmation), 1);
        QVERIFY(shownHeight <= screen.height());
        if (!scrolls) {
            QVERIFY2(labelHeight <= viewHeight,
                     qPrintable(QString("%1 > %2").arg(labelHeight).arg(viewHeight)));
            QCOMPARE(scrollMaximum, 0);
            // Wrapping makes the 13 lines take more room than 13 expected lines, so the window
            // grows past WindowHeight(13) but no further than the screen.
            QVERIFY(shownHeight > TFrmCustomDialog::WindowHeight(13));
        } else {
            QVERIFY(scrollMaximum > 0);
            QVERIFY(scrolled > 0);
        }
    }

    // Yes and No both store 1, Escape returns 1 but stores nothing, and ticking "do not show"
    // before No stores 0.
    void answers_data() {
        QTest::addColumn<QString>("action"); // "yes", "no", "escape", "tick+yes"
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stored"); // -1: nothing stored
        QTest::newRow("Yes") << "yes" << 0 << 1;
        QTest::newRow("No") << "no" << 1 << 1;
        QTest::newRow("Escape records nothing") << "escape" << 1 << -1;
        QTest::newRow("do not show again") << "tick+no" << 1 << 0;
    }
    void answers() {
        QFETCH(QString, action);
        QFETCH(int, answer);
        QFETCH(int, stored);
        // The box is ticked before the button is pressed, so the press records the ticked state.
        whenShown([action](QDialog& d) {
            if (action.startsWith("tick"))
                d.findChild<QCheckBox*>("chbDoNotShow")->setChecked(true);
            if (action.endsWith("yes"))
                click(d, "btnYes");
            else if (action.endsWith("no"))
                click(d, "btnNo");
            else
                QTest::keyClick(&d, Qt::Key_Escape);
        });
        // The third argument asks for the answer to be remembered under the caption "Answers".
        QCOMPARE(AskYesNo("Question?\r", "Answers", true, 1, DialogIcon::Confirmation), answer);
        QCOMPARE(DialogStateStore::StoredValue("Answers"), stored);
    }

    // A stored 0 for a caption, with remember on, makes AskYesNo return 2 without showing
    // anything, and makes ShowMessageDialog return at once.
    void rememberedAnswerSuppressesTheDialog() {
        DialogStateStore::Record("Quiet", false);
        // Nothing is shown: a modal dialog would wait for ever.
        QCOMPARE(AskYesNo("Question?\r", "Quiet", true, 1, DialogIcon::Warning), 2);
        ShowMessageDialog("Note\r", "Quiet", true, 1, DialogIcon::Information);
        // Without remember the stored state does not count.
        whenShown([](QDialog& d) { click(d, "btnYes"); });
        // With remember off the dialog is shown anyway, and Yes returns 0.
        QCOMPARE(AskYesNo("Question?\r", "Quiet", false, 1, DialogIcon::Warning), 0);
        // ...but the press records the unticked (hidden) check box.
        QCOMPARE(DialogStateStore::StoredValue("Quiet"), 1);
    }

    // A message shown with remember off hides the check box, uses its caption as the window title,
    // and after OK stores 1 under "Dialogs/<caption>" in dialogs.ini in the configuration folder.
    void okRecordsShowAndResetForgets() {
        whenShown([](QDialog& d) {
            QVERIFY(!d.findChild<QCheckBox*>("chbDoNotShow")->isVisible());
            QCOMPARE(d.windowTitle(), QString("Copy Cancelled"));
            click(d, "btnOK");
        });
        ShowMessageDialog("Copy cancelled\r", "Copy Cancelled", false, 2, DialogIcon::Information);
        const QString ini = home_->ConfigFolder() + "/dialogs.ini";
        QCOMPARE(DialogStateStore::FilePath(), ini);
        QSettings settings(ini, QSettings::IniFormat);
        QCOMPARE(settings.value("Dialogs/Copy Cancelled").toInt(), 1);
        // The folder made for it is the user's alone, whatever the umask.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(home_->ConfigFolder()).permissions() & others,
                 QFileDevice::Permissions());
        // Reset leaves the ini file with no groups, and a caption that has been forgotten reads
        // back as -1.
        DialogStateStore::Reset();
        QSettings after(ini, QSettings::IniFormat);
        QVERIFY(after.childGroups().isEmpty());
        QCOMPARE(DialogStateStore::StoredValue("Copy Cancelled"), -1);
    }

    // The data value is cast straight to DialogIcon, so the rows follow the enum's order from 0 to
    // 3.
    void exactlyOneIconShows_data() {
        QTest::addColumn<int>("icon");
        QTest::newRow("Information") << 0;
        QTest::newRow("Confirmation") << 1;
        QTest::newRow("Warning") << 2;
        QTest::newRow("Error") << 3;
    }
    void exactlyOneIconShows() {
        QFETCH(int, icon);
        // The names must keep the same order as the data values, because `visible[icon]` indexes
        // this list.
        const char* names[] = {"imgInformation", "imgConfirmation", "imgWarning", "imgError"};
        QList<bool> visible;
        whenShown([&](QDialog& d) {
            for (const char* name : names)
                visible << d.findChild<QWidget*>(name)->isVisible();
            click(d, "btnOK");
        });
        ShowMessageDialog("x", "Icons", false, 1, static_cast<DialogIcon>(icon));
        // Exactly one icon image is visible, and it is the one at the requested index.
        QCOMPARE(visible.count(true), 1);
        QVERIFY(visible[icon]);
    }
};

FERRISK_UI_TEST(MessageDialogTest)
#include "message_dialog_test.moc"
