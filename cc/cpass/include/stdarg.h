/* Variable argument lists of the Forgebay C compiler. A header that defines __need___va_list
   before including this one gets __gnuc_va_list alone, the type its v... functions take. */
#ifndef __GNUC_VA_LIST
#define __GNUC_VA_LIST
typedef char *__gnuc_va_list;
#endif

#if !defined(__need___va_list) && !defined(_STDARG_H)
#define _STDARG_H

#ifndef _VA_LIST_DEFINED
#define _VA_LIST_DEFINED
typedef __gnuc_va_list va_list;
#endif
#define __va_list_defined 1

/* A program that included <varargs.h> first keeps its forms. */
#ifndef _VARARGS_H
/* The arguments after the last named parameter start at the "..." area. */
#define va_start(list, last) (void)((list) = (va_list)&__builtin_va_alist)
/* Steps the list over one argument of type TYPE (char and short step by an int, float by a
   double) and yields that argument. */
#define va_arg(list, type) (*((type *)(__builtin_va_arg_incr(((type *)(list))))))
#define va_copy(to, from) (void)((to) = (from))
#define va_end(list) (void)0
#endif

#endif
#undef __need___va_list
