// WsDiscoveryClient: Probe, Resolve and Get, over one UDP socket per address family and a curl
// multi handle, in one loop that never waits past its deadline.
#include "network/ws_discovery_client.h"

#include "network/computer_names.h"
#include "network/ws_discovery_messages.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <map>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrisk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A second Probe a little after the first: UDP may lose one, and WS-Discovery repeats it too.
constexpr milliseconds kProbeRepeat{150};
// How often the loop looks at the cancel token while nothing arrives.
constexpr milliseconds kPollSlice{50};

/// A UDP socket closed with its owner.
class UdpSocket {
public:
    // Opens a non-blocking, close-on-exec datagram socket and binds it to the wildcard address
    // with port 0, so the system picks a free port and the answers to the Probes sent from it come
    // back here. When socket or bind fails, fd() stays -1, and every user of the socket checks for
    // that before using it.
    explicit UdpSocket(int family) {
        fd_ = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        if (family == AF_INET) {
            const unsigned char ttl = 1; // the local network only
            ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
            sockaddr_in any{};
            any.sin_family = AF_INET;
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
                close();
        } else {
            const int hops = 1;
            ::setsockopt(fd_, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof hops);
            // Keeps this socket to IPv6 alone, since IPv4 traffic is the separate AF_INET
            // socket's.
            const int only = 1;
            ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
            sockaddr_in6 any{};
            any.sin6_family = AF_INET6;
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
                close();
        }
    }
    ~UdpSocket() { close(); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    int fd() const { return fd_; }

private:
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

/// The interfaces that multicast leaves by: their IPv4 addresses, and the indexes of those
/// with an IPv6 link-local address.
struct Interfaces {
    std::vector<in_addr> ipv4;
    std::vector<unsigned> ipv6;
};

// Skips entries with no address and interfaces that are down, loopback or without multicast. An
// IPv6 interface is kept once by its index, even when it has several link-local addresses. When
// getifaddrs fails, both lists are empty and sendToGroups falls back as described there.
Interfaces multicastInterfaces() {
    Interfaces found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_MULTICAST) ||
            (i->ifa_flags & IFF_LOOPBACK))
            continue;
        if (i->ifa_addr->sa_family == AF_INET) {
            found.ipv4.push_back(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            const unsigned index = ::if_nametoindex(i->ifa_name);
            // An index of 0 means the name has no interface, so the entry is skipped.
            if (IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr) && index != 0 &&
                std::find(found.ipv6.begin(), found.ipv6.end(), index) == found.ipv6.end())
                found.ipv6.push_back(index);
        }
    }
    ::freeifaddrs(list);
    return found;
}

/// The text of the address a datagram came from ("10.0.0.5", "fe80::1%eth0").
std::string senderText(const sockaddr_storage& from) {
    // INET6_ADDRSTRLEN is large enough for both IPv4 and IPv6 text.
    char text[INET6_ADDRSTRLEN] = {};
    if (from.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&from)->sin_addr, text,
                    sizeof text);
        return text;
    }
    if (from.ss_family != AF_INET6)
        return {};
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&from);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    std::string result = text;
    char name[IF_NAMESIZE] = {};
    // The zone is appended only for a link-local address with a known scope, giving text such as
    // "fe80::1%eth0" that NumericSocketAddress reads back with the same scope.
    if (IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr) && a->sin6_scope_id != 0 &&
        ::if_indextoname(a->sin6_scope_id, name))
        result += std::string("%") + name;
    return result;
}

/// One Get of an endpoint's metadata.
struct Get {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string sender;
    std::string body;
    bool overflow = false;

