/*
 * Renders JSON values as compact text and takes the value field out of a meter's reply.
 */
#include "cli/CliOutput.h"

#include "link/ReplyText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString JsonText(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // QJsonDocument holds an object or an array, so a bare value is wrapped: "[true]" without its
    // brackets gives "true".
    const QString wrapped =
        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

QString ReplyValue(const QString& reply) {
    return ReplyValueFromSecondSpace(reply).mid(1);
}
