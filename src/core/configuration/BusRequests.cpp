#include "core/configuration/BusRequests.h"

#include "core/link/Frames.h"
#include "core/link/MeterLink.h"

void SetBusSetting(MeterLink& link, int parameter, const QString& value) {
    QString reply;
    link.TransactAndSettle(QStringLiteral("S ") + ThreeDigitNumber(parameter) + QLatin1Char(' ') + value +
                               QLatin1Char('\r'),
                           reply);
}

bool ReadBusSetting(MeterLink& link, int parameter, QString& reply) {
    return link.Transact(QStringLiteral("R ") + ThreeDigitNumber(parameter) + QLatin1Char('\r'), reply);
}
