// Small helpers for the commands' output.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

// One JSON value as compact text.
QString JsonText(const QJsonValue& value);
// The reply's value field from its second space on, without that space ("R 34 NX1" gives "NX1").
QString ReplyValue(const QString& reply);
