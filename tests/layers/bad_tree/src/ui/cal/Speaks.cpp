// A window that speaks to the meter itself: each request below is one the check must name, but for
// the comment's ("R 059") and the texts that only start with R or S.
#include "apps/norix-cli/CliSession.h"
#include <QPushButton>

void Speak() {
    Send(QStringLiteral("R 034\r"));
    Send(QStringLiteral("S ") + value);
    Send(QStringLiteral("R %1\r").arg(parameter));
    Send(QLatin1String("S 24 ?\r"));
    Show(QStringLiteral("Reset Total")); // asks "R 059"
    Show(QStringLiteral("Simulation"));
}
