// What a result name points at and how the desktop reaches it: FTP results ("ftp://host/dir/f"),
// files on shares ("\\HOST\SHARE\dir\f", reached as smb:// addresses) and local files.
#pragma once

#include <QString>
#include <QUrl>

namespace ferrisk {

/// A result fetched from an FTP server: the name begins with "ftp://", "ftps://" or "sftp://"
/// (with case).
bool IsFtpResult(const QString& name);
/// A name that every action skips: it holds "ftp://" elsewhere than in the scheme it begins
/// with.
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

/// The host part of an FTP result: the text after its scheme up to the first "/" (a port
/// included, as the FTP server catalogue stores it).
QString FtpResultHost(const QString& name);
/// The folder of an FTP result as an address: "ftp://USER@host/dir/" (the user name
/// percent-encoded as needed), or "ftp://host/dir/" without a user. It never holds a password:
/// an address is handed to another program as an argument, which every user of the machine can
/// read; the program that opens it asks for the password itself.
QUrl FtpFolderUrl(const QString& name, const QString& user = QString());

/// The address of one result as a drag hands it to a file manager or a mail: a file address for
/// a local file, "smb://HOST/SHARE/dir/f" for a share file, "ftp://host/dir/f" for an FTP result
/// (with its port, never with a user or password); the path percent-encoded as addresses need
/// ("a b#%" becomes "a%20b%23%25", other letters their UTF-8 bytes). An empty address for a name
/// that every action skips.
QUrl ResultUrl(const QString& name);

} // namespace ferrisk
