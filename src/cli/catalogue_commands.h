// ferrisk-cli's catalogue commands: search configurations, search filters, network credentials
// and FTP servers, managed without the desktop application.
#pragma once

namespace ferrisk::cli {

/// `ferrisk-cli config list|show|save|default ...`.
int RunConfigCommand(int argc, char** argv);
/// `ferrisk-cli filter list|add|delete ...`.
int RunFilterCommand(int argc, char** argv);
/// `ferrisk-cli credential list|add|delete ...`.
int RunCredentialCommand(int argc, char** argv);
/// `ferrisk-cli ftp-server list|add|delete ...`.
int RunFtpServerCommand(int argc, char** argv);

} // namespace ferrisk::cli
