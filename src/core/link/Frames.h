// The meter's frames: checksum, request and reply checks, and frame assembly. Pure functions.
#pragma once

#include "core/link/LinkState.h"

#include <QString>

#include <optional>

// XOR of every character up to and including the first CR, as two uppercase hex digits.
QString ComputeChecksum(const QString& text);

// False for a frame shorter than 5 characters; otherwise whether its last two characters are the
// checksum of the frame.
bool ReplyChecksumOk(const QString& frame);

// A parameter number as requests write it with leading zeros: 22 -> "022".
QString ThreeDigitNumber(int parameter);
// The read of one parameter: "R " + its three digits + CR.
QString ReadRequest(int parameter);

// Keeps only the characters before the first CR, if there is one.
void CutAtCarriageReturn(QString& text);

// The longest request, CR included, and the longest reply line the link takes.
inline constexpr int MaxRequestCharacters = 30;
inline constexpr int MaxReplyCharacters = 30;

// The parameter number of a request ("R 022" + CR, "S 57 4" + CR), or nothing when the request
// must not be sent: the first space not its 2nd character, the number ending after position 6,
// a number above 800, more than 30 characters, a CR or LF anywhere but at its end (a second
// request smuggled onto the wire), or a character the port cannot send as one byte.
std::optional<int> RequestParameterNumber(const QString& request);

// Whether the port can send every character as one byte (Latin-1). Any other character would go
// out as "?" under a checksum of the character itself, and the meter would refuse every attempt.
bool IsSingleByteText(const QString& text);

// Why a typed value cannot go into a request as typed, or an empty text when it can: a line break
// would end the request early and put the rest on the wire as a request of its own, and a
// character beyond single-byte text cannot be sent at all. Every face checks a typed value with
// this before anything is sent.
QString TypedValueRefusal(const QString& typed);

// Whether a reply line (without CR and checksum) answers the request for this parameter: same
// first letter, first space at the 2nd character, second space at position 4, 5 or 6, the
// number between them equal to the parameter, at most 30 characters.
bool ReplyAnswersRequest(const QString& reply, const QString& request, int parameter);

// The receive handler's assembly: appends the characters to RxBuffer and, when a frame is
// complete, moves it to RxFrame, sets ReplyComplete and empties RxBuffer. True when a frame was
// completed (the port then drops whatever came after it).
bool AppendReceived(LinkState& state, const QString& characters);
