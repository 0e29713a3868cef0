// WS-Discovery messages: building Probe, Resolve and Get, and reading their answers with
// libxml2.
#include "network/ws_discovery_messages.h"

#include "network/computer_names.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>

namespace ferrisk {
namespace {

// Parsed nodes are matched against these namespace URIs byte for byte, so the prefix a sender
// picks never matters, only the exact URI.
constexpr const char* kSoap = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr const char* kDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
constexpr const char* kDeviceProfile = "http://schemas.xmlsoap.org/ws/2006/02/devprof";
constexpr const char* kPub = "http://schemas.microsoft.com/windows/pub/2005/07";
// The default wsa:To of the multicast messages; a Get puts the endpoint's own address there
// instead.
constexpr const char* kDiscoveryTo = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
constexpr const char* kGetAction = "http://schemas.xmlsoap.org/ws/2004/09/transfer/Get";
// Caps on one endpoint address, on one transport URL, on the XAddrs kept per match, and on the
// nodes walked while looking for pub:Computer.
constexpr std::size_t kMaxEndpointBytes = 256;
constexpr std::size_t kMaxUrlBytes = 512;
constexpr std::size_t kMaxXAddrs = 8;
constexpr int kMaxNodesVisited = 20000;

// The envelope is built by plain concatenation with no escaping, so every argument must already be
// markup-free: the identifier from WsdMessageId, endpoints passed through plainToken, and fixed
// bodies.
std::string envelope(const std::string& messageId, const std::string& action,
                     const std::string& body, const std::string& to = kDiscoveryTo) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") +
           "<soap:Envelope xmlns:soap=\"" + kSoap + "\" xmlns:wsa=\"" + kAddressing +
           "\" xmlns:wsd=\"" + kDiscovery + "\" xmlns:wsdp=\"" + kDeviceProfile +
           "\" xmlns:pub=\"" + kPub + "\"><soap:Header><wsa:To>" + to + "</wsa:To><wsa:Action>" +
           action + "</wsa:Action><wsa:MessageID>" + messageId +
           "</wsa:MessageID><wsa:ReplyTo><wsa:Address>" + kAddressing +
           "/role/anonymous</wsa:Address></wsa:ReplyTo></soap:Header><soap:Body>" + body +
           "</soap:Body></soap:Envelope>";
}

// An endpoint address as it goes into a message: only characters that need no escaping.
bool plainToken(std::string_view text, std::size_t maxBytes) {
    // An empty token is refused as well, so an empty result from the message builders always means
    // the endpoint was rejected.
    if (text.empty() || text.size() > maxBytes)
        return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Space, control bytes, DEL, non-ASCII bytes and the five XML special characters are
        // refused, so the token can go into element text unescaped; "urn:uuid:1-2" passes, "a b"
        // fails on the space.
        if (u <= 0x20 || u >= 0x7F || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'')
            return false;
    }
    return true;
}

