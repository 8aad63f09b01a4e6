// Data and section output: source file name, .file and .ident directives.
#pragma once

void cg_filename(const char *path);
void cg_begfile();
void cg_ident(const char *text);
