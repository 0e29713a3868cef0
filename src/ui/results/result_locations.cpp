// Result names as locations and addresses.
#include "ui/results/result_locations.h"

#include "catalogues/search_ftp.h"

#include <algorithm>

namespace ferrisk {
namespace {

const QString kFtp = QStringLiteral("ftp://");

// The length of the "ftp://", "ftps://" or "sftp://" a result name begins with; 0 for none.
int schemeLength(const QString& name) {
    const auto protocol = ProtocolOfAddress(name.left(8).toStdString());
    return protocol ? static_cast<int>(ProtocolScheme(*protocol).size()) : 0;
}

QChar separatorOf(const QString& name) {
    return IsShareResult(name) ? QChar('\\') : QChar('/');
}

} // namespace

bool IsFtpResult(const QString& name) {
    return schemeLength(name) > 0;
}

bool IsSkippedResult(const QString& name) {
    return name.indexOf(kFtp, std::max(1, schemeLength(name)), Qt::CaseSensitive) > 0;
}

bool IsShareResult(const QString& name) {
    return name.startsWith(QStringLiteral("\\\\"));
}

QString ResultFolder(const QString& name) {
    const int last = name.lastIndexOf(separatorOf(name));
    return last < 0 ? QString() : name.left(last + 1);
}

QString ResultFileName(const QString& name) {
    return name.mid(name.lastIndexOf(separatorOf(name)) + 1);
}

QUrl ShareUrl(const QString& uncPath) {
    const QString rest = uncPath.mid(2);
    const int slash = rest.indexOf('\\');
    const QString host = slash < 0 ? rest : rest.left(slash);
    QString path = slash < 0 ? QString() : rest.mid(slash);
    path.replace('\\', '/');
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(host);
    url.setPath(path.isEmpty() ? QStringLiteral("/") : path, QUrl::DecodedMode);
    return url;
}

QUrl LocationUrl(const QString& path) {
    return IsShareResult(path) ? ShareUrl(path) : QUrl::fromLocalFile(path);
}

QString FtpResultHost(const QString& name) {
    const QString rest = name.mid(schemeLength(name));
    const int slash = rest.indexOf('/');
    return slash < 0 ? rest : rest.left(slash);
}

namespace {

// "ftp://host/..." with `path` (decoded) as its path and `user` as its user name when not empty.
QUrl ftpUrl(const QString& name, const QString& user, const QString& path) {
    const QString host = FtpResultHost(name);
    QUrl url;
    url.setScheme(name.left(schemeLength(name) - 3)); // "ftp", "ftps" or "sftp"
    if (!user.isEmpty())
        url.setUserName(user, QUrl::DecodedMode);
    // "host:port" as the catalogue keeps it; "[v6]:port" keeps its brackets in the host.
    const int colon = host.lastIndexOf(':');
    bool numeric = false;
    const int port = colon > 0 ? host.mid(colon + 1).toInt(&numeric) : 0;
    if (numeric && !host.left(colon).endsWith(':')) {
        url.setHost(host.left(colon));
        url.setPort(port);
    } else {
        url.setHost(host);
    }
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// The path of an FTP result: from the first "/" after the host, "/" when there is none.
QString ftpPath(const QString& name) {
    const QString rest = name.mid(schemeLength(name));
    const int slash = rest.indexOf('/');
    return slash < 0 ? QStringLiteral("/") : rest.mid(slash);
}

} // namespace

QUrl FtpFolderUrl(const QString& name, const QString& user) {
    return ftpUrl(name, user, ResultFolder(ftpPath(name)));
}

QUrl ResultUrl(const QString& name) {
    if (name.isEmpty() || IsSkippedResult(name))
        return {};
    if (IsFtpResult(name))
        return ftpUrl(name, QString(), ftpPath(name));
    return LocationUrl(name);
}

} // namespace ferrisk
