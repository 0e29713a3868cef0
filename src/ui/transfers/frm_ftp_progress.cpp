// TfrmFtpProgress: the download progress window.
#include "ui/transfers/frm_ftp_progress.h"

#include <QLabel>
#include <QLayout>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace ferrisk {

TfrmFtpProgress::TfrmFtpProgress(QWidget* parent) : QDialog(parent) {
    setObjectName("frmFtpProgress");
    setWindowTitle("Download progress");
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    resize(420, 120);
    auto* caption = new QLabel("Download:", this);
    caption->setObjectName("lblDownload");
    address_ = new QLabel(this);
    address_->setObjectName("lblAddress");
    address_->setTextFormat(Qt::PlainText);
    address_->setWordWrap(true);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("ProgressBar");
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("btnOK");
    // OK only asks the download to stop; the window goes when the download has ended.
    connect(ok_, &QPushButton::clicked, this, [this] {
        cancel_ = true;
        ok_->setProperty("tag", 1);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(address_);
    layout->addWidget(bar_);
    layout->addWidget(ok_, 0, Qt::AlignRight);
}

QString TfrmFtpProgress::Address() const {
    return address_->text();
}

void TfrmFtpProgress::Start(const std::string& url, std::int64_t maximum) {
    const QString text = QString::fromStdString(url);
    QMetaObject::invokeMethod(this, [this, text, maximum] { started(text, maximum); });
}

void TfrmFtpProgress::SetPosition(std::int64_t position) {
    QMetaObject::invokeMethod(this, [this, position] { moved(position); });
}

void TfrmFtpProgress::Finish() {
    QMetaObject::invokeMethod(this, [this] {
        hide();
        emit downloadEnded();
    });
}

void TfrmFtpProgress::started(const QString& url, std::int64_t maximum) {
    shift_ = 0;
    while ((maximum >> shift_) > INT_MAX)
        ++shift_;
    bar_->setRange(0, static_cast<int>(maximum >> shift_));
    bar_->setValue(0);
    address_->setText(url);
    // Centred on the main window as it lies on the screen: the parent may be a widget inside it
    // (whose geometry counts from its own parent) or a dialog over it.
    if (QWidget* main = parentWidget()) {
        layout()->activate(); // the size the window shows with
        (void)winId();        // and its frame, once the system window exists
        main = main->window();
        while (main->parentWidget())
            main = main->parentWidget()->window();
        QRect frame = frameGeometry();
        frame.moveCenter(main->frameGeometry().center());
        move(frame.topLeft());
    }
    show();
}

void TfrmFtpProgress::moved(std::int64_t position) {
    bar_->setValue(static_cast<int>(std::min<std::int64_t>(position >> shift_, bar_->maximum())));
}

} // namespace ferrisk
