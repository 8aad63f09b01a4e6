// Tree leaves: the lexer's constants and strings (see tree_build.h).
#pragma once
#include "tree_build.h"
