// TFrmCustomDialog: layout and behaviour of the message and question dialogs.
#include "ui/common/custom_dialog.h"

#include "ui/common/dialog_state_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace ferrisk {

TFrmCustomDialog::TFrmCustomDialog(Kind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    setObjectName(kind == Kind::Message ? "FrmCustomDialogMsg" : "FrmCustomDialogMsgYesNo");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto* iconColumn = new QVBoxLayout;
    const QStyle::StandardPixmap pixmaps[4] = {
        QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion,
        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
    const char* iconNames[4] = {"imgInformation", "imgConfirmation", "imgWarning", "imgError"};
    for (int i = 0; i < 4; ++i) {
        icons_[i] = new QLabel(this);
        icons_[i]->setObjectName(iconNames[i]);
        icons_[i]->setFixedSize(32, 32);
        icons_[i]->setPixmap(style()->standardIcon(pixmaps[i]).pixmap(32, 32));
        iconColumn->addWidget(icons_[i]);
    }
    iconColumn->addStretch();
    top->addLayout(iconColumn);

    // The text scrolls when it is taller than the screen allows; otherwise the window grows to
    // show it whole (see Run).
    textArea_ = new QScrollArea(this);
    textArea_->setObjectName("scrText");
    textArea_->setFrameShape(QFrame::NoFrame);
    textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea_->setWidgetResizable(true);
    text_ = new QLabel;
    text_->setObjectName("lblText");
    text_->setWordWrap(true);
    text_->setFixedWidth(361);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setTextFormat(Qt::PlainText);
    QFont font = text_->font();
    font.setPixelSize(11); // about 13 pixels a line, as the window's height allows
    text_->setFont(font);
    textArea_->setWidget(text_);
    top->addWidget(textArea_, 1);

    dontShow_ = new QCheckBox("&Do not show dialog again", this);
    dontShow_->setObjectName("chbDoNotShow");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(dontShow_);
    bottom->addStretch();
    first_ = new QPushButton(kind == Kind::Message ? "&OK" : "&Yes", this);
    first_->setObjectName(kind == Kind::Message ? "btnOK" : "btnYes");
    first_->setDefault(true);
    bottom->addWidget(first_);
    connect(first_, &QPushButton::clicked, this, [this] { press(Yes); });
    if (kind == Kind::Question) {
        second_ = new QPushButton("&No", this);
        second_->setObjectName("btnNo");
        bottom->addWidget(second_);
        connect(second_, &QPushButton::clicked, this, [this] { press(No); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
}

int TFrmCustomDialog::WindowHeight(int lines) {
    return std::max(lines, 1) * 13 + 90;
}

void TFrmCustomDialog::press(int answer) {
    // Every button press records the state of the check box, also when it is hidden.
    DialogStateStore::Record(windowTitle(), !dontShow_->isChecked());
    answer_ = answer;
    accept();
}

int TFrmCustomDialog::FittingHeight(int lines, int textHeight, int screenHeight) {
    // WindowHeight(0) less one line is what the window holds besides its text.
    const int whole = std::max(WindowHeight(lines), textHeight + WindowHeight(0) - 13);
    return screenHeight > 0 ? std::min(whole, screenHeight) : whole;
}

int TFrmCustomDialog::Run(const QString& text, const QString& caption, bool remember, int lines,
                          DialogIcon icon) {
    QString shown = text;
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    text_->setText(shown);
    // The window is as tall as its whole text needs (never less than `lines` allow), up to the
    // height of the screen less room for its frame; a longer text scrolls.
    const QScreen* screen = QApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() - 60 : 0;
    setFixedSize(kWidth, FittingHeight(lines, text_->heightForWidth(text_->width()), screenHeight));
    textArea_->verticalScrollBar()->setValue(0);
    setWindowTitle(caption);
    for (int i = 0; i < 4; ++i)
        icons_[i]->setVisible(i == static_cast<int>(icon));
    dontShow_->setChecked(false);
    dontShow_->setVisible(remember);
    if (remember && !DialogStateStore::ShouldShow(caption))
        return Suppressed;
    answer_ = No;
    first_->setFocus();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    exec();
    return answer_;
}

namespace {

TFrmCustomDialog& processDialog(TFrmCustomDialog::Kind kind) {
    // One dialog of each kind per process, made on first use and reused for every call.
    static QPointer<TFrmCustomDialog> message, question;
    QPointer<TFrmCustomDialog>& slot = kind == TFrmCustomDialog::Kind::Message ? message : question;
    if (!slot)
        slot = new TFrmCustomDialog(kind);
    return *slot;
}

} // namespace

void ShowMessageDialog(const QString& text, const QString& caption, bool remember, int lines,
                       DialogIcon icon) {
    processDialog(TFrmCustomDialog::Kind::Message).Run(text, caption, remember, lines, icon);
}

int AskYesNo(const QString& text, const QString& caption, bool remember, int lines,
             DialogIcon icon) {
    return processDialog(TFrmCustomDialog::Kind::Question)
        .Run(text, caption, remember, lines, icon);
}

} // namespace ferrisk
