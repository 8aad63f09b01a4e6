// The statement module's start and end of a function (stand-in until the statement code:
// storage of the frame, and the -xP line of a function without prototype).
#pragma once

void sm_begf();
void sm_endf();
