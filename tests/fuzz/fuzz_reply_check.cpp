// The request and reply checks of an exchange: which requests may go on the wire, and whether a
// reply line answers the request that was sent.
#include "FuzzSupport.h"

#include "core/link/Frames.h"

namespace {

// A request the parser turns down ends the check at once. For one it accepts, the lines below pin
// down what acceptance must imply about its form.
void CheckRequest(const QString& request) {
    const std::optional<int> parameter = RequestParameterNumber(request);
    if (!parameter)
        return;
    FUZZ_CHECK(request.size() <= 30);
    // The first blank sits at index 1, so exactly one character comes before it, as in "R 034\r".
    FUZZ_CHECK(request.indexOf(u' ') == 1);
    FUZZ_CHECK(!request.contains(u'\n'));
    // The carriage return may be absent. If present, the first one found must also be the last
    // character, which rules out a second.
    const qsizetype cr = request.indexOf(u'\r');
    FUZZ_CHECK(cr < 0 || cr == request.size() - 1);
    FUZZ_CHECK(*parameter <= 800);
}

// The number is passed apart from the request, so a caller can pair a request with a number it
// does not carry. Whatever is accepted must still have this form.
void CheckReply(const QString& reply, const QString& request, int parameter) {
    if (!ReplyAnswersRequest(reply, request, parameter))
        return;
    FUZZ_CHECK(reply.size() <= 30);
    FUZZ_CHECK(reply[0] == request[0]);
    FUZZ_CHECK(reply.indexOf(u' ') == 1);
    // The search starts after the first blank, so a result of 3 to 5 means a number of one to
    // three characters: "R 34 x" gives 4 and "R 034 x" gives 5.
    const qsizetype second = reply.indexOf(u' ', 2);
    FUZZ_CHECK(second >= 3 && second <= 5);
}

// The program's own requests and the meter's true replies to them always pass.
void CheckGenuineExchange(FuzzedDataProvider& input) {
    const int parameter = input.ConsumeIntegralInRange(0, 800);
    const bool padded = input.ConsumeBool();
    const QString number =
        padded ? QStringLiteral("%1").arg(parameter, 3, 10, QLatin1Char('0')) : QString::number(parameter);
    const QString letter = input.ConsumeBool() ? QStringLiteral("R") : QStringLiteral("S");
    QString value = LatinText(input.ConsumeRandomLengthString(20));
    // A line end inside the value would break the rule that a carriage return comes last.
    value.remove(u'\r');
    value.remove(u'\n');
    const QString request =
        letter + u' ' + number + (letter == u'S' ? u' ' + value.left(10) : QString()) + u'\r';
    const std::optional<int> sent = RequestParameterNumber(request);
    FUZZ_CHECK(sent && *sent == parameter);

    const QString reply = (letter + u' ' + number + u' ' + value).left(30);
    if (reply.size() > letter.size() + 1 + number.size())
        FUZZ_CHECK(ReplyAnswersRequest(reply, request, parameter));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        CheckGenuineExchange(input);
        return 0;
    }
    const QString request = AnyText(input, 40);
    const int parameter = input.ConsumeIntegral<int>();
    const QString reply = AnyText(input, 40);
    CheckRequest(request);
    CheckReply(reply, request, parameter);
    // An arbitrary integer seldom matches the request, so the reply is tried again with the number
    // the request really carries.
    if (const std::optional<int> sent = RequestParameterNumber(request))
        CheckReply(reply, request, *sent);
    return 0;
}
