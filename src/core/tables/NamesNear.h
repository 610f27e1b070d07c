// The names a mistyped one may have meant, for "did you mean ...".
#pragma once

#include <QString>
#include <QStringList>

// The names within two typing mistakes of `typed` (letter case aside), or that begin with it (two
// letters at least), nearest first.
QStringList NamesNear(const QString& typed, const QStringList& names);