// The deleter lets the document be freed on every return path, including the early nullptr returns
// after a parse.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// The message as a document, or null. A document type is refused outright: the messages have
// none, and one could declare entities that expand without end.
Doc parse(std::string_view message) {
    // The size check comes before the cast to int, so the length handed to libxml2 always fits.
    if (message.empty() || message.size() > kMaxWsdMessageBytes)
        return nullptr;
    // This text search refuses the common spelling quickly; the check on the parsed subsets below
    // catches any document type it misses.
    if (message.find("<!DOCTYPE") != std::string_view::npos)
        return nullptr;
    static std::once_flag initialised;
    // The parser is initialised exactly once, even when several threads parse at the same time.
    std::call_once(initialised, [] { xmlInitParser(); });
    // NONET keeps libxml2 from fetching anything over the network, and NOERROR and NOWARNING keep
    // malformed replies from printing diagnostics; malformed input yields a null document.
    Doc doc(xmlReadMemory(message.data(), static_cast<int>(message.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (doc && (doc->intSubset || doc->extSubset))
        return nullptr;
    return doc;
}

// False for a null node, for a non-element node and for an element with no namespace, so callers
// can chain lookups without checking.
bool is(const xmlNode* node, const char* ns, const char* local) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0;
}

// Only direct children are searched and the first match wins; a null parent gives null, so
// child(child(...)) stays null-tolerant.
const xmlNode* child(const xmlNode* node, const char* ns, const char* local) {
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (is(c, ns, local))
            return c;
    return nullptr;
}

// The text directly inside an element (text and CDATA), at most `maxBytes`; longer is refused
// as empty.
std::string text(const xmlNode* node, std::size_t maxBytes) {
    // Text of nested elements is not included; the running total is checked after each piece, so
    // the result is empty as soon as it passes maxBytes.
    std::string out;
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next) {
        if ((c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE) || !c->content)
            continue;
        out += reinterpret_cast<const char*>(c->content);
        if (out.size() > maxBytes)
            return {};
    }
    return out;
}

// Splits on space, tab, CR and LF; a NUL byte also separates, since strchr finds the terminator. "
// a  b\n" gives {"a", "b"}.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::strchr(" \t\r\n", text[i]))
            ++i;
        std::size_t end = i;
        while (end < text.size() && !std::strchr(" \t\r\n", text[end]))
            ++end;
        if (end > i)
            out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// True when the QName list of a Types element names pub:Computer, whatever the prefix the
// sender chose for the namespace.
bool namesComputer(xmlDoc* doc, const xmlNode* types) {
    // A Types text over 4096 bytes reads as empty and so names nothing. A QName without a colon is
    // looked up in the default namespace in scope at the Types element, via a null prefix.
    for (const auto& qname : words(text(types, 4096))) {
        const auto colon = qname.find(':');
        const std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
        const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
        const xmlNs* ns = xmlSearchNs(doc, const_cast<xmlNode*>(types),
                                      prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
        if (local == "Computer" && ns && ns->href &&
            std::strcmp(reinterpret_cast<const char*>(ns->href), kPub) == 0)
            return true;
    }
    return false;
}

// All-whitespace input gives an empty string.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The address part of an IP text ("fe80::1%eth0" -> its 16 bytes), to compare two spellings.
std::string addressBytes(const std::string& text) {
    // Everything from '%' on is dropped, so "fe80::1%eth0" and "fe80::1%2" give the same 16 bytes;
    // an IPv4 text gives 4 bytes, which never equals any 16-byte result.
    const std::string bare = text.substr(0, text.find('%'));
    unsigned char bytes[16] = {};
    if (::inet_pton(AF_INET, bare.c_str(), bytes) == 1)
        return std::string(reinterpret_cast<char*>(bytes), 4);
    if (::inet_pton(AF_INET6, bare.c_str(), bytes) == 1)
        return std::string(reinterpret_cast<char*>(bytes), 16);
    return {};
}

} // namespace

// Writes 32 hex digits, with a dash before digits 8, 12, 16 and 20, for the 8-4-4-4-12 layout;
// digit 12 is forced to 4 and digit 16 to 8 to b.
std::string WsdMessageId() {
    std::random_device random;
    std::uniform_int_distribution<unsigned> nibble(0, 15);
    static const char hex[] = "0123456789abcdef";
    std::string id = "urn:uuid:";
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            id += '-';
        unsigned n = nibble(random);
        if (i == 12)
            n = 4; // version 4: random
        else if (i == 16)
            n = 8 | (n & 3); // the RFC 4122 variant
        id += hex[n];
    }
    return id;
}

std::string WsdProbeMessage(const std::string& messageId) {
    return envelope(messageId, std::string(kDiscovery) + "/Probe",
                    "<wsd:Probe><wsd:Types>wsdp:Device</wsd:Types></wsd:Probe>");
}

// Returns an empty string when the endpoint fails plainToken, so no message is built around an
// unchecked address.
std::string WsdResolveMessage(const std::string& messageId, const std::string& endpoint) {
    if (!plainToken(endpoint, kMaxEndpointBytes))
        return {};
    return envelope(messageId, std::string(kDiscovery) + "/Resolve",
                    "<wsd:Resolve><wsa:EndpointReference><wsa:Address>" + endpoint +
                        "</wsa:Address></wsa:EndpointReference></wsd:Resolve>");
}

// The Get has an empty body; the endpoint becomes wsa:To in place of the discovery URN.
std::string WsdGetMessage(const std::string& messageId, const std::string& endpoint) {
    if (!plainToken(endpoint, kMaxEndpointBytes))
        return {};
    return envelope(messageId, kGetAction, "", endpoint);
}

std::vector<WsdMatch> ParseWsdMatches(std::string_view message) {
    std::vector<WsdMatch> matches;
    const Doc doc = parse(message);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!is(root, kSoap, "Envelope"))
        return matches;
    const xmlNode* body = child(root, kSoap, "Body");
    const char* item = "ProbeMatch";
    // ResolveMatches is looked for only when the body has no ProbeMatches, and the items must
    // carry the name that matches the list found.
    const xmlNode* list = child(body, kDiscovery, "ProbeMatches");
    if (!list) {
        list = child(body, kDiscovery, "ResolveMatches");
        item = "ResolveMatch";
    }
    for (const xmlNode* m = list ? list->children : nullptr;
         m && matches.size() < kMaxWsdMatchesPerMessage; m = m->next) {
        if (!is(m, kDiscovery, item))
            continue;
        WsdMatch match;
        const xmlNode* reference = child(m, kAddressing, "EndpointReference");
        // The address is trimmed and then checked again; a failing match is skipped while later
        // matches are still read.
        match.endpoint = trimmed(text(child(reference, kAddressing, "Address"), kMaxEndpointBytes));
        if (!plainToken(match.endpoint, kMaxEndpointBytes))
            continue;
        // Without a Types element, computer stays false.
        if (const xmlNode* types = child(m, kDiscovery, "Types"))
            match.computer = namesComputer(doc.get(), types);
        // An XAddrs text longer than 8 URLs of maximum size reads as empty; beyond that, only the
        // first 8 words of at most 512 bytes are kept.
        for (auto& xaddr : words(text(child(m, kDiscovery, "XAddrs"), kMaxXAddrs * kMaxUrlBytes)))
            if (match.xaddrs.size() < kMaxXAddrs && xaddr.size() <= kMaxUrlBytes)
                match.xaddrs.push_back(std::move(xaddr));
        matches.push_back(std::move(match));
    }
    return matches;
}

