// quarn's options: the globals its argument vector sets and the parser of that vector.
#pragma once
#include <string>
#include <vector>

extern std::string yAs;          // -asmx: the assembler
extern int yForceAs;             // -a, -il, -x: write assembly text and run the assembler
extern int yBracket, yDalign, yFragment, yDebug, yUseHPas, yAsmInlining, yKeepTmp, yLongCalls;
extern int yNoPad, yOptLevel, yPic, yProfile, yReadOnlyData, yEmbed, yInclStabs, yBlkcovStyle;
extern int yVerbose, yVerboser, yTrash, yERT;
extern unsigned yFsr;            // initial floating-point status word
extern int yFsrFlag;             // the unit holds "main"
extern long yTrashInt, yTrashFp; // -xi, -xf
extern std::string yDotoName, yDotsName, yDotdName, yOfn, yTempDir, yArch;
extern std::vector<std::string> yInlineFiles;  // -il

// Sets the globals from ARGS; a bad argument is fatal.
void yParseOptions(const std::vector<std::string> &args);
// Every option back to its initial value except the assembler path and the -fsr exclusivity.
void yResetOptions();
// NAME placed in DIR: DIR, a "/" unless DIR ends in one, and NAME's last component.
std::string yPlaceIn(const std::string &dir, const std::string &name);
