// The message table of cpass and lintpass (KTRX_QDEV_ZC_cpass.msgtab): numbers by tag name
// (cpass_msg_name) and the installation of the table into the diagnostics library.
#pragma once
#include "cpass_msg_msgs.h"

// Installs the table and the catalogue name "KTRX_QDEV_ZC_cpass".
void cpass_msgs_install();