std::optional<WsdComputerInfo> ParseWsdMetadata(std::string_view message) {
    const Doc doc = parse(message);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!is(root, kSoap, "Envelope"))
        return std::nullopt;
    // The pub:Computer element sits a few levels down in the metadata sections; the search is
    // bounded by a count of nodes, not by the depth the sender chose.
    const xmlNode* node = child(root, kSoap, "Body");
    int visited = 0;
    // When the count runs out, node is left on something other than pub:Computer and the check
    // below returns nothing.
    while (node && ++visited < kMaxNodesVisited) {
        if (is(node, kPub, "Computer"))
            break;
        if (node->children && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        while (node && !node->next && node != root)
            node = node->parent;
        node = node && node != root ? node->next : nullptr;
    }
    if (!is(node, kPub, "Computer"))
        return std::nullopt;
    // "PC1/Workgroup:HOME" gives name "PC1" and membership "Workgroup:HOME"; with no slash,
    // substr(0, npos) takes the whole value as the name and the workgroup stays empty.
    const std::string value = trimmed(text(node, 1024));
    const auto slash = value.find('/');
    const auto name = CleanComputerName(value.substr(0, slash));
    if (!name)
        return std::nullopt;
    WsdComputerInfo info;
    info.name = *name;
    if (slash != std::string::npos) {
        const std::string membership = value.substr(slash + 1);
        // rfind(kind, 0) == 0 is a prefix test; "NotJoined", or a workgroup that
        // CleanWorkgroupName refuses, leaves the workgroup empty.
        for (const char* kind : {"Workgroup:", "Domain:"})
            if (membership.rfind(kind, 0) == 0)
                if (const auto workgroup = CleanWorkgroupName(membership.substr(std::strlen(kind))))
                    info.workgroup = *workgroup;
    }
    return info;
}

std::string WsdMetadataUrl(const std::vector<std::string>& xaddrs, const std::string& sender) {
    // A sender that is not an IP address allows no URL at all.
    const std::string senderBytes = addressBytes(sender);
    if (senderBytes.empty())
        return {};
    for (const auto& xaddr : xaddrs) {
        if (xaddr.size() > kMaxUrlBytes || xaddr.size() < 8)
            continue;
        std::string scheme = xaddr.substr(0, 7);
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "http://")
            continue;
        const std::string rest = xaddr.substr(7);
        const auto pathStart = rest.find('/');
        const std::string authority = rest.substr(0, pathStart);
        const std::string path = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
        std::string host, port;
        if (!authority.empty() && authority[0] == '[') {
            const auto close = authority.find(']');
            if (close == std::string::npos)
                continue;
            host = authority.substr(1, close - 1);
            // A zone index written "%25" in the URL is "%" in the address. (Built anew rather
            // than replaced in place, which GCC 12 warns about wrongly with -Wrestrict.)
            if (const auto zone = host.find("%25"); zone != std::string::npos)
                host = host.substr(0, zone) + "%" + host.substr(zone + 3);
            const std::string after = authority.substr(close + 1);
            // After the bracket only nothing or ":port" is allowed.
            if (!after.empty() && after[0] != ':')
                continue;
            port = after.empty() ? "" : after.substr(1);
        } else {
            // The split is at the first colon, so an unbracketed IPv6 host is cut short and then
            // fails the address comparison.
            const auto colon = authority.find(':');
            host = authority.substr(0, colon);
            port = colon == std::string::npos ? "" : authority.substr(colon + 1);
        }
        // An empty port is allowed. std::stoi is reached only for one to five digits, so it cannot
        // throw.
        const bool portOk = port.size() <= 5 &&
                            port.find_first_not_of("0123456789") == std::string::npos &&
                            (port.empty() || std::stoi(port) <= 65535);
        // Host and sender must be the same address, so the Get can only reach the machine that
        // answered. The path is never empty here, since it defaults to "/".
        if (!portOk || addressBytes(host) != senderBytes || !plainToken(path, kMaxUrlBytes))
            continue;
        // wsdd announces its link-local address without the zone, which a connect needs: the
        // zone of the answer's sender is put in.
        const auto senderZone = sender.find('%');
        if (authority[0] == '[' && host.find('%') == std::string::npos &&
            senderZone != std::string::npos)
            return "http://[" + host + "%25" + sender.substr(senderZone + 1) +
                   authority.substr(authority.find(']')) + path;
        // Otherwise the authority is reused exactly as written, so a zone already spelled "%25"
        // stays as it was.
        return "http://" + authority + path;
    }
    // The first qualifying entry, in list order, wins; empty when none qualifies.
    return {};
}

} // namespace ferrisk
