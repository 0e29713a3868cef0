// WS-Discovery messages: the answers a real wsdd sends (recorded in tests/fixtures/wsd), the
// spellings Windows uses, and hostile answers that must be refused without harm.
#include "network/ws_discovery_messages.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ferrisk {
namespace {

// Reads a recorded answer from FERRISK_FIXTURES_DIR/wsd as raw bytes; a missing file gives an
// empty string.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(FERRISK_FIXTURES_DIR) + "/wsd/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Binds the soap, wsa, wsd, wsdp and p prefixes; the type checks depend on "pub" being left
// unbound here.
const std::string kHead =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
    "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
    "xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\" "
    "xmlns:p=\"http://schemas.microsoft.com/windows/pub/2005/07\"><soap:Body>";
const std::string kTail = "</soap:Body></soap:Envelope>";

// Builds a one-match ProbeMatches; the XAddrs element is left out when xaddrs is empty, as in the
// probe fixture.
std::string probeMatch(const std::string& address, const std::string& types,
                       const std::string& xaddrs = {}) {
    return kHead + "<wsd:ProbeMatches><wsd:ProbeMatch><wsa:EndpointReference><wsa:Address>" +
           address + "</wsa:Address></wsa:EndpointReference><wsd:Types>" + types + "</wsd:Types>" +
           (xaddrs.empty() ? "" : "<wsd:XAddrs>" + xaddrs + "</wsd:XAddrs>") +
           "</wsd:ProbeMatch></wsd:ProbeMatches>" + kTail;
}

// Puts the computer entry at Metadata, MetadataSection, Relationship, Host, then p:Computer, where
// ParseWsdMetadata looks for it.
std::string metadata(const std::string& computer) {
    return kHead +
           "<x:Metadata xmlns:x=\"http://schemas.xmlsoap.org/ws/2004/09/mex\">"
           "<x:MetadataSection><wsdp:Relationship><wsdp:Host><p:Computer>" +
           computer + "</p:Computer></wsdp:Host></wsdp:Relationship></x:MetadataSection>" +
           "</x:Metadata>" + kTail;
}

// Follows the real exchange: the probe answer names the endpoint, the resolve answer gives its
// address, and the metadata gives name and workgroup.
TEST(WsDiscoveryMessages, ReadsTheAnswersOfWsdd) {
    const auto probe = ParseWsdMatches(fixture("probematch.xml"));
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_EQ(probe[0].endpoint, "urn:uuid:4d444c00-0000-4000-8000-000000000011");
    EXPECT_TRUE(probe[0].computer);
    EXPECT_TRUE(probe[0].xaddrs.empty()); // so a Resolve is needed

    const auto resolve = ParseWsdMatches(fixture("resolvematch.xml"));
    ASSERT_EQ(resolve.size(), 1u);
    EXPECT_EQ(
        resolve[0].xaddrs,
        std::vector<std::string>{"http://10.98.0.11:5357/4d444c00-0000-4000-8000-000000000011"});
    // The only address in the list names the sender, so it is returned unchanged.
    EXPECT_EQ(WsdMetadataUrl(resolve[0].xaddrs, "10.98.0.11"),
              "http://10.98.0.11:5357/4d444c00-0000-4000-8000-000000000011");

    const auto info = ParseWsdMetadata(fixture("metadata.xml"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "M1HOST");
    EXPECT_EQ(info->workgroup, "MODERNWG");
}

// The same local name counts only when its prefix is bound to the expected namespace; whitespace
// between types is ignored.
TEST(WsDiscoveryMessages, TypesAreReadByNamespaceNotByPrefix) {
    struct Case {
        std::string types;
        bool computer;
    } cases[] = {
        {"wsdp:Device p:Computer", true},
        {"wsdp:Device", false},               // a printer or another device
        {"wsdp:Device pub:Computer", false},  // "pub" is not bound in this message
        {"wsdp:Device wsdp:Computer", false}, // the right name in the wrong namespace
        {"  p:Computer\n\twsdp:Device ", true},
    };
    for (const auto& c : cases) {
        const auto matches = ParseWsdMatches(probeMatch("urn:uuid:1", c.types));
        ASSERT_EQ(matches.size(), 1u) << c.types;
        EXPECT_EQ(matches[0].computer, c.computer) << c.types;
    }
}

// Entries are a name, optionally followed by /Workgroup: or /Domain: and a value; the name is
// trimmed, a bad name refuses the whole entry, and a bad workgroup is only blanked.
TEST(WsDiscoveryMessages, ReadsTheComputerEntryOfEveryMembership) {
    struct Case {
        std::string entry;
        const char* name; // nullptr: no computer
        const char* workgroup;
    } cases[] = {
        {"PC1/Workgroup:WORKGROUP", "PC1", "WORKGROUP"},
        {"PC2/Domain:corp.example.com", "PC2", "corp.example.com"},
        {"PC3/NotJoined", "PC3", ""},
        {"PC4", "PC4", ""},
        {" PC5 /Workgroup:a/b", "PC5", ""}, // an unusable workgroup is dropped
        {"..\\..\\x/Workgroup:WG", nullptr, ""},
        {"a b/Workgroup:WG", nullptr, ""},
        {std::string(300, 'N') + "/Workgroup:WG", nullptr, ""},
        {"/Workgroup:WG", nullptr, ""},
        {"PC6&#10;/Workgroup:WG", nullptr, ""}, // a line feed inside the name
        {"PC7&amp;/Workgroup:WG", nullptr, ""},
    };
    // A null name means the entry must give no result at all.
    for (const auto& c : cases) {
        const auto info = ParseWsdMetadata(metadata(c.entry));
        if (!c.name) {
            EXPECT_FALSE(info) << c.entry;
            continue;
        }
        ASSERT_TRUE(info) << c.entry;
        EXPECT_EQ(info->name, c.name);
        EXPECT_EQ(info->workgroup, c.workgroup);
    }
}

TEST(WsDiscoveryMessages, HostileAnswersAreRefused) {
    // Nested entities expand to far more text than the message itself.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>" +
        metadata("&lol3;/Workgroup:WG");
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM "
                                 "\"file:///etc/passwd\">]>" +
                                 metadata("&e;/Workgroup:WG");
    // 5000 nested elements around a valid computer entry must still be refused.
    std::string deep = kHead;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    deep += "<p:Computer>DEEP</p:Computer>";
    for (int i = 0; i < 5000; ++i)
        deep += "</a>";
    deep += kTail;
    // The padding alone is kMaxWsdMessageBytes long, so the whole message is over the limit.
    const std::string oversized =
        metadata(std::string(kMaxWsdMessageBytes, ' ') + "BIG/Workgroup:WG");
    struct Case {
        const char* what;
        std::string message;
    } cases[] = {
        {"entities that expand", laughs},
        {"an external entity", external},
        {"elements nested without end", deep},
        {"more than a datagram holds", oversized},
        {"not XML", "\x01\x02 not xml at all <<<"},
        {"cut short", metadata("PC/Workgroup:WG").substr(0, 200)},
        {"another root", "<html><body><p:Computer>PC</p:Computer></body></html>"},
        {"empty", ""},
    };
    // Both parsers must refuse every case, not only the one the message looks aimed at.
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseWsdMetadata(c.message)) << c.what;
        EXPECT_TRUE(ParseWsdMatches(c.message).empty()) << c.what;
    }

