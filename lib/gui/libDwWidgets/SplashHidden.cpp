// The 59 lines of the hidden view, stored rot13 so that they are not read by accident.
#include "SplashPictures.h"

namespace {
// Not const, because the text is restored in place. Each line has room for 39 characters and the
// terminating null, and entries without an initializer would be empty strings.
char hidden[DW_SPLASH_HIDDEN_LINES][40] = {
    "Sbetronl xrrcf pbqr va",
    "jbexfcnprf bire FPPF",
    "svyrf, bar cnerag",
    "rnpu, naq zbirf",
    "punatrf orgjrra gurz",
    "jvgu sreel-va naq",
    "sreel-bhg.",
    "",
    "Gur fhvgr ubyqf gur",
    "jbexfcnpr cebtenz,",
    "fancfubg znexf, f-svyr",
    "zretvat, n 32-ovg P",
    "pbzcvyre, na k86",
    "nffrzoyre, yvag, n",
    "cresbeznapr nanylmre,",
    "Zbgvs cebtenzf naq",
    "zrffntvat.",
    "",
    "Ohvyg jvgu P++17 naq",
    "Kg, grfgrq haqre Kiso",
    "jvgu fperrafubgf",
    "ybbxrq ng ol rlr.",
    "",
    "Gur jvqtrg yvoenel",
    "ubyqf gur uryc",
    "freivprf, pncgvbaf,",
    "fpebyyrq ynoryf,",
    "qvnybtf, gur Uryc",
    "zrah, guvf furrg, gur",
    "pbzzrag obk, gur tevq",
    "naq gur svyr pubbfre.",
    "",
    "Gunaxf gb rirelbar jub",
    "ohvyg n cneg bs vg naq",
    "gb rirel hfre jub frag",
    "pbzzragf.",
    "",
    "Xrrc jbexfcnprf fznyy,",
    "sreel va bsgra naq",
    "ernq gur uvfgbel.",
    "",
    "Cerff nal xrl gb tb",
    "onpx.",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};
}

// Letters map to letters and the null is left alone, so each line keeps its length and the
// returned array can be drawn straight away.
char (*DwSplashHiddenLines())[40]
{
    // The step undoes itself: 'n' becomes 'a', and a second pass would turn that 'a' back into
    // 'n'. The flag therefore allows one pass only.
    static bool restored = false;
    if (!restored) {
        restored = true;
        for (auto &line : hidden)
            for (char *c = line; *c; ++c)
                *c = DwSplashUnscramble(*c);
    }
    return hidden;
}
