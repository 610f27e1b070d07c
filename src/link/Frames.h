// The meter's frames: checksum, request and reply checks, and frame assembly. Pure functions.
#pragma once

#include "link/LinkState.h"

#include <QString>

#include <optional>

// XOR of every character up to and including the first CR, as two uppercase hex digits.
QString ComputeChecksum(const QString& text);

// False for a frame shorter than 5 characters; otherwise whether its last two characters are the
// checksum of the frame.
bool ReplyChecksumOk(const QString& frame);

// A parameter number as requests write it with leading zeros: 22 -> "022".
QString ThreeDigitNumber(int parameter);

// Keeps only the characters before the first CR, if there is one.
void CutAtCarriageReturn(QString& text);

// The parameter number of a request ("R 022" + CR, "S 57 4" + CR), or nothing when the request
// must not be sent: the first space not its 2nd character, the number ending after position 6,
// a number above 800, more than 30 characters, or a CR or LF anywhere but at its end (a second
// request smuggled onto the wire).
std::optional<int> RequestParameterNumber(const QString& request);

// Whether a reply line (without CR and checksum) answers the request for this parameter: same
// first letter, first space at the 2nd character, second space at position 4, 5 or 6, the
// number between them equal to the parameter, at most 30 characters.
bool ReplyAnswersRequest(const QString& reply, const QString& request, int parameter);

// The receive handler's assembly: appends the characters to RxBuffer and, when a frame is
// complete, moves it to RxFrame, sets ReplyComplete and empties RxBuffer. True when a frame was
// completed (the port then drops whatever came after it).
bool AppendReceived(LinkState& state, const QString& characters);
