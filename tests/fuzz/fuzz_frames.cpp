// The receive handler's frame assembly and the checksum check, fed as the port delivers bytes: in
// pieces of any size, with and without checksums.
#include "FuzzSupport.h"

#include "core/link/Frames.h"

namespace {

// The checksum worked out again byte by byte, to hold the link's own against.
QString ExpectedChecksum(const QString& frame) {
    unsigned int sum = 0;
    for (const QChar c : frame) {
        sum ^= c.unicode() & 0xFFu;
        if (c == u'\r')
            break;
    }
    return QString::asprintf("%02X", sum);
}

void CheckCompletedFrame(const LinkState& state) {
    const QString& frame = state.RxFrame;
    FUZZ_CHECK(state.ReplyComplete);
    FUZZ_CHECK(state.RxBuffer.isEmpty());
    const qsizetype cr = frame.indexOf(u'\r');
    FUZZ_CHECK(cr >= 0);
    if (!state.ChecksumDisabled)
        FUZZ_CHECK(frame.size() >= cr + 3);
    FUZZ_CHECK(ReplyChecksumOk(frame) == (frame.size() >= 5 && frame.right(2) == ExpectedChecksum(frame)));
    QString line = frame;
    CutAtCarriageReturn(line);
    FUZZ_CHECK(line.size() == cr);
    FUZZ_CHECK(frame.startsWith(line));
}

// Arbitrary bytes in arbitrary pieces: every completed frame is what arrived since the last one.
void FeedStream(FuzzedDataProvider& input) {
    LinkState state;
    state.ChecksumDisabled = input.ConsumeBool();
    while (input.remaining_bytes() > 0) {
        const QString piece = LatinText(input.ConsumeRandomLengthString(64));
        const QString before = state.RxBuffer;
        if (AppendReceived(state, piece)) {
            FUZZ_CHECK(state.RxFrame == before + piece);
            CheckCompletedFrame(state);
            // The port drops whatever else it holds; the next request starts afresh.
            state.ReplyComplete = false;
        } else {
            FUZZ_CHECK(state.RxBuffer == before + piece);
            const qsizetype cr = state.RxBuffer.indexOf(u'\r');
            FUZZ_CHECK(cr < 0 || (!state.ChecksumDisabled && state.RxBuffer.size() < cr + 3));
        }
    }
}

// A well-formed reply split anywhere completes once, with its last piece, and reads back whole.
void FeedWellFormedReply(FuzzedDataProvider& input) {
    LinkState state;
    state.ChecksumDisabled = input.ConsumeBool();
    QString line = LatinText(input.ConsumeRandomLengthString(40));
    CutAtCarriageReturn(line);
    QString frame = line + u'\r';
    if (!state.ChecksumDisabled)
        frame += ComputeChecksum(frame);

    qsizetype sent = 0;
    while (sent < frame.size()) {
        const auto size = input.ConsumeIntegralInRange<qsizetype>(1, frame.size() - sent);
        const bool complete = AppendReceived(state, frame.mid(sent, size));
        sent += size;
        FUZZ_CHECK(complete == (sent == frame.size()));
    }
    FUZZ_CHECK(state.RxFrame == frame);
    CheckCompletedFrame(state);
    if (!state.ChecksumDisabled)
        FUZZ_CHECK(ReplyChecksumOk(frame) == (frame.size() >= 5));
    QString reply = state.RxFrame;
    CutAtCarriageReturn(reply);
    FUZZ_CHECK(reply == line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool())
        FeedWellFormedReply(input);
    else
        FeedStream(input);
    return 0;
}
