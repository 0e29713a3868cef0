// What a result name points at and how the desktop reaches it: FTP results ("ftp://host/dir/f"),
// files on shares ("\\HOST\SHARE\dir\f", reached as smb:// addresses) and local files.
#pragma once

#include <QString>
#include <QUrl>

namespace ferrisk {

/// A result fetched from an FTP server: the name begins with "ftp://" (with case).
bool IsFtpResult(const QString& name);
/// A name that every action skips: it holds "ftp://" elsewhere than at its start.
bool IsSkippedResult(const QString& name);
/// A file on a share: the name begins with two backslashes.
bool IsShareResult(const QString& name);

/// The folder of a result, up to and including its last separator ("\" for share files, "/"
/// for local files and FTP results); empty when there is none.
QString ResultFolder(const QString& name);
/// The last part of a result name (after its last separator).
QString ResultFileName(const QString& name);

/// "\\HOST\SHARE\dir\f" as "smb://HOST/SHARE/dir/f" (the path percent-encoded as needed).
QUrl ShareUrl(const QString& uncPath);
/// The address that opens a file or folder name: an smb:// address for a share path, a file
/// address for a local path.
QUrl LocationUrl(const QString& path);

/// The host part of an FTP result: the text after "ftp://" up to the first "/" (a port
/// included, as the FTP server catalogue stores it).
QString FtpResultHost(const QString& name);
/// The folder of an FTP result as an address: "ftp://USER@host/dir/" (the user name
/// percent-encoded as needed), or "ftp://host/dir/" without a user. It never holds a password:
/// an address is handed to another program as an argument, which every user of the machine can
/// read; the program that opens it asks for the password itself.
QUrl FtpFolderUrl(const QString& name, const QString& user = QString());

} // namespace ferrisk
