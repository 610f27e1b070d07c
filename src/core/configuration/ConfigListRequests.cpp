#include "core/configuration/ConfigListRequests.h"

#include "core/tables/NumberText.h"

namespace {

QString WholeNumber(int value) {
    return FormatNumber(value, QStringLiteral("0"));
}

QString SetRequest(const QString& parameter, int value) {
    return QStringLiteral("S ") + parameter + QLatin1Char(' ') + WholeNumber(value) + QLatin1Char('\r');
}

} // namespace

QString FlowUnitRequest(int unitCode) {
    return SetRequest(QStringLiteral("22"), unitCode);
}

QString TemperatureUnitRequest(int position) {
    return SetRequest(QStringLiteral("38"), position);
}

QString PressureUnitRequest(int position) {
    return SetRequest(QStringLiteral("36"), position);
}

// The parameter comes from the caller here, and is written without leading zeros.
QString DisplayLineRequest(int parameter, int position) {
    return SetRequest(QString::number(parameter), position);
}

QString MilliampDataRequest(int position) {
    return SetRequest(QStringLiteral("31"), position);
}

QString FaultActionRequest(int position) {
    return SetRequest(QStringLiteral("249"), position);
}

QString OutputSelectRequest(int position) {
    return SetRequest(QStringLiteral("243"), position);
}

QString GasRequest(int gasCode) {
    return SetRequest(QStringLiteral("28"), gasCode);
}

QString ResetTotalRequest() {
    return QStringLiteral("S 57 2\r");
}

QString ResetCrcRequest() {
    return QStringLiteral("S 57 159\r");
}
