// Small helpers for the commands' output.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

// One JSON value as compact text.
QString JsonText(const QJsonValue& value);
// The reply's value field from its second space on, without that space ("R 34 NX1" gives "NX1").
QString ReplyValue(const QString& reply);
// Meter text and file bytes as the terminal may show them: control characters other than line
// feed and tab, DEL and the C1 controls written as \xNN, so a stray escape sequence cannot
// reprogram the terminal or hide what came before it on the line.
QString Printable(const QString& text);
