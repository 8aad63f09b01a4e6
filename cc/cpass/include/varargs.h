/* Variable argument lists of old-style functions: f(va_alist) va_dcl { va_list ap; ... }.
   The C library's headers may have brought in <stdarg.h>: these forms replace its macros. */
#ifndef _VARARGS_H
#define _VARARGS_H

#define __need___va_list
#include <stdarg.h>
#ifndef _VA_LIST_DEFINED
#define _VA_LIST_DEFINED
typedef __gnuc_va_list va_list;
#endif

#undef va_start
#undef va_arg
#undef va_end
#define va_alist __builtin_va_alist
#define va_dcl int va_alist;
/* The arguments start at va_alist, the first of them. */
#define va_start(list) (void)((list) = (va_list)&__builtin_va_alist)
/* Steps the list over one argument of type TYPE and yields that argument. */
#define va_arg(list, type) (*((type *)(__builtin_va_arg_incr(((type *)(list))))))
#define va_end(list) (void)0

#endif
