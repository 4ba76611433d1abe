// The network's lines that outside datagrams cause, at most a few a second each: a flood
// of forged datagrams must not fill the log (games ship with log_to_file 1).
#pragma once
#include <cstdint>

#include "base/printf_check.h"

enum NetLogKind : int {
    kNetLogNotFromServer,
    kNetLogAcceptTooShort,
    kNetLogRecycling,
    kNetLogOutOfSlots,
    kNetLogPortAccept,
    kNetLogBadAttempt,
    kNetLogShortHeader,
    kNetLogSizeMismatch,
    kNetLogKinds
};

// How many lines of one kind are logged in a second; the rest are counted.
// Deliberate: docs/deliberate-behaviours.md#net-lines-limited
constexpr int kNetLogLinesPerSecond = 5;

// Logs the line unless its kind has had its lines this second; a line of a kind whose
// second has passed first says how many were held back ("NET %d more lines like ...").
void NetLogLimited(NetLogKind kind, const char* format, ...) QUOLA_PRINTF_CHECK(2, 3);
// Writes the held-back counts of every kind whose second has passed (all of them when
// `all`): called as the game receives, and at shutdown.
void NetFlushHeldBackLines(bool all);
// Writes every held-back count and starts every kind afresh (network shutdown).
void NetEndLineBudgets();
