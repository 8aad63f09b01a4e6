// Class identifiers of the job-message family and helpers of its classes.
#pragma once
#include <array>

#include "rwpersist.h"

enum : RWClassID {
    WSK_HIVEBUILD_COMMAND_ID = 0x300,
    WSK_HIVEBUILD_COMMANDS_ID = 0x301,
    WSK_CMD_OUTPUT_ID = 0x303,
    WSK_USER_HOST_ID = 0x304,
    WSK_ABSTRACT_JOB_ID = 0x305,
    WSK_SERVER_JOB_ID = 0x307,
    WSK_BSTOOL_JOB_START_MSG_ID = 0x309,
    WSK_HIVEBUILD_JOB_RESULT_ID = 0x30c,
    WSK_BUILDSCOPE_JOB_RESULT_ID = 0x30e,
    WSK_BSTOOL_JOB_RESULT_MSG_ID = 0x30f,
    WSK_BSTOOL_RSRC_INFO_MSG_ID = 0x310,
    WSK_JOB_DONE_MSG_ID = 0x31f,
    WSK_SERVER_STATE_ID = 0x327,
};

// Sign of a comparison result: -1, 0 or 1.
inline int wsk_sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }
// A - B with 32-bit wrap-around, as the numbers are compared on the wire.
inline int wsk_int_difference(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}