    // A Get owns its easy handle and header list. It must leave the multi handle before it is
    // destroyed, which finishGets and ~Exchange both do.
    ~Get() {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// The curl write callback. Returning fewer bytes than given makes curl end the transfer with an
// error. For example, with 1000 bytes held and a chunk that would carry the body past
// kMaxWsdMessageBytes, overflow is set and the chunk is refused.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* get = static_cast<Get*>(user);
    const std::size_t n = size * count;
    if (get->body.size() + n > kMaxWsdMessageBytes) {
        get->overflow = true;
        return 0; // ends the transfer: an answer this long is no metadata of ours
    }
    get->body.append(data, n);
    return n;
}

/// The state of one WS-Discovery exchange.
class Exchange {
public:
    Exchange(const WsDiscoveryOptions& options, Clock::time_point deadline)
        : options_(options), deadline_(deadline), v4_(AF_INET), v6_(AF_INET6),
          interfaces_(multicastInterfaces()) {
        // curl_global_init runs once per process, even when exchanges run on several threads at
        // once.
        static std::once_flag initialised;
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
    }
    // Each easy handle is removed from the multi handle first. Clearing gets_ then frees the easy
    // handles through ~Get, and the multi handle goes last.
    ~Exchange() {
        for (auto& [easy, get] : gets_)
            curl_multi_remove_handle(multi_, easy);
        gets_.clear();
        if (multi_)
            curl_multi_cleanup(multi_);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Sends a Probe, then loops until the token cancels, the deadline passes, or the listen window
    // ends with no Get pending. Datagrams are read only within the window, but Gets already
    // started may run on until the deadline. Returns the computers whose metadata parsed.
    std::vector<DiscoveredComputer> Run(const CancelToken* cancel) {
        const Clock::time_point start = Clock::now();
        // The listen window ends at whichever comes first: the deadline or start plus
        // options_.listen.
        const Clock::time_point listenEnd = std::min(deadline_, start + options_.listen);
        sendToGroups(WsdProbeMessage(WsdMessageId()));
        bool repeated = false;
        // A null multi_ means curl_multi_init failed, so the loop never runs and the result is
        // empty.
        while (!IsCancelled(cancel) && multi_) {
            const Clock::time_point now = Clock::now();
            if (now >= deadline_ || (now >= listenEnd && gets_.empty()))
                break;
            // The repeat is sent once, with a fresh message id.
            if (!repeated && now >= start + kProbeRepeat) {
                repeated = true;
                sendToGroups(WsdProbeMessage(WsdMessageId()));
            }
            curl_waitfd sockets[2];
            unsigned count = 0;
            // The sockets join the poll only while listening. After listenEnd, the poll waits on
            // curl's transfers alone.
            for (const int fd : {v4_.fd(), v6_.fd()})
                if (fd >= 0 && now < listenEnd)
                    sockets[count++] = curl_waitfd{fd, CURL_WAIT_POLLIN, 0};
            // The wait is clamped between 1 ms and kPollSlice, so the token is looked at at least
            // every 50 ms and no wait runs past the deadline. With 20 ms left it waits 20 ms. With
            // nothing left it waits 1 ms, and the next pass leaves the loop.
            const auto left = std::chrono::duration_cast<milliseconds>(deadline_ - now);
            curl_multi_poll(multi_, sockets, count,
                            static_cast<int>(std::clamp(left, milliseconds(1), kPollSlice).count()),
                            nullptr);
            int running = 0;
            // Drives every pending transfer. finishGets then takes those that are done.
            curl_multi_perform(multi_, &running);
            finishGets();
            if (Clock::now() < listenEnd)
                for (const int fd : {v4_.fd(), v6_.fd()})
                    readDatagrams(fd);
        }
        return std::move(found_);
    }

private:
    // An empty message, which the message builders return when they produce nothing, is not sent.
    void sendToGroups(const std::string& message) {
        if (message.empty())
            return;
        if (v4_.fd() >= 0) {
            sockaddr_in group{};
            group.sin_family = AF_INET;
            group.sin_port = htons(options_.port);
            ::inet_pton(AF_INET, options_.ipv4Group.c_str(), &group.sin_addr);
            auto send = [&] {
                ::sendto(v4_.fd(), message.data(), message.size(), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&group), sizeof group);
            };
            // Out of every interface, so that a computer on any of the local networks hears it.
            for (const in_addr& address : interfaces_.ipv4) {
                ::setsockopt(v4_.fd(), IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address);
                send();
            }
            // When no multicast interface was found, one send goes out by the system's default
            // interface.
            if (interfaces_.ipv4.empty())
                send();
        }
        if (v6_.fd() >= 0) {
            // One send per link-local interface, addressed with that interface's scope. With no
            // such interface found, nothing goes out over IPv6.
            for (unsigned index : interfaces_.ipv6) {
                sockaddr_in6 group{};
                group.sin6_family = AF_INET6;
                group.sin6_port = htons(options_.port);
                group.sin6_scope_id = index;
                // A group text that does not parse stops all IPv6 sends for this message.
                if (::inet_pton(AF_INET6, options_.ipv6Group.c_str(), &group.sin6_addr) != 1)
                    break;
                ::setsockopt(v6_.fd(), IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index);
                ::sendto(v6_.fd(), message.data(), message.size(), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&group), sizeof group);
            }
        }
    }

