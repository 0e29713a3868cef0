// TfrmFtpServer: the FTP server dialog ("FTP Server"): host, login and password of one server,
// with "anonymous" filling in the anonymous log-on. The FTP servers window and the configuration
// dialog open it to add or to edit a server.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;

namespace ferrisk {

class DialogHeader;
class MessageBoxes;

class TfrmFtpServer : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Adding, Editing };

    TfrmFtpServer(Mode mode, MessageBoxes& boxes, QWidget* parent = nullptr);

    /// The hosts of the lists the opener shows; adding refuses a host among them.
    void SetListedHosts(const QStringList& hosts) { listed_ = hosts; }
    /// Fills the fields (editing); "anonymous" is ticked when the login is exactly "anonymous".
    void SetServer(const QString& host, const QString& login, const QString& password);
    QString Host() const;
    /// The host as it is stored: its first "ftp://" removed.
    QString StoredHost() const;
    QString Login() const;
    QString Password() const;

    /// OK: "Input ftp host name! Try again." for an empty host; when adding, "The ftp host already
    /// is in the list. Try again." for a listed host. The dialog stays open with the focus on the
    /// host field.
    void accept() override;

private:
    void anonymousClicked(bool on);

    Mode mode_;
    MessageBoxes& boxes_;
    QStringList listed_;
    DialogHeader* header_ = nullptr;
    QLineEdit* edtHost_ = nullptr;
    QLineEdit* edtLogin_ = nullptr;
    QLineEdit* edtPassword_ = nullptr;
    QCheckBox* chbAnonymous_ = nullptr;
};

} // namespace ferrisk
