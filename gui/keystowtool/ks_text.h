// Texts of the configuring GUI made from printf formats (most of them translated).
#pragma once
#include <string>

#include "wsk_err.h"

std::string ks_printf(const char *fmt, ...) WSK_PRINTF(1, 2);
