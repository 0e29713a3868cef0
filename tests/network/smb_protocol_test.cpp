// The helper protocol's framing: messages survive the trip in pieces, and short or oversized
// frames are noticed instead of being read past their end.
#include "network/smb_message_reader.h"
#include "network/smb_message_writer.h"
#include "network/smb_protocol.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

TEST(SmbProtocol, MessagesArriveWholeWhateverPiecesTheStreamDeliversThemIn) {
    std::string stream =
        SmbMessageWriter(SmbOp::ListFolder).Text("HOST").Text("C$").Text("a\\b").Framed();
    stream += SmbMessageWriter(SmbOp::Done).U32(13).Text("denied").I64(-1).Framed();
    std::string buffer;
    std::vector<std::pair<SmbOp, std::string>> got;
    for (const char c : stream) { // one byte at a time: the worst split there is
        buffer.push_back(c);
        SmbOp op;
        std::string payload;
        while (TakeSmbFrame(buffer, op, payload) == 1)
            got.emplace_back(op, payload);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(got[0].first, SmbOp::ListFolder);
    SmbMessageReader first(got[0].second);
    EXPECT_EQ(first.Text(), "HOST");
    EXPECT_EQ(first.Text(), "C$");
    EXPECT_EQ(first.Text(), "a\\b");
    EXPECT_TRUE(first.Ok());
    EXPECT_TRUE(first.AtEnd());
    SmbMessageReader second(got[1].second);
    EXPECT_EQ(second.U32(), 13u);
    EXPECT_EQ(second.Text(), "denied");
    EXPECT_EQ(second.I64(), -1);
    EXPECT_TRUE(second.Ok());
}

TEST(SmbProtocol, BrokenFramesAndShortPayloadsAreNoticed) {
    SmbOp op;
    std::string payload;
    std::string empty("\0\0\0\0", 4);
    EXPECT_EQ(TakeSmbFrame(empty, op, payload), -1);
    std::string huge("\xff\xff\xff\x7f\x01", 5);
    EXPECT_EQ(TakeSmbFrame(huge, op, payload), -1);

    // A text whose length runs past the payload: the reader fails instead of reading on.
    std::string framed = SmbMessageWriter(SmbOp::Entries).U32(1).U32(1000).Bytes("abc").Framed();
    ASSERT_EQ(TakeSmbFrame(framed, op, payload), 1);
    SmbMessageReader in(payload);
    EXPECT_EQ(in.U32(), 1u);
    EXPECT_EQ(in.Text(), "");
    EXPECT_FALSE(in.Ok());
    EXPECT_EQ(in.U32(), 0u); // and stays failed
}

TEST(SmbProtocol, AFrameBuiltInPlaceIsTheWritersFrame) {
    // A buffer longer than the payload, as the helper keeps it from a larger read before.
    for (const std::string& payload :
         {std::string(), std::string("a\0b", 3), std::string(70000, 'x')}) {
        std::string buffer(kFrameHeader + payload.size() + 9, '?');
        buffer.replace(kFrameHeader, payload.size(), payload);
        EXPECT_EQ(FrameInPlace(buffer, SmbOp::Data, payload.size()),
                  SmbMessageWriter(SmbOp::Data).Bytes(payload).Framed());
    }
}

} // namespace
} // namespace ferrisk
