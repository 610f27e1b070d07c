// Small helpers for the commands' output.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

// One JSON value as compact text.
QString JsonText(const QJsonValue& value);
// A CSV field, quoted when it holds a comma, a quote or a line end.
QString CsvField(const QString& text);
// The reply's value field from its second space on, without that space ("R 34 NX1" gives "NX1").
QString ReplyValue(const QString& reply);
