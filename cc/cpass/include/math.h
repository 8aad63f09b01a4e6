/* The C library's <math.h>, whose infinity and not-a-number become the compiler's constants: for
   a compiler other than gcc the library spells them as floating constants out of range
   (1e10000) and as 0.0f / 0.0f, which the compiler refuses or computes at run time. */
#include_next <math.h>

#ifdef HUGE_VAL
#undef HUGE_VAL
#define HUGE_VAL __forgebay_inf
#endif
#ifdef HUGE_VALF
#undef HUGE_VALF
#define HUGE_VALF __forgebay_inff
#endif
#ifdef HUGE_VALL
#undef HUGE_VALL
#define HUGE_VALL __forgebay_infl
#endif
#ifdef INFINITY
#undef INFINITY
#define INFINITY __forgebay_inff
#endif
#ifdef NAN
#undef NAN
#define NAN __forgebay_nanf
#endif
