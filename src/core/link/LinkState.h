// The one set of link state of the program.
#pragma once

#include <QString>

class LinkTranscript;

struct LinkState {
    bool ChecksumDisabled = false;        // frames carry no checksum; set by the port chooser
    bool LinkBusy = false;                // an exchange is in progress
    QString RxBuffer;                     // characters received so far for the current frame
    QString RxFrame;                      // the last complete frame, raw (CR and checksum included)
    bool ReplyComplete = false;           // the receive handler has completed a frame
    QString LastReply;                    // a reply target many callers share; emptied by every reply wait
    LinkTranscript* transcript = nullptr; // every frame sent and received, when asked for
    int ReplyTimeoutMs = 100;             // per attempt; a slow meter or adapter may need longer
    // Replies that answered the request but ended at their CR, without the checksum the link waited
    // for: a meter that sends none.
    int RepliesWithoutChecksum = 0;
};
