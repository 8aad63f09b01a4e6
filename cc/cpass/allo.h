// Storage of automatics, temporaries and parameters: when frame space is taken and released
// as functions, blocks and expression statements begin and end.
#pragma once

void al_begf();
void al_s_param();
void al_param(int sym);
void al_e_param();
int al_g_param();       // the place after the named parameters (the variable arguments)
void al_auto(int sym);  // the symbol's value becomes its frame offset
void al_s_fcode();
void al_s_block();
void al_e_block();
void al_e_expr();
unsigned char *al_g_regs();
void al_regupdate(int reg, int count);
int al_reg(int sym);
int al_lowest();        // the lowest frame offset of the function
