// The parser of the translation unit.
#pragma once

// Parses the whole unit; non-zero when the parser gave up.
int yyparse();
