// Routine names that calls turn into inline operators or into calls of run-time routines.
#pragma once
#include "orrel.h"

enum yRecipe { RecipeAlloca, RecipeAbsd, RecipeMuld, RecipeSqrtd, RecipeAbsf, RecipeMulf, RecipeSqrtf, RecipeRename };
struct yIntrinsic {
    const char *name;
    int recipe;
    const char *replacement;
};
// The entry for a CONST function-name leaf, by the table its selector field picks; null when
// the name is not there.
const yIntrinsic *lookupIntrinsic(const ir::Leaf *l);
