// The grist operators, in operator-code order.
#pragma once

namespace gr {
// Numbers the grist operators consecutively from zero, so that an operator code serves directly as
// the index into yGrOpName and yOptab. Both tables are positional: an operator added, removed or
// moved here needs the same change at the same place in each, or dumps print another operator's
// name and the passes read another operator's signature. The compiler does not catch a table that
// is too short, since missing names become null and missing signature rows become zeros, which
// read as KD operands.
enum Op : unsigned {
    // Addic, for example, is 5: yOptab[5] is {1, 1, 2, 2, 6}, one register read, a result in
    // operand 0, an integer register source and a constant.
    Absd, Absf, Addd, Addf, Addi, Addic, Addl, Addx, Alloca, Andi, Andic, Andl, Become, Bqq, Call,
    Call0, Call1, Call2, Call3, Calld, Callf, Calli, Calll, Callx, Cbreqi, Cbreqic, Cbreql, Cbreqf,
    Cbreqd, Cbreqx, Cbrgei, Cbrgeic, Cbrgel, Cbrgef, Cbrged, Cbrgex, Cbrgti, Cbrgtic, Cbrgtl,
    Cbrgtf, Cbrgtd, Cbrgtx, Cbrlei, Cbrleic, Cbrlel, Cbrlef, Cbrled, Cbrlex, Cbrlti, Cbrltic,
    Cbrltl, Cbrltf, Cbrltd, Cbrltx, Cbrnei, Cbrneic, Cbrnel, Cbrnef, Cbrned, Cbrnex, Cbrnltf,
    Cbrnltd, Cbrnltx, Cbrnlef, Cbrnled, Cbrnlex, Cbrngtf, Cbrngtd, Cbrngtx, Cbrngef, Cbrnged,
    Cbrngex, Cbrgeul, Cbrgtul, Cbrleul, Cbrltul, Cbrgeui, Cbrgeuic, Cbrgtui, Cbrgtuic, Cbrleui,
    Cbrleuic, Cbrltui, Cbrltuic, Cheat, Cnvdi, Cnvfi, Cnvid, Cnvif, Cnvdf, Cnvdl, Cnvdx, Cnvfd,
    Cnvfl, Cnvfx, Cnvil, Cnvix, Cnvld, Cnvlf, Cnvli, Cnvlx, Cnvxd, Cnvxf, Cnvxi, Cnvxl, Divd, Divf,
    Divi, Divic, Divl, Divx, Eca, Ecd, Eda, Entry, Era, Ei, File, Gotx, Ibecome, Icall, Icall0,
    Icall1, Icall2, Icall3, Icalld, Icallf, Icalli, Icalll, Icallx, Ijmp, Jmp, Label, Ldb, Ldbc,
    Ldd, Lddc, Ldf, Ldfc, Ldh, Ldhc, Ldi, Ldic, Ldie, Ldiv, Ldl, Ldlc, Ldx, Ldxc, Line, Maxd, Maxf,
    Maxi, Maxic, Maxl, Maxx, Mind, Minf, Mini, Minic, Minl, Minx, Mov0, Mov1, Mov2, Mov3, Movd,
    Movf, Movi, Movl, Movx, Muld, Mulf, Muli, Mulic, Mull, Mulx, Negd, Negf, Negi, Negl, Negx, Noti,
    Notl, Ori, Oric, Orl, Pass0, Pass1, Pass2, Pass3, Passd, Passf, Passi, Passl, Passx, Ph, Remi,
    Remic, Reml, Reqd, Reqf, Reqi, Reqic, Reql, Reqx, Ret, Ret0, Ret1, Ret2, Ret3, Retd, Retf, Reti,
    Retl, Retx, Rged, Rgef, Rgei, Rgeic, Rgel, Rgex, Rgtd, Rgtf, Rgti, Rgtic, Rgtl, Rgtx, Rled,
    Rlef, Rlei, Rleic, Rlel, Rlex, Rltd, Rltf, Rlti, Rltic, Rltl, Rltx, Rned, Rnef, Rnei, Rneic,
    Rnel, Rnex, Scan0, Scan1, Scan2, Scan3, Scand, Scanf, Scani, Scanl, Scanx, Sextb, Sexth, Shli,
    Shlic, Shll, Spoil, Sqrtd, Sqrtf, Srai, Sraic, Sral, Srli, Srlic, Srll, Stb, Stbc, Std, Stdc,
    Stf, Stfc, Sth, Sthc, Sti, Stic, Stl, Stlc, Stx, Stxc, Subd, Subf, Subi, Subic, Subl, Subx,
    Targ, Targd, Targm, Tjmp, Tossd, Tossf, Tossi, Tossl, Tossx, Ucnvid, Ucnvif, Ucnvil, Ucnvix,
    Ucnvld, Ucnvlf, Ucnvlx, Ucnvdi, Ucnvfi, Ucnvxi, Ucnvdl, Ucnvfl, Ucnvxl, Udivi, Udivic, Udivl,
    Uldb, Uldbc, Uldh, Uldhc, Umaxi, Umaxic, Umaxl, Umini, Uminic, Uminl, Uremi, Uremic, Ureml,
    Urgei, Urgeic, Urgel, Urgti, Urgtic, Urgtl, Urlei, Urleic, Urlel, Urlti, Urltic, Urltl, Xori,
    Xoric, Xorl, Zextb, Zexth, Nop,
    // Must stay last, as its value is the operator count that sizes both tables.
    N_OPS
};
}  // namespace gr
