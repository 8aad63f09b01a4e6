/* Sizes of integral types on the 32-bit target (char is signed), and the C library's POSIX
   limits (PATH_MAX ...) when its feature macros ask for them. */
#ifndef _FORGEBAY_LIMITS_H
#define _FORGEBAY_LIMITS_H

#define CHAR_BIT 8
#define MB_LEN_MAX 16

#define SCHAR_MIN (-128)
#define SCHAR_MAX 127
#define UCHAR_MAX 255
#define CHAR_MIN SCHAR_MIN
#define CHAR_MAX SCHAR_MAX

#define SHRT_MIN (-32768)
#define SHRT_MAX 32767
#define USHRT_MAX 65535

#define INT_MIN (-2147483647 - 1)
#define INT_MAX 2147483647
#define UINT_MAX 4294967295U

#define LONG_MIN (-2147483647L - 1L)
#define LONG_MAX 2147483647L
#define ULONG_MAX 4294967295UL

#define LLONG_MIN (-9223372036854775807LL - 1LL)
#define LLONG_MAX 9223372036854775807LL
#define ULLONG_MAX 18446744073709551615ULL

#include <features.h>
#ifdef __USE_POSIX
#include <bits/posix1_lim.h>
#endif
#ifdef __USE_POSIX2
#include <bits/posix2_lim.h>
#endif
#ifdef __USE_XOPEN
#include <bits/xopen_lim.h>
#endif

#endif
