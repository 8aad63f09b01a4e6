// #pragma pack: the packing alignment of the structures declared after it.
#pragma once

struct tk_token;
// TOKENS follow the word "pack"; sets Pack_align or warns.
void sh_pack(const tk_token *tokens);
