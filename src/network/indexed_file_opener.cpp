// Files named by the file index, opened through share clients and FTP sessions kept per share and
// per server for one answer.
#include "network/indexed_file_opener.h"

#include "base/ascii_case.h"
#include "catalogues/network_passwords.h"
#include "catalogues/search_ftp.h"
#include "network/ftp_client.h"
#include "network/ftp_entry_source.h"

#include <map>

namespace ferrisk {
namespace {

// One server's session: its client, the entry source made only once the log-on succeeded, and the
// result of that log-on, kept so that later files of a server that failed get the same status
// without a new attempt.
struct FtpSession {
    std::unique_ptr<FtpClient> client;
    std::unique_ptr<FtpEntrySource> source;
    Status connected;
};

// Caches one share client per share and one FTP session per server for as long as it lives;
// nothing here is locked, so only one thread may use it.
class Opener {
public:
    explicit Opener(std::function<std::unique_ptr<ShareClient>()> shareClients)
        : shareClients_(std::move(shareClients)) {}

    // Chooses the source by the form of the folder: a leading "\\" is a share path, a scheme that
    // ProtocolOfAddress recognizes is a server address, and anything else fails without opening.
    std::unique_ptr<ByteSource> Open(const std::string& folder, const DirEntry& entry,
                                     Status& status, const CancelToken* cancel) {
        if (folder.starts_with("\\\\"))
            return openShareFile(folder, entry, status);
        if (const auto protocol = ProtocolOfAddress(folder))
            return openFtpFile(*protocol, folder, entry, status, cancel);
        status = Status::Error("'" + folder + "' is neither a share nor an FTP server");
        return nullptr;
    }

private:
    std::unique_ptr<ByteSource> openShareFile(const std::string& folder, const DirEntry& entry,
                                              Status& status) {
        // "\\PC\share\": one client per share, as a walk of the share has.
        const auto shareEnd = folder.find('\\', folder.find('\\', 2) + 1);
        // For "\\PC\docs\a\" the first backslash after the computer name is at 4 and the next one
        // is at 9, so the share key is "\\PC\docs".
        const std::string share = folder.substr(0, shareEnd);
        auto found = shares_.find(AsciiUpper(share));
        if (found == shares_.end()) {
            // A missing factory or a null client is stored too, so each later file of that share
            // fails below without asking the factory again.
            std::unique_ptr<ShareClient> client = shareClients_ ? shareClients_() : nullptr;
            if (client) {
                TNetworkPasswords passwords;
                const std::string computer = share.substr(0, share.find('\\', 2));
                // The share's own stored credentials win over those of its computer ("\\PC"); with
                // neither stored, no stored log-on is made.
                if (const auto own = passwords.FindByComputer(share))
                    ConnectStored(*client, share, *own);
                else if (const auto host = passwords.FindByComputer(computer))
                    ConnectStored(*client, computer, *host);
            }
            found = shares_.emplace(AsciiUpper(share), std::move(client)).first;
        }
        ShareClient* client = found->second.get();
        if (!client) {
            status = Status::Error("shares cannot be read here");
            return nullptr;
        }
        // A share marked lost fails at once, with the status of the failure that marked it.
        if (const auto lost = lostShares_.find(AsciiUpper(share)); lost != lostShares_.end()) {
            status = lost->second;
            return nullptr;
        }
        auto bytes = client->OpenEntry(folder, entry, status);
        // A host that does not answer or refuses the log-on fails every file of the share
        // alike: the others are not tried, each after its own time-out.
        if (!bytes && client->LastFailure().problem != TargetProblem::None)
            lostShares_.emplace(AsciiUpper(share), status);
        return bytes;
    }

    std::unique_ptr<ByteSource> openFtpFile(FileProtocol protocol, const std::string& folder,
                                            const DirEntry& entry, Status& status,
                                            const CancelToken* cancel) {
        const std::string scheme(ProtocolScheme(protocol));
        const auto pathStart = folder.find('/', scheme.size());
        if (pathStart == std::string::npos) {
            status = Status::Error("'" + folder + "' names no folder of its server");
            return nullptr;
        }
        const std::string address = folder.substr(0, pathStart);
        // operator[] makes an empty session on the first use of an address; a session that has no
        // client is new. A failed connect keeps its client, so it is never retried.
        FtpSession& session = ftp_[address];
        if (!session.client) {
            const std::string host = address.substr(scheme.size());
            TSearchFTP servers;
            const auto server = servers.FindByHost(host, protocol);
            session.client = std::make_unique<FtpClient>();
            FtpClient& client = *session.client;
            client.SetHost(host);
            client.SetProtocol(protocol);
            if (server) {
                client.SetUser(server->user);
                client.SetPassword(server->password);
                client.SetTrustedCertificate(server->certificate);
                client.SetAcceptedHostKey(server->acceptedHostKey);
            } else {
                client.SetUser("anonymous");
                client.SetPassword(DefaultAnonymousPassword);
            }
            if (const FtpResult connected = client.Connect(cancel); connected.ok()) {
                session.source = std::make_unique<FtpEntrySource>(client);
                session.connected = Status::Ok();
            } else {
                session.connected = connected.status;
            }
        }
        if (!session.source) {
            status = session.connected;
            return nullptr;
        }
        return session.source->OpenEntry(folder.substr(pathStart), entry, status);
    }

    std::function<std::unique_ptr<ShareClient>()> shareClients_;
    std::map<std::string, std::unique_ptr<ShareClient>> shares_; // by share, upper-cased
    std::map<std::string, Status> lostShares_;                   // why, by share
    std::map<std::string, FtpSession> ftp_;                      // by server address
};

} // namespace

// The returned function holds the opener through shared_ptr, so its copies share one cache, which
// lives until the last copy is destroyed.
RemoteFileOpener MakeRemoteFileOpener(std::function<std::unique_ptr<ShareClient>()> shareClients) {
    auto opener = std::make_shared<Opener>(std::move(shareClients));
    return
        [opener](const std::string& folder, const DirEntry& entry, Status& status,
                 const CancelToken* cancel) { return opener->Open(folder, entry, status, cancel); };
}

} // namespace ferrisk
