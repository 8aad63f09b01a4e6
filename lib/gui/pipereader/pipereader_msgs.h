// Numbers of the pipe reader's texts in the utility library's catalogue (libutil.msgtab).
#pragma once
#include "libutil_msgs.h"

// The text number of STATUS (1 to 8), else 0.
inline int pipeReaderTextNumber(int status)
{
    return status >= 1 && status <= 8 ? UTIL_PIPE_READER_PIPE_FAILED + status - 1 : 0;
}