    // Drains the socket until it has nothing more, counting against options_.maxDatagrams for the
    // whole exchange. Once the budget is used up, nothing more is read, so a flood of datagrams
    // cannot hold the loop.
    void readDatagrams(int fd) {
        if (fd < 0)
            return;
        // One byte more than a message may have: a longer datagram shows as too long.
        std::string buffer(kMaxWsdMessageBytes + 1, '\0');
        while (datagrams_ < options_.maxDatagrams) {
            sockaddr_storage from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0)
                return; // nothing more for now (or an error that the next loop meets again)
            // Counted before any check, so dropped datagrams use up the budget too.
            ++datagrams_;
            const auto sender = CleanHostAddress(senderText(from));
            // Skipped when the sender's address does not pass CleanHostAddress, or when the
            // datagram filled the extra byte and so is too long.
            if (!sender || static_cast<std::size_t>(n) > kMaxWsdMessageBytes)
                continue;
            for (const WsdMatch& match :
                 ParseWsdMatches(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
                follow(match, *sender);
        }
    }

    // Endpoints are keyed by their endpoint text. Only a computer can add one, up to
    // options_.maxEndpoints. Each endpoint gets at most one Get and at most one Resolve. A later
    // match, such as an answer to the Resolve that carries the addresses, can still start the Get.
    void follow(const WsdMatch& match, const std::string& sender) {
        auto known = endpoints_.find(match.endpoint);
        if (known == endpoints_.end()) {
            // Printers and other devices answer a Probe too: only computers are followed.
            if (!match.computer || endpoints_.size() >= options_.maxEndpoints)
                return;
            known = endpoints_.emplace(match.endpoint, Endpoint{}).first;
        }
        Endpoint& endpoint = known->second;
        if (endpoint.getStarted)
            return;
        // The URL is built from the answer's addresses and the sender; an empty URL means none was
        // usable.
        if (const std::string url = WsdMetadataUrl(match.xaddrs, sender); !url.empty()) {
            endpoint.getStarted = true;
            startGet(url, match.endpoint, sender);
        } else if (!endpoint.resolveSent) {
            // wsdd (and some Windows versions) announce no transport address in the answer to a
            // Probe: a Resolve asks for it.
            endpoint.resolveSent = true;
            sendToGroups(WsdResolveMessage(WsdMessageId(), match.endpoint));
        }
    }

    // Every early return drops the Get, and the unique_ptr frees its handles. The transfer's
    // timeout is the time left before the deadline, so no Get outlasts Run.
    void startGet(const std::string& url, const std::string& endpoint, const std::string& sender) {
        const std::string request = WsdGetMessage(WsdMessageId(), endpoint);
        if (request.empty())
            return;
        auto get = std::make_unique<Get>();
        get->sender = sender;
        get->easy = curl_easy_init();
        if (!get->easy)
            return;
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline_ - Clock::now()).count();
        // With the deadline already reached, no transfer is started.
        if (left <= 0)
            return;
        get->headers = curl_slist_append(nullptr, "Content-Type: application/soap+xml");
        CURL* e = get->easy;
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        // Copying the body lets the local string go, and setting it also makes the request a POST.
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, get->headers);
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Ferrisk");
        // Only plain HTTP to the computer itself is allowed: no redirects and no proxy. NOSIGNAL
        // keeps curl from using signals in this thread. MAXFILESIZE refuses an answer whose
        // announced size is over the limit even before collect sees it.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOPROXY, "*"); // the computer itself, never a proxy
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE, static_cast<long>(kMaxWsdMessageBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, get.get());
        // When adding fails, ~Get cleans up the easy handle.
        if (curl_multi_add_handle(multi_, e) != CURLM_OK)
            return;
        // Keyed by the easy handle, which is what curl_multi_info_read reports back.
        gets_.emplace(e, std::move(get));
    }

    // Each finished transfer is removed from the multi handle and from gets_. A computer is added
    // only when the transfer succeeded with HTTP 200, did not overflow, and its metadata parses.
    // Its address is the datagram's sender, not the URL's host.
    void finishGets() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi_, easy);
            const auto found = gets_.find(easy);
            if (found == gets_.end())
                continue;
            const Get& get = *found->second;
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (result == CURLE_OK && status == 200 && !get.overflow)
                if (const auto info = ParseWsdMetadata(get.body)) {
                    DiscoveredComputer computer;
                    computer.name = info->name;
                    computer.workgroup = info->workgroup;
                    computer.addresses = {get.sender};
                    computer.sources = kSourceWsDiscovery;
                    found_.push_back(std::move(computer));
                }
            gets_.erase(found);
        }
    }

    struct Endpoint {
        bool resolveSent = false;
        bool getStarted = false;
    };

    // Held by reference, so the Exchange must not outlive the options; Discover keeps both alive
    // for the whole run.
    const WsDiscoveryOptions& options_;
    Clock::time_point deadline_;
    UdpSocket v4_, v6_;
    Interfaces interfaces_;
    CURLM* multi_ = nullptr;
    std::map<CURL*, std::unique_ptr<Get>> gets_;
    std::map<std::string, Endpoint> endpoints_;
    // Counts datagrams over the whole exchange, across both sockets.
    std::size_t datagrams_ = 0;
    std::vector<DiscoveredComputer> found_;
};

} // namespace

WsDiscoveryClient::WsDiscoveryClient(WsDiscoveryOptions options) : options_(std::move(options)) {}

// Each call builds a fresh Exchange: sockets, handles and endpoint memory are freed on return, so
// nothing carries over from one discovery to the next.
std::vector<DiscoveredComputer> WsDiscoveryClient::Discover(Clock::time_point deadline,
                                                            const CancelToken* cancel) {
    Exchange exchange(options_, deadline);
    return exchange.Run(cancel);
}

} // namespace ferrisk
