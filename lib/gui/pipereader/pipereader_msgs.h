// Numbers of the pipe reader's texts in the utility library's catalogue (libutil.msgtab).
#pragma once

enum PipeReaderText : int {
    PIPE_READER_PREFIX_TEXT = 33,
    PIPE_READER_PIPE_FAILED_TEXT = 34,
    PIPE_READER_FORK_FAILED_TEXT = 35,
    PIPE_READER_EXEC_FAILED_TEXT = 36,
    PIPE_READER_READ_FAILED_TEXT = 37,
    PIPE_READER_EXITED_NORMALLY_TEXT = 38,
    PIPE_READER_EXITED_ABNORMALLY_TEXT = 39,
    PIPE_READER_ABORTED_TEXT = 40,
    PIPE_READER_KILLED_TEXT = 41,
};

// The text number of STATUS (1 to 8), else 0.
inline int pipeReaderTextNumber(int status)
{
    return status >= 1 && status <= 8 ? PIPE_READER_PIPE_FAILED_TEXT + status - 1 : 0;
}
