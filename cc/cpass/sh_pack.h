// #pragma pack: the packing alignment of the structures declared after it.
#pragma once

class Sh_cursor;
// Reads the tokens after the word "pack"; sets Pack_align or warns.
void sh_pack(Sh_cursor &in);
