// Names and signatures of the grist operators.
#include "grist.h"

const char *const yGrOpName[gr::N_OPS] = {
    "Absd", "Absf", "Addd", "Addf", "Addi", "Addic", "Addl", "Addx", "Alloca", "Andi", "Andic",
    "Andl", "Become", "Bqq", "Call", "Call0", "Call1", "Call2", "Call3", "Calld", "Callf", "Calli",
    "Calll", "Callx", "Cbreqi", "Cbreqic", "Cbreql", "Cbreqf", "Cbreqd", "Cbreqx", "Cbrgei",
    "Cbrgeic", "Cbrgel", "Cbrgef", "Cbrged", "Cbrgex", "Cbrgti", "Cbrgtic", "Cbrgtl", "Cbrgtf",
    "Cbrgtd", "Cbrgtx", "Cbrlei", "Cbrleic", "Cbrlel", "Cbrlef", "Cbrled", "Cbrlex", "Cbrlti",
    "Cbrltic", "Cbrltl", "Cbrltf", "Cbrltd", "Cbrltx", "Cbrnei", "Cbrneic", "Cbrnel", "Cbrnef",
    "Cbrned", "Cbrnex", "Cbrnltf", "Cbrnltd", "Cbrnltx", "Cbrnlef", "Cbrnled", "Cbrnlex", "Cbrngtf",
    "Cbrngtd", "Cbrngtx", "Cbrngef", "Cbrnged", "Cbrngex", "Cbrgeul", "Cbrgtul", "Cbrleul",
    "Cbrltul", "Cbrgeui", "Cbrgeuic", "Cbrgtui", "Cbrgtuic", "Cbrleui", "Cbrleuic", "Cbrltui",
    "Cbrltuic", "Cheat", "Cnvdi", "Cnvfi", "Cnvid", "Cnvif", "Cnvdf", "Cnvdl", "Cnvdx", "Cnvfd",
    "Cnvfl", "Cnvfx", "Cnvil", "Cnvix", "Cnvld", "Cnvlf", "Cnvli", "Cnvlx", "Cnvxd", "Cnvxf",
    "Cnvxi", "Cnvxl", "Divd", "Divf", "Divi", "Divic", "Divl", "Divx", "Eca", "Ecd", "Eda", "Entry",
    "Era", "Ei", "File", "Gotx", "Ibecome", "Icall", "Icall0", "Icall1", "Icall2", "Icall3",
    "Icalld", "Icallf", "Icalli", "Icalll", "Icallx", "Ijmp", "Jmp", "Label", "Ldb", "Ldbc", "Ldd",
    "Lddc", "Ldf", "Ldfc", "Ldh", "Ldhc", "Ldi", "Ldic", "Ldie", "Ldiv", "Ldl", "Ldlc", "Ldx",
    "Ldxc", "Line", "Maxd", "Maxf", "Maxi", "Maxic", "Maxl", "Maxx", "Mind", "Minf", "Mini",
    "Minic", "Minl", "Minx", "Mov0", "Mov1", "Mov2", "Mov3", "Movd", "Movf", "Movi", "Movl", "Movx",
    "Muld", "Mulf", "Muli", "Mulic", "Mull", "Mulx", "Negd", "Negf", "Negi", "Negl", "Negx", "Noti",
    "Notl", "Ori", "Oric", "Orl", "Pass0", "Pass1", "Pass2", "Pass3", "Passd", "Passf", "Passi",
    "Passl", "Passx", "Ph", "Remi", "Remic", "Reml", "Reqd", "Reqf", "Reqi", "Reqic", "Reql",
    "Reqx", "Ret", "Ret0", "Ret1", "Ret2", "Ret3", "Retd", "Retf", "Reti", "Retl", "Retx", "Rged",
    "Rgef", "Rgei", "Rgeic", "Rgel", "Rgex", "Rgtd", "Rgtf", "Rgti", "Rgtic", "Rgtl", "Rgtx",
    "Rled", "Rlef", "Rlei", "Rleic", "Rlel", "Rlex", "Rltd", "Rltf", "Rlti", "Rltic", "Rltl",
    "Rltx", "Rned", "Rnef", "Rnei", "Rneic", "Rnel", "Rnex", "Scan0", "Scan1", "Scan2", "Scan3",
    "Scand", "Scanf", "Scani", "Scanl", "Scanx", "Sextb", "Sexth", "Shli", "Shlic", "Shll", "Spoil",
    "Sqrtd", "Sqrtf", "Srai", "Sraic", "Sral", "Srli", "Srlic", "Srll", "Stb", "Stbc", "Std",
    "Stdc", "Stf", "Stfc", "Sth", "Sthc", "Sti", "Stic", "Stl", "Stlc", "Stx", "Stxc", "Subd",
    "Subf", "Subi", "Subic", "Subl", "Subx", "Targ", "Targd", "Targm", "Tjmp", "Tossd", "Tossf",
    "Tossi", "Tossl", "Tossx", "Ucnvid", "Ucnvif", "Ucnvil", "Ucnvix", "Ucnvld", "Ucnvlf", "Ucnvlx",
    "Ucnvdi", "Ucnvfi", "Ucnvxi", "Ucnvdl", "Ucnvfl", "Ucnvxl", "Udivi", "Udivic", "Udivl", "Uldb",
    "Uldbc", "Uldh", "Uldhc", "Umaxi", "Umaxic", "Umaxl", "Umini", "Uminic", "Uminl", "Uremi",
    "Uremic", "Ureml", "Urgei", "Urgeic", "Urgel", "Urgti", "Urgtic", "Urgtl", "Urlei", "Urleic",
    "Urlel", "Urlti", "Urltic", "Urltl", "Xori", "Xoric", "Xorl", "Zextb", "Zexth", "Nop",
};

