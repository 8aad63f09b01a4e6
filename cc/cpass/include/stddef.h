/* Common definitions of the Forgebay C compiler for its 32-bit target. A header that defines
   __need_size_t, __need_ptrdiff_t, __need_wchar_t or __need_NULL before including this one gets
   that definition alone. */
#if !defined(__need_size_t) && !defined(__need_ptrdiff_t) && !defined(__need_wchar_t) \
    && !defined(__need_NULL) && !defined(__need_wint_t)
#define __forgebay_stddef_all
#endif

#if defined(__forgebay_stddef_all) || defined(__need_size_t)
#ifndef _SIZE_T
#define _SIZE_T
typedef unsigned int size_t;
#endif
#endif

#if defined(__forgebay_stddef_all) || defined(__need_ptrdiff_t)
#ifndef _PTRDIFF_T
#define _PTRDIFF_T
typedef int ptrdiff_t;
#endif
#endif

/* The type of a wide character constant. */
#if defined(__forgebay_stddef_all) || defined(__need_wchar_t)
#ifndef _WCHAR_T
#define _WCHAR_T
typedef long wchar_t;
#endif
#endif

#if defined(__forgebay_stddef_all) || defined(__need_NULL)
#undef NULL
#define NULL ((void *)0)
#endif

#ifdef __forgebay_stddef_all
#undef __forgebay_stddef_all
#ifndef _STDDEF_H
#define _STDDEF_H
#define offsetof(type, member) ((size_t)&(((type *)0)->member))
#endif
#endif

#undef __need_size_t
#undef __need_ptrdiff_t
#undef __need_wchar_t
#undef __need_NULL
#undef __need_wint_t
