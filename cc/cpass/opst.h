// Operator table of the expression trees.
#pragma once

void mkdope();
