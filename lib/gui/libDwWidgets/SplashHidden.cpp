// The 59 lines of the hidden view, stored rot13 so that they are not read by accident.
#include "SplashPictures.h"

namespace {
char hidden[DW_SPLASH_HIDDEN_LINES][40] = {
    "Sbetronl xrrcf pbqr va jbexfcnprf",
    "bire FPPF svyrf, bar cnerag rnpu,",
    "naq zbirf punatrf hc naq qbja",
    "orgjrra gurz jvgu sreel-va naq",
    "sreel-bhg. Gur fhvgr ubyqf:",
    "- gur jbexfcnpr cebtenz",
    "- fancfubg znexf naq haqb",
    "- f-svyr zretvat",
    "- n 32-ovg P pbzcvyre",
    "- na nffrzoyre sbe k86",
    "- yvag bire znal havgf",
    "- n cresbeznapr nanylmre",
    "- Zbgvs cebtenzf sbe nyy",
    "- zrffntvat orgjrra gbbyf",
    "Ohvyg jvgu P++17 naq Kg.",
    "Grfgrq haqre Kiso, jvgu",
    "fperrafubgf ybbxrq ng ol rlr,",
    "jvgu ovahgvyf ernqvat bowrpgf",
    "naq 32-ovg cebtenzf ehaavat.",
    "Gunaxf gb rirel ratvarre jub",
    "ohvyg n cneg bs vg naq gb",
    "rirel hfre jub frag pbzzragf.",
    "Xrrc lbhe jbexfcnprf fznyy,",
    "sreel va bsgra, erfbyir rneyl",
    "naq ernq gur uvfgbel.",
    "Cerff nal xrl gb tb onpx.",
    "",
    "Gur jvqtrg yvoenel ubyqf:",
    "- gur uryc freivprf",
    "- gur pncgvba jvqtrg",
    "- gur fpebyyrq ynory",
    "- gur qvnybt jvqtrg",
    "- gur Uryc zrah",
    "- guvf fcynfu furrg",
    "- gur pbzzrag obk",
    "- gur tevq jvqtrg",
    "- gur svyr pubbfre",
    "- gur cevag qvnybt",
    "Vgf grkgf pbzr sebz gur",
    "pngnybthr yvoQjJvqtrgf.",
    "",
    "Gur pbzcvyre ernqf P, ehaf",
    "vgf cercebprffbe, cnefrf,",
    "purpxf qrpynengvbaf, ohvyqf",
    "gerrf naq rzvgf nffrzoyl",
    "sbe nfzk gb nffrzoyr.",
    "",
    "Gur nanylmre fnzcyrf cebtenzf",
    "naq fubjf jurer gvzr tbrf.",
    "",
    "Zrffntrf tb guebhtu ovaqyr,",
    "bire HAVK fbpxrgf ol qrsnhyg.",
    "",
    "Pbqr znantrzrag gbbyf ybpx",
    "jbexfcnprf juvyr gurl jbex",
    "naq yrnir uvfgbel oruvaq.",
    "",
    "Tbbq yhpx jvgu lbhe ohvyq.",
    "Sbetronl qrirybcre gbbyf.",
};
}

char (*DwSplashHiddenLines())[40]
{
    static bool restored = false;
    if (!restored) {
        restored = true;
        for (auto &line : hidden)
            for (char *c = line; *c; ++c)
                *c = DwSplashUnscramble(*c);
    }
    return hidden;
}
