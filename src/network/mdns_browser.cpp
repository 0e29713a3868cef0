// MdnsBrowser: a service browser for "_smb._tcp" and "_device-info._tcp", and a resolver per
// service, on a simple poll loop of its own that looks at the deadline and the cancel token.
#include "network/mdns_browser.h"

#include "network/computer_names.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/simple-watch.h>

#include <algorithm>
#include <map>
#include <string>

namespace ferrisk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSmbService = "_smb._tcp";
constexpr const char* kDeviceInfoService = "_device-info._tcp";
// How long one wait of the poll loop may last, so that Stop is seen promptly.
constexpr int kPollSliceMs = 50;

/// A resolved service.
struct Service {
    bool smb = false;     // "_smb._tcp"; else "_device-info._tcp"
    std::string name;     // the service's instance name
    std::string hostName; // "m2host.local"
    std::string address;
};

/// Everything one browse collects; the Avahi callbacks get it as their user data.
struct BrowseState {
    AvahiClient* client = nullptr;
    int browsersPending = 0; // browsers that have not said "all for now" yet
    int resolversPending = 0;
    std::size_t resolversStarted = 0;
    std::vector<Service> services;
};

void resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
              const char* name, const char* type, const char*, const char* hostName,
              const AvahiAddress* address, std::uint16_t, AvahiStringList*, AvahiLookupResultFlags,
              void* user) {
    auto* browse = static_cast<BrowseState*>(user);
    if (event == AVAHI_RESOLVER_FOUND && name && type && hostName && address) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(text, sizeof text, address);
        Service service;
        service.smb = std::string(type) == kSmbService;
        service.name = name;
        service.hostName = hostName;
        service.address = text;
        browse->services.push_back(std::move(service));
    }
    avahi_service_resolver_free(resolver);
    --browse->resolversPending;
}

void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
             AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
             AvahiLookupResultFlags, void* user) {
    auto* browse = static_cast<BrowseState*>(user);
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // A flood of announcements is bounded: only so many services are resolved.
        if (browse->resolversStarted >= MdnsBrowser::kMaxServices)
            return;
        if (avahi_service_resolver_new(browse->client, interface, protocol, name, type, domain,
                                       AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0),
                                       &resolved, browse)) {
            ++browse->resolversStarted;
            ++browse->resolversPending;
        }
        return;
    case AVAHI_BROWSER_ALL_FOR_NOW:
    case AVAHI_BROWSER_FAILURE:
        --browse->browsersPending;
        return;
    default:
        return;
    }
}

void clientState(AvahiClient*, AvahiClientState, void*) {}

/// The first label of a host name ("m2host.local" -> "m2host").
std::string firstLabel(const std::string& hostName) {
    return hostName.substr(0, hostName.find('.'));
}

} // namespace

std::vector<DiscoveredComputer> MdnsBrowser::Browse(Clock::time_point deadline,
                                                    const CancelToken* cancel) {
    std::vector<DiscoveredComputer> computers;
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    if (!poll)
        return computers;
    BrowseState browse;
    int error = 0;
    // No avahi-daemon (or no system bus): the client cannot be made, and mDNS finds nothing.
    browse.client = avahi_client_new(avahi_simple_poll_get(poll), static_cast<AvahiClientFlags>(0),
                                     &clientState, nullptr, &error);
    std::vector<AvahiServiceBrowser*> browsers;
    if (browse.client) {
        for (const char* type : {kSmbService, kDeviceInfoService})
            if (AvahiServiceBrowser* b = avahi_service_browser_new(
                    browse.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type, nullptr,
                    static_cast<AvahiLookupFlags>(0), &browsed, &browse)) {
                browsers.push_back(b);
                ++browse.browsersPending;
            }
        while (!IsCancelled(cancel) && Clock::now() < deadline &&
               (browse.browsersPending > 0 || browse.resolversPending > 0)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (avahi_simple_poll_iterate(
                    poll, static_cast<int>(std::clamp<long long>(left, 1, kPollSliceMs))) != 0)
                break;
        }
        for (AvahiServiceBrowser* b : browsers)
            avahi_service_browser_free(b);
        avahi_client_free(browse.client); // also frees the resolvers still waiting
    }
    avahi_simple_poll_free(poll);

    // The names the "_device-info._tcp" services give each host.
    std::map<std::string, std::string> deviceNames;
    for (const Service& s : browse.services)
        if (!s.smb && CleanComputerName(s.name))
            deviceNames.emplace(s.hostName, s.name);
    for (const Service& s : browse.services) {
        if (!s.smb)
            continue;
        // A service name may be any text ("Ann's files"); one that cannot stand in a target
        // gives way to the host's device name, then to its host name.
        std::string name = s.name;
        if (!CleanComputerName(name)) {
            const auto device = deviceNames.find(s.hostName);
            name = device != deviceNames.end() ? device->second : firstLabel(s.hostName);
        }
        DiscoveredComputer computer;
        computer.name = name;
        computer.addresses = {s.address};
        computer.sources = kSourceMdns;
        computers.push_back(std::move(computer));
    }
    return computers;
}

} // namespace ferrisk
