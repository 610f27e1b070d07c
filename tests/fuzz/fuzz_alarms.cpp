// Status replies (parameter 106) as the main window's alarm panel and the configuration screen's
// alarm list decode them, and the reply fields the configuration screen reads.
#include "FuzzSupport.h"

#include "core/app/Alarms.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/tables/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Only zero, one of eight values, stands for a failed read; keepOthers must then be true in
    // both decoded results.
    const bool read = input.ConsumeIntegralInRange(0, 7) != 0;
    const bool framed = input.ConsumeBool();
    QString reply = LatinText(input.ConsumeRandomLengthString(40));
    // With the prefix, the random bytes land after the parameter number; without it, the decoders
    // also meet replies of any other shape, even an empty one.
    if (framed)
        reply.prepend(QStringLiteral("R 106 "));

    const AlarmPanel panel = DecodeStatusReply(reply, read);
    FUZZ_CHECK(!panel.lines.isEmpty());
    FUZZ_CHECK(panel.lines.size() <= 4);
    FUZZ_CHECK(panel.keepOthers == !read);
    for (const QString& line : panel.lines)
        FUZZ_CHECK(!line.isEmpty());

    const ConfigAlarmList list = DecodeConfigAlarms(reply, read);
    FUZZ_CHECK(!list.lines.isEmpty());
    FUZZ_CHECK(list.lines.size() <= ConfigAlarmLineCount);
    FUZZ_CHECK(list.keepOthers == !read);
    // A decoded word of zero must give exactly one line, "No alarms". A non-zero word passes here
    // whatever the lines say, and an absent word skips the check.
    if (list.word)
        FUZZ_CHECK(*list.word != 0 || list.lines == QStringList{QStringLiteral("No alarms")});
    for (const QString& line : list.lines)
        FUZZ_CHECK(!line.isEmpty());

    (void)ReplyNumber(reply);
    const int code = ReplyCode(reply);
    FUZZ_CHECK(code >= 0 && code <= 9);
    (void)ReplyNumberFromSixth(reply);
    (void)OptionWordOf(ReplyNumber(reply));
    // Having no position is a valid outcome, so the range 0 to 2 is checked only when one is
    // returned.
    if (const std::optional<int> position =
            GasListPosition(static_cast<int>(RoundHalfEven(ReplyNumber(reply)))))
        FUZZ_CHECK(*position >= 0 && *position < 3);
    return 0;
}