    // Endpoints that could not be sent back in a Resolve or Get as they are.
    for (const std::string& endpoint :
         {std::string("urn:uuid:a b"), std::string(300, 'u'), std::string("x&lt;y")})
        EXPECT_TRUE(ParseWsdMatches(probeMatch(endpoint, "p:Computer")).empty()) << endpoint;
    // A flood of matches in one message (within a datagram's size) is cut.
    std::string many = kHead + "<wsd:ProbeMatches>";
    // 300 matches stay under kMaxWsdMessageBytes, checked below, so only the per-message match
    // limit can cut them.
    for (int i = 0; i < 300; ++i)
        many +=
            "<wsd:ProbeMatch><wsa:EndpointReference><wsa:Address>urn:uuid:" + std::to_string(i) +
            "</wsa:Address></wsa:EndpointReference><wsd:Types>p:Computer</wsd:Types>"
            "</wsd:ProbeMatch>";
    many += "</wsd:ProbeMatches>" + kTail;
    ASSERT_LT(many.size(), kMaxWsdMessageBytes);
    EXPECT_EQ(ParseWsdMatches(many).size(), kMaxWsdMatchesPerMessage);
}

// A metadata URL is returned only for http to the sender's own address with a valid port and path;
// otherwise the result is empty.
TEST(WsDiscoveryMessages, MetadataIsAskedOnlyOfTheComputerThatAnswered) {
    struct Case {
        std::vector<std::string> xaddrs;
        const char* sender;
        const char* url; // "" : none
    } cases[] = {
        {{"http://10.0.0.5:5357/uuid"}, "10.0.0.5", "http://10.0.0.5:5357/uuid"},
        {{"HTTP://10.0.0.5/"}, "10.0.0.5", "http://10.0.0.5/"},
        // Another machine, a name, a user in the URL, another scheme: never.
        {{"http://10.0.0.6:5357/uuid"}, "10.0.0.5", ""},
        {{"http://fileserver:5357/uuid"}, "10.0.0.5", ""},
        {{"http://x@10.0.0.5:5357/uuid"}, "10.0.0.5", ""},
        {{"https://10.0.0.5:5358/uuid"}, "10.0.0.5", ""},
        {{"file:///etc/passwd"}, "10.0.0.5", ""},
        {{"http://10.0.0.5:99999/uuid"}, "10.0.0.5", ""},
        {{"http://10.0.0.5:5357/a b"}, "10.0.0.5", ""},
        // The one that matches the sender is chosen among several.
        {{"http://[fe80::1%25eth0]:5357/u", "http://10.0.0.5:5357/u"},
         "10.0.0.5",
         "http://10.0.0.5:5357/u"},
        {{"http://[fe80::1%25eth0]:5357/u"}, "fe80::1%eth0", "http://[fe80::1%25eth0]:5357/u"},
        // A link-local address announced without its zone takes the sender's.
        {{"http://[fe80::1]:5357/u"}, "fe80::1%eth0", "http://[fe80::1%25eth0]:5357/u"},
        {{"http://[fd00::11]:5357/u"}, "fd00::11", "http://[fd00::11]:5357/u"},
    };
    // Each case has at least one address, so c.xaddrs[0] is safe to print.
    for (const auto& c : cases)
        EXPECT_EQ(WsdMetadataUrl(c.xaddrs, c.sender), c.url) << c.xaddrs[0];
}

