/* Variable argument lists of the Forgebay C compiler. */
#ifndef _STDARG_H
#define _STDARG_H

typedef void *va_list;
#define __va_list_defined 1

/* The arguments after the last named parameter start at the "..." area. */
#define va_start(list, last) (void)((list) = (va_list)&__builtin_va_alist)
/* Steps the list over one argument of type TYPE (char and short step by an int, float by a
   double) and yields that argument. */
#define va_arg(list, type) (*((type *)(__builtin_va_arg_incr(((type *)(list))))))
#define va_end(list) (void)0

#endif
