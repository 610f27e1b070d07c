/*
 * Passes request lines to the meter link and clears whatever text a failed exchange left behind,
 * so callers can take an empty reply as the sign of failure.
 */
#include "core/configuration/ConfigRequests.h"
#include "core/link/Frames.h"

#include "core/app/AppState.h"
#include "core/link/MeterLink.h"

QString ReadSetting(AppState& app, int parameter) {
    return Exchange(app, ReadRequest(parameter));
}

QString Exchange(AppState& app, const QString& request) {
    QString reply;
    if (!app.Link().Transact(request, reply))
        reply.clear();
    return reply;
}

QString SetSetting(AppState& app, const QString& request) {
    QString reply;
    if (!app.Link().TransactAndSettle(request, reply))
        reply.clear();
    return reply;
}
