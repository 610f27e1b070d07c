// Small helpers for the commands' output.
#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// A time in ISO 8601 with milliseconds and its offset from UTC: "2026-12-14T23:05:01.250+01:00".
QString IsoTimeText(const QDateTime& time);
// One JSON value as compact text.
QString JsonText(const QJsonValue& value);
// The reply's value field from its second space on, without that space ("R 34 NX1" gives "NX1").
QString ReplyValue(const QString& reply);
// Meter text and file bytes as the terminal may show them: control characters other than line
// feed and tab, DEL and the C1 controls written as \xNN, so a stray escape sequence cannot
// reprogram the terminal or hide what came before it on the line.
QString Printable(const QString& text);

// The progress line (a countdown, samples, the line being recalled) goes to standard error, and
// only when that is a terminal and --quiet was not given: standard output stays the data. Each
// line replaces the one before and is cut to the terminal's width, so it never wraps.
void SetProgressShown(bool shown);
void ShowProgress(const QString& text);
void ClearProgress();
// The text as the progress line shows it on a terminal `columns` wide.
QString ProgressText(const QString& text, int columns);
// A note for the one at the terminal (on standard error); --quiet leaves it out.
void PrintNote(const QString& text);
// The meter stopped answering, or answers again: told once on standard error at each change.
void PrintMeterAnswering(bool answering);
