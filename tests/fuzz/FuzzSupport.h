// What the harnesses share: texts made from the fuzzer's bytes and a check that stops the run.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken expectation is a finding like a crash: print it and abort so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// The serial port hands its bytes over one character per byte.
inline QString LatinText(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Typed text: anything the keyboard or a paste can give, decoded as UTF-8.
inline QString TypedText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A text of either kind, the choice taken from the input.
inline QString AnyText(FuzzedDataProvider& input, std::size_t maxLength = 256) {
    const bool typed = input.ConsumeBool();
    const std::string bytes = input.ConsumeRandomLengthString(maxLength);
    return typed ? TypedText(bytes) : LatinText(bytes);
}