TEST(WsDiscoveryMessages, RequestsCarryTheEndpointAndAFreshIdentifier) {
    const std::string first = WsdMessageId(), second = WsdMessageId();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind("urn:uuid:", 0), 0u);
    // Nine characters of "urn:uuid:" plus the 36-character text form of a UUID make 45.
    EXPECT_EQ(first.size(), 9u + 36u);
    EXPECT_NE(WsdProbeMessage(first).find("<wsd:Types>wsdp:Device</wsd:Types>"), std::string::npos);
    // The endpoint must appear as the Address of a Resolve and as the To of a Get.
    const std::string resolve = WsdResolveMessage(first, "urn:uuid:42");
    EXPECT_NE(resolve.find("<wsa:Address>urn:uuid:42</wsa:Address>"), std::string::npos);
    EXPECT_NE(WsdGetMessage(first, "urn:uuid:42").find("<wsa:To>urn:uuid:42</wsa:To>"),
              std::string::npos);
    // An endpoint that would change the message is not sent.
    EXPECT_EQ(WsdResolveMessage(first, "urn:x</wsa:Address><evil/>"), "");
    // An empty endpoint gives an empty message, just as one that would change the XML does.
    EXPECT_EQ(WsdGetMessage(first, ""), "");
}

} // namespace
} // namespace ferrisk
