// The prompts on a terminal: messages go to standard error, and the one question the command line
// asks, the access password, is answered from the password read before anything was sent. Nothing
// here waits for a key: a script must never hang on a box.
#pragma once

#include "core/platform/Prompts.h"

#include <optional>

class TerminalPrompts : public Prompts {
public:
    void SetPassword(const QString& text) { password = text; }
    // Every message shown so far, one per call.
    int MessagesShown() const { return messagesShown; }

    QString InputBox(const QString& prompt, const QString& title, const QString& preset,
                     bool masked) override;
    // Prints the text (and detail) and gives the answer that changes nothing: OK, Cancel or No.
    MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                     const QString& detail) override;

private:
    QString password;
    int messagesShown = 0;
};

// The password typed on the controlling terminal with echo off; nothing when there is no terminal
// or the typing was cut off.
std::optional<QString> ReadPasswordFromTerminal(const QString& prompt, bool echo = false);
// A question's answer typed on the controlling terminal, echoed.
inline std::optional<QString> ReadAnswerFromTerminal(const QString& question) {
    return ReadPasswordFromTerminal(question, true);
}
// One line of standard input, without its line end; nothing at the end of the input.
std::optional<QString> ReadPasswordFromStdin();
