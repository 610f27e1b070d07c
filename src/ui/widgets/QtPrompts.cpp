/*
 * Asks for a line of text or shows a message box over the active window, and turns Qt's result
 * into a plain QString or MsgAnswer, so callers need no Qt button codes. Both calls block until
 * the dialog is closed, and both fall back to ApplicationTitle() when the title is empty.
 */
#include "ui/widgets/QtPrompts.h"

#include "core/platform/AppInfo.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

QString QtPrompts::InputBox(const QString& prompt, const QString& title, const QString& preset, bool masked) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(QApplication::activeWindow(), title.isEmpty() ? ApplicationTitle() : title,
                              prompt, masked ? QLineEdit::Password : QLineEdit::Normal, preset, &ok);
    // Cancel gives a null QString, whatever had been typed. An accepted empty entry is empty too,
    // so isEmpty() cannot tell the two apart.
    return ok ? answer : QString();
}

MsgAnswer QtPrompts::MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                            const QString& detail) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? ApplicationTitle() : title);
    box.setText(text);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    // There is no default case: a new MsgIcon value would leave the box without an icon until it
    // gets its own case.
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    // The answer is picked from the buttons that were shown, so a caller gets one it offered.
    default:
        // Closing the box by its close button counts as the escape button's answer.
        return buttons == MsgButtons::YesNo      ? MsgAnswer::No
               : buttons == MsgButtons::OkCancel ? MsgAnswer::Cancel
                                                 : MsgAnswer::Ok;
    }
}
