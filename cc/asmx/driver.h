// The run of asmx: checks, output name, preprocessors, pass 1.
#pragma once

int asmx_main(int argc, char **argv);
void aspass1();
// The tables pass 1 starts with: symbols (sized for the first input), sections with ".text"
// current, "." and the instruction index.
void pass1_setup(long long first_input_size);
