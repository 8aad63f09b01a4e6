// Descriptors closed on a thread of their own. The last close of a file that a rename has
// replaced frees its blocks, which can wait on the disk (a discard to the device); a rewrite
// that holds the old file open across its rename hands the descriptor here and goes on.
// The thread blocks every signal and only closes; it is never joined, so an exit beside it
// is harmless (the system closes what is still queued). When a few hundred wait, the caller
// waits for room.
#pragma once

void wsk_close_later(int fd);
