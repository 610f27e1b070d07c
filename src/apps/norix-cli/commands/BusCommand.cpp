// bus: the serial bus window's settings shown and changed, each change read back.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "core/app/AppState.h"
#include "core/configuration/BusRequests.h"
#include "core/configuration/BusSettings.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/tables/NumberText.h"

#include <QJsonObject>

namespace {

// Shows the serial bus settings of a connected meter or changes them one at a time, trusting only
// what the meter answers. CheckBus judges the shape of the arguments and RunBus turns the operands
// into BusChange entries through CheckBusChange, all before it connects. One BusReadout then
// carries the state: the first read fills it, each change overwrites its part with the read-back,
// and PrintBus prints it. Order counts in a set, because the bus type held at that moment decides
// which later settings exist and what baud code is sent.
QString BusTypeName(int busMode) {
    switch (busMode) {
    case BusType::None:
        return QStringLiteral("None");
    case BusType::Modbus:
        return QStringLiteral("Modbus");
    case BusType::Hart:
        return QStringLiteral("Hart");
    case BusType::Bacnet:
        return QStringLiteral("BACnet");
    default:
        break;
    }
    // A code outside the four cases stays visible as its number: 42, if it is none of them, prints
    // as "code 42".
    return QStringLiteral("code %1").arg(busMode);
}

// The number of a BACnet box as the window shows it after an edit.
long long WholeNumberOf(const QString& text) {
    return RoundHalfEven(ValueOfText(text));
}

// A setting is shown only if it was read and the bus type has it; baud and parity also need a code
// with a place in their lists. What fails this is null in JSON and has no line in the text.
void PrintBus(const CliArguments& arguments, const BusReadout& bus) {
    const BusVisibility shown = VisibilityForBusMode(bus.busMode);
    const int baudPosition = BaudPositionOfCode(bus.baudCode);
    const int parityPosition = ParityPositionOfCode(bus.parityCode);
    // The position is tested here because it later indexes BaudEntries(), where a negative one
    // would be out of range.
    const bool baud = bus.baudRead && shown.baud && baudPosition >= 0;
    const bool parity = bus.baudRead && shown.parity && parityPosition >= 0;
    // Null stands both for a setting the bus type hides and for one without a value. The cast to
    // double keeps whole numbers exact up to 2^53.
    const auto whole = [](bool show, const std::optional<long long>& value) {
        return show && value ? QJsonValue(static_cast<double>(*value)) : QJsonValue();
    };
    const bool bacnet = bus.baudRead && shown.bacnet;
    // The JSON object has the same keys for every bus type, so a script can tell "not applicable"
    // by null instead of by a missing key.
    if (arguments.json) {
        PrintOut(JsonText(QJsonObject{
                     {QStringLiteral("busType"), BusTypeName(bus.busMode)},
                     {QStringLiteral("busTypeCode"), bus.busMode},
                     {QStringLiteral("baud"),
                      baud ? QJsonValue(BaudEntries()[baudPosition].toInt()) : QJsonValue()},
                     {QStringLiteral("parity"),
                      parity ? QJsonValue(ParityEntries()[parityPosition]) : QJsonValue()},
                     {QStringLiteral("address"), whole(bus.baudRead && shown.address, bus.address)},
                     {QStringLiteral("maxMaster"), whole(bacnet, WholeNumberOf(bus.maxMaster))},
                     {QStringLiteral("id"), whole(bacnet, WholeNumberOf(bus.id))},
                     {QStringLiteral("name"), bacnet ? QJsonValue(bus.name.trimmed()) : QJsonValue()}}) +
                 QLatin1Char('\n'));
        return;
    }
    QString text = QStringLiteral("bus type    ") + BusTypeName(bus.busMode) + QLatin1Char('\n');
    if (baud)
        text += QStringLiteral("baud        ") + BaudEntries()[baudPosition] + QLatin1Char('\n');
    if (parity)
        text += QStringLiteral("parity      ") + ParityEntries()[parityPosition] + QLatin1Char('\n');
    if (bus.baudRead && shown.address && bus.address)
        text += QStringLiteral("address     %1\n").arg(*bus.address);
    // The name is filled in last on purpose: a name containing "%1" would otherwise have that part
    // replaced by a later arg call.
    if (bacnet)
        text += QStringLiteral("max master  %1\nid          %2\nname        %3\n")
                    .arg(WholeNumberOf(bus.maxMaster))
                    .arg(WholeNumberOf(bus.id))
                    .arg(Printable(bus.name.trimmed()));
    PrintOut(text);
}

// One NAME VALUE of bus set, checked before anything is sent.
struct BusChange {
    QString name;
    QString value;
    // Stays -1 for address, max-master, id and name, which are sent as the typed text instead of a
    // code.
    int code = -1; // type, baud (list position), parity
};

// Returns the refusal text, or an empty string if the change may be sent. It also fills
// change.code for type, baud and parity, so RunBus depends on this having run on each entry.
QString CheckBusChange(BusChange& change) {
    const QString lower = change.value.trimmed().toLower();
    if (change.name == QLatin1String("type")) {
        // The two lists run in parallel: the place of the word in names picks its code, so an
        // entry added to one needs its partner in the other. BACnet can be shown but is not among
        // the types to set.
        const QStringList names{QStringLiteral("none"), QStringLiteral("modbus"), QStringLiteral("hart")};
        const int codes[] = {BusType::None, BusType::Modbus, BusType::Hart};
        const qsizetype i = names.indexOf(lower);
        if (i < 0)
            return QStringLiteral("type is none, modbus or hart");
        change.code = codes[i];
    } else if (change.name == QLatin1String("baud")) {
        // This is a position in BaudEntries(), not the code for the meter; BaudCodeToSend makes
        // that later, once the bus type is known.
        change.code = static_cast<int>(BaudEntries().indexOf(change.value.trimmed()));
        if (change.code < 0)
            return QStringLiteral("baud is one of ") + BaudEntries().join(QStringLiteral(", "));
    } else if (change.name == QLatin1String("parity")) {
        // Lower-case copies let "Even" and "EVEN" match. The position found is itself the parity
        // code that RunBus sends and expects back.
        QStringList names;
        for (const QString& entry : ParityEntries())
            names << entry.toLower();
        change.code = static_cast<int>(names.indexOf(lower));
        if (change.code < 0)
            return QStringLiteral("parity is odd, even or none");
    } else if (change.name == QLatin1String("address") || change.name == QLatin1String("max-master") ||
               change.name == QLatin1String("id")) {
        // Only the form is tested: "12" and "-5" pass, "12.5" and an empty text do not. The number
        // is dropped and the typed text kept for sending.
        bool whole = false;
        change.value.trimmed().toLongLong(&whole);
        if (!whole)
            return change.name + QStringLiteral(" is a whole number");
    } else if (change.name == QLatin1String("name")) {
        if (change.value.isEmpty())
            return QStringLiteral("name needs a text");
    } else {
        return QStringLiteral("no bus setting ") + Printable(change.name) +
               QStringLiteral(" (type, baud, parity, address, max-master, id, name)");
    }
    // Reached by every known setting after its own test, so this general rule also covers values
    // picked from a list.
    if (const QString refusal = TypedValueRefusal(change.value); !refusal.isEmpty())
        return refusal;
    return {};
}

int RunBus(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    const bool set = arguments.subcommand == QLatin1String("set");
    QList<BusChange> changes;
    // Steps over NAME and VALUE together; CheckBus has refused an odd count, so no operand is left
    // over. For show the loop does not run.
    for (qsizetype i = 0; set && i + 1 < arguments.operands.size(); i += 2) {
        BusChange change;
        change.name = arguments.operands[i].toLower();
        change.value = arguments.operands[i + 1];
        // One bad pair ends the command before the connection is made, so a mistake in the last
        // pair leaves the earlier ones unsent too.
        if (const QString refusal = CheckBusChange(change); !refusal.isEmpty()) {
            PrintError(refusal);
            return ExitUsage;
        }
        changes << change;
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    // The serial bus window is reached through the configuration screen, behind the password.
    if (set) {
        if (const int entered = session.EnterPassword(); entered != ExitDone)
            return entered;
    }
    MeterLink& link = session.App().Link();
    const std::optional<BusReadout> readout = ReadBusSettings(link, [] { return false; });
    // A working copy: set replaces its fields with the read-backs, so the final print shows what
    // the meter answered and not what was typed.
    BusReadout bus = *readout;
    if (!bus.typeRead) {
        PrintError(QStringLiteral("no meter answers on ") + session.DevicePath());
        return ExitNoMeter;
    }
    // Show ends here even if the baud rate was not read; PrintBus then gives the bus type alone.
    if (!set) {
        PrintBus(arguments, bus);
        return ExitDone;
    }
    if (!bus.baudRead) {
        PrintError(QStringLiteral("the meter does not answer the baud rate read: it has no serial bus port"));
        return ExitRefused;
    }

    // Each change as the window's handler makes it: written, settled, read back.
    for (const BusChange& change : changes) {
        QString reply;
        bool confirmed = true;
        if (change.name == QLatin1String("type")) {
            SetBusSetting(link, BusParameter::BusType, QString::number(change.code));
            ReadBusSetting(link, BusParameter::BusType, reply);
            // The type the meter reports is kept even if it differs from the one asked for, as the
            // address parameter just below is chosen by it.
            bus.busMode = static_cast<int>(BusReplyWholeNumber(reply));
            // Must be settled before the address read below, which reuses reply.
            confirmed = !reply.isEmpty() && bus.busMode == change.code;
            // The address belongs to a parameter that depends on the bus type, so the old value is
            // dropped and read anew; a type without such a parameter leaves it empty.
            bus.address.reset();
            if (const std::optional<int> parameter = AddressParameter(bus.busMode)) {
                ReadBusSetting(link, *parameter, reply);
                bus.address = BusReplyWholeNumber(reply);
            }
            if (bus.busMode == BusType::Modbus)
                bus.baudCode = -1; // the window's list is filled again, without a selection
        } else if (change.name == QLatin1String("baud")) {
            // Uses the bus type as last read back, so in "type modbus baud 19200" the rate is
            // already judged for Modbus. No code means the type has no rate to set.
            const std::optional<int> code = BaudCodeToSend(bus.busMode, change.code);
            if (!code) {
                PrintError(
                    QStringLiteral("the baud rate is set for Modbus and BACnet only; the bus type is ") +
                    BusTypeName(bus.busMode));
                return ExitRefused;
            }
            SetBusSetting(link, BusParameter::Baud, QString::number(*code));
            ReadBusSetting(link, BusParameter::Baud, reply);
            const long long held = BusReplyWholeNumber(reply);
            bus.baudCode = static_cast<int>(held);
            // Compared with the code sent, which may differ from the one for the rate typed.
            confirmed = !reply.isEmpty() && held == *code;
            // Tells of a substituted rate without failing: asking for 115200 on Modbus, which runs
            // at 19200 at most, sends another code, and once that is confirmed the run goes on
            // after this message.
            if (confirmed && *code != BaudCodeTable[static_cast<std::size_t>(change.code)])
                PrintError(QStringLiteral("baud ") + change.value + QStringLiteral(" is not offered for ") +
                           BusTypeName(bus.busMode) + QStringLiteral("; the meter runs at ") +
                           BaudEntries()[BaudPositionOfCode(held)]);
        } else if (change.name == QLatin1String("parity")) {
            SetBusSetting(link, BusParameter::Parity, QString::number(change.code));
            ReadBusSetting(link, BusParameter::Parity, reply);
            const long long held = BusReplyWholeNumber(reply);
            bus.parityCode = static_cast<int>(held);
            confirmed = !reply.isEmpty() && held == change.code;
        } else {
            // Stays empty if the current bus type lacks the setting. CheckBusChange has let
            // through only address, max-master, id and name to this branch, so the last choice
            // below can only be name.
            std::optional<int> parameter;
            if (change.name == QLatin1String("address"))
                parameter = AddressParameter(bus.busMode);
            else if (bus.busMode == BusType::Bacnet)
                parameter = change.name == QLatin1String("max-master") ? BusParameter::BacnetMaxMaster
                            : change.name == QLatin1String("id")       ? BusParameter::BacnetId
                                                                       : BusParameter::BacnetName;
            // Refused before this change is written, but changes made earlier in the same command
            // remain in the meter.
            if (!parameter) {
                PrintError(change.name + QStringLiteral(" is not a setting of bus type ") +
                           BusTypeName(bus.busMode));
                return ExitRefused;
            }
            SetBusSetting(link, *parameter, change.value);
            ReadBusSetting(link, *parameter, reply);
            if (change.name == QLatin1String("name")) {
                bus.name = BusReplyValueField(reply);
                // Blanks at either end are ignored on both sides, so they alone do not make a name
                // unconfirmed.
                confirmed = !reply.isEmpty() && bus.name.trimmed() == change.value.trimmed();
            } else {
                const long long held = BusReplyWholeNumber(reply);
                // Numbers are compared, not texts: a typed "007" is confirmed by a 7. The
                // conversion cannot fail here, since CheckBusChange required a whole number.
                confirmed = !reply.isEmpty() && held == change.value.trimmed().toLongLong();
                // The value read back is stored even if it is not confirmed, so the print after a
                // failure shows what the meter holds. ID and max master are kept as text, hence
                // the conversion.
                if (change.name == QLatin1String("address"))
                    bus.address = held;
                else
                    (change.name == QLatin1String("id") ? bus.id : bus.maxMaster) = QString::number(held);
            }
        }
        // The first unconfirmed change ends the run: later ones are not sent, and earlier ones are
        // not undone.
        if (!confirmed) {
            PrintError(QStringLiteral("not confirmed: ") + change.name + QLatin1Char(' ') +
                       Printable(change.value) + QStringLiteral("  meter: ") +
                       (reply.isEmpty() ? QStringLiteral("(no reply)") : Printable(reply)));
            PrintBus(arguments, bus);
            return ExitRefused;
        }
    }
    PrintBus(arguments, bus);
    return ExitDone;
}

// Works on the arguments alone, without a meter. The even count demanded for set is what lets
// RunBus walk the operands in pairs.
QString CheckBus(const CliArguments& parsed) {
    if (parsed.subcommand == QLatin1String("show"))
        return NoOperands(parsed);
    if (parsed.subcommand != QLatin1String("set"))
        return QStringLiteral("bus needs show or set");
    if (parsed.operands.isEmpty() || parsed.operands.size() % 2 != 0)
        return QStringLiteral("bus set needs NAME VALUE pairs");
    // The values go to the meter as typed.
    for (const QString& text : parsed.operands)
        if (!TypedTextAcceptable(text))
            return QStringLiteral("a typed value carries a line end or a character outside Latin-1");
    return {};
}

} // namespace

// The action words here must match those CheckBus accepts, and the setting names in the help those
// of CheckBusChange.
CliCommand BusCommand() {
    return {
        .name = QStringLiteral("bus"),
        .synopsis = QStringLiteral("bus show\nbus set NAME VALUE..."),
        .about = QStringLiteral("show: the serial bus settings (bus type, baud rate, parity, address and,\n"
                                "for BACnet, max master, ID and name). set: in the order given, each read\n"
                                "back: type (none|modbus|hart), baud (1200..115200; Modbus runs at 19200 at\n"
                                "most, BACnet at 9600 at least), parity (odd|even|none), address, and for\n"
                                "BACnet max-master, id, name"),
        .examples = QStringLiteral(
            "norix-cli --port 3 bus show\nnorix-cli --port 3 bus set type modbus baud 19200 parity even"),
        .actions = {QStringLiteral("show"), QStringLiteral("set")},
        .check = CheckBus,
        .run = RunBus,
    };
}