// reads, result, kinds of operands 0 to 2
const unsigned char yOptab[gr::N_OPS][5] = {
    {1, 1, 0, 0, 11},  // Absd
    {1, 1, 1, 1, 11},  // Absf
    {2, 1, 0, 0, 0},  // Addd
    {2, 1, 1, 1, 1},  // Addf
    {2, 1, 2, 2, 2},  // Addi
    {1, 1, 2, 2, 6},  // Addic
    {2, 1, 3, 3, 3},  // Addl
    {2, 1, 4, 4, 4},  // Addx
    {1, 1, 2, 2, 11},  // Alloca
    {2, 1, 2, 2, 2},  // Andi
    {1, 1, 2, 2, 6},  // Andic
    {2, 1, 3, 3, 3},  // Andl
    {0, 0, 5, 11, 11},  // Become
    {0, 0, 9, 7, 11},  // Bqq
    {0, 0, 5, 6, 11},  // Call
    {1, 0, 2, 5, 6},  // Call0
    {1, 0, 2, 5, 6},  // Call1
    {1, 0, 2, 5, 6},  // Call2
    {1, 0, 2, 5, 6},  // Call3
    {0, 1, 0, 5, 11},  // Calld
    {0, 1, 1, 5, 11},  // Callf
    {0, 1, 2, 5, 11},  // Calli
    {0, 1, 3, 5, 11},  // Calll
    {0, 1, 4, 5, 11},  // Callx
    {2, 0, 2, 2, 9},  // Cbreqi
    {1, 0, 2, 6, 9},  // Cbreqic
    {2, 0, 3, 3, 9},  // Cbreql
    {2, 0, 1, 1, 9},  // Cbreqf
    {2, 0, 0, 0, 9},  // Cbreqd
    {2, 0, 4, 4, 9},  // Cbreqx
    {2, 0, 2, 2, 9},  // Cbrgei
    {1, 0, 2, 6, 9},  // Cbrgeic
    {2, 0, 3, 3, 9},  // Cbrgel
    {2, 0, 1, 1, 9},  // Cbrgef
    {2, 0, 0, 0, 9},  // Cbrged
    {2, 0, 4, 4, 9},  // Cbrgex
    {2, 0, 2, 2, 9},  // Cbrgti
    {1, 0, 2, 6, 9},  // Cbrgtic
    {2, 0, 3, 3, 9},  // Cbrgtl
    {2, 0, 1, 1, 9},  // Cbrgtf
    {2, 0, 0, 0, 9},  // Cbrgtd
    {2, 0, 4, 4, 9},  // Cbrgtx
    {2, 0, 2, 2, 9},  // Cbrlei
    {1, 0, 2, 6, 9},  // Cbrleic
    {2, 0, 3, 3, 9},  // Cbrlel
    {2, 0, 1, 1, 9},  // Cbrlef
    {2, 0, 0, 0, 9},  // Cbrled
    {2, 0, 4, 4, 9},  // Cbrlex
    {2, 0, 2, 2, 9},  // Cbrlti
    {1, 0, 2, 6, 9},  // Cbrltic
    {2, 0, 3, 3, 9},  // Cbrltl
    {2, 0, 1, 1, 9},  // Cbrltf
    {2, 0, 0, 0, 9},  // Cbrltd
    {2, 0, 4, 4, 9},  // Cbrltx
    {2, 0, 2, 2, 9},  // Cbrnei
    {1, 0, 2, 6, 9},  // Cbrneic
    {2, 0, 3, 3, 9},  // Cbrnel
    {2, 0, 1, 1, 9},  // Cbrnef
    {2, 0, 0, 0, 9},  // Cbrned
    {2, 0, 4, 4, 9},  // Cbrnex
    {2, 0, 1, 1, 9},  // Cbrnltf
    {2, 0, 0, 0, 9},  // Cbrnltd
    {2, 0, 4, 4, 9},  // Cbrnltx
    {2, 0, 1, 1, 9},  // Cbrnlef
    {2, 0, 0, 0, 9},  // Cbrnled
    {2, 0, 4, 4, 9},  // Cbrnlex
    {2, 0, 1, 1, 9},  // Cbrngtf
    {2, 0, 0, 0, 9},  // Cbrngtd
    {2, 0, 4, 4, 9},  // Cbrngtx
    {2, 0, 1, 1, 9},  // Cbrngef
    {2, 0, 0, 0, 9},  // Cbrnged
    {2, 0, 4, 4, 9},  // Cbrngex
    {2, 0, 3, 3, 9},  // Cbrgeul
    {2, 0, 3, 3, 9},  // Cbrgtul
    {2, 0, 3, 3, 9},  // Cbrleul
    {2, 0, 3, 3, 9},  // Cbrltul
    {2, 0, 2, 2, 9},  // Cbrgeui
    {1, 0, 2, 6, 9},  // Cbrgeuic
    {2, 0, 2, 2, 9},  // Cbrgtui
    {1, 0, 2, 6, 9},  // Cbrgtuic
    {2, 0, 2, 2, 9},  // Cbrleui
    {1, 0, 2, 6, 9},  // Cbrleuic
    {2, 0, 2, 2, 9},  // Cbrltui
    {1, 0, 2, 6, 9},  // Cbrltuic
    {0, 0, 8, 11, 11},  // Cheat
    {1, 1, 2, 0, 11},  // Cnvdi
    {1, 1, 2, 1, 11},  // Cnvfi
    {1, 1, 0, 2, 11},  // Cnvid
    {1, 1, 1, 2, 11},  // Cnvif
    {1, 1, 1, 0, 11},  // Cnvdf
    {1, 1, 3, 0, 11},  // Cnvdl
    {1, 1, 4, 0, 11},  // Cnvdx
    {1, 1, 0, 1, 11},  // Cnvfd
    {1, 1, 3, 1, 11},  // Cnvfl
    {1, 1, 4, 1, 11},  // Cnvfx
    {1, 1, 3, 2, 11},  // Cnvil
    {1, 1, 4, 2, 11},  // Cnvix
    {1, 1, 0, 3, 11},  // Cnvld
    {1, 1, 1, 3, 11},  // Cnvlf
    {1, 1, 2, 3, 11},  // Cnvli
    {1, 1, 4, 3, 11},  // Cnvlx
    {1, 1, 0, 4, 11},  // Cnvxd
    {1, 1, 1, 4, 11},  // Cnvxf
    {1, 1, 2, 4, 11},  // Cnvxi
    {1, 1, 3, 4, 11},  // Cnvxl
    {2, 1, 0, 0, 0},  // Divd
    {2, 1, 1, 1, 1},  // Divf
    {2, 1, 2, 2, 2},  // Divi
    {1, 1, 2, 2, 6},  // Divic
    {2, 1, 3, 3, 3},  // Divl
    {2, 1, 4, 4, 4},  // Divx
    {0, 1, 2, 9, 6},  // Eca
    {0, 1, 2, 9, 9},  // Ecd
    {0, 1, 2, 10, 6},  // Eda
    {0, 0, 5, 11, 11},  // Entry
    {0, 1, 2, 5, 11},  // Era
    {0, 1, 2, 6, 11},  // Ei
    {0, 0, 7, 11, 11},  // File
    {0, 1, 2, 9, 11},  // Gotx
    {1, 0, 2, 11, 11},  // Ibecome
    {1, 0, 2, 6, 11},  // Icall
    {2, 0, 2, 2, 6},  // Icall0
    {2, 0, 2, 2, 6},  // Icall1
    {2, 0, 2, 2, 6},  // Icall2
    {2, 0, 2, 2, 6},  // Icall3
    {1, 1, 0, 2, 11},  // Icalld
    {1, 1, 1, 2, 11},  // Icallf
    {1, 1, 2, 2, 11},  // Icalli
    {1, 1, 3, 2, 11},  // Icalll
    {1, 1, 4, 2, 11},  // Icallx
    {1, 0, 2, 11, 11},  // Ijmp
    {0, 0, 9, 11, 11},  // Jmp
    {0, 0, 9, 11, 11},  // Label
    {2, 1, 2, 2, 2},  // Ldb
    {1, 1, 2, 2, 6},  // Ldbc
    {2, 1, 0, 2, 2},  // Ldd
    {1, 1, 0, 2, 6},  // Lddc
    {2, 1, 1, 2, 2},  // Ldf
    {1, 1, 1, 2, 6},  // Ldfc
    {2, 1, 2, 2, 2},  // Ldh
    {1, 1, 2, 2, 6},  // Ldhc
    {2, 1, 2, 2, 2},  // Ldi
    {1, 1, 2, 2, 6},  // Ldic
    {1, 1, 2, 2, 5},  // Ldie
    {1, 1, 2, 2, 10},  // Ldiv
    {2, 1, 3, 2, 2},  // Ldl
    {1, 1, 3, 2, 6},  // Ldlc
    {2, 1, 4, 2, 2},  // Ldx
    {1, 1, 4, 2, 6},  // Ldxc
    {0, 0, 6, 11, 11},  // Line
    {2, 1, 0, 0, 0},  // Maxd
    {2, 1, 1, 1, 1},  // Maxf
    {2, 1, 2, 2, 2},  // Maxi
    {1, 1, 2, 2, 6},  // Maxic
    {2, 1, 3, 3, 3},  // Maxl
    {2, 1, 4, 4, 4},  // Maxx
    {2, 1, 0, 0, 0},  // Mind
    {2, 1, 1, 1, 1},  // Minf
    {2, 1, 2, 2, 2},  // Mini
    {1, 1, 2, 2, 6},  // Minic
    {2, 1, 3, 3, 3},  // Minl
    {2, 1, 4, 4, 4},  // Minx
    {2, 0, 2, 2, 6},  // Mov0
    {2, 0, 2, 2, 6},  // Mov1
    {2, 0, 2, 2, 6},  // Mov2
    {2, 0, 2, 2, 6},  // Mov3
    {1, 1, 0, 0, 11},  // Movd
    {1, 1, 1, 1, 11},  // Movf
    {1, 1, 2, 2, 11},  // Movi
    {1, 1, 3, 3, 11},  // Movl
    {1, 1, 4, 4, 11},  // Movx
    {2, 1, 0, 0, 0},  // Muld
    {2, 1, 1, 1, 1},  // Mulf
    {2, 1, 2, 2, 2},  // Muli
    {1, 1, 2, 2, 6},  // Mulic
    {2, 1, 3, 3, 3},  // Mull
    {2, 1, 4, 4, 4},  // Mulx
    {1, 1, 0, 0, 11},  // Negd
    {1, 1, 1, 1, 11},  // Negf
    {1, 1, 2, 2, 11},  // Negi
    {1, 1, 3, 3, 11},  // Negl
    {1, 1, 4, 4, 11},  // Negx
    {1, 1, 2, 2, 11},  // Noti
    {1, 1, 3, 3, 11},  // Notl
    {2, 1, 2, 2, 2},  // Ori
    {1, 1, 2, 2, 6},  // Oric
    {2, 1, 3, 3, 3},  // Orl
    {1, 0, 2, 6, 11},  // Pass0
    {1, 0, 2, 6, 11},  // Pass1
    {1, 0, 2, 6, 11},  // Pass2
    {1, 0, 2, 6, 11},  // Pass3
    {1, 0, 0, 11, 11},  // Passd
    {1, 0, 1, 11, 11},  // Passf
    {1, 0, 2, 11, 11},  // Passi
    {1, 0, 3, 11, 11},  // Passl
    {1, 0, 4, 11, 11},  // Passx
    {0, 0, 11, 11, 11},  // Ph
    {2, 1, 2, 2, 2},  // Remi
    {1, 1, 2, 2, 6},  // Remic
    {2, 1, 3, 3, 3},  // Reml
    {2, 1, 2, 0, 0},  // Reqd
    {2, 1, 2, 1, 1},  // Reqf
    {2, 1, 2, 2, 2},  // Reqi
    {1, 1, 2, 2, 6},  // Reqic
    {2, 1, 2, 3, 3},  // Reql
    {2, 1, 2, 4, 4},  // Reqx
    {0, 0, 11, 11, 11},  // Ret
    {1, 0, 2, 6, 11},  // Ret0
    {1, 0, 2, 6, 11},  // Ret1
    {1, 0, 2, 6, 11},  // Ret2
    {1, 0, 2, 6, 11},  // Ret3
    {1, 0, 0, 11, 11},  // Retd
    {1, 0, 1, 11, 11},  // Retf
    {1, 0, 2, 11, 11},  // Reti
    {1, 0, 3, 11, 11},  // Retl
    {1, 0, 4, 11, 11},  // Retx
    {2, 1, 2, 0, 0},  // Rged
    {2, 1, 2, 1, 1},  // Rgef
    {2, 1, 2, 2, 2},  // Rgei
    {1, 1, 2, 2, 6},  // Rgeic
    {2, 1, 2, 3, 3},  // Rgel
    {2, 1, 2, 4, 4},  // Rgex
    {2, 1, 2, 0, 0},  // Rgtd
    {2, 1, 2, 1, 1},  // Rgtf
    {2, 1, 2, 2, 2},  // Rgti
    {1, 1, 2, 2, 6},  // Rgtic
    {2, 1, 2, 3, 3},  // Rgtl
    {2, 1, 2, 4, 4},  // Rgtx
    {2, 1, 2, 0, 0},  // Rled
    {2, 1, 2, 1, 1},  // Rlef
    {2, 1, 2, 2, 2},  // Rlei
    {1, 1, 2, 2, 6},  // Rleic
    {2, 1, 2, 3, 3},  // Rlel
    {2, 1, 2, 4, 4},  // Rlex
    {2, 1, 2, 0, 0},  // Rltd
    {2, 1, 2, 1, 1},  // Rltf
    {2, 1, 2, 2, 2},  // Rlti
    {1, 1, 2, 2, 6},  // Rltic
    {2, 1, 2, 3, 3},  // Rltl
    {2, 1, 2, 4, 4},  // Rltx
    {2, 1, 2, 0, 0},  // Rned
    {2, 1, 2, 1, 1},  // Rnef
    {2, 1, 2, 2, 2},  // Rnei
    {1, 1, 2, 2, 6},  // Rneic
    {2, 1, 2, 3, 3},  // Rnel
    {2, 1, 2, 4, 4},  // Rnex
    {1, 0, 2, 6, 11},  // Scan0
    {1, 0, 2, 6, 11},  // Scan1
    {1, 0, 2, 6, 11},  // Scan2
    {1, 0, 2, 6, 11},  // Scan3
    {1, 0, 0, 11, 11},  // Scand
    {1, 0, 1, 11, 11},  // Scanf
    {1, 0, 2, 11, 11},  // Scani
    {1, 0, 3, 11, 11},  // Scanl
    {1, 0, 4, 11, 11},  // Scanx
    {1, 1, 2, 2, 11},  // Sextb
    {1, 1, 2, 2, 11},  // Sexth
    {2, 1, 2, 2, 2},  // Shli
    {1, 1, 2, 2, 6},  // Shlic
    {2, 1, 3, 3, 2},  // Shll
    {0, 0, 11, 11, 11},  // Spoil
    {1, 1, 0, 0, 11},  // Sqrtd
    {1, 1, 1, 1, 11},  // Sqrtf
    {2, 1, 2, 2, 2},  // Srai
    {1, 1, 2, 2, 6},  // Sraic
    {2, 1, 3, 3, 2},  // Sral
    {2, 1, 2, 2, 2},  // Srli
    {1, 1, 2, 2, 6},  // Srlic
    {2, 1, 3, 3, 2},  // Srll
    {3, 0, 2, 2, 2},  // Stb
    {2, 0, 2, 2, 6},  // Stbc
    {3, 0, 0, 2, 2},  // Std
    {2, 0, 0, 2, 6},  // Stdc
    {3, 0, 1, 2, 2},  // Stf
    {2, 0, 1, 2, 6},  // Stfc
    {3, 0, 2, 2, 2},  // Sth
    {2, 0, 2, 2, 6},  // Sthc
    {3, 0, 2, 2, 2},  // Sti
    {2, 0, 2, 2, 6},  // Stic
    {3, 0, 3, 2, 2},  // Stl
    {2, 0, 3, 2, 6},  // Stlc
    {3, 0, 4, 2, 2},  // Stx
    {2, 0, 4, 2, 6},  // Stxc
    {2, 1, 0, 0, 0},  // Subd
    {2, 1, 1, 1, 1},  // Subf
    {2, 1, 2, 2, 2},  // Subi
    {1, 1, 2, 2, 6},  // Subic
    {2, 1, 3, 3, 3},  // Subl
    {2, 1, 4, 4, 4},  // Subx
    {0, 0, 9, 11, 11},  // Targ
    {0, 0, 9, 9, 11},  // Targd
    {0, 0, 9, 11, 11},  // Targm
    {1, 0, 2, 11, 11},  // Tjmp
    {1, 0, 0, 11, 11},  // Tossd
    {1, 0, 1, 11, 11},  // Tossf
    {1, 0, 2, 11, 11},  // Tossi
    {1, 0, 3, 11, 11},  // Tossl
    {1, 0, 4, 11, 11},  // Tossx
    {1, 1, 0, 2, 11},  // Ucnvid
    {1, 1, 1, 2, 11},  // Ucnvif
    {1, 1, 3, 2, 11},  // Ucnvil
    {1, 1, 4, 2, 11},  // Ucnvix
    {1, 1, 0, 3, 11},  // Ucnvld
    {1, 1, 1, 3, 11},  // Ucnvlf
    {1, 1, 4, 3, 11},  // Ucnvlx
    {1, 1, 2, 0, 11},  // Ucnvdi
    {1, 1, 2, 1, 11},  // Ucnvfi
    {1, 1, 2, 4, 11},  // Ucnvxi
    {1, 1, 3, 0, 11},  // Ucnvdl
    {1, 1, 3, 1, 11},  // Ucnvfl
    {1, 1, 3, 4, 11},  // Ucnvxl
    {2, 1, 2, 2, 2},  // Udivi
    {1, 1, 2, 2, 6},  // Udivic
    {2, 1, 3, 3, 3},  // Udivl
    {2, 1, 2, 2, 2},  // Uldb
    {1, 1, 2, 2, 6},  // Uldbc
    {2, 1, 2, 2, 2},  // Uldh
    {1, 1, 2, 2, 6},  // Uldhc
    {2, 1, 2, 2, 2},  // Umaxi
    {1, 1, 2, 2, 6},  // Umaxic
    {2, 1, 3, 3, 3},  // Umaxl
    {2, 1, 2, 2, 2},  // Umini
    {1, 1, 2, 2, 6},  // Uminic
    {2, 1, 3, 3, 3},  // Uminl
    {2, 1, 2, 2, 2},  // Uremi
    {1, 1, 2, 2, 6},  // Uremic
    {2, 1, 3, 3, 3},  // Ureml
    {2, 1, 2, 2, 2},  // Urgei
    {1, 1, 2, 2, 6},  // Urgeic
    {2, 1, 2, 3, 3},  // Urgel
    {2, 1, 2, 2, 2},  // Urgti
    {1, 1, 2, 2, 6},  // Urgtic
    {2, 1, 2, 3, 3},  // Urgtl
    {2, 1, 2, 2, 2},  // Urlei
    {1, 1, 2, 2, 6},  // Urleic
    {2, 1, 2, 3, 3},  // Urlel
    {2, 1, 2, 2, 2},  // Urlti
    {1, 1, 2, 2, 6},  // Urltic
    {2, 1, 2, 3, 3},  // Urltl
    {2, 1, 2, 2, 2},  // Xori
    {1, 1, 2, 2, 6},  // Xoric
    {2, 1, 3, 3, 3},  // Xorl
    {1, 1, 2, 2, 11},  // Zextb
    {1, 1, 2, 2, 11},  // Zexth
    {0, 0, 11, 11, 11},  // Nop
};
